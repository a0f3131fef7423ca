// WAV and RF64 files: the program's 98-byte header in both forms, the check of a file that is
// to be opened, the location of its sample data, the end-of-recording header rewrite and the
// block readers.
//
// Nothing here changes the audio window's state: a check or a rewrite fills a record that the
// caller commits when (and only when) it reports success, and a refusal carries its message
// text and message-box type for the caller to show.
#pragma once

#include "audio/core/RawFile.h"
#include "common/WinTypes.h"
#include "platform/core/MessageBoxTypes.h"

#include <string>

// Size of the header the program writes; the samples follow it.
constexpr int kWaveHeaderBytes = 98;
// From this file length on (data bytes + 98) a file gets the RF64 header.
constexpr int64 kRf64FileLength = 4294967295LL;

// The messages of a refused file.
extern const char* const kMsgNoRiffTag;   // "RIFF タグが見つかりませんでした。"
extern const char* const kMsgNoFmtTag;    // "fmt タグが見つかりませんでした。"
extern const char* const kMsgNoData;      // "data 部がありません。"
extern const char* const kMsgOpenFailed;  // "ファイルを開けませんでした。"

// What reading a file's header establishes.
struct WaveFileInfo {
    WAVEFORMATEX wfx;          // as the program uses it: PCM (tag 1), no extra bytes
    int64 llDataOffset = 0;    // byte offset of the first sample in the file
    int64 llDataLength = 0;    // bytes of sample data present, whole frames
    BOOL bHasTime = FALSE;     // the file has a "TIME" or "TIM8" chunk
    int64 tStart = 0;          // its stamp: seconds since 1970 (only with bHasTime)
    BOOL bRf64 = FALSE;        // the file is in RF64 form
};

// Result of CheckWaveFile / OpenDataFile. On refusal strMessage holds the text to show in a
// message box of type nBoxType; an empty text means the file could not be opened (no message).
struct WaveCheckResult {
    BOOL bAccepted = FALSE;
    WaveFileInfo info;
    std::string strMessage;
    UINT nBoxType = MB_OK;  // the refusals have an OK button and no icon
    int nError = 0;         // when the file could not be opened: the errno of the open
};

// The message of a file that could not be opened: the text, the path and the reason.
std::string OpenFailedText(const std::string& path, int error);

// --- headers -------------------------------------------------------------------------------

// The 98-byte headers. The format record is written with tag 1 and extra size 0 whatever the
// passed record holds (a block alignment of 0 is written, and divides, as 4).
void BuildWaveHeader(BYTE out[kWaveHeaderBytes], const WAVEFORMATEX& wfx, DWORD dwDataBytes, int64 tStart);
void BuildRf64Header(BYTE out[kWaveHeaderBytes], const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart);
// TRUE when a file with this many data bytes needs the RF64 header.
inline BOOL NeedsRf64(int64 llDataBytes) { return llDataBytes + kWaveHeaderBytes >= kRf64FileLength; }

// A header for data that has no time stamp: the "TIM8" chunk at 74 becomes a filler chunk
// ("DUMY", 8 zero bytes) of the same place, so that no reader finds a stamp.
void DropHeaderStamp(BYTE header[kWaveHeaderBytes]);

// The header every writer uses (RIFF, or RF64 from the length on), built into out.
void BuildWaveFileHeader(BYTE out[kWaveHeaderBytes], const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart);

// Write the header at the start of the file; FALSE on a write error.
BOOL WriteWaveHeader(CRawFile& file, const WAVEFORMATEX& wfx, DWORD dwDataBytes, int64 tStart);
BOOL WriteRf64Header(CRawFile& file, const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart);
// The header every writer uses: RIFF, or RF64 once data bytes + 98 reach 4,294,967,295.
BOOL WriteWaveFileHeader(CRawFile& file, const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart);

// End of a recording: opens the file for writing (not truncated), takes data bytes = file length
// less 98 and writes the chosen header with tStart. On success info holds the format written,
// data offset 98, the data length and the stamp. FALSE when the file cannot be opened or written.
BOOL RewriteRecordHeader(const std::string& path, const WAVEFORMATEX& wfx, int64 tStart, WaveFileInfo& info);

// A recording that ended without its final header (the program was killed, the machine lost
// power): TRUE when path holds the program's own 98-byte header (RIFF or RF64) and more sample
// bytes follow it than the header declares, unless what follows the declared data is whole
// chunks (a tag a tool appended).
BOOL RecordHeaderBehind(const std::string& path);
// Writes the sizes of such a file's header from its length (whole frames; a partial last frame
// is cut off), keeping its format and stamp. FALSE when it cannot be read or written.
BOOL RepairRecordHeader(const std::string& path);

// --- reading ---------------------------------------------------------------------------------

// Checks a file: RIFF or RF64, a supported PCM format chunk (8/16/24 bit, 1 or 2 channels,
// block alignment channels x bits / 8, one of the six rates), the optional time stamp and the
// data chunk.
WaveCheckResult CheckWaveFile(const std::string& path);
// The same check over bytes in any source.
WaveCheckResult CheckWaveSource(const CByteSource& src);

// Opens file on path for reading and locates the data chunk for the format wfx (which decides
// the whole frames). On success the file stays open and result.info holds the data offset,
// length and form (format and stamp as passed / unset); on failure the file is closed.
WaveCheckResult OpenDataFile(CRawFile& file, const std::string& path, const WAVEFORMATEX& wfx);

// Reads nBlockBytes (limited to nBufBytes) from data position llPos of the file at path, whose
// data lie at llDataOffset for llDataLength bytes. Unread bytes of the block are zeroed. Returns
// the block's byte count, or 0 with the whole buffer zeroed when nothing could be read.
int ReadWaveBlock(const std::string& path, int64 llDataOffset, int64 llDataLength, int64 llPos,
                  int nBlockBytes, BYTE* pBuf, int nBufBytes);
// The same from file, already open for reading (a reader of many blocks keeps it open); a file
// that is not open reads as one that could not be opened.
int ReadWaveBlock(CRawFile& file, int64 llDataOffset, int64 llDataLength, int64 llPos,
                  int nBlockBytes, BYTE* pBuf, int nBufBytes);
// Reads nCount bytes (limited to nBufBytes) from data position llPos; unread bytes of the
// count are zeroed. Returns the bytes actually read.
int ReadWaveBytes(const std::string& path, int64 llDataOffset, int64 llDataLength, int64 llPos,
                  int nCount, BYTE* pBuf, int nBufBytes);

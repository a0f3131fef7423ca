/*
 * Reads and writes the headers of WAVE (RIFF) and RF64 files and reads their sample bytes.
 * CheckWaveSource reads the form tag and walks the chunk chain with WalkChunks. When the walk
 * finds no "fmt " and "data", it falls back to fixed-range byte scans with ScanTag. It then
 * validates the format record, picks up an optional TIME/TIM8 stamp and leaves the data position
 * to LocateData. The writers produce one fixed layout, with samples right after the data chunk
 * header at byte 98 in both forms, so a recording's header can be rewritten in place as the file
 * grows; RecordHeaderBehind and RepairRecordHeader detect and rewrite a lagging header. The block
 * readers take the offset and length a check produced and zero-fill whatever lies beyond the data.
 */
#include "audio/core/WaveFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

// Refusal texts with external linkage: kMsgOpenFailed heads OpenFailedText, and kMsgNoData is also
// returned by OpenDataFile; the texts below are printf formats for Format1 and Format2.
const char* const kMsgNoRiffTag = "RIFF タグが見つかりませんでした。";
const char* const kMsgNoFmtTag = "fmt タグが見つかりませんでした。";
const char* const kMsgNoData = "data 部がありません。";
const char* const kMsgOpenFailed = "ファイルを開けませんでした。";

namespace {

// Each format takes the offending field from the format record, except kMsgHeaderCut, which takes
// the file length, and kMsgAlign, which takes the found block align and then the expected one.
const char* const kMsgBits =
    "このファイルのデータビットは %d bit です。\nMarvolet は 8 bit か 16 bit  か 24 bit のデータのみサポートしています。";
const char* const kMsgRate =
    "このファイルのサンプリング周波数は %d Hzです。\nMarvolet は 192KHz, 96KHz 48KHz 44.1KHz, 22.05KHz 11.025KHz "
    "のサンプリング周波数のデータのみサポートしています。";
const char* const kMsgTag =
    "このファイルのデータ形式 (フォーマットタグ %d) には対応していません。\nMarvolet は PCM のデータのみサポートしています。";
const char* const kMsgChannels =
    "このファイルのチャンネル数は %d です。\nMarvolet は 1 チャンネルか 2 チャンネルのデータのみサポートしています。";
const char* const kMsgHeaderCut =
    "このファイルのヘッダーは途中で切れています (ファイルの長さ %d バイト)。\nWAVE ファイルとして読めません。";
const char* const kMsgAlign =
    "このファイルのブロックアラインは %d バイトです。\nMarvolet はチャンネル数 × ビット数 / 8 (%d バイト) "
    "のデータのみサポートしています。";

// Sub-format of a WAVE_FORMAT_EXTENSIBLE chunk holding integer PCM
// (00000001-0000-0010-8000-00AA00389B71, in file byte order).
const BYTE kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Byte-scan limits of the tag search that stands in when the chunks cannot be walked.
constexpr int64 kFmtScanFirst = 8, kFmtScanLast = 499;
constexpr int64 kTimeScanFirst = 8, kTimeScanLast = 99;
// ScanTag reads last - first + 4 bytes in one call, which is 10003 bytes for the data scan.
constexpr int64 kDataScanFirst = 0, kDataScanLast = 9999;
// A file with more chunks than this is not walked (it goes to the byte scan).
constexpr int kMaxChunks = 1 << 20;

// Little-endian readers and writers; Get64 and Put64 handle the low 32-bit half first.
inline WORD Get16(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
inline DWORD Get32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
inline std::uint64_t Get64(const BYTE* p) { return std::uint64_t(Get32(p)) | (std::uint64_t(Get32(p + 4)) << 32); }
inline void Put16(BYTE* p, WORD v) { p[0] = BYTE(v); p[1] = BYTE(v >> 8); }
inline void Put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}
inline void Put64(BYTE* p, std::uint64_t v)
{
    Put32(p, DWORD(v));
    Put32(p + 4, DWORD(v >> 32));
}
// Exactly four bytes are copied or compared, with no terminator.
inline void PutTag(BYTE* p, const char* tag) { std::memcpy(p, tag, 4); }
inline bool IsTag(const BYTE* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// The text is cut by snprintf at 511 characters.
std::string Format1(const char* fmt, int a)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, a);
    return buf;
}
std::string Format2(const char* fmt, int a, int b)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// The 18-byte format record with tag 1 and no extra bytes.
void PutFormat(BYTE* p, const WAVEFORMATEX& wfx, WORD blockAlign)
{
    Put16(p + 0, WAVE_FORMAT_PCM);
    Put16(p + 2, wfx.nChannels);
    Put32(p + 4, wfx.nSamplesPerSec);
    Put32(p + 8, wfx.nAvgBytesPerSec);
    Put16(p + 12, blockAlign);
    Put16(p + 14, wfx.wBitsPerSample);
    // cbSize 0 makes the record 18 bytes, matching the chunk size the header builders write.
    Put16(p + 16, 0);
}

// --- chunk walk ------------------------------------------------------------------------------

struct Chunk {
    // -1 means the chunk was not seen; the walk only fills a Chunk when it finds that id.
    int64 pos = -1;  // position of the chunk's id
    // The 32-bit size field as stored; an RF64 data chunk may hold 0xFFFFFFFF here.
    DWORD size = 0;
};

// The result of WalkChunks; ok false sends the callers to the byte scans.
struct ChunkMap {
    bool ok = false;  // the walk found both "fmt " and "data"
    Chunk fmt, data, ds64;
    Chunk time;        // the last "TIME" or "TIM8" chunk
    // TRUE when time points to an 8-byte TIM8 body, FALSE for a 4-byte TIME body.
    bool time8 = false;
    bool dataIsLast = false;  // "data" is followed by no further chunks
    // Data size from the first ds64 body; -1 when there is no ds64, its body is under 16 bytes,
    // the read is short or the value exceeds INT64_MAX.
    int64 ds64DataSize = -1;
};

// An id must be four printable ASCII bytes; anything else ends a walk, since the position is then
// off the chunk chain.
bool IsChunkId(const BYTE* p)
{
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    return true;
}

// Whether the bytes from pos to the end of the file are a well-formed run of chunks.
bool RestIsChunks(const CByteSource& src, int64 pos, int64 len)
{
    // No bytes left counts as not chunks, so a zero-size data chunk that ends the file is treated
    // as open-ended.
    if (pos >= len)
        return false;
    for (int n = 0; n < kMaxChunks; ++n) {
        if (pos == len || pos + 1 == len)  // the last chunk may lack its pad byte
            return true;
        BYTE hdr[8];
        if (pos + 8 > len || src.ReadAt(pos, hdr, 8) != 8 || !IsChunkId(hdr))
            return false;
        const DWORD size = Get32(hdr + 4);
        // Example: an odd size 5 at pos 100 steps to 114 (8 + 5 + pad 1); in a 113-byte file only
        // the pad is missing, and the run still counts.
        pos += 8 + int64(size) + (size & 1);
        if (pos == len + 1 && (size & 1))
            return true;
        if (pos > len)
            return false;
    }
    // A run of more than kMaxChunks chunks is not accepted.
    return false;
}

// Starts at byte 12, after the form tag, form size and "WAVE". Keeps the first ds64, fmt and data
// and the last usable TIME/TIM8. Stops at a non-id, at a chunk running past the end, or where the
// data length must come from the file length.
ChunkMap WalkChunks(const CByteSource& src, bool rf64)
{
    ChunkMap m;
    const int64 len = src.Length();
    int64 pos = 12;
    for (int n = 0; n < kMaxChunks && pos + 8 <= len; ++n) {
        BYTE hdr[8];
        if (src.ReadAt(pos, hdr, 8) != 8 || !IsChunkId(hdr))
            break;
        const DWORD size = Get32(hdr + 4);
        // body is the length used to step over the chunk; only an RF64 data chunk replaces the
        // 32-bit field.
        int64 body = size;
        if (IsTag(hdr, "ds64") && m.ds64.pos < 0) {
            m.ds64 = {pos, size};
            BYTE d[16];
            // The data size is the second 64-bit field of the body, after the RIFF size, as
            // BuildRf64Header writes it.
            if (size >= 16 && src.ReadAt(pos + 8, d, 16) == 16 && Get64(d + 8) <= std::uint64_t(INT64_MAX))
                m.ds64DataSize = int64(Get64(d + 8));
        } else if (IsTag(hdr, "fmt ") && m.fmt.pos < 0) {
            m.fmt = {pos, size};
        } else if (IsTag(hdr, "TIME") && size >= 4) {
            m.time = {pos, size};
            m.time8 = false;
        } else if (IsTag(hdr, "TIM8") && size >= 8) {
            m.time = {pos, size};
            m.time8 = true;
        } else if (IsTag(hdr, "data") && m.data.pos < 0) {
            m.data = {pos, size};
            // With 0xFFFFFFFF the size comes from ds64, which therefore must precede data in the
            // chain to be used.
            if (rf64 && size == 0xFFFFFFFFu) {
                if (m.ds64DataSize < 0)
                    break;  // the data run to the end of the file
                body = m.ds64DataSize;
            } else if (size == 0 && !RestIsChunks(src, pos + 8, len)) {
                m.dataIsLast = true;  // a recording whose header was never completed
                break;
            }
        }
        // Compared against the bytes left so that a 64-bit ds64 size cannot overflow pos + 8 +
        // body.
        if (body > len - pos - 8)
            break;  // the chunk runs past the end of the file
        // Chunks start on even offsets: an odd body is followed by one pad byte.
        const int64 next = pos + 8 + body + (body & 1);
        if (next > len)
            break;
        pos = next;
    }
    // Both fmt and data are required; a ds64 or time chunk alone does not make the walk usable.
    m.ok = m.fmt.pos >= 0 && m.data.pos >= 0;
    return m;
}

// --- byte scan -------------------------------------------------------------------------------

// First offset in first..last where the 4 bytes are tag; -1 when none matches or a read there
// would be short.
int64 ScanTag(const CByteSource& src, const char* tag, int64 first, int64 last)
{
    // A short read near the end of the file ends the search at the last offset that still has 4
    // bytes.
    std::vector<BYTE> buf(std::size_t(last - first + 4));
    const std::size_t got = src.ReadAt(first, buf.data(), buf.size());
    for (int64 off = first; off <= last; ++off) {
        const std::size_t i = std::size_t(off - first);
        if (i + 4 > got)
            return -1;
        if (IsTag(&buf[i], tag))
            return off;
    }
    return -1;
}

// --- resolution ------------------------------------------------------------------------------

// Locates the samples: data offset, length (clamped to the file, whole frames of blockAlign).
BOOL LocateData(const CByteSource& src, bool rf64, const ChunkMap& map, int blockAlign, WaveFileInfo& info)
{
    // Without a walk, the ds64 and data positions come from the first tag text in bytes 0..9999.
    const int64 len = src.Length();
    int64 dataPos = -1;
    DWORD dataSize = 0;
    int64 ds64Size = -1;
    bool dataIsLast = false;
    if (map.ok) {
        dataPos = map.data.pos;
        dataSize = map.data.size;
        ds64Size = map.ds64DataSize;
        dataIsLast = map.dataIsLast;
    } else {
        if (rf64) {
            const int64 p = ScanTag(src, "ds64", kDataScanFirst, kDataScanLast);
            BYTE d[20];
            // d starts at the ds64 size field, so d + 12 is body byte 8, the same data-size field
            // the walk reads.
            if (p >= 0 && src.ReadAt(p + 4, d, 20) == 20 && Get64(d + 12) <= std::uint64_t(INT64_MAX))
                ds64Size = int64(Get64(d + 12));
        }
        dataPos = ScanTag(src, "data", kDataScanFirst, kDataScanLast);
        BYTE s[4];
        if (dataPos < 0 || src.ReadAt(dataPos + 4, s, 4) != 4)
            return FALSE;
        dataSize = Get32(s);
        if (dataSize == 0)
            dataIsLast = !RestIsChunks(src, dataPos + 8, len);
    }
    const int64 offset = dataPos + 8;
    const int64 avail = std::max<int64>(0, len - offset);
    // RF64 uses ds64 only when the data field holds 0xFFFFFFFF; any other value there is taken as
    // a 32-bit size.
    int64 declared = rf64 ? ds64Size : int64(dataSize);
    if (rf64 && dataSize != 0xFFFFFFFFu)
        declared = dataSize;
    // Example: data at 90 in a 1000-byte file, size 0 and nothing chunk-like after it: avail is
    // 902, and blockAlign 4 trims the length to 900.
    if (declared < 0 || (declared == 0 && dataIsLast))
        declared = avail;
    int64 length = std::min(declared, avail);
    if (blockAlign > 0)
        length -= length % blockAlign;
    info.llDataOffset = offset;
    info.llDataLength = length;
    // bRf64 follows the form tag, not the size of the data.
    info.bRf64 = rf64 ? TRUE : FALSE;
    return TRUE;
}

// Reads the form tag at 0: 1 RIFF, 2 RF64, 0 other.
int ReadForm(const CByteSource& src)
{
    BYTE tag[4];
    if (src.ReadAt(0, tag, 4) != 4)
        return 0;
    if (IsTag(tag, "RIFF"))
        return 1;
    if (IsTag(tag, "RF64"))
        return 2;
    return 0;
}

// A refusal sets only the text and the OK box type; the other fields keep their defaults.
WaveCheckResult Refuse(std::string text)
{
    WaveCheckResult r;
    r.strMessage = std::move(text);
    r.nBoxType = MB_OK;
    return r;
}

}  // namespace

// --- headers ---------------------------------------------------------------------------------

void BuildWaveHeader(BYTE out[kWaveHeaderBytes], const WAVEFORMATEX& wfx, DWORD dwDataBytes, int64 tStart)
{
    // Layout: RIFF size is data + 90 (the header past byte 8), fmt at 12, a 28-byte DUMY filler at
    // 38, TIM8 at 74 and the data size at 94, so samples start at 98.
    std::memset(out, 0, kWaveHeaderBytes);
    PutTag(out + 0, "RIFF");
    Put32(out + 4, dwDataBytes + 90);
    PutTag(out + 8, "WAVE");
    PutTag(out + 12, "fmt ");
    Put32(out + 16, 18);
    PutFormat(out + 20, wfx, wfx.nBlockAlign);
    PutTag(out + 38, "DUMY");
    Put32(out + 42, 28);  // 28 zero bytes follow
    PutTag(out + 74, "TIM8");
    Put32(out + 78, 8);
    Put64(out + 82, std::uint64_t(tStart));
    PutTag(out + 90, "data");
    Put32(out + 94, dwDataBytes);
}

// Renames TIM8 to DUMY and zeroes its 8 bytes while keeping size 8, so readers find no stamp and
// the layout is unchanged.
void DropHeaderStamp(BYTE header[kWaveHeaderBytes])
{
    PutTag(header + 74, "DUMY");
    std::memset(header + 82, 0, 8);
}

void BuildRf64Header(BYTE out[kWaveHeaderBytes], const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart)
{
    // A zero block align would divide the frame count by zero; 4 is used instead and is also
    // written into the fmt record.
    const WORD blockAlign = wfx.nBlockAlign ? wfx.nBlockAlign : WORD(4);
    std::memset(out, 0, kWaveHeaderBytes);
    PutTag(out + 0, "RF64");
    Put32(out + 4, 0xFFFFFFFFu);
    PutTag(out + 8, "WAVE");
    // ds64 (12..47) takes the room that fmt and the DUMY filler share in the WAVE layout, so fmt
    // ends at 73 and TIM8 and data sit at the same offsets in both forms.
    PutTag(out + 12, "ds64");
    Put32(out + 16, 28);
    Put64(out + 20, std::uint64_t(llDataBytes + 90));
    Put64(out + 28, std::uint64_t(llDataBytes));
    Put64(out + 36, std::uint64_t(llDataBytes / blockAlign));
    // A table length of 0 means no further 64-bit chunk sizes follow.
    Put32(out + 44, 0);
    PutTag(out + 48, "fmt ");
    Put32(out + 52, 18);
    PutFormat(out + 56, wfx, blockAlign);
    PutTag(out + 74, "TIM8");
    Put32(out + 78, 8);
    Put64(out + 82, std::uint64_t(tStart));
    PutTag(out + 90, "data");
    // Both 32-bit sizes are 0xFFFFFFFF, which tells readers to take the sizes from ds64.
    Put32(out + 94, 0xFFFFFFFFu);
}

// A negative count becomes 0; NeedsRf64 decides which layout is written.
void BuildWaveFileHeader(BYTE out[kWaveHeaderBytes], const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart)
{
    if (llDataBytes < 0)
        llDataBytes = 0;
    if (NeedsRf64(llDataBytes))
        BuildRf64Header(out, wfx, llDataBytes, tStart);
    else
        BuildWaveHeader(out, wfx, DWORD(llDataBytes), tStart);
}

// These writers put the built header at offset 0 and return what WriteAt returns; the sample bytes
// are not touched.
BOOL WriteWaveHeader(CRawFile& file, const WAVEFORMATEX& wfx, DWORD dwDataBytes, int64 tStart)
{
    BYTE h[kWaveHeaderBytes];
    BuildWaveHeader(h, wfx, dwDataBytes, tStart);
    return file.WriteAt(0, h, sizeof h);
}

BOOL WriteRf64Header(CRawFile& file, const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart)
{
    BYTE h[kWaveHeaderBytes];
    BuildRf64Header(h, wfx, llDataBytes, tStart);
    return file.WriteAt(0, h, sizeof h);
}

BOOL WriteWaveFileHeader(CRawFile& file, const WAVEFORMATEX& wfx, int64 llDataBytes, int64 tStart)
{
    BYTE h[kWaveHeaderBytes];
    BuildWaveFileHeader(h, wfx, llDataBytes, tStart);
    return file.WriteAt(0, h, sizeof h);
}

BOOL RewriteRecordHeader(const std::string& path, const WAVEFORMATEX& wfx, int64 tStart, WaveFileInfo& info)
{
    CRawFile file;
    if (!file.Open(path, CRawFile::modeWrite))
        return FALSE;
    // Everything past the header counts as data, so the header matches the file's current length.
    const int64 dataBytes = std::max<int64>(0, file.Length() - kWaveHeaderBytes);
    if (!WriteWaveFileHeader(file, wfx, dataBytes, tStart))
        return FALSE;
    WaveFileInfo out;
    out.wfx = wfx;
    out.wfx.wFormatTag = WAVE_FORMAT_PCM;
    out.wfx.cbSize = 0;
    out.llDataOffset = kWaveHeaderBytes;
    out.llDataLength = dataBytes;
    out.bHasTime = TRUE;
    out.tStart = tStart;
    out.bRf64 = NeedsRf64(dataBytes);
    // info changes only after the write succeeded.
    info = out;
    return TRUE;
}

// Returns TRUE when the file has this code's own layout and holds more whole frames after the
// header than the header declares.
BOOL RecordHeaderBehind(const std::string& path)
{
    CRawFile file;
    if (!file.Open(path, CRawFile::modeRead))
        return FALSE;
    BYTE h[kWaveHeaderBytes];
    if (file.ReadAt(0, h, sizeof h) != sizeof h || !IsTag(h + 8, "WAVE") || !IsTag(h + 90, "data"))
        return FALSE;
    int64 declared;
    // RIFF form uses the 32-bit data size at 94; RF64 form uses the ds64 data size at 28, capped
    // at INT64_MAX.
    if (IsTag(h, "RIFF") && IsTag(h + 12, "fmt ") && IsTag(h + 74, "TIM8"))
        declared = int64(Get32(h + 94));
    else if (IsTag(h, "RF64") && IsTag(h + 12, "ds64") && IsTag(h + 48, "fmt "))
        declared = int64(std::min<std::uint64_t>(Get64(h + 28), std::uint64_t(INT64_MAX)));
    else
        return FALSE;
    const WaveCheckResult r = CheckWaveSource(file);
    // An accepted check has nBlockAlign equal to channels x bits / 8, so align below is never
    // zero.
    if (!r.bAccepted || r.info.llDataOffset != kWaveHeaderBytes)
        return FALSE;
    const int64 align = r.info.wfx.nBlockAlign;
    const int64 length = file.Length();
    const int64 present = length - kWaveHeaderBytes;
    // Example: 1000 bytes declared, align 4 and 1003 bytes present give 1000 whole-frame bytes, so
    // the header is not behind.
    if (present - present % align <= declared)
        return FALSE;
    // Chunks a tool appended after the data (a LIST/INFO tag) are no samples.
    return RestIsChunks(file, kWaveHeaderBytes + declared + (declared & 1), length) ? FALSE : TRUE;
}

BOOL RepairRecordHeader(const std::string& path)
{
    // Cuts a trailing partial frame, then rewrites the header over the current length, keeping the
    // found stamp or else writing 0.
    const WaveCheckResult r = CheckWaveFile(path);
    if (!r.bAccepted || r.info.llDataOffset != kWaveHeaderBytes)
        return FALSE;
    {
        CRawFile file;
        if (!file.Open(path, CRawFile::modeWrite))
            return FALSE;
        const int64 align = r.info.wfx.nBlockAlign;
        const int64 present = file.Length() - kWaveHeaderBytes;
        if (present % align != 0 && !file.SetLength(kWaveHeaderBytes + present - present % align))
            return FALSE;
    }
    WaveFileInfo info;
    return RewriteRecordHeader(path, r.info.wfx, r.info.bHasTime ? r.info.tStart : 0, info);
}

// The open-failure text, then the path, then platform::ErrorText only when an error code is given.
std::string OpenFailedText(const std::string& path, int error)
{
    std::string text = std::string(kMsgOpenFailed) + "\n" + path;
    if (error != 0)
        text += "\n" + platform::ErrorText(error);
    return text;
}

// --- checking a file ---------------------------------------------------------------------------

WaveCheckResult CheckWaveSource(const CByteSource& src)
{
    // Rejections come in a fixed order: form tag, fmt presence, cut header, bits, rate, format
    // tag, channels, block align and data; the first failure's message is returned.
    const int form = ReadForm(src);
    if (form == 0)
        return Refuse(kMsgNoRiffTag);
    const bool rf64 = form == 2;
    const ChunkMap map = WalkChunks(src, rf64);

    // The format chunk: from the walk, else the first "fmt " text from byte 8 to 499.
    int64 fmtBody;
    DWORD fmtSize;
    if (map.ok) {
        fmtBody = map.fmt.pos + 8;
        fmtSize = map.fmt.size;
    } else {
        const int64 p = ScanTag(src, "fmt ", kFmtScanFirst, kFmtScanLast);
        if (p < 0)
            return Refuse(kMsgNoFmtTag);
        BYTE s[4];
        // When the size field cannot be read, 18 is assumed.
        fmtSize = src.ReadAt(p + 4, s, 4) == 4 ? Get32(s) : 18;
        fmtBody = p + 8;
    }
    // The record's 16 fixed bytes, the extra size only when the chunk holds it, and the
    // extensible part up to its sub-format.
    BYTE f[40] = {};
    // Example: a 16-byte fmt reads 16 bytes, an 18-byte one 18 and an extensible one 40; any
    // larger chunk is capped at 40.
    const std::size_t want = std::max<std::size_t>(16, std::min<std::size_t>(fmtSize, sizeof f));
    if (src.ReadAt(fmtBody, f, want) < 16)
        return Refuse(Format1(kMsgHeaderCut, int(std::min<int64>(src.Length(), INT_MAX))));
    WAVEFORMATEX wfx;
    wfx.wFormatTag = Get16(f + 0);
    wfx.nChannels = Get16(f + 2);
    wfx.nSamplesPerSec = Get32(f + 4);
    wfx.nAvgBytesPerSec = Get32(f + 8);
    wfx.nBlockAlign = Get16(f + 12);
    wfx.wBitsPerSample = Get16(f + 14);
    const WORD cbSize = fmtSize >= 18 ? Get16(f + 16) : 0;

    if (wfx.wBitsPerSample != 8 && wfx.wBitsPerSample != 16 && wfx.wBitsPerSample != 24)
        return Refuse(Format1(kMsgBits, wfx.wBitsPerSample));
    switch (wfx.nSamplesPerSec) {
    case 11025: case 22050: case 44100: case 48000: case 96000: case 192000: break;
    default: return Refuse(Format1(kMsgRate, int(wfx.nSamplesPerSec)));
    }
    // Extensible is accepted only with room for the whole extension (cbSize 22) and the
    // integer-PCM sub-format at record byte 24.
    const bool pcm = wfx.wFormatTag == WAVE_FORMAT_PCM ||
                     (wfx.wFormatTag == WAVE_FORMAT_EXTENSIBLE && fmtSize >= 40 && cbSize >= 22 &&
                      std::memcmp(f + 24, kPcmSubFormat, 16) == 0);
    if (!pcm)
        return Refuse(Format1(kMsgTag, wfx.wFormatTag));
    if (wfx.nChannels != 1 && wfx.nChannels != 2)
        return Refuse(Format1(kMsgChannels, wfx.nChannels));
    const int align = wfx.nChannels * wfx.wBitsPerSample / 8;
    if (wfx.nBlockAlign != align)
        return Refuse(Format2(kMsgAlign, wfx.nBlockAlign, align));
    // From here the format is reported as plain PCM however the file stored it.
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.cbSize = 0;

    WaveCheckResult r;
    r.info.wfx = wfx;

    // The time stamp: the last "TIME" or "TIM8" chunk.
    if (map.ok) {
        if (map.time.pos >= 0) {
            BYTE t[8];
            const std::size_t n = map.time8 ? 8 : 4;
            if (src.ReadAt(map.time.pos + 8, t, n) == n) {
                r.info.tStart = map.time8 ? int64(Get64(t)) : int64(Get32(t));
                r.info.bHasTime = TRUE;
            }
        }
    } else {
        // The buffer covers tag offsets 8..99 plus room for a tag and an 8-byte value, so indexing
        // stays inside it. The got checks ensure the value bytes came from the file, and a later
        // match replaces an earlier one.
        BYTE b[kTimeScanLast - kTimeScanFirst + 4 + 12] = {};
        const std::size_t got = src.ReadAt(kTimeScanFirst, b, sizeof b);
        for (int64 off = kTimeScanFirst; off <= kTimeScanLast; ++off) {
            const std::size_t i = std::size_t(off - kTimeScanFirst);
            if (IsTag(&b[i], "TIME") && i + 12 <= got) {
                r.info.tStart = int64(Get32(&b[i + 8]));
                r.info.bHasTime = TRUE;
            } else if (IsTag(&b[i], "TIM8") && i + 16 <= got) {
                r.info.tStart = int64(Get64(&b[i + 8]));
                r.info.bHasTime = TRUE;
            }
        }
    }

    // The checked block align trims the data to whole frames.
    if (!LocateData(src, rf64, map, align, r.info))
        return Refuse(kMsgNoData);
    r.bAccepted = TRUE;
    return r;
}

WaveCheckResult CheckWaveFile(const std::string& path)
{
    CRawFile file;
    if (!file.Open(path, CRawFile::modeRead)) {
        WaveCheckResult r;
        // An open failure returns a result with only nError set, from the file or else from errno.
        r.nError = file.LastError() ? file.LastError() : errno;
        return r;
    }
    return CheckWaveSource(file);
}

// Finds the data of a file whose format the caller already knows. The fmt record is not read; wfx
// is copied into the result and its nBlockAlign trims the length. On success the file stays open
// for the CRawFile overload of ReadWaveBlock.
WaveCheckResult OpenDataFile(CRawFile& file, const std::string& path, const WAVEFORMATEX& wfx)
{
    WaveCheckResult r;
    if (!file.Open(path, CRawFile::modeRead)) {
        r.nError = file.LastError() ? file.LastError() : errno;
        return r;
    }
    const int form = ReadForm(file);
    // An unknown form tag closes the file and returns a result with neither an error nor a
    // message.
    if (form == 0) {
        file.Close();
        return r;
    }
    const ChunkMap map = WalkChunks(file, form == 2);
    r.info.wfx = wfx;
    if (!LocateData(file, form == 2, map, wfx.nBlockAlign, r.info)) {
        file.Close();
        return Refuse(kMsgNoData);
    }
    r.bAccepted = TRUE;
    return r;
}

// --- block readers -----------------------------------------------------------------------------

namespace {

// Bytes that can be read from data position pos for a request of count: 0 when none remain.
int64 Readable(int64 dataLength, int64 pos, int64 count)
{
    // Example: length 1000, pos 900 and count 256 give 100; pos 1000 gives 0.
    if (pos < 0 || count <= 0)
        return 0;
    return std::max<int64>(0, std::min(count, dataLength - pos));
}

}  // namespace

int ReadWaveBlock(const std::string& path, int64 llDataOffset, int64 llDataLength, int64 llPos,
                  int nBlockBytes, BYTE* pBuf, int nBufBytes)
{
    // The file is opened only when the block holds data.
    CRawFile file;
    if (pBuf && nBufBytes > 0 && Readable(llDataLength, llPos, std::clamp(nBlockBytes, 0, nBufBytes)) > 0)
        file.Open(path, CRawFile::modeRead);
    // When the file was not opened, the overload below zero-fills the buffer and returns 0.
    return ReadWaveBlock(file, llDataOffset, llDataLength, llPos, nBlockBytes, pBuf, nBufBytes);
}

int ReadWaveBlock(CRawFile& file, int64 llDataOffset, int64 llDataLength, int64 llPos,
                  int nBlockBytes, BYTE* pBuf, int nBufBytes)
{
    if (!pBuf || nBufBytes <= 0)
        return 0;
    // The block is capped at the buffer size.
    const int block = std::clamp(nBlockBytes, 0, nBufBytes);
    const int64 n = Readable(llDataLength, llPos, block);
    if (n <= 0 || !file.IsOpen()) {
        // With nothing to read or no open file, the whole buffer is zeroed, not just the block.
        std::memset(pBuf, 0, std::size_t(nBufBytes));
        return 0;
    }
    const std::size_t got = file.ReadAt(llDataOffset + llPos, pBuf, std::size_t(n));
    // Example: block 256 with 100 bytes left reads 100, zeroes 156 and still returns 256; bytes
    // past the block are untouched.
    std::memset(pBuf + got, 0, std::size_t(block) - got);
    return block;
}

// Unlike ReadWaveBlock, this opens the file on each call, zero-fills only count bytes and returns
// the bytes actually read, which is 100 in the example above.
int ReadWaveBytes(const std::string& path, int64 llDataOffset, int64 llDataLength, int64 llPos,
                  int nCount, BYTE* pBuf, int nBufBytes)
{
    if (!pBuf || nBufBytes <= 0)
        return 0;
    const int count = std::clamp(nCount, 0, nBufBytes);
    const int64 n = Readable(llDataLength, llPos, count);
    CRawFile file;
    if (n <= 0 || !file.Open(path, CRawFile::modeRead)) {
        std::memset(pBuf, 0, std::size_t(count));
        return 0;
    }
    const std::size_t got = file.ReadAt(llDataOffset + llPos, pBuf, std::size_t(n));
    std::memset(pBuf + got, 0, std::size_t(count) - got);
    return int(got);
}

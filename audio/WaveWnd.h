// CWaveWnd: the audio window. It owns the recording and playback devices with their buffers,
// the per-channel sample rings, the recording, played and filtered-monitor files, the two pairs
// of live IIR filters, the live and the applied digital filter settings and the wavelet filter
// bank for filtering files, and the current WAV file: it takes a file in one call (TakeFile) and
// hands out the blocks the live analyses read (ReadNewestBlock, ReadHeardBlock). The controller
// holds it as m_wave and drives it; the graph frames read its flags and positions directly.
//
// The devices report to it as a platform::AudioListener: every notice already arrives on the
// user-interface thread, after the call that caused it, so no window or posted message stands
// between a device and the buffer handlers.
#pragma once

#include "audio/DigitalFilterSettings.h"
#include "audio/ProgressSink.h"
#include "audio/core/RawFile.h"
#include "audio/core/VMemFile.h"
#include "audio/core/WaveFile.h"
#include "audio/WaveOwner.h"
#include "common/IIRFilterObj.h"
#include "common/WaveletFilterBank.h"
#include "common/WinTypes.h"
#include "platform/AudioDevice.h"
#include "platform/core/FileIO.h"

#include <cstdint>
#include <memory>
#include <string>

class QObject;
namespace platform {
class MessageReceiver;
}

class CWaveWnd : public platform::AudioListener {
public:
    // Elements of m_nBuf.
    enum BufIndex {
        kBufInAlloc = 0,     // input buffers allocated
        kBufOutAlloc = 1,    // output buffers allocated
        kBufInCount = 2,     // input buffer count
        kBufOutCount = 3,    // output buffer count
        kBufBytes = 4,       // bytes of one device buffer
        kBufBlockBytes = 5,  // bytes of one analysis block
        kBufBlockFrames = 6, // frames of one analysis block
        kBufFlag = 7,        // the "BufferFlag" setting, 0..8
    };
    // Directions, for m_nState and the buffer sets.
    enum { kIn = 0, kOut = 1 };

    static constexpr int kMaxBuffers = 512;
    static constexpr int kFilterPcmBytes = 2304000;
    static constexpr int kFilterFloats = 2304000;
    static constexpr int kBlockBufBytes = 3145728;
    static constexpr int kRingBytes = 2304000;
    // Left free on the recording's file system: a recording stops this far before it is full,
    // and the recording page's estimate keeps the same reserve.
    static constexpr int64 kRecordReserveBytes = 10485760;
    static constexpr int kWaveletBands = 15;

    CWaveWnd();
    ~CWaveWnd() override;
    CWaveWnd(const CWaveWnd&) = delete;
    CWaveWnd& operator=(const CWaveWnd&) = delete;

    // The controller, reached for the block-size rule and the block buffers. Set before Init.
    void SetOwner(IWaveOwner* pOwner) { m_pOwner = pOwner; }

    // --- start-up and shut-down -------------------------------------------------------------
    // Clears the flags and counts, allocates the conversion and block buffers and reads the
    // "Param", "Filter" and "Wavelet" settings. FALSE, after the out-of-memory message and with
    // every buffer freed again, when memory runs out; the controller then ends start-up.
    BOOL Init();
    // Closes the devices, frees the buffers, removes the filtered-monitor file this run made
    // and writes the settings.
    void Exit();
    // Closes the devices and frees the buffers without writing anything (a failed start-up).
    void FreeBuffers();

    // Marks the window as created. Called whenever a device is about to be opened.
    void CreateWnd();

    // --- buffers ------------------------------------------------------------------------------
    // Sizes one device start (0 recording and monitoring, 1 playback): the block-size rule, the
    // block bytes, the owner's float arrays of that path and both buffer counts. FALSE, with
    // nothing allocated, for a format the block-size rule refuses or when memory runs out.
    BOOL PrepareBuffers(int nSet);
    // Gives the open device of the direction its buffers (the set's count of the buffer bytes,
    // zeroed). The buffers live until that device closes. FALSE, with the set freed, when there
    // is no device or the buffers cannot be had.
    BOOL AllocHeaders(int nSet);
    void FreeHeaders(int nSet);

    // --- devices --------------------------------------------------------------------------------
    // Opens the recording device "SoundCard"/"DevIdNo2" with the given capture format. On
    // success the format is the window's and goes to pwfx, and the path is the recording target
    // (m_strRecordFile; a recording that starts makes it the current file).
    BOOL OpenWaveIn(const std::string& strPath, int nSampling, int nBit, int nStereo, WAVEFORMATEX* pwfx);
    // Checks the WAV file and opens the playback device "SoundCard"/"DevIdNo1" with its format.
    BOOL OpenWaveOut(const std::string& strPath, WAVEFORMATEX* pwfx);
    // Closes a device of the direction (stopped and reset first).
    void CloseDevice(int nDir);

    // --- capture (after OpenWaveIn) -------------------------------------------------------------
    // Every step that can fail (buffers, queueing, rings, files, free space) comes before the
    // device starts, the recording file last; a failure shows its message, closes the device
    // and whatever was opened, clears the flags and returns FALSE.
    BOOL StartMonitor();
    BOOL StartRecord();
    // Stop the filtered-monitor output, then the device; close the rings and the filtered-
    // monitor file. StopRecord also finalises a recording file this start created (header with
    // the final size, written through the open file before it is closed) and returns whether
    // that succeeded. When the recording target's path no longer names the file recorded into
    // (moved, removed or replaced while recording), that file stays open (RecordFileLost) for
    // the take to be saved from it.
    void StopMonitor();
    BOOL StopRecord();
    // The take of the last recording lives only in the still open m_fileRec: its path names
    // another file, or none.
    BOOL RecordFileLost() const { return m_bRecordFileLost; }
    // Closes the lost take's file (saved from it or given up).
    void CloseLostRecordFile();
    // The last recording ended at its size limit before a byte was recorded.
    BOOL NothingRecorded() const { return m_bNothingRecorded; }
    // No current file any more (the recording it named is gone from its path).
    void ForgetCurrentFile();
    // One filled input buffer of the current session.
    void OnWaveInData(int nBuffer, DWORD dwBytes);
    // Writes the new recording's header to a fresh file beside the recording file (in place only
    // when the disk has no room for a second file); CommitRecordFile puts it in the old one's
    // place once the device runs and takes the size limit from the free space then.
    BOOL CreateRecordFile();
    BOOL CommitRecordFile();
    BOOL CloseRecordFile();
    void ShowRecordStatus(BOOL bSetRange);
    // Whether the file system of the path has at least llBytes available to the user.
    static BOOL HasDiskSpace(int64 llBytes, const std::string& strPath);

    // --- playback (after OpenWaveOut) -----------------------------------------------------------
    // Mode 0 plays once from the position, mode 1 repeats from the loop start to the loop end.
    BOOL StartPlay(int nMode);
    BOOL StopPlay(BOOL bClearRequest);
    void Pause();
    BOOL SetPosition(int64 llPos);
    BOOL GetPosition(int64* pllPos, int64* pllLength) const;
    double GetPositionSec() const;
    // One played output buffer of the current session.
    void OnWaveOutDone(int nBuffer);
    // Refills output buffer nBuffer from the file: 1 filled, 0 the playback has ended.
    int FillPlayBuffer(int nBuffer, BOOL bRepeat);
    void ShowPlayStatus(BOOL bSetRange);
    // The output buffers a play keeps queued: while the device is open, the number it holds
    // (a new FFT size changes the output count only from the next start), else the count.
    int QueuedOutBuffers() const;

    // --- live digital filter and filtered monitor -----------------------------------------------
    // Filters both arrays in place through the input pair when the filter is on.
    void DigitalFilter(int nFrames, float* pCh1, float* pCh2);
    // The filter is on but its cut-offs give no filter (too close, a band over everything, a
    // design that failed): what goes through it comes out as it was.
    BOOL FilterNotDesigned();
    // Writes a captured block to the filtered-monitor ring and starts or stops its playback.
    void WriteFilteredRing(int nFrames, const float* pCh1, const float* pCh2);
    BOOL StartFilterPlay();
    // Fills output buffer nBuffer from the filtered-monitor ring; returns 1.
    int ReadFilteredRing(int nBuffer);
    // Filter PCM in place through the playback pair: a played block (filter and "play" on), a
    // chunk of a saved range (filter on; nPosFlag 1 first, 2 last, 3 both, 0 other).
    void FilterPlayBlock(BYTE* pPcm, int nBytes);
    void FilterSaveBlock(int nBytes, BYTE* pPcm, int nPosFlag);

    // --- saving jobs (WaveWndSave.cpp) ---------------------------------------------------------
    // Each writes a temporary file beside the target and puts it in place only when complete:
    // a cancel, a full disk or an I/O error leaves the target and the source as they were, with
    // its message, and the job returns FALSE.
    static constexpr int kRangeChunkBytes = 1248000;
    static constexpr int kWaveletBlockFrames = 16384;
    // Bytes [llStart, llEnd) of the current file's data (whole frames, cut at the data end) as a
    // new WAV file, through the playback filter when it is on, stamped with the file's stamp
    // plus the whole seconds to the start. Refused (41511) when the target is the source file.
    BOOL SaveRange(const std::string& strTarget, int64 llStart, int64 llEnd, IProgressSink& sink);
    // SaveRange under the progress dialog; a saved range becomes the owner's current file.
    // TRUE either way.
    BOOL SaveRangeWithProgress(const std::string& strTarget, int64 llStart, int64 llEnd);
    // The waveform window the panes show, saved unfiltered: SaveRangeWithProgress with the
    // live filter switched off for the duration (and on again after it when it was on). FALSE,
    // with nothing saved, when no waveform window is shown.
    BOOL SaveRangeNoFilter(const std::string& strTarget);
    // The source filtered through the wavelet bank (m_nWavelet) with one gain per octave band
    // (m_dWaveletGain), in blocks of 16384 frames; the bytes around the data are copied. A
    // target that is the source is replaced only when the job completes.
    BOOL WaveletFilterFile(const std::string& strSource, const std::string& strTarget, IProgressSink& sink);
    // One block of the current format filtered in place.
    void WaveletFilterBlock(BYTE* pPcm, int nBytes);
    // The gain of the top octave of a rate: 11025 Hz 4, 22050 Hz 3, 44100 and 48000 Hz 2,
    // 96000 Hz 1, otherwise 0.
    static int FirstWaveletBand(DWORD nSamplesPerSec);

    // --- the current file ------------------------------------------------------------------------
    // The window takes a WAV file as its current file (one opened, a finished recording, a
    // filtered copy), in one call: the file is checked (a refusal shows its message and changes
    // nothing), then its format, data offset, data length and stamp are the window's, the path
    // is m_strFile, the position goes to the data's start and the file counts as loaded. The
    // format goes to pwfx. FALSE when the file was refused.
    BOOL TakeFile(const std::string& strPath, WAVEFORMATEX* pwfx = nullptr);
    // The current file: the one taken last, or the recording file while a recording runs.
    const std::string& CurrentFile() const { return m_strFile; }

    // --- blocks for the live analyses (WaveWndBlocks.cpp) -----------------------------------------
    // The newest nFrames frames of each captured channel from the rings, as floats with their
    // means removed: the block ends at the write position, and after a wrap its leading part
    // is the end of the previous lap. FALSE when a channel's block would start where the one
    // handed out last started (nothing new has arrived) and while a ring does not yet hold a
    // whole block (a front of zeros would be analysed as a step into the signal).
    BOOL ReadNewestBlock(int nFrames, float* pCh1, float* pCh2);
    // The byte position in the file of the sound now heard during a play: the play position
    // less the sound still queued at the device, never before the data's start.
    int64 HeardPosition() const;
    // The nFrames frames of the played file at the heard position, as floats with their means
    // removed; what lies past the data's end (or a file shorter than its header says) is
    // silence. *pllHeard: the block's position in the data. FALSE when the heard position has
    // not moved since the block handed out last.
    BOOL ReadHeardBlock(int nFrames, float* pCh1, float* pCh2, int64* pllHeard);
    // The next block of either reader counts as new.
    void ForgetHandedBlocks();

    // --- WAV files ----------------------------------------------------------------------------
    // Checks a file. Only when it is accepted are its format, data offset, data length and
    // stamp taken (and the format copied to pwfx); a refusal shows its message.
    BOOL CheckWaveFile(const std::string& strPath, WAVEFORMATEX* pwfx);
    // The same check, taking nothing: whether the file could be taken.
    BOOL CanTakeFile(const std::string& strPath) const;
    // Opens m_file on the path at its data for the window's format; shows "data 部がありません。"
    // when the data cannot be found, and pszOpenError (when given) when the file cannot be
    // opened at all.
    BOOL OpenDataFile(const std::string& strPath, const char* pszOpenError = nullptr);
    // One analysis block from byte position llPos into m_pBlockBuf; returns its byte count.
    int ReadBlock(const std::string& strPath, int64 llPos);
    // nCount bytes from byte position llPos into pBuf; returns the bytes read.
    int ReadBytes(const std::string& strPath, int64 llPos, int nCount, BYTE* pBuf);

    // --- accessors ------------------------------------------------------------------------------
    void GetWaveFormat(WAVEFORMATEX* pwfx) const;
    BOOL IsPaused() const { return m_bPaused; }
    // A write of the running recording failed (full disk); the recording is being ended.
    BOOL RecordWriteFailed() const { return m_nRecordError != 0; }
    static BOOL FileExists(const std::string& strPath);
    void SetViewHwnd(QObject* pView) { m_pViewWnd = pView; }

    // --- settings -------------------------------------------------------------------------------
    void LoadProfile();
    void SaveProfile() const;
    static std::string DefaultTempFile();
    static std::string DefaultTempFilter();

    // --- device notices -------------------------------------------------------------------------
    void OnAudioBuffer(platform::AudioDevice& device, const platform::AudioNotice& notice) override;
    void OnAudioDeviceFailed(platform::AudioDevice& device, std::uint64_t session,
                             platform::AudioStatus status) override;

    // Members (the controller and the frames read the flags and positions directly).
    int64 m_tStart = 0;            // seconds since 1970 of the recording start or the file stamp
    BOOL m_bHasTimeStamp = FALSE;  // the file last checked has a stamp (m_tStart holds it)
    BOOL m_bRf64 = FALSE;          // ... and is in RF64 form
    int m_nStatusCount = 0;
    int m_bPlayLineReset = 0;
    float* m_pWaveletBuf[4] = {nullptr, nullptr, nullptr, nullptr};
    CWaveletFilterBank m_waveletBank;
    int m_nWavelet = 0;
    double m_dWaveletGain[kWaveletBands];
    int64 m_llPickedPos = -1;
    int64 m_llPickedAt = -1;
    int64 m_llLoopStart = 0;
    int64 m_llLoopEnd = 0;
    int m_nAnalysisBytes = 0;
    BYTE* m_pFilterPcm = nullptr;
    int m_nFilterRingLen = kFilterPcmBytes;
    int m_nFilterReadPos = 0;
    int m_bFilterWrapped = 0;
    int m_nFilterWritePos = 0;
    platform::File m_fileFilter;
    std::string m_strTempFilter;
    BOOL m_bFilterFileMade = FALSE;  // this run made the filtered-monitor file (removed at Exit)
    int m_bFilterPlayOn = 0;
    int m_bFilterPlaying = 0;
    int m_nFilterRate = 0;
    CIIRFilterObj m_iirLive[2];
    CIIRFilterObj m_iirPlay[2];
    DigitalFilterSettings m_dlgFilterApplied;
    DigitalFilterSettings m_dlgFilter;
    int m_bRepeatPlay = 0;
    int m_bPlayRequested = 0;
    std::string m_strTempFile;
    BYTE* m_pBlockBuf = nullptr;
    float* m_pFilterFloat[2] = {nullptr, nullptr};
    int m_nSilentBuffers = 0;
    int m_nBuf[8] = {0, 0, 0, 0, 0, 0, 0, 3};
    int64 m_llDataOffset = 0;
    int64 m_llPosition = 0;
    int64 m_llReadPos = 0;
    int64 m_llCaptured = 0;
    int64 m_llRecorded = 0;
    void* m_pStatusBar = nullptr;  // not used: the status line goes through the owner
    void* m_pSlider = nullptr;     // the position slider, once there is one
    int64 m_llDataLength = 0;
    int m_bRecording = 0;
    int m_bMonitoring = 0;
    int m_bPlaying = 0;
    int m_bPaused = 0;
    WAVEFORMATEX m_wfx;
    int m_bFileLoaded = 0;
    std::string m_strFile;         // the current file (TakeFile; the recording while it runs)
    std::string m_strRecordFile;   // the recording target of the capture device opened last
    CVMemFile m_rings[2];
    int m_nRingWritePos[2] = {0, 0};
    int m_bRingWrapped[2] = {0, 0};
    // Where the block handed out last began: per channel the ring offset (or the bytes missing
    // before the ring's start), in element 0 during a play the heard file position.
    int64 m_llHandedOut[2] = {-1, -1};
    platform::File m_fileView; // the played file again, for the heard blocks
    CRawFile m_file;           // the played WAV file
    platform::File m_fileRec;  // the recording file
    int64 m_llRecordLimit = 0;
    int m_bCreated = 0;
    std::string m_strError;    // the last device error text
    std::unique_ptr<platform::AudioDevice> m_hWaveIn;
    std::unique_ptr<platform::AudioDevice> m_hWaveOut;
    int64 m_llDeviceBytes = 0;
    int m_nState[2] = {0, 0};  // per direction: 0 running, 1 device error, 2 stopped
    int m_nStopRequests = 0;   // stop requests posted to the owner since start-up

private:

    void WaveletFilterBlockAs(const WAVEFORMATEX& wfx, BYTE* pPcm, int nBytes);

    // Shows a device error text with the exclamation icon and keeps it in m_strError.
    void ShowDeviceError(platform::AudioStatus status);
    // The device number in "SoundCard" for the direction, checked against the device count;
    // -1 after the message when it is out of range.
    int ChooseDevice(platform::AudioDir dir, const char* key);
    // Chooses, describes and opens the device of the direction with the format; on failure
    // the message has been shown (state 1 when the device could not be described).
    BOOL OpenDevice(int nDir, const WAVEFORMATEX& wfx);
    void FreeConversionBuffers();

    // Asks the owner, on the next event-loop turn, to stop the running activity.
    void RequestStop();
    // Capture: buffers and queue, rings and filtered-monitor file; the undoing of a start.
    BOOL PrepareCapture(const char* pszRingError);
    void CloseCaptureFiles();
    void FailCapture();
    BOOL StartCaptureDevice();
    // Rewrites the running recording's header with the sizes written so far, so that a crash
    // leaves a file every reader takes to within a second of its end.
    void WriteRunningHeader();
    // A recording write failed: the file is cut to the whole frames written and the stop is
    // requested; the message follows when the recording is finalised.
    void RecordWriteFailed(int nError, std::size_t nWritten);
    // Playback: the undoing of a start.
    void FailPlay();
    // Stops the filtered-monitor output alone.
    void StopFilterOutput();
    // The live filter's decision: FALSE when nothing is to be filtered (off, cut-offs too
    // close, a band over everything); redesigns all four filters first when the settings or the
    // rate changed. A failed design leaves all four off.
    BOOL PrepareFilters();
    // Runs one channel through a filter unless it is all zeros (bSkipSilent).
    static void RunFilter(CIIRFilterObj& filter, float* pData, int nCount, BOOL bSkipSilent);

    std::unique_ptr<platform::MessageReceiver> m_pReceiver;
    BOOL m_bStopPending = FALSE;
    BOOL m_bRecordFileCreated = FALSE;  // this recording start created m_fileRec
    int m_nRecordError = 0;             // errno of a failed recording write, 0 none
    BOOL m_bRecordFileLost = FALSE;     // the stopped take's path names another file or none
    BOOL m_bNothingRecorded = FALSE;    // the last recording stopped at its limit with no data
    BOOL m_bPlayEndedEarly = FALSE;     // the played file gave fewer bytes than its data declares
    BOOL m_bRecordLimitReached = FALSE; // the recording ended at its size limit (the free space)
    BOOL m_bDeviceErrorPending = FALSE; // the recording's device failed; m_strError is shown at the stop
    int64 m_llHeaderBytes = 0;          // the data bytes the recording file's header declares now
    std::string m_strRecordTemp;        // the new recording file until it replaces the old one
    BOOL m_bFilterPlayFailed = FALSE;   // the filtered output failed; no retry until wanted anew
    BOOL m_bFilterReaderBehind = FALSE; // the monitor's reader is in the lap before the writer's

    IWaveOwner* m_pOwner = nullptr;
    QObject* m_pViewWnd = nullptr;
};

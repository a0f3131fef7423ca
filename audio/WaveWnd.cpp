// The audio window: construction, start-up and shut-down with its settings, the buffer sizing,
// the opening of the two devices and the WAV file wrappers.
#include "audio/WaveWnd.h"

#include "ui/CommonUi.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/core/FileIO.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

using platform::AudioDir;
using platform::AudioStatus;

namespace {

constexpr const char* kParam = "Param";
constexpr const char* kWavelet = "Wavelet";
constexpr const char* kSoundCard = "SoundCard";
constexpr const char* kMsgBadDevice = "サウンドカードの選択項目が正しくありません。";
constexpr const char* kMsgNoMemory = "メモリが不足しているため、起動できません。";
// The private message the receiver in the constructor reacts to; RequestStop posts it, and the
// receiver ignores every other message number.
constexpr UINT kMsgStopRequest = 0x0400 + 103;  // WM_USER + 103

// With no documents folder the bare name is returned, so the file system resolves it against the
// current directory.
std::string InDocuments(const char* name)
{
    const std::string docs = platform::DocumentsFolder();
    return docs.empty() ? std::string(name) : docs + "/" + name;
}

// "WaveletLevel 0" ... "WaveletLevel 9", "WaveletLevel10" ... "WaveletLevel14".
std::string WaveletKey(int i)
{
    char key[32];
    // LoadProfile and SaveProfile both build their keys here, so the two always read and write the
    // same fifteen names.
    std::snprintf(key, sizeof key, "WaveletLevel%2d", i);
    return key;
}

// Nulling the pointer lets FreeConversionBuffers run more than once (a failed Init, then
// FreeBuffers or the destructor) without deleting an array twice.
template <typename T>
void FreeArray(T*& p)
{
    delete[] p;
    p = nullptr;
}

}  // namespace

// The handler clears m_bStopPending before calling the owner, so a stop request raised from inside
// StopRequested can post again instead of being swallowed.
CWaveWnd::CWaveWnd()
    : m_pReceiver(std::make_unique<platform::MessageReceiver>([this](UINT message, std::uintptr_t, std::intptr_t) {
          if (message != kMsgStopRequest)
              return;
          m_bStopPending = FALSE;
          if (m_pOwner)
              m_pOwner->StopRequested();
      }))
{
    // The format stays 44100 Hz, 16-bit stereo until a device open or a file check replaces it;
    // the wavelet gains stay 1.0 until LoadProfile reads them.
    m_wfx = MakePcmFormat(44100, 16, 2);
    std::fill(std::begin(m_dWaveletGain), std::end(m_dWaveletGain), 1.0);
}

CWaveWnd::~CWaveWnd()
{
    // The devices go first: no notice may reach a half-destroyed listener.
    m_hWaveIn.reset();
    m_hWaveOut.reset();
    FreeConversionBuffers();
}

std::string CWaveWnd::DefaultTempFile() { return InDocuments("temp.dat"); }
std::string CWaveWnd::DefaultTempFilter() { return InDocuments("tempfilter.dat"); }

// --- start-up and shut-down ------------------------------------------------------------------

BOOL CWaveWnd::Init()
{
    // -1 marks the picked position and its time as unset.
    m_llPickedPos = m_llPickedAt = -1;
    m_bFileLoaded = m_bRecording = m_bMonitoring = m_bPlaying = m_bPaused = 0;
    m_bRepeatPlay = m_bPlayRequested = 0;
    m_bFilterPlayOn = m_bFilterPlaying = m_bFilterWrapped = 0;
    m_nFilterWritePos = m_nFilterReadPos = 0;
    m_llCaptured = m_llRecorded = m_llDeviceBytes = 0;
    m_llRecordLimit = 0;
    m_nStatusCount = 0;
    m_nSilentBuffers = 0;
    m_nState[kIn] = m_nState[kOut] = 0;
    m_llDataLength = 0;
    m_bCreated = 0;

    // Written before they are read, so not cleared: untouched pages cost no memory.
    m_pFilterPcm = new (std::nothrow) BYTE[kFilterPcmBytes];
    m_pFilterFloat[0] = new (std::nothrow) float[kFilterFloats];
    m_pFilterFloat[1] = new (std::nothrow) float[kFilterFloats];
    m_pBlockBuf = new (std::nothrow) BYTE[kBlockBufBytes];
    // Whichever allocation failed, all four pointers are freed together; deleting a null pointer
    // does nothing, so the partly allocated set is undone in one call.
    if (!m_pFilterPcm || !m_pFilterFloat[0] || !m_pFilterFloat[1] || !m_pBlockBuf) {
        FreeConversionBuffers();
        AfxMessageBox(kMsgNoMemory, MB_OK);
        return FALSE;
    }
    m_nFilterRingLen = kFilterPcmBytes;
    // Only the allocation counts and buffer counts (indices 0 to 3) are cleared; the buffer and
    // block sizes wait for PrepareBuffers, and the flag is read next by LoadProfile.
    for (int i = kBufInAlloc; i <= kBufOutCount; ++i)
        m_nBuf[i] = 0;
    LoadProfile();
    // The first filtering pass sees settings that differ from these and designs the filters.
    m_dlgFilterApplied.m_nFreq1 = m_dlgFilterApplied.m_nFreq2 = 0;
    m_dlgFilterApplied.m_dCutoffLevel = 0.0;
    return TRUE;
}

void CWaveWnd::FreeBuffers()
{
    // Both devices are closed before the conversion arrays are freed.
    CloseDevice(kIn);
    CloseDevice(kOut);
    FreeConversionBuffers();
}

void CWaveWnd::Exit()
{
    FreeBuffers();
    // The filtered-monitor file holds nothing of the user's: it goes with the program.
    m_fileFilter.Close();
    // The file is removed only when this run created it, so a file of that name that this run did
    // not make is left in place.
    if (m_bFilterFileMade)
        platform::FileIO().Remove(m_strTempFilter);
    m_bFilterFileMade = FALSE;
    SaveProfile();
}

void CWaveWnd::FreeConversionBuffers()
{
    FreeArray(m_pFilterPcm);
    FreeArray(m_pFilterFloat[0]);
    FreeArray(m_pFilterFloat[1]);
    FreeArray(m_pBlockBuf);
}

void CWaveWnd::LoadProfile()
{
    // A stored value outside 0..8, for example 12, falls back to the default 3.
    int flag = GetProfileInt(kParam, "BufferFlag", 3);
    if (flag < 0 || flag > 8)
        flag = 3;
    m_nBuf[kBufFlag] = flag;
    // Both temporary paths are always the defaults; what was stored is read and replaced.
    GetProfileString(kParam, "TempFile", DefaultTempFile());
    m_strTempFile = DefaultTempFile();
    GetProfileString(kParam, "TempFilter", DefaultTempFilter());
    m_strTempFilter = DefaultTempFilter();
    m_dlgFilter.LoadProfile();
    for (int i = 0; i < kWaveletBands; ++i)
        m_dWaveletGain[i] = GetProfileDouble(kWavelet, WaveletKey(i).c_str(), 1.0);
}

void CWaveWnd::SaveProfile() const
{
    // The paths written are the defaults that LoadProfile put in place, whatever the settings held
    // before.
    WriteProfileInt(kParam, "BufferFlag", m_nBuf[kBufFlag]);
    WriteProfileString(kParam, "TempFile", m_strTempFile);
    WriteProfileString(kParam, "TempFilter", m_strTempFilter);
    m_dlgFilter.SaveProfile();
    for (int i = 0; i < kWaveletBands; ++i)
        WriteProfileDouble(kWavelet, WaveletKey(i).c_str(), m_dWaveletGain[i]);
}

void CWaveWnd::CreateWnd() { m_bCreated = 1; }

// --- buffers ---------------------------------------------------------------------------------

BOOL CWaveWnd::PrepareBuffers(int nSet)
{
    if (nSet != kIn && nSet != kOut)
        return FALSE;
    // The owner's rule writes m_nBuf[kBufBytes] and m_nBuf[kBufBlockFrames]; nothing below reads
    // them until it has succeeded.
    if (!m_pOwner || !m_pOwner->ComputeBlockSizes())
        return FALSE;
    const int align = m_wfx.nBlockAlign;
    const int bufBytes = m_nBuf[kBufBytes];
    const int frames = m_nBuf[kBufBlockFrames];
    // Only mono and stereo pass, matching the owner's two per-channel float arrays.
    if (align <= 0 || m_wfx.nChannels < 1 || m_wfx.nChannels > 2 || bufBytes <= 0 || frames <= 0)
        return FALSE;
    if (!m_pOwner->AllocBlockBuffers(nSet, frames))
        return FALSE;
    // For example, 4096 frames of 16-bit stereo (align 4) make 16384 block bytes.
    m_nBuf[kBufBlockBytes] = frames * align;
    const int flag = m_nBuf[kBufFlag];
    // Capture keeps about 512 KiB queued: 16384-byte buffers give 32; a buffer larger than 524288
    // bytes gives 0, which the clamp raises to 1.
    const int inCount = 524288 / bufBytes;
    // With align 4: flag 0..3 gives 24; flag 5 gives 4*2*5 = 40; flag 8 gives 4*4*8 = 128. Both
    // counts are then clamped to 1..512.
    const int outCount = flag <= 3 ? align * 6 : flag <= 5 ? align * 2 * flag : align * 4 * flag;
    m_nBuf[kBufInCount] = std::clamp(inCount, 1, kMaxBuffers);
    m_nBuf[kBufOutCount] = std::clamp(outCount, 1, kMaxBuffers);
    return TRUE;
}

BOOL CWaveWnd::AllocHeaders(int nSet)
{
    if (nSet != kIn && nSet != kOut)
        return FALSE;
    // Resetting the allocated count first means any FALSE below leaves the set recorded as holding
    // no buffers.
    FreeHeaders(nSet);
    platform::AudioDevice* device = nSet == kIn ? m_hWaveIn.get() : m_hWaveOut.get();
    // kBufInCount + nSet selects the capture count (2) or the playback count (3).
    const int count = m_nBuf[kBufInCount + nSet];
    if (!device || count <= 0 || m_nBuf[kBufBytes] <= 0)
        return FALSE;
    if (device->AllocateBuffers(count, DWORD(m_nBuf[kBufBytes])) != platform::AUDIO_OK)
        return FALSE;
    // The allocated count is recorded only once the device has accepted the buffers.
    m_nBuf[kBufInAlloc + nSet] = count;
    return TRUE;
}

void CWaveWnd::FreeHeaders(int nSet)
{
    // Only the recorded count is reset; the device itself is not touched here.
    if (nSet == kIn || nSet == kOut)
        m_nBuf[kBufInAlloc + nSet] = 0;
}

// --- devices -----------------------------------------------------------------------------------

void CWaveWnd::ShowDeviceError(AudioStatus status)
{
    m_strError = platform::AudioErrorText(status);
    AfxMessageBox(m_strError, MB_OK | MB_ICONEXCLAMATION);
}

int CWaveWnd::ChooseDevice(AudioDir dir, const char* key)
{
    const int count = platform::AudioDeviceCount(dir);
    // A missing key selects device 0.
    const int id = GetProfileInt(kSoundCard, key, 0);
    // Compared unsigned: a stored -1 is out of range like any number past the last device.
    if (count <= 0 || unsigned(id) >= unsigned(count)) {
        AfxMessageBox(kMsgBadDevice, MB_OK);
        return -1;
    }
    return id;
}

void CWaveWnd::CloseDevice(int nDir)
{
    std::unique_ptr<platform::AudioDevice>& device = nDir == kIn ? m_hWaveIn : m_hWaveOut;
    if (!device)
        return;
    // Only a capture device is stopped before the reset; an output device is only reset.
    if (device->Direction() == AudioDir::Input)
        device->Stop();
    device->Reset();
    device->Close();
    device.reset();  // closes it in any case; no notice of it follows
    // The allocated count goes to 0 with the device, since its buffers are gone.
    FreeHeaders(nDir);
}

BOOL CWaveWnd::OpenDevice(int nDir, const WAVEFORMATEX& wfx)
{
    const AudioDir dir = nDir == kIn ? AudioDir::Input : AudioDir::Output;
    std::unique_ptr<platform::AudioDevice>& device = nDir == kIn ? m_hWaveIn : m_hWaveOut;
    // Any device already open in this direction is closed first, so a failed open leaves no device
    // in this direction.
    CloseDevice(nDir);
    m_llDeviceBytes = 0;
    m_nState[nDir] = 0;
    // The capture device is read from "DevIdNo2" and the playback device from "DevIdNo1".
    const int id = ChooseDevice(dir, nDir == kIn ? "DevIdNo2" : "DevIdNo1");
    if (id < 0)
        return FALSE;
    platform::AudioDeviceInfo info;
    AudioStatus status = platform::AudioDescribeDevice(dir, id, info);
    // A device that is described but cannot be read is handled like a failed description.
    if (status == platform::AUDIO_OK && !info.readable)
        status = platform::AUDIO_NOT_READABLE;
    if (status == platform::AUDIO_OK) {
        status = nDir == kIn ? platform::AudioOpenInput(id, wfx, this, device)
                             : platform::AudioOpenOutput(id, wfx, this, device);
        // An open that fails shows its error but leaves the state at 0; only a failed description
        // sets state 1 below.
        if (status != platform::AUDIO_OK) {
            ShowDeviceError(status);
            return FALSE;
        }
    }
    if (!device) {
        // The device could not even be described.
        m_nState[nDir] = 1;
        ShowDeviceError(status);
        return FALSE;
    }
    return TRUE;
}

BOOL CWaveWnd::OpenWaveIn(const std::string& strPath, int nSampling, int nBit, int nStereo, WAVEFORMATEX* pwfx)
{
    CreateWnd();
    // nStereo 0 gives one channel and 1 gives two.
    const WAVEFORMATEX wfx = MakePcmFormat(DWORD(nSampling), WORD(nBit), WORD(nStereo + 1));
    if (!OpenDevice(kIn, wfx))
        return FALSE;
    // The format is taken only after the device has opened, so a failed open keeps the previous
    // format.
    m_wfx = wfx;
    m_strRecordFile = strPath;
    if (pwfx)
        *pwfx = m_wfx;
    return TRUE;
}

BOOL CWaveWnd::OpenWaveOut(const std::string& strPath, WAVEFORMATEX* pwfx)
{
    m_nSilentBuffers = 0;
    CreateWnd();
    // The check takes the file's format before the device is opened, so m_wfx holds the new format
    // even when the open below fails.
    if (!CheckWaveFile(strPath, pwfx))
        return FALSE;
    m_strFile = strPath;
    return OpenDevice(kOut, m_wfx);
}

// --- WAV files ---------------------------------------------------------------------------------

namespace {

// The header check of a file to be taken; FALSE after the refusal's message.
BOOL AcceptedOrSaid(const std::string& strPath, const WaveCheckResult& r)
{
    // The check's own message, with its box type, takes precedence; only without one is the
    // generic open-failure text built from the error code.
    if (r.bAccepted)
        return TRUE;
    if (!r.strMessage.empty())
        AfxMessageBox(r.strMessage, r.nBoxType);
    else
        AfxMessageBox(OpenFailedText(strPath, r.nError), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

}  // namespace

BOOL CWaveWnd::CanTakeFile(const std::string& strPath) const
{
    // The global check is called directly, because the member CheckWaveFile would take the file's
    // format and positions.
    return AcceptedOrSaid(strPath, ::CheckWaveFile(strPath));
}

BOOL CWaveWnd::CheckWaveFile(const std::string& strPath, WAVEFORMATEX* pwfx)
{
    const WaveCheckResult r = ::CheckWaveFile(strPath);
    if (!AcceptedOrSaid(strPath, r))
        return FALSE;
    m_wfx = r.info.wfx;
    m_llDataOffset = r.info.llDataOffset;
    m_llDataLength = r.info.llDataLength;
    m_bHasTimeStamp = r.info.bHasTime;
    m_bRf64 = r.info.bRf64;
    // Without a stamp, m_tStart keeps its earlier value; m_bHasTimeStamp, now FALSE, tells readers
    // to ignore it.
    if (r.info.bHasTime)
        m_tStart = r.info.tStart;
    if (pwfx)
        *pwfx = m_wfx;
    return TRUE;
}

BOOL CWaveWnd::TakeFile(const std::string& strPath, WAVEFORMATEX* pwfx)
{
    if (!CheckWaveFile(strPath, pwfx))
        return FALSE;
    m_strFile = strPath;
    m_llPosition = 0;
    m_bFileLoaded = 1;
    return TRUE;
}

BOOL CWaveWnd::OpenDataFile(const std::string& strPath, const char* pszOpenError)
{
    // The data is located for the window's current m_wfx, so the format must already be set by a
    // check or a device open.
    const WaveCheckResult r = ::OpenDataFile(m_file, strPath, m_wfx);
    if (!r.bAccepted) {
        if (!r.strMessage.empty())
            AfxMessageBox(r.strMessage, r.nBoxType);
        else if (pszOpenError)
            AfxMessageBox(pszOpenError, MB_OK);
        return FALSE;
    }
    m_llDataOffset = r.info.llDataOffset;
    m_llDataLength = r.info.llDataLength;
    // The device byte count restarts for the newly opened data.
    m_llDeviceBytes = 0;
    return TRUE;
}

int CWaveWnd::ReadBlock(const std::string& strPath, int64 llPos)
{
    if (!m_pBlockBuf)
        return 0;
    // The block size is block frames times the frame size, for example 4096 × 4 = 16384 bytes,
    // with kBlockBufBytes passed as the buffer's capacity.
    return ReadWaveBlock(strPath, m_llDataOffset, m_llDataLength, llPos,
                         m_nBuf[kBufBlockFrames] * int(m_wfx.nBlockAlign), m_pBlockBuf, kBlockBufBytes);
}

int CWaveWnd::ReadBytes(const std::string& strPath, int64 llPos, int nCount, BYTE* pBuf)
{
    // The destination's capacity is taken to be exactly nCount bytes.
    return ReadWaveBytes(strPath, m_llDataOffset, m_llDataLength, llPos, nCount, pBuf, nCount);
}

// --- accessors ---------------------------------------------------------------------------------

void CWaveWnd::GetWaveFormat(WAVEFORMATEX* pwfx) const
{
    if (pwfx)
        *pwfx = m_wfx;
}

BOOL CWaveWnd::FileExists(const std::string& strPath)
{
    std::error_code ec;
    // The error-code overload does not throw; a failed query counts as a missing file, as does an
    // empty path.
    return !strPath.empty() && std::filesystem::exists(strPath, ec) && !ec;
}

// --- device notices ----------------------------------------------------------------------------

void CWaveWnd::OnAudioBuffer(platform::AudioDevice& device, const platform::AudioNotice& notice)
{
    // Only a buffer of the device's current session counts; a buffer returned by a reset or
    // before the buffers were replaced is dropped untouched.
    if (notice.session != device.Session() || notice.reset)
        return;
    // Notices are routed by device identity; one from a device that is neither current pointer is
    // dropped.
    if (&device == m_hWaveIn.get())
        OnWaveInData(notice.buffer, notice.bytes);
    else if (&device == m_hWaveOut.get())
        OnWaveOutDone(notice.buffer);
}

void CWaveWnd::OnAudioDeviceFailed(platform::AudioDevice& device, std::uint64_t, AudioStatus status)
{
    if (&device == m_hWaveIn.get()) {
        // Only the first failure in each direction acts; OpenDevice sets the state back to 0 for
        // the next device.
        if (m_nState[kIn] != 0)
            return;
        // The capture ends through the stop request; a recording keeps what was written, and
        // its message comes with the end of the recording, before the save question.
        m_nState[kIn] = 1;
        if (m_bRecording) {
            m_strError = platform::AudioErrorText(status);
            m_bDeviceErrorPending = TRUE;
        } else {
            ShowDeviceError(status);
        }
        RequestStop();
    } else if (&device == m_hWaveOut.get()) {
        if (m_nState[kOut] != 0)
            return;
        // A failure while only the filtered monitor uses the output device stops that output
        // alone, without marking the direction failed or requesting a stop.
        if (m_bFilterPlaying && !m_bPlaying && !m_bRepeatPlay) {
            // The filtered monitor goes alone; the capture beside it runs on.
            ShowDeviceError(status);
            m_bFilterPlayFailed = TRUE;
            StopFilterOutput();
            return;
        }
        m_nState[kOut] = 1;
        ShowDeviceError(status);
        RequestStop();
    }
}

void CWaveWnd::RequestStop()
{
    // Repeated requests collapse into one posted message until the receiver clears m_bStopPending;
    // m_nStopRequests counts only the messages actually posted.
    if (m_bStopPending)
        return;
    ++m_nStopRequests;
    m_bStopPending = TRUE;
    platform::PostMessage(m_pReceiver.get(), kMsgStopRequest);
}

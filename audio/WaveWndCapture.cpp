// The audio window's capture: monitoring and recording through the recording device, the
// per-buffer handling into the rings and the recording file, its size limit and its end.
#include "audio/WaveWnd.h"

#include "audio/core/WaveConvert.h"
#include "common/CommonFunctions.h"
#include "ui/CommonUi.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

constexpr const char* kMsgMonitorStart = "Monitor Start Error";
constexpr const char* kMsgRecordStart = "Record Start Error";
constexpr const char* kMsgNoTempFile =
    "テンポラリーファイルを作れませんでした。\r\nメニュー[表示]-[設定] [録音] タブからテンポラリーファイルを変更してください。";
constexpr const char* kMsgNoFreeSpace = "録音先の空き容量を調べられないため、録音を開始できません。";
constexpr const char* kMsgWriteFailed = "録音ファイルに書き込めないため、録音を終了しました。";
constexpr const char* kMsgHeaderFailed = "録音ファイルのヘッダーも書き直せませんでした。";
constexpr const char* kMsgFinalHeaderFailed = "録音ファイルのヘッダーを書き直せませんでした。";
constexpr const char* kMsgLimitBeforeData =
    "録音先の空き容量が足りないため、何も録音されませんでした。\n(録音先には %.1lf Mbytes の空きを残します。)";
constexpr UINT kIdsLimitReached = 41457;

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

// --- starting and stopping -------------------------------------------------------------------

BOOL CWaveWnd::PrepareCapture(const char* pszRingError)
{
    m_nState[kIn] = 0;
    if (!m_hWaveIn || !PrepareBuffers(kIn) || !AllocHeaders(kIn))
        return FALSE;
    for (int i = 0; i < m_nBuf[kBufInAlloc]; ++i) {
        const platform::AudioStatus status = m_hWaveIn->AddBuffer(i);
        if (status != platform::AUDIO_OK) {
            ShowDeviceError(status);
            return FALSE;
        }
    }
    if (!m_rings[0].Open() || !m_rings[1].Open()) {
        AfxMessageBox(pszRingError, MB_OK);
        return FALSE;
    }
    // Each ring takes its whole lap (and the buffer that passes its end) now: grown buffer by
    // buffer it was copied and cleared anew every few buffers of the first lap. Without that
    // much memory it still grows as the buffers come.
    const int64 bufferFrames = m_nBuf[kBufBytes] / std::max<int>(1, m_wfx.nBlockAlign);
    for (CVMemFile& ring : m_rings)
        ring.Grow(int64(kRingBytes) + bufferFrames * int64(sizeof(float)));
    if (!m_fileFilter.Open(m_strTempFilter, platform::File::modeCreate | platform::File::modeReadWrite)) {
        AfxMessageBox(kMsgRecordStart, MB_OK);
        return FALSE;
    }
    m_bFilterFileMade = TRUE;
    m_nRingWritePos[0] = m_nRingWritePos[1] = 0;
    m_bRingWrapped[0] = m_bRingWrapped[1] = 0;
    m_bFilterWrapped = 0;
    m_nFilterWritePos = 0;
    m_bFilterPlayOn = 0;
    m_bFilterPlayFailed = FALSE;
    return TRUE;
}

void CWaveWnd::CloseCaptureFiles()
{
    m_rings[0].Close();
    m_rings[1].Close();
    m_fileFilter.Close();
}

void CWaveWnd::FailCapture()
{
    CloseDevice(kIn);
    CloseCaptureFiles();
    if (m_bRecordFileCreated) {
        m_fileRec.Close();
        m_bRecordFileCreated = FALSE;
    }
    if (!m_strRecordTemp.empty()) {
        platform::FileIO().Remove(m_strRecordTemp);  // the old recording stays in place
        m_strRecordTemp.clear();
    }
    m_bRecording = m_bMonitoring = 0;
}

BOOL CWaveWnd::StartCaptureDevice()
{
    const platform::AudioStatus status = m_hWaveIn->Start();
    if (status == platform::AUDIO_OK)
        return TRUE;
    ShowDeviceError(status);
    FailCapture();
    return FALSE;
}

BOOL CWaveWnd::StartMonitor()
{
    if (!PrepareCapture(kMsgMonitorStart)) {
        FailCapture();
        return FALSE;
    }
    m_bMonitoring = 1;
    m_llCaptured = 0;  // the new run's time axis starts at its own start
    return StartCaptureDevice();
}

BOOL CWaveWnd::StartRecord()
{
    m_nRecordError = 0;
    if (!PrepareCapture(kMsgRecordStart) || !CreateRecordFile()) {
        FailCapture();
        return FALSE;
    }
    m_bRecording = 1;
    m_llCaptured = m_llRecorded = 0;
    m_nStatusCount = 0;
    if (!StartCaptureDevice())
        return FALSE;
    // The device runs: the new file takes the old one's place (no buffer has been handled yet).
    if (!CommitRecordFile()) {
        FailCapture();
        return FALSE;
    }
    ShowRecordStatus(TRUE);
    // The recording is the current file from here on.
    m_strFile = m_strRecordFile;
    return TRUE;
}

void CWaveWnd::StopMonitor()
{
    StopFilterOutput();
    CloseDevice(kIn);
    m_bMonitoring = 0;
    CloseCaptureFiles();
}

BOOL CWaveWnd::StopRecord()
{
    StopFilterOutput();
    CloseDevice(kIn);
    m_bRecording = 0;
    BOOL bClosed = FALSE;
    if (m_bDeviceErrorPending) {
        m_bDeviceErrorPending = FALSE;
        AfxMessageBox(m_strError, MB_OK | MB_ICONEXCLAMATION);
    }
    if (m_bRecordFileCreated) {
        m_bRecordFileCreated = FALSE;
        // The final header goes through the file recorded into, while it is open: by now its
        // path may name another file, or none.
        bClosed = CloseRecordFile();
        int headerError = bClosed ? 0 : (m_fileRec.LastError() ? m_fileRec.LastError() : EIO);
        m_bRecordFileLost = m_fileRec.IsAt(m_strRecordFile) ? FALSE : TRUE;
        if (!m_bRecordFileLost && !m_fileRec.Close() && bClosed) {
            bClosed = FALSE;
            headerError = m_fileRec.LastError();
        }
        m_bNothingRecorded = m_bRecordLimitReached && m_llDeviceBytes == 0 ? TRUE : FALSE;
        if (m_bRecordLimitReached) {
            m_bRecordLimitReached = FALSE;
            char text[256];
            std::snprintf(text, sizeof text, m_bNothingRecorded ? kMsgLimitBeforeData : LoadString(kIdsLimitReached).c_str(),
                          double(kRecordReserveBytes) / 1048576.0);
            AfxMessageBox(std::string(text) + "\n" + m_strRecordFile, MB_OK | MB_ICONEXCLAMATION);
        }
        if (m_nRecordError != 0) {
            std::string text = std::string(kMsgWriteFailed) + "\n" + m_strRecordFile + "\n" +
                               platform::ErrorText(m_nRecordError);
            if (!bClosed)
                text += std::string("\n") + kMsgHeaderFailed;
            m_nRecordError = 0;
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        } else if (!bClosed && !m_bRecordFileLost) {
            AfxMessageBox(std::string(kMsgFinalHeaderFailed) + "\n" + m_strRecordFile + "\n" +
                              platform::ErrorText(headerError),
                          MB_OK | MB_ICONEXCLAMATION);
        }
    }
    CloseCaptureFiles();
    return bClosed;
}

void CWaveWnd::CloseLostRecordFile()
{
    m_fileRec.Close();
    m_bRecordFileLost = FALSE;
}

void CWaveWnd::ForgetCurrentFile()
{
    m_strFile.clear();
    m_bFileLoaded = 0;
    m_llDataLength = 0;
    m_llPosition = 0;
}

BOOL CWaveWnd::CreateRecordFile()
{
    CloseLostRecordFile();
    m_bNothingRecorded = FALSE;
    BOOL ok = FALSE;
    const int64 freeBefore = GetDiskFreeBytes(m_strRecordFile, &ok);
    if (!ok) {
        const int error = errno;
        AfxMessageBox(std::string(kMsgNoFreeSpace) + "\n" + m_strRecordFile + "\n" + platform::ErrorText(error),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    BYTE header[kWaveHeaderBytes];
    BuildWaveHeader(header, m_wfx, 0, m_tStart);
    // The new recording starts in a fresh file that takes the old one's place only once its
    // header is written: a start that fails leaves the previous recording as it was.
    int error = 0;
    BOOL bCreated = FALSE;
    std::string temp;
    if (platform::CreateFileBeside(m_strRecordFile, m_fileRec, temp)) {
        if (m_fileRec.Write(header, sizeof header)) {
            bCreated = TRUE;
            m_strRecordTemp = temp;
        } else {
            error = m_fileRec.LastError();
            m_fileRec.Close();
            platform::FileIO().Remove(temp);
        }
    } else {
        error = m_fileRec.LastError();
    }
    if (!bCreated && IsDiskFull(error)) {
        // No room for a second file: the old recording (which may be overwritten now) takes the
        // new header in place, and is cut only once that has been written.
        platform::File old;
        if (old.Open(m_strRecordFile, platform::File::modeReadWrite | platform::File::modeNoTruncate) &&
            old.Size() >= kWaveHeaderBytes) {
            old.Close();
            if (m_fileRec.Open(m_strRecordFile, platform::File::modeReadWrite | platform::File::modeNoTruncate) &&
                m_fileRec.WriteAt(0, header, sizeof header) && m_fileRec.SetLength(kWaveHeaderBytes) &&
                m_fileRec.Seek(kWaveHeaderBytes, platform::File::begin) == kWaveHeaderBytes)
                bCreated = TRUE;
            else
                m_fileRec.Close();
        }
    }
    if (!bCreated) {
        AfxMessageBox(std::string(kMsgNoTempFile) + "\n" + m_strRecordFile + "\n" + platform::ErrorText(error ? error : EIO),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bRecordFileCreated = TRUE;
    m_llRecordLimit = freeBefore - kRecordReserveBytes;
    m_llDeviceBytes = 0;
    m_llHeaderBytes = 0;
    m_bRecordLimitReached = FALSE;
    m_bDeviceErrorPending = FALSE;
    return TRUE;
}

BOOL CWaveWnd::CommitRecordFile()
{
    if (!m_strRecordTemp.empty()) {
        if (platform::FileIO().Rename(m_strRecordTemp, platform::ResolveLink(m_strRecordFile)) != 0) {
            const int error = errno;
            AfxMessageBox(std::string(kMsgNoTempFile) + "\n" + m_strRecordFile + "\n" + platform::ErrorText(error),
                          MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        m_strRecordTemp.clear();
    }
    // The limit counts the room the old recording has just given back.
    BOOL ok = FALSE;
    const int64 free = GetDiskFreeBytes(m_strRecordFile, &ok);
    if (ok)
        m_llRecordLimit = free - kRecordReserveBytes;
    return TRUE;
}

BOOL CWaveWnd::CloseRecordFile()
{
    // The sizes from the length of the open file, the header through the same positioned
    // write the running header uses.
    const int64 length = m_fileRec.Size();
    if (length < 0)
        return FALSE;
    const int64 dataBytes = std::max<int64>(0, length - kWaveHeaderBytes);
    BYTE header[kWaveHeaderBytes];
    BuildWaveFileHeader(header, m_wfx, dataBytes, m_tStart);
    if (!m_fileRec.WriteAt(0, header, sizeof header))
        return FALSE;
    m_llHeaderBytes = dataBytes;
    m_llDataOffset = kWaveHeaderBytes;
    m_llDataLength = dataBytes;
    m_bRf64 = NeedsRf64(dataBytes);
    m_bHasTimeStamp = TRUE;
    ShowPlayStatus(TRUE);
    m_llPosition = AlignToBlock(m_wfx, std::max<int64>(0, m_llDataLength - m_nAnalysisBytes));
    if (m_pOwner)
        m_pOwner->TakeRecordStamp();
    return TRUE;
}

BOOL CWaveWnd::HasDiskSpace(int64 llBytes, const std::string& strPath) { return CheckDiskSpace(strPath, llBytes); }

// --- per buffer --------------------------------------------------------------------------------

void CWaveWnd::WriteRunningHeader()
{
    // The same positioned write as the final header; a failure is tried again on the next
    // buffer (the final rewrite at the stop reports its own failure).
    BYTE header[kWaveHeaderBytes];
    BuildWaveFileHeader(header, m_wfx, m_llDeviceBytes, m_tStart);
    if (m_fileRec.WriteAt(0, header, sizeof header))
        m_llHeaderBytes = m_llDeviceBytes;
}

void CWaveWnd::RecordWriteFailed(int nError, std::size_t nWritten)
{
    // Keep only whole frames of the part that went in; the header is rewritten at the stop.
    const int64 align = m_wfx.nBlockAlign ? m_wfx.nBlockAlign : 1;
    const int64 kept = int64(nWritten) - int64(nWritten) % align;
    m_llDeviceBytes += kept;
    m_llRecorded += kept;
    m_fileRec.SetLength(kWaveHeaderBytes + m_llDeviceBytes);
    m_nRecordError = nError ? nError : EIO;
    m_nState[kIn] = 2;
    RequestStop();
}

void CWaveWnd::OnWaveInData(int nBuffer, DWORD dwBytes)
{
    if (m_nState[kIn] != 0 || !m_hWaveIn)
        return;
    if (!m_bRecording && !m_bMonitoring)
        return;  // returned after the stop
    const int64 n = dwBytes;
    if (m_bRecording) {
        if (++m_nStatusCount % 10 == 0)
            ShowRecordStatus(FALSE);
        if (m_llDeviceBytes + n > m_llRecordLimit) {
            m_nState[kIn] = 2;
            m_bRecordLimitReached = TRUE;
            RequestStop();
            return;
        }
    }
    const BYTE* pcm = m_hWaveIn->Buffer(nBuffer);
    float* ch1 = m_pOwner ? m_pOwner->BlockBuffer(kIn, 0) : nullptr;
    float* ch2 = m_pOwner ? m_pOwner->BlockBuffer(kIn, 1) : nullptr;
    if (!pcm || !ch1 || !ch2)
        return;
    const int frames = PcmToFloat(m_wfx, pcm, int(dwBytes), ch1, ch2, TRUE);
    m_pOwner->ComputeLevel(frames, ch1, 0);
    m_pOwner->ComputeLevel(frames, ch2, 1);
    DigitalFilter(frames, ch1, ch2);
    WriteFilteredRing(frames, ch1, ch2);
    const float* rings[2] = {ch1, ch2};
    for (int ch = 0; ch < 2; ++ch) {
        const int bytes = frames * int(sizeof(float));
        m_rings[ch].Write(rings[ch], bytes);
        m_nRingWritePos[ch] += bytes;
        if (m_nRingWritePos[ch] > kRingBytes) {
            m_bRingWrapped[ch] = 1;
            m_nRingWritePos[ch] = 0;
            m_rings[ch].Seek(0, 0);
        }
    }
    if (m_bRecording && !m_bPaused) {
        if (!m_fileRec.Write(pcm, std::size_t(n))) {
            RecordWriteFailed(m_fileRec.LastError(), m_fileRec.LastWritten());
            return;
        }
        m_llDeviceBytes += n;
        m_llRecorded += n;
        // The header follows the data at least twice a second of sound.
        if (m_llDeviceBytes - m_llHeaderBytes >= std::max<int64>(1, m_wfx.nAvgBytesPerSec / 2))
            WriteRunningHeader();
    }
    m_llCaptured += n;
    const platform::AudioStatus status = m_hWaveIn->AddBuffer(nBuffer);
    if (status != platform::AUDIO_OK) {
        m_nState[kIn] = 1;
        ShowDeviceError(status);
        RequestStop();
    }
}

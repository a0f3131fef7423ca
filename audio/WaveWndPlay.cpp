// The audio window's playback: playing the current WAV file once or a range of it in a loop,
// the refilling of the output buffers, the end of the data, pause and the play position.
#include "audio/WaveWnd.h"

#include "common/CommonFunctions.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kMsgPlayStart = "Play Start Error";
constexpr const char* kMsgPlayEndedEarly = "ファイルが途中で終わっているため、再生を終了しました。";

}  // namespace

void CWaveWnd::FailPlay()
{
    CloseDevice(kOut);
    m_fileView.Close();
    m_file.Close();
    m_bPlaying = m_bRepeatPlay = m_bPlayRequested = 0;
    m_bFilterPlaying = 0;
}

BOOL CWaveWnd::StartPlay(int nMode)
{
    m_nStatusCount = 0;
    if (nMode == 1)
        m_llPosition = m_llLoopStart;
    m_nState[kOut] = 0;
    m_nSilentBuffers = 0;
    m_bPlayEndedEarly = FALSE;
    // Either handle on the file failing to open is a failed start, with its message.
    if (!m_hWaveOut || !OpenDataFile(m_strFile, kMsgPlayStart)) {
        FailPlay();
        return FALSE;
    }
    // The second handle is the idle pump's; it is there before anything sounds.
    if (!m_fileView.Open(m_strFile, platform::File::modeRead)) {
        AfxMessageBox(kMsgPlayStart, MB_OK);
        FailPlay();
        return FALSE;
    }
    // Nothing sounds before every buffer is queued.
    m_hWaveOut->Pause();
    if (!PrepareBuffers(kOut) || !AllocHeaders(kOut)) {
        FailPlay();
        return FALSE;
    }
    m_llReadPos = 0;
    const BOOL bRepeat = nMode == 1;
    for (int i = 0; i < m_nBuf[kBufOutAlloc]; ++i) {
        FillPlayBuffer(i, bRepeat);
        const platform::AudioStatus status = m_hWaveOut->WriteBuffer(i, DWORD(m_nBuf[kBufBytes]));
        if (status != platform::AUDIO_OK) {
            ShowDeviceError(status);
            FailPlay();
            m_nState[kOut] = 1;
            return FALSE;
        }
    }
    m_hWaveOut->Restart();
    ShowPlayStatus(TRUE);
    if (nMode == 0)
        m_bPlaying = m_bPlayRequested = 1;
    else
        m_bRepeatPlay = 1;
    m_bPlayLineReset = 1;
    return TRUE;
}

BOOL CWaveWnd::StopPlay(BOOL bClearRequest)
{
    CloseDevice(kOut);
    if (m_bPlaying || m_bRepeatPlay) {
        m_fileView.Close();
        m_file.Close();
        ShowPlayStatus(FALSE);
    }
    m_bFilterPlaying = 0;
    m_bPlaying = 0;
    m_bRepeatPlay = 0;
    if (bClearRequest)
        m_bPlayRequested = 0;
    return TRUE;
}

int CWaveWnd::QueuedOutBuffers() const
{
    return m_hWaveOut && m_nBuf[kBufOutAlloc] > 0 ? m_nBuf[kBufOutAlloc] : m_nBuf[kBufOutCount];
}

void CWaveWnd::Pause()
{
    m_bPaused = 1;
    if (!m_bPlayRequested)
        return;
    if (m_bPlaying) {
        // Resume from what has been heard: the buffers still queued with data were not.
        const int64 queued = std::max(0, QueuedOutBuffers() - m_nSilentBuffers);
        m_llPosition = AlignToBlock(m_wfx, std::max<int64>(0, m_llPosition - queued * m_nBuf[kBufBytes]));
    }
    StopPlay(FALSE);
}

BOOL CWaveWnd::SetPosition(int64 llPos)
{
    m_llPosition = AlignToBlock(m_wfx, llPos);
    return TRUE;
}

BOOL CWaveWnd::GetPosition(int64* pllPos, int64* pllLength) const
{
    if (pllPos)
        *pllPos = m_llPosition;
    if (pllLength)
        *pllLength = m_llDataLength;
    return TRUE;
}

double CWaveWnd::GetPositionSec() const
{
    const double bytesPerSec = m_wfx.nAvgBytesPerSec ? double(m_wfx.nAvgBytesPerSec) : 44100.0;
    return double(m_llPosition) / bytesPerSec;
}

int CWaveWnd::FillPlayBuffer(int nBuffer, BOOL bRepeat)
{
    BYTE* buf = m_hWaveOut ? m_hWaveOut->Buffer(nBuffer) : nullptr;
    const int64 bufBytes = m_nBuf[kBufBytes];
    const int queued = QueuedOutBuffers();
    if (!buf)
        return 0;
    const BYTE silence = m_wfx.wBitsPerSample == 8 ? 0x80 : 0x00;
    if (m_nSilentBuffers == 0) {
        if (m_llReadPos != m_llPosition)
            m_llReadPos = m_llPosition;  // the position was moved
        // Only bytes of the data chunk count; a file that ends early gives fewer.
        const int64 want = std::clamp<int64>(m_llDataLength - m_llReadPos, 0, bufBytes);
        const int64 got = want > 0 ? int64(m_file.ReadAt(m_llDataOffset + m_llReadPos, buf, std::size_t(want))) : 0;
        // Fewer bytes than the data chunk declares: the file was cut (or cannot be read) while
        // it plays. What was read still sounds; then the play ends and says why.
        if (got < want)
            m_bPlayEndedEarly = TRUE;
        if (got <= 0) {
            m_nSilentBuffers = 1;
        } else {
            FilterPlayBlock(buf, int(got));
            m_llReadPos += got;
            m_llPosition = m_llReadPos;
            std::memset(buf + got, silence, std::size_t(bufBytes - got));
            m_llDeviceBytes += bufBytes;
        }
    }
    if (m_nSilentBuffers > 0) {
        std::memset(buf, silence, std::size_t(bufBytes));
        if (m_nSilentBuffers > queued + 1) {
            if (!bRepeat || m_bPlayEndedEarly)
                return 0;  // everything real has been played
            m_nSilentBuffers = 0;
            m_llPosition = m_llLoopStart;
            return 1;
        }
        ++m_nSilentBuffers;
    }
    // Repeat play jumps back once the sound still queued has passed the loop end.
    if (bRepeat && m_llLoopEnd < m_llPosition - bufBytes * queued)
        m_llPosition = m_llLoopStart;
    return 1;
}

void CWaveWnd::OnWaveOutDone(int nBuffer)
{
    if (m_nState[kOut] != 0 || !m_hWaveOut)
        return;
    int filled;
    if (m_bFilterPlaying) {
        filled = ReadFilteredRing(nBuffer);
    } else if (m_bPlaying || m_bRepeatPlay) {
        if (++m_nStatusCount % 10 == 0)
            ShowPlayStatus(FALSE);
        filled = FillPlayBuffer(nBuffer, m_bRepeatPlay);
    } else {
        return;
    }
    if (filled) {
        const platform::AudioStatus status = m_hWaveOut->WriteBuffer(nBuffer, DWORD(m_nBuf[kBufBytes]));
        if (status != platform::AUDIO_OK) {
            ShowDeviceError(status);
            if (m_bFilterPlaying && !m_bPlaying && !m_bRepeatPlay) {
                m_bFilterPlayFailed = TRUE;
                StopFilterOutput();
                return;
            }
            StopPlay(TRUE);
            m_nState[kOut] = 1;
        }
        return;
    }
    // The end of a play that does not repeat.
    const BOOL bWasPlaying = m_bPlaying || m_bRepeatPlay;
    m_llPosition = 0;
    m_nState[kOut] = 2;
    StopPlay(TRUE);
    if (m_bPlayEndedEarly) {
        m_bPlayEndedEarly = FALSE;
        AfxMessageBox(std::string(kMsgPlayEndedEarly) + "\n" + m_strFile, MB_OK | MB_ICONEXCLAMATION);
    }
    if (bWasPlaying && m_pOwner)
        m_pOwner->PlayEnded();
}

// The audio window's live digital filter (the input pair and the playback-and-saving pair of
// IIR filters, designed lazily from the panel's settings) and the filtered monitor: a ring file
// of the filtered input that the playback device plays a few buffers behind the capture.
#include "audio/WaveWnd.h"

#include "audio/core/WaveConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMonitorLag = 8;     // buffers the filtered monitor plays behind the capture
constexpr int kMonitorSlack = 16;  // ... and the most it may fall behind

bool AllZero(const float* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != 0.0f)
            return false;
    return true;
}

}  // namespace

// --- the filters -------------------------------------------------------------------------------

BOOL CWaveWnd::PrepareFilters()
{
    const DigitalFilterSettings& s = m_dlgFilter;
    if (!s.m_bEnable)
        return FALSE;
    const int fs = int(m_wfx.nSamplesPerSec);
    const int nyquist = fs / 2;
    const int f1 = s.m_nFreq1, f2 = s.m_nFreq2;
    if (std::abs(f1 - f2) < 10)
        return FALSE;
    if (std::min(f1, f2) < 10 && std::max(f1, f2) > nyquist - 10)
        return FALSE;  // the band would cover everything
    const DigitalFilterSettings& a = m_dlgFilterApplied;
    if (f1 != a.m_nFreq1 || f2 != a.m_nFreq2 || s.m_dCutoffLevel != a.m_dCutoffLevel || fs != m_nFilterRate) {
        // All four follow one design; a failed one leaves every filter off, so that nothing
        // runs on a design for other settings.
        const BOOL ok = m_iirLive[0].Setup(float(f1), float(f2), float(fs));
        CIIRFilterObj* others[3] = {&m_iirLive[1], &m_iirPlay[0], &m_iirPlay[1]};
        for (CIIRFilterObj* filter : others) {
            if (ok)
                filter->Setup(float(f1), float(f2), float(fs));
            else
                filter->Setup(0.0f, 0.0f, float(fs));  // off
        }
        m_dlgFilterApplied.CopySettings(s);
        m_nFilterRate = fs;
    }
    return TRUE;
}

BOOL CWaveWnd::FilterNotDesigned()
{
    return m_dlgFilter.m_bEnable && (!PrepareFilters() || !m_iirPlay[0].IsOn()) ? TRUE : FALSE;
}

void CWaveWnd::RunFilter(CIIRFilterObj& filter, float* pData, int nCount, BOOL bSkipSilent)
{
    if (!pData || nCount <= 0 || (bSkipSilent && AllZero(pData, nCount)))
        return;
    filter.FilterBlock(pData, nCount);
}

void CWaveWnd::DigitalFilter(int nFrames, float* pCh1, float* pCh2)
{
    if (!PrepareFilters())
        return;
    RunFilter(m_iirLive[0], pCh1, nFrames, TRUE);
    RunFilter(m_iirLive[1], pCh2, nFrames, TRUE);
    m_dlgFilter.SetTitle(m_iirLive[0].IsOn() ? "Digital Filter OK" : "Digital Filter NG");
}

void CWaveWnd::FilterPlayBlock(BYTE* pPcm, int nBytes)
{
    if (!m_dlgFilter.m_bPlay || !m_pFilterFloat[0] || !PrepareFilters())
        return;
    const int frames = PcmToFloat(m_wfx, pPcm, nBytes, m_pFilterFloat[0], m_pFilterFloat[1], TRUE);
    RunFilter(m_iirPlay[0], m_pFilterFloat[0], frames, TRUE);
    if (m_wfx.nChannels == 2)
        RunFilter(m_iirPlay[1], m_pFilterFloat[1], frames, TRUE);
    FloatToPcm(m_wfx, frames, m_pFilterFloat[0], m_pFilterFloat[1], pPcm);
}

void CWaveWnd::FilterSaveBlock(int nBytes, BYTE* pPcm, int nPosFlag)
{
    if (!m_pFilterFloat[0] || !PrepareFilters())
        return;
    const int frames = PcmToFloat(m_wfx, pPcm, nBytes, m_pFilterFloat[0], m_pFilterFloat[1], TRUE);
    if (nPosFlag == 1 || nPosFlag == 3) {
        m_iirPlay[0].Reset();
        m_iirPlay[1].Reset();
    }
    if (m_wfx.nChannels == 2)
        CIIRFilterObj::FilterBlockPair(m_iirPlay[0], m_pFilterFloat[0], m_iirPlay[1], m_pFilterFloat[1], frames);
    else
        RunFilter(m_iirPlay[0], m_pFilterFloat[0], frames, FALSE);
    if (nPosFlag == 2 || nPosFlag == 3) {
        m_iirPlay[0].Reset();
        m_iirPlay[1].Reset();
    }
    FloatToPcm(m_wfx, frames, m_pFilterFloat[0], m_pFilterFloat[1], pPcm);
}

// --- the filtered monitor ----------------------------------------------------------------------

void CWaveWnd::WriteFilteredRing(int nFrames, const float* pCh1, const float* pCh2)
{
    const int bufBytes = m_nBuf[kBufBytes];
    const BOOL bWanted = m_dlgFilter.m_bEnable && m_dlgFilter.m_bPlay;
    if (!m_pFilterPcm)
        return;
    const int bytes = FloatToPcm(m_wfx, std::min(nFrames, kFilterPcmBytes / std::max<int>(1, m_wfx.nBlockAlign)),
                                 pCh1, pCh2, m_pFilterPcm);
    // A write that fails leaves a short file, whose missing bytes play as silence; the
    // capture goes on. One positioned write a buffer: the file's position is nobody's.
    if (m_fileFilter.IsOpen())
        m_fileFilter.WriteAt(m_nFilterWritePos, m_pFilterPcm, std::size_t(bytes));
    m_nFilterWritePos += bytes;
    if (m_nFilterWritePos > kFilterPcmBytes) {
        m_nFilterRingLen = m_nFilterWritePos;
        m_bFilterWrapped = 1;
        m_nFilterWritePos = 0;
        m_bFilterReaderBehind = TRUE;  // the reader is still in the lap just ended
    }
    if (!bWanted)
        m_bFilterPlayFailed = FALSE;  // a new switch-on may try again
    if (!m_bFilterPlayOn && bWanted && !m_bFilterPlayFailed) {
        m_bFilterPlayOn = 1;
        m_nFilterReadPos = m_nFilterWritePos - kMonitorLag * bufBytes;
        m_bFilterReaderBehind = FALSE;
        if (m_nFilterReadPos < 0) {
            m_bFilterReaderBehind = m_bFilterWrapped ? TRUE : FALSE;
            m_nFilterReadPos = m_bFilterWrapped ? m_nFilterRingLen + m_nFilterReadPos : 0;
        }
        if (!StartFilterPlay()) {
            // The output stops alone, after its one message; the capture runs on.
            m_bFilterPlayFailed = TRUE;
            StopFilterOutput();
        }
    } else if (m_bFilterPlayOn && !bWanted) {
        StopFilterOutput();
    }
}

void CWaveWnd::StopFilterOutput()
{
    if (m_bFilterPlayOn || m_bFilterPlaying)
        StopPlay(TRUE);
    m_bFilterPlayOn = 0;
    m_bFilterPlaying = 0;
}

BOOL CWaveWnd::StartFilterPlay()
{
    CreateWnd();
    if (!OpenDevice(kOut, m_wfx))
        return FALSE;
    m_hWaveOut->Pause();
    if (!PrepareBuffers(kOut) || !AllocHeaders(kOut))
        return FALSE;
    for (int i = 0; i < m_nBuf[kBufOutAlloc]; ++i) {
        ReadFilteredRing(i);
        const platform::AudioStatus status = m_hWaveOut->WriteBuffer(i, DWORD(m_nBuf[kBufBytes]));
        if (status != platform::AUDIO_OK) {
            ShowDeviceError(status);
            m_nState[kOut] = 1;
            return FALSE;
        }
    }
    m_hWaveOut->Restart();
    m_bFilterPlaying = 1;
    return TRUE;
}

int CWaveWnd::ReadFilteredRing(int nBuffer)
{
    BYTE* buf = m_hWaveOut ? m_hWaveOut->Buffer(nBuffer) : nullptr;
    const int bufBytes = m_nBuf[kBufBytes];
    if (!buf)
        return 1;
    // Bytes the writer has not written yet in the reader's lap read as silence: behind the
    // writer's lap the reader may read up to the ring's end, in it only up to the writer.
    const BYTE silence = m_wfx.wBitsPerSample == 8 ? 0x80 : 0x00;
    std::memset(buf, silence, std::size_t(bufBytes));
    auto readAt = [this](int pos, BYTE* dst, int count, BOOL behind) {
        const int limit = behind ? m_nFilterRingLen : m_nFilterWritePos;
        const int n = std::clamp(limit - pos, 0, count);
        if (n > 0 && m_fileFilter.IsOpen())
            m_fileFilter.ReadAt(pos, dst, std::size_t(n));
    };
    if (m_nFilterReadPos + bufBytes > m_nFilterRingLen) {
        const int tail = m_nFilterRingLen - m_nFilterReadPos;
        if (tail < 0) {
            readAt(0, buf, bufBytes, FALSE);
            m_nFilterReadPos = bufBytes;
        } else {
            readAt(m_nFilterReadPos, buf, tail, m_bFilterReaderBehind);
            readAt(0, buf + tail, bufBytes - tail, FALSE);
            m_nFilterReadPos = bufBytes - tail;
        }
        m_bFilterReaderBehind = FALSE;
    } else {
        readAt(m_nFilterReadPos, buf, bufBytes, m_bFilterReaderBehind);
        m_nFilterReadPos += bufBytes;
    }
    // Keep the reader near the writer, counting the distance across the ring's end while the
    // reader is still in the writer's previous lap.
    const BOOL bAhead = !m_bFilterReaderBehind && m_nFilterReadPos > m_nFilterWritePos;
    const int behind = m_nFilterWritePos - m_nFilterReadPos + (m_bFilterReaderBehind ? m_nFilterRingLen : 0);
    if (m_nFilterReadPos < kFilterPcmBytes && m_nFilterWritePos < kFilterPcmBytes &&
        (bAhead || behind > kMonitorSlack * bufBytes)) {
        m_nFilterReadPos = std::max(0, m_nFilterWritePos - kMonitorLag * bufBytes);
        m_bFilterReaderBehind = FALSE;
    }
    return 1;
}

// Spectrum analysis: the spectrum of each channel's block, its running or moving average, the
// peak list with harmonic marks, and the peak and average holds.
#include "analysis/FrameSet.h"

#include "analysis/FrameSetSupport.h"
#include "common/PowerMath.h"

#include <algorithm>
#include <cstring>

// The engine extends and interpolates the block in its own work arrays and writes back only
// max(n, K) floats, K <= 2,097,152: a selection of up to 2,304,000 samples stays in its store.
int CFrameSet::TransformInPlace(float* data, int n)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (n < 2)
        return 0;
    return m_fft.MagnitudeSpectrum(data, n, WinFunc, Zero);
}

void CFrameSet::CaptureOverlay(int ch, double seconds)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (!m_bOverlayMode || !m_bOverlayRequest[ch])
        return;
    std::string name = frameset::FormatFixed(seconds, 3) + " sec";
    AddOverlay(ch, m_pSpectrum[ch], m_nSpecPoints, name, int(m_wfx.nSamplesPerSec), 0, seconds);
    m_bOverlayRequest[ch] = 0;
}

int CFrameSet::CalcSpectrum(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (m_nBlockLen < 1)
        return 0;
    const double bytesPerSecond = double(m_wfx.nBlockAlign) * double(m_wfx.nSamplesPerSec);

    if (m_bSelectionPending[ch]) {
        // The samples of a waveform selection wait in the spectrum store.
        m_bSelectionPending[ch] = 0;
        m_nSpecPoints = TransformInPlace(m_pSpectrum[ch], m_nSelPoints);
        CaptureOverlay(ch, bytesPerSecond > 0 ? double(m_llSelectionPos) / bytesPerSecond : 0.0);
        m_llSpecPos[ch] = m_llAnalysisPos;
        m_bSpecInDB = 0;
        m_fSpectrumSum[ch] = SumSpectrum(m_pSpectrum[ch]);
        m_averagedBlock[ch].clear();  // the next block is new to the averages
        m_bSpectrumRepeated[ch] = 0;
        CalcPeakList(ch);
        return m_nSpecPoints;
    }
    // A selection's spectrum stays until the analysis position moves.
    if (m_llSpecPos[ch] != -1 && m_llSpecPos[ch] == m_llAnalysisPos) {
        m_bSpectrumRepeated[ch] = 1;
        return m_nSpecPoints;
    }

    std::memcpy(m_pSpectrum[ch], m_pBlock[ch], sizeof(float) * size_t(m_nBlockLen));
    m_nSpecPoints = TransformInPlace(m_pSpectrum[ch], m_nBlockLen);
    CaptureOverlay(ch, bytesPerSecond > 0 ? double(m_llBlockPos) / bytesPerSecond : 0.0);
    m_bSpecInDB = 0;
    m_fSpectrumSum[ch] = SumSpectrum(m_pSpectrum[ch]);
    AverageBlockOnce(ch);
    CalcPeakList(ch);
    return m_nSpecPoints;
}

void CFrameSet::AverageBlockOnce(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    const float* block = m_pBlock[ch];
    const size_t blockLen = size_t(std::max(m_nBlockLen, 0));
    const size_t points = size_t(std::max(m_nSpecPoints, 0));
    std::vector<float>& lastBlock = m_averagedBlock[ch];
    std::vector<float>& lastAverage = m_averagedSpectrum[ch];
    // Without a device the same block comes again with every redraw of the file: it keeps the
    // average it gave and is not counted again. A device's blocks are each a new stretch of
    // time, even when alike.
    bool repeated = false;
    if (m_nRunMode != 0) {
        lastBlock.clear();
    } else if (lastBlock.size() == blockLen && std::equal(lastBlock.begin(), lastBlock.end(), block)) {
        repeated = true;
    } else {
        lastBlock.assign(block, block + blockLen);
    }
    m_bSpectrumRepeated[ch] = repeated ? 1 : 0;
    if (nAverage != 1 && nAverage != 2)
        return;
    if (repeated && m_bAverageStarted[ch] && lastAverage.size() == points) {
        std::copy(lastAverage.begin(), lastAverage.end(), m_pSpectrum[ch]);
        return;
    }
    AverageSpectrum(ch);
    lastAverage.assign(m_pSpectrum[ch], m_pSpectrum[ch] + points);
}

void CFrameSet::AverageSpectrum(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (nAverage == 1)
        RunningAverage(ch);
    else if (nAverage == 2)
        MovingAverage(ch);
}

void CFrameSet::RunningAverage(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    spectrum::RunningAverage(m_pAverageStore[ch][0], m_pSpectrum[ch], m_nSpecPoints, nNoOfAve,
                             m_bAverageStarted[ch], m_nAverageIndex[ch]);
}

void CFrameSet::MovingAverage(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    spectrum::MovingAverage(m_pAverageStore[ch], FRAME_AVERAGE_STORES, nNoOfAve, m_pSpectrum[ch],
                            m_nSpecPoints, m_bAverageStarted[ch], m_nAverageIndex[ch]);
}

void CFrameSet::CalcPeakList(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // The peaks are picked on the levels in dB, in the channel's copy for the 3-D frames, which
    // the spectrum's conversion to dB takes them from (and writes again before a pass reads it).
    float* levels = PeakLevels(ch);
    spectrum::LevelsInDecibels(m_pSpectrum[ch], m_nSpecPoints, DBConst[ch], levels);
    m_bPeakLevelsKept[ch] = levels == m_pSpec3D[ch] ? 1 : 0;
    m_bPeakLevelsKept[1 - ch] = m_bPeakLevelsKept[1 - ch] && levels != m_pSpec3D[1 - ch];
    m_dPeakLevelsRef[ch] = DBConst[ch];
    m_nPeakLevelsCount[ch] = m_nSpecPoints;
    const int n = PickPeaks(ch);
    spectrum::FinishPeakList(m_peaks[ch], n, m_pSpectrum[ch]);
    m_nPeakCount[ch] = n;
}

int CFrameSet::PickPeaks(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    const int maxCount = std::clamp(NoOfPeak, 0, FRAME_MAX_PEAKS);
    return PickBestPeaks(maxCount, m_peaks[ch], PeakLevels(ch), 0, m_nSpecPoints - 1, PeakLevel);
}

int CFrameSet::PickBestPeaks(int maxCount, PeakEntry* list, const float* values, int from, int to,
                             float threshold)
{
    return spectrum::PickBestPeaks(maxCount, list, values, from, to, threshold);
}

void CFrameSet::SortPeaks(PeakEntry* entries, int n, int mode)
{
    spectrum::SortPeaks(entries, n, mode);
}

void CFrameSet::MarkHarmonics(PeakEntry* entries, int n)
{
    spectrum::MarkHarmonics(entries, n);
}

float CFrameSet::SumSpectrum(const float* spectrum) const
{
    return spectrum::SumSpectrum(spectrum, m_nSpecPoints);
}

void CFrameSet::UpdatePeakHold()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (!bHoldFlag)
        return;
    if (!bHoldAllFlag) {
        // An unchanged spectrum (a repaint) does not run the timer.
        const bool unchanged = m_fHoldCheckValue != 0.0f && m_fHoldCheckValue == m_pSpectrum[0][1];
        if (!unchanged && m_tPeakHoldStart + nHoldTime < frameset::NowSeconds())
            ResetPeakHold();
    }
    if (m_nSpecPoints != 0) {
        // Points past those a hold has reached start at the reset value.
        const int points = std::min(m_nSpecPoints, FRAME_STORE_FLOATS);
        for (int ch = 0; ch < 2; ++ch)
            if (m_pPeakHold[ch] && points > m_nPeakHoldFilled)
                std::fill(m_pPeakHold[ch] + m_nPeakHoldFilled, m_pPeakHold[ch] + points, -200.0f);
        m_nPeakHoldFilled = std::max(m_nPeakHoldFilled, points);
        HoldMax(0);
        HoldMax(1);
        m_fHoldCheckValue = m_pSpectrum[0][1];
    }
}

void CFrameSet::UpdateAverageHold()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    if (!bHoldFlag2)
        return;
    if (!bHoldAllFlag2 && m_tAverageHoldStart + nHoldTime2 < frameset::NowSeconds())
        ResetAverageHold();
    // A redraw of the file's block (both channels' spectra as they were) adds nothing new.
    if (m_nAverageCount > 0 && m_bSpectrumRepeated[0] && (m_wfx.nChannels != 2 || m_bSpectrumRepeated[1]))
        return;
    m_nAverageCount += 1;
    if (m_nSpecPoints != 0) {
        AccumulateAverage(0);
        AccumulateAverage(1);
    }
}

void CFrameSet::HoldMax(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    spectrum::HoldMax(m_pPeakHold[ch], m_pSpectrum[ch], m_nSpecPoints);
}

void CFrameSet::AccumulateAverage(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    spectrum::AccumulateAverage(m_pAverageSum[ch], m_pAverage[ch], m_pSpectrum[ch], m_nSpecPoints,
                                m_nAverageCount);
    m_nAverageExtent = std::max(m_nAverageExtent, m_nSpecPoints);
}

void CFrameSet::ResetPeakHold()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Only the points a hold has reached can differ from the reset value; the rest of each array
    // is still as allocated and is set before a hold reaches it, so its pages stay untouched.
    for (int ch = 0; ch < 2; ++ch)
        if (m_pPeakHold[ch])
            std::fill(m_pPeakHold[ch], m_pPeakHold[ch] + m_nPeakHoldFilled, -200.0f);
    m_tPeakHoldStart = frameset::NowSeconds();
}

void CFrameSet::ResetAverageHold()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Only the points written since the last reset can differ from zero; the rest of each
    // array is still as allocated (zeroed), so its pages stay untouched.
    for (int ch = 0; ch < 2; ++ch) {
        if (m_pAverage[ch])
            std::fill(m_pAverage[ch], m_pAverage[ch] + m_nAverageExtent, 0.0f);
        if (m_pAverageSum[ch])
            std::fill(m_pAverageSum[ch], m_pAverageSum[ch] + m_nAverageExtent, 0.0f);
    }
    m_nAverageExtent = 0;
    m_nAverageCount = 0;
    m_tAverageHoldStart = frameset::NowSeconds();
}

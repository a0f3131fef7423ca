// Spectrum analysis: the spectrum of each channel's block, its running or moving average, the
// peak list with harmonic marks, and the peak and average holds.
#include "analysis/FrameSet.h"

#include "analysis/FrameSetSupport.h"
#include "common/LevelHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxCandidates = 1000;

}  // namespace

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
        CalcPeakList(ch);
        return m_nSpecPoints;
    }
    // A selection's spectrum stays until the analysis position moves.
    if (m_llSpecPos[ch] != -1 && m_llSpecPos[ch] == m_llAnalysisPos)
        return m_nSpecPoints;

    std::memcpy(m_pSpectrum[ch], m_pBlock[ch], sizeof(float) * size_t(m_nBlockLen));
    m_nSpecPoints = TransformInPlace(m_pSpectrum[ch], m_nBlockLen);
    CaptureOverlay(ch, bytesPerSecond > 0 ? double(m_llBlockPos) / bytesPerSecond : 0.0);
    m_bSpecInDB = 0;
    m_fSpectrumSum[ch] = SumSpectrum(m_pSpectrum[ch]);
    AverageSpectrum(ch);
    CalcPeakList(ch);
    return m_nSpecPoints;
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
    float* a = m_pAverageStore[ch][0];
    float* s = m_pSpectrum[ch];
    const int n = m_nSpecPoints;
    if (!m_bAverageStarted[ch]) {
        std::memcpy(a, s, sizeof(float) * size_t(std::max(n, 0)));
        m_nAverageIndex[ch] = 1;
        m_bAverageStarted[ch] = 1;
        return;
    }
    const int k = std::max(std::min(m_nAverageIndex[ch] + 1, nNoOfAve), 1);
    const float fk = float(k);
    const float fk1 = float(k - 1);
    for (int i = 0; i < n; ++i) {
        a[i] = (fk1 * a[i] + s[i]) / fk;
        s[i] = a[i];
    }
    m_nAverageIndex[ch] += 1;
}

void CFrameSet::MovingAverage(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    const int m = std::max(std::min(nNoOfAve, FRAME_AVERAGE_STORES), 1);
    const int n = std::max(m_nSpecPoints, 0);
    float** store = m_pAverageStore[ch];
    if (!m_bAverageStarted[ch]) {
        for (int j = 0; j < m; ++j)
            std::memset(store[j], 0, sizeof(float) * size_t(n));
        m_bAverageStarted[ch] = 1;
        m_nAverageIndex[ch] = 0;
    }
    // The slot can lie beyond a depth that was lowered since the last block.
    int slot = m_nAverageIndex[ch];
    if (slot < 0 || slot >= m)
        slot = 0;
    float* s = m_pSpectrum[ch];
    std::memcpy(store[slot], s, sizeof(float) * size_t(n));
    m_nAverageIndex[ch] = slot + 1 < m ? slot + 1 : 0;
    const float fm = float(m);
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < m; ++j)
            sum += store[j][i] / fm;
        s[i] = sum;
    }
}

void CFrameSet::CalcPeakList(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    float* scratch = m_pSpec3D[0];
    const float* s = m_pSpectrum[ch];
    for (int i = 0; i < m_nSpecPoints; ++i)
        scratch[i] = float(ToDecibel(s[i], DBConst[ch]));
    const int n = PickPeaks(ch);
    PeakEntry* peaks = m_peaks[ch];
    for (int i = 0; i < n; ++i)
        peaks[i].level = s[peaks[i].bin];
    SortPeaks(peaks, n, 0);
    MarkHarmonics(peaks, n);
    m_nPeakCount[ch] = n;
}

int CFrameSet::PickPeaks(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    const int maxCount = std::clamp(NoOfPeak, 0, FRAME_MAX_PEAKS);
    return PickBestPeaks(maxCount, m_peaks[ch], m_pSpec3D[0], 0, m_nSpecPoints - 1, PeakLevel);
}

int CFrameSet::PickBestPeaks(int maxCount, PeakEntry* list, const float* values, int from, int to,
                             float threshold)
{
    std::vector<int> indices(kMaxCandidates);
    const int found = FindPeaks(values, from, to, kMaxCandidates, indices.data(), threshold);
    if (found <= 0)
        return 0;
    std::vector<PeakEntry> candidates(static_cast<size_t>(found));
    for (int i = 0; i < found; ++i) {
        candidates[i].bin = indices[i];
        candidates[i].level = values[indices[i]];
    }
    SortPeaks(candidates.data(), found, 1);
    const int kept = std::min(found, std::clamp(maxCount, 0, FRAME_MAX_PEAKS));
    std::copy(candidates.begin(), candidates.begin() + kept, list);
    return kept;
}

void CFrameSet::SortPeaks(PeakEntry* entries, int n, int mode)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i < n - 1; ++i) {
            for (int j = i + 1; j < n; ++j) {
                const bool before = mode == 1 ? entries[j].level > entries[i].level
                                              : entries[j].bin < entries[i].bin;
                if (before) {
                    std::swap(entries[i], entries[j]);
                    swapped = true;
                }
            }
        }
    }
}

void CFrameSet::MarkHarmonics(PeakEntry* entries, int n)
{
    for (int i = 0; i < n; ++i) {
        entries[i].order = 1;
        entries[i].base = i;
    }
    // Lower peaks are visited later, so a peak ends up marked against the lowest one it fits.
    for (int i = n - 2; i >= 0; --i) {
        const int a = entries[i].bin;
        if (a < 5)
            continue;
        for (int k = n - 1; k > i; --k) {
            const int b = entries[k].bin;
            const int t = std::max(b / 20, 2);
            for (int j = 2; j <= 10; ++j) {
                if (b / j - t <= a && a <= b / j + t) {
                    entries[k].order = j;
                    entries[k].base = i;
                    break;
                }
            }
        }
    }
}

float CFrameSet::SumSpectrum(const float* spectrum) const
{
    float sum = 0.0f;
    for (int i = 0; i < m_nSpecPoints; ++i)
        sum += spectrum[i];
    return sum;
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
    m_nAverageCount += 1;
    if (m_nSpecPoints != 0) {
        AccumulateAverage(0);
        AccumulateAverage(1);
    }
}

void CFrameSet::HoldMax(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    float* hold = m_pPeakHold[ch];
    const float* s = m_pSpectrum[ch];
    for (int i = 0; i < m_nSpecPoints; ++i)
        if (s[i] > hold[i])
            hold[i] = s[i];
}

void CFrameSet::AccumulateAverage(int ch)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    float* sum = m_pAverageSum[ch];
    float* average = m_pAverage[ch];
    const float* s = m_pSpectrum[ch];
    const float count = float(m_nAverageCount);
    for (int i = 0; i < m_nSpecPoints; ++i) {
        sum[i] += s[i];
        average[i] = sum[i] / count;
    }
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

#include "common/PowerMath.h"

#include "common/LevelHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spectrum {

namespace {

// The most candidates one peak search considers.
constexpr int kMaxCandidates = 1000;

// One exchange pass over entries[0..n) for the positions [0, upto): each position in turn takes
// every later entry that goes before it (mode 1 a higher level, otherwise a lower bin), the one it
// held moving to that entry's place. Returns whether anything moved.
bool ExchangePass(PeakEntry* entries, int n, int upto, int mode)
{
    bool swapped = false;
    for (int i = 0; i < upto && i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const bool before = mode == 1 ? entries[j].level > entries[i].level
                                          : entries[j].bin < entries[i].bin;
            if (before) {
                std::swap(entries[i], entries[j]);
                swapped = true;
            }
        }
    }
    return swapped;
}

}  // namespace

void RunningAverage(float* average, float* spectrum, int n, int depth, int& started, int& index)
{
    float* a = average;
    float* s = spectrum;
    if (!started) {
        std::memcpy(a, s, sizeof(float) * size_t(std::max(n, 0)));
        index = 1;
        started = 1;
        return;
    }
    const int k = std::max(std::min(index + 1, depth), 1);
    const float fk = float(k);
    const float fk1 = float(k - 1);
    for (int i = 0; i < n; ++i) {
        a[i] = (fk1 * a[i] + s[i]) / fk;
        s[i] = a[i];
    }
    index += 1;
}

void MovingAverage(float* const* stores, int storeCount, int depth, float* spectrum, int n,
                   int& started, int& index)
{
    const int m = std::max(std::min(depth, storeCount), 1);
    n = std::max(n, 0);
    float* const* store = stores;
    if (!started) {
        for (int j = 0; j < m; ++j)
            std::memset(store[j], 0, sizeof(float) * size_t(n));
        started = 1;
        index = 0;
    }
    // The slot can lie beyond a depth that was lowered since the last block.
    int slot = index;
    if (slot < 0 || slot >= m)
        slot = 0;
    float* s = spectrum;
    std::memcpy(store[slot], s, sizeof(float) * size_t(n));
    index = slot + 1 < m ? slot + 1 : 0;
    const float fm = float(m);
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < m; ++j)
            sum += store[j][i] / fm;
        s[i] = sum;
    }
}

void LevelsInDecibels(const float* spectrum, int n, double reference, float* values)
{
    for (int i = 0; i < n; ++i)
        values[i] = float(ToDecibel(spectrum[i], reference));
}

int PickBestPeaks(int maxCount, PeakEntry* list, const float* values, int from, int to,
                  float threshold)
{
    // Kept on the stack: a peak list is made for every block.
    int indices[kMaxCandidates];
    const int found = FindPeaks(values, from, to, kMaxCandidates, indices, threshold);
    if (found <= 0)
        return 0;
    PeakEntry candidates[kMaxCandidates];
    bool ordered = true;  // levels that compare with each other (no NaN)
    for (int i = 0; i < found; ++i) {
        candidates[i].bin = indices[i];
        candidates[i].level = values[indices[i]];
        ordered = ordered && candidates[i].level == candidates[i].level;
    }
    const int kept = std::min(found, std::clamp(maxCount, 0, PEAK_LIST_MAX));
    // One exchange pass sorts levels that all compare, and its first kept positions are settled
    // before the rest is touched: only those are worked out. Ties come out as a full sort
    // leaves them.
    if (ordered)
        ExchangePass(candidates, found, kept, 1);
    else
        SortPeaks(candidates, found, 1);
    std::copy(candidates, candidates + kept, list);
    return kept;
}

void SortPeaks(PeakEntry* entries, int n, int mode)
{
    while (ExchangePass(entries, n, n - 1, mode)) {
    }
}

void MarkHarmonics(PeakEntry* entries, int n)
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

void FinishPeakList(PeakEntry* entries, int n, const float* spectrum)
{
    for (int i = 0; i < n; ++i)
        entries[i].level = spectrum[entries[i].bin];
    SortPeaks(entries, n, 0);
    MarkHarmonics(entries, n);
}

float SumSpectrum(const float* spectrum, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += spectrum[i];
    return sum;
}

void HoldMax(float* hold, const float* spectrum, int n)
{
    const float* s = spectrum;
    for (int i = 0; i < n; ++i)
        if (s[i] > hold[i])
            hold[i] = s[i];
}

void AccumulateAverage(float* sum, float* average, const float* spectrum, int n, int count)
{
    const float* s = spectrum;
    const float fcount = float(count);
    for (int i = 0; i < n; ++i) {
        sum[i] += s[i];
        average[i] = sum[i] / fcount;
    }
}

int TransferAverages(int blocks, int unbounded, int depth)
{
    int k = blocks;
    if (!unbounded)
        k = std::min(k, depth);
    return std::max(k, 1);
}

void AccumulateTransfer(const float* xr, const float* xi, const float* yr, const float* yi, int m,
                        int averages, float* inputPower, float* crossRe, float* crossIm, float* gain,
                        float* phase, double reference)
{
    const float fk = float(averages);
    for (int i = 0; i < m; ++i) {
        const float power = yr[i] * yr[i] + yi[i] * yi[i];
        const float cRe = xr[i] * yr[i] + xi[i] * yi[i];
        const float cIm = xi[i] * yr[i] - xr[i] * yi[i];
        inputPower[i] += (power - inputPower[i]) / fk;
        crossRe[i] += (cRe - crossRe[i]) / fk;
        crossIm[i] += (cIm - crossIm[i]) / fk;
        float hr = 0.0f;
        float hi = 0.0f;
        if (inputPower[i] != 0.0f) {
            hr = crossRe[i] / inputPower[i];
            hi = crossIm[i] / inputPower[i];
        }
        phase[i] = float(double(std::atan2(hi, hr)) * 180.0 / 3.14159265358979);
        gain[i] = float(ToDecibel(std::sqrt(hr * hr + hi * hi), reference));
    }
}

}  // namespace spectrum

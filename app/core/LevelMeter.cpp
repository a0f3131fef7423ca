/*
 * Keeps a one-pole mean-square level for two channels, plus a scratch slot that the coefficient
 * search runs in. A coefficient is found by searching for the value at which a unit step takes the
 * response time to pass 0.63. Results are cached once per process, keyed by the bit patterns of
 * rate and time, under a mutex. ResetMeters only records the searches; the first later call to
 * ComputeLevel, MeterCoef, FindMeterCoefficient or a channel's UpdateMeanSquare runs them.
 */
#include "app/core/LevelMeter.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Results of the coefficient search by (rate, response time), both as the float values the
// search works with. The search simulates up to ten response times per trial, which takes over
// a second at 192000 Hz and 10 s, so each pair is searched once per run.
struct SearchResult {
    float fCoef;
    float fMeanSquare;  // the scratch mean square the search left behind
};

// The key packs the raw float bits, so two keys match only when both floats are bit-for-bit equal;
// 0.0 and -0.0 give different keys.
std::uint64_t Key(float fRate, float fTime)
{
    std::uint32_t a, b;
    std::memcpy(&a, &fRate, sizeof a);
    std::memcpy(&b, &fTime, sizeof b);
    return (std::uint64_t(a) << 32) | b;
}

std::mutex g_cacheLock;
std::map<std::uint64_t, SearchResult> g_cache;
std::int64_t g_searchCount = 0;

}  // namespace

float CLevelMeter::UpdateMeanSquare(int nSlot, float x)
{
    if (nSlot < 0 || nSlot > kScratchSlot)
        return 0.0f;
    // The search's own updates of the scratch slot do not start the pending searches.
    if (nSlot != kScratchSlot)
        TakePendingSearches();
    const float coef = m_fMeterCoef[nSlot];
    // A zero coefficient would divide by zero, so the slot is left unchanged.
    if (coef == 0.0f)
        return 0.0f;
    // A weighted mean with weight 1/coef for the new square. Example: coef 4, ms 0 and x 1 give
    // 0.25, and the next 1 gives (3 × 0.25 + 1) / 4 = 0.4375.
    const float ms = ((coef - 1.0f) * m_fMeanSquare[nSlot] + x * x) / coef;
    m_fMeanSquare[nSlot] = ms;
    return ms;
}

float CLevelMeter::ComputeLevel(int nCount, const float* pSamples, int nChannel, double dReference)
{
    if (nCount <= 0 || !pSamples || nChannel < 0 || nChannel > 1)
        return 0.0f;
    TakePendingSearches();
    const float coef = m_fMeterCoef[nChannel];
    float ms = m_fMeanSquare[nChannel];
    for (int i = 0; i < nCount; ++i) {
        float s = pSamples[i] * pSamples[i];
        // Squares below kSquareFloor are raised to it, so silence draws the mean square toward the
        // floor rather than toward zero.
        if (s < kSquareFloor)
            s = kSquareFloor;
        ms = ((coef - 1.0f) * ms + s) / coef;
    }
    m_fMeanSquare[nChannel] = ms;
    // Level in dB against dReference: ms 0.01 with reference 1 gives sqrt 0.1, which is -20 dB.
    const float ratio = float(double(std::sqrt(ms)) / dReference);
    if (ratio > 0.0f)
        return 20.0f * std::log10(ratio);
    // A ratio that is not positive is returned as it is, not in dB.
    return ratio;
}

void CLevelMeter::SearchCoefficient(float fRate, float T)
{
    // Ten response times in samples: T 0.125 s at 48000 Hz allows 60000 updates.
    const int limit = int(T * 10.0f * fRate);
    float candidate = 10000.0f;
    float step = 10000.0f;
    int decreases = 0;
    // Each trial feeds a unit step into the scratch slot and counts the updates until the mean
    // square passes 0.63. A response that is too slow lowers the candidate by the step and divides
    // the step by ten; one that is fast enough raises it. The search ends at the fifth decrease,
    // at an exact time match, after more than 1000 trials, or above 10,000,000, where the
    // coefficient becomes 1.
    for (int trials = 0;;) {
        m_fMeterCoef[kScratchSlot] = candidate;
        m_fMeanSquare[kScratchSlot] = 0.0f;
        int k = 0;
        while (k < limit) {
            if (double(UpdateMeanSquare(kScratchSlot, 1.0f)) > 0.63)
                break;
            ++k;
        }
        const float t = float(k) / fRate;
        if (t > T) {
            candidate = candidate - step;
            step = step / 10.0f;
            // If the subtraction lands exactly on zero, the new smaller step is used, so the
            // candidate stays positive.
            if (candidate == 0.0f)
                candidate = step;
            if (++decreases == 5)
                return;
        } else if (t == T) {
            return;
        } else {
            candidate = candidate + step;
        }
        ++trials;
        if (candidate > 10000000.0f) {
            m_fMeterCoef[kScratchSlot] = 1.0f;
            return;
        }
        if (trials > 1000)
            return;
    }
}

void CLevelMeter::FindMeterCoefficient(float fRate, double dResponseTime, int nSlot)
{
    if (nSlot < 0 || nSlot > kScratchSlot)
        return;
    TakePendingSearches();  // a reset's searches come before this one, as when they ran at once
    // A coefficient of 1 makes each update replace the mean square with x²: ((1 - 1) × ms + x²) /
    // 1.
    if (fRate == 0.0f) {
        m_fMeterCoef[nSlot] = 1.0f;
        return;
    }
    const float T = float(dResponseTime);
    const std::uint64_t key = Key(fRate, T);
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        auto it = g_cache.find(key);
        if (it != g_cache.end()) {
            // A cache hit also restores the scratch slot, so it looks as it would after a real
            // search.
            m_fMeterCoef[kScratchSlot] = it->second.fCoef;
            m_fMeanSquare[kScratchSlot] = it->second.fMeanSquare;
            m_fMeterCoef[nSlot] = it->second.fCoef;
            return;
        }
    }
    // The search runs outside the lock; if two threads search the same key, emplace keeps the
    // first result, and both searches are counted.
    SearchCoefficient(fRate, T);
    const SearchResult result{m_fMeterCoef[kScratchSlot], m_fMeanSquare[kScratchSlot]};
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        g_cache.emplace(key, result);
        ++g_searchCount;
    }
    m_fMeterCoef[nSlot] = result.fCoef;
}

void CLevelMeter::ResetMeters(DWORD nSamplesPerSec, const double dResponseTime[2])
{
    // Only the channel mean squares are cleared. All three coefficients are 1 until the recorded
    // searches run.
    m_fMeanSquare[0] = 0.0f;
    m_fMeanSquare[1] = 0.0f;
    m_fMeterCoef[0] = m_fMeterCoef[1] = m_fMeterCoef[2] = 1.0f;
    m_fPendingRate = float(nSamplesPerSec);
    m_dPendingTime[0] = dResponseTime[0];
    m_dPendingTime[1] = dResponseTime[1];
    m_bSearchPending = true;
}

void CLevelMeter::TakePendingSearches()
{
    if (!m_bSearchPending)
        return;
    // The flag is cleared before the searches because FindMeterCoefficient calls back into this
    // function.
    m_bSearchPending = false;
    FindMeterCoefficient(m_fPendingRate, m_dPendingTime[0], 0);
    FindMeterCoefficient(m_fPendingRate, m_dPendingTime[1], 1);
}

float CLevelMeter::MeterCoef(int nSlot)
{
    if (nSlot < 0 || nSlot > kScratchSlot)
        return 0.0f;
    TakePendingSearches();
    return m_fMeterCoef[nSlot];
}

double CLevelMeter::ResponseTimeFromIndex(int nIndex)
{
    // Any index other than 0, 1 or 2, negative ones included, maps to 10 s.
    switch (nIndex) {
    case 0: return 0.125;
    case 1: return 0.63;
    case 2: return 1.0;
    default: return 10.0;
    }
}

int CLevelMeter::IndexFromResponseTime(double dSeconds)
{
    // The comparisons are exact, so only the table's own values map back; 10 s and any other time
    // give 3.
    if (dSeconds == 0.125)
        return 0;
    if (dSeconds == 0.63)
        return 1;
    if (dSeconds == 1.0)
        return 2;
    return 3;
}

std::int64_t CLevelMeter::SearchCount()
{
    // The count is read under the same lock as its increments.
    std::lock_guard<std::mutex> lock(g_cacheLock);
    return g_searchCount;
}

/*
 * Each function works alone on caller arrays with no shared state. Ranges are inclusive index
 * pairs. ToDecibelRange hands its whole slice, in place, to spectrum::LevelsInDecibels in one
 * call. RangeExtremes and FindPeaks read at least values[first] or values[start], so those indices
 * must be valid.
 */
#include "common/LevelHelpers.h"

#include "common/PowerMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

double ToDecibel(double value, double reference)
{
    // A zero reference makes the value itself the ratio.
    const double r = reference == 0.0 ? value : value / reference;
    if (r == 0.0)
        return 20.0 * std::log10(1e-8);
    if (r < 0.0)
        return -20.0 * std::log10(-r);
    return 20.0 * std::log10(r);
}

void ToDecibelRange(float* values, int first, int last, double reference)
{
    if (first <= last)
        spectrum::LevelsInDecibels(values + first, last - first + 1, reference, values + first);
}

void RangeExtremes(const float* values, int first, int last, float* high, float* low)
{
    float h = values[first], l = h;
    int i = first + 1;
#if defined(__SSE2__)
    // The vector path runs only when eight or more values follow the first. With first 0 and last
    // 19, it covers indices 1 to 16 and the scalar loop takes 17 to 19.
    if (last - i + 1 >= 8) {
        // maxps(v, h) is v > h ? v : h, as std::max(h, v): a NaN v leaves h as it was.
        __m128 h0 = _mm_set1_ps(h), h1 = h0, l0 = h0, l1 = h0;
        for (; i + 7 <= last; i += 8) {
            const __m128 a = _mm_loadu_ps(values + i), b = _mm_loadu_ps(values + i + 4);
            h0 = _mm_max_ps(a, h0);
            h1 = _mm_max_ps(b, h1);
            l0 = _mm_min_ps(a, l0);
            l1 = _mm_min_ps(b, l1);
        }
        h0 = _mm_max_ps(h1, h0);
        l0 = _mm_min_ps(l1, l0);
        // The four lanes of each register fold into h and l, so the scalar tail goes on from the
        // vector result.
        alignas(16) float hs[4], ls[4];
        _mm_store_ps(hs, h0);
        _mm_store_ps(ls, l0);
        for (int k = 0; k < 4; ++k) {
            h = std::max(h, hs[k]);
            l = std::min(l, ls[k]);
        }
    }
#endif
    for (; i <= last; ++i) {
        h = std::max(h, values[i]);
        l = std::min(l, values[i]);
    }
    *high = h;
    *low = l;
}

double FromDecibel(double level, double reference)
{
    return reference * std::pow(10.0, level / 20.0);
}

int FindPeaks(const float* values, int start, int end, int maxCount, int* out, float threshold)
{
    float low = values[start];
    int lowIdx = start;
    float high = -FLT_MAX;
    float dip = FLT_MAX;
    int highIdx = start;
    int dipIdx = start;
    bool rising = true;
    int count = 0;
    // In the rising phase a new low resets high and dip to that sample, so a peak must come after
    // its low. For 0, 5, 1 with threshold 2: index 1 sets the high and the rise of 5 ends the
    // rising phase. At index 2 the fall of 4 reports index 1.
    for (int i = start + 1; i <= end; ++i) {
        const float x = values[i];
        // Any new maximum, in either phase, restarts the dip, so the fall is measured only after
        // the latest high.
        if (x > high) {
            high = x;
            highIdx = i;
            dip = x;  // a new maximum restarts the dip
            dipIdx = i;
        }
        if (rising) {
            if (x < low) {
                low = x;
                lowIdx = i;
                high = dip = x;
                highIdx = dipIdx = i;
            }
            const float rise = high - low;
            if (rise > threshold && lowIdx < highIdx)
                rising = false;
        } else {
            if (x < dip) {
                dip = x;
                dipIdx = i;
            }
            const float fall = high - dip;
            if (fall > threshold && highIdx < dipIdx) {
                out[count++] = highIdx;
                // The count is checked before the restart, so out never takes more than maxCount
                // entries.
                if (count >= maxCount)
                    break;
                // After a peak the search starts again from the current sample as the new low.
                low = x;
                lowIdx = i;
                high = -FLT_MAX;
                dip = FLT_MAX;
                highIdx = dipIdx = i;
                rising = true;
            }
        }
    }
    return count;
}

void RemoveDcOffset(int count, float* values)
{
    if (count <= 0)
        return;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    // Both the sum and the mean are kept in float.
    const float mean = sum / static_cast<float>(count);
    for (int i = 0; i < count; ++i)
        values[i] -= mean;
}

double FreqToBin(double frequency, int n, int rate)
{
    if (rate == 0)
        rate = 44100;
    // The bins span 0 up to half the rate. With n 1024, rate 44100 and frequency 1000, x is
    // 2048000 / 44100, about 46.44.
    const double x = n * frequency * 2 / rate;
    if (x < 0.0)
        return 0.0;
    if (x >= n)
        return n - 1;
    return x;
}

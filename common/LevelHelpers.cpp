#include "common/LevelHelpers.h"

#include <cfloat>
#include <cmath>

double ToDecibel(double value, double reference)
{
    const double r = reference == 0.0 ? value : value / reference;
    if (r == 0.0)
        return 20.0 * std::log10(1e-8);
    if (r < 0.0)
        return -20.0 * std::log10(-r);
    return 20.0 * std::log10(r);
}

void ToDecibelRange(float* values, int first, int last, double reference)
{
    for (int i = first; i <= last; ++i)
        values[i] = float(ToDecibel(double(values[i]), reference));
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
    for (int i = start + 1; i <= end; ++i) {
        const float x = values[i];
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
                if (count >= maxCount)
                    break;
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
    const float mean = sum / static_cast<float>(count);
    for (int i = 0; i < count; ++i)
        values[i] -= mean;
}

double FreqToBin(double frequency, int n, int rate)
{
    if (rate == 0)
        rate = 44100;
    const double x = n * frequency * 2 / rate;
    if (x < 0.0)
        return 0.0;
    if (x >= n)
        return n - 1;
    return x;
}

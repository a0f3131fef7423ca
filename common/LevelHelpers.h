// Level and peak helpers shared by the analysis, the graphs and the dialogs. Levels in dB are
// amplitude levels, 20*log10 of a value over a reference. All are pure functions of their
// arguments (FindPeaks and RemoveDcOffset write only the caller's arrays).
#pragma once

#include <cmath>

// The level of value over reference in dB (a reference of 0 divides by nothing). A value of 0
// gives -160 dB; a negative ratio gives the level of its magnitude with the sign inverted.
double ToDecibel(double value, double reference);
// values[first..last] each replaced by float(ToDecibel(value, reference)), in one call.
void ToDecibelRange(float* values, int first, int last, double reference);

// The highest and lowest of values[first..last] (first <= last) as the folds
// high = max(high, v) and low = min(low, v) from values[first] give them: a NaN after the first
// value is passed over, a NaN first value is kept. Of equal values the sign of a zero may be
// that of another of them. Four values a step where the processor allows.
void RangeExtremes(const float* values, int first, int last, float* high, float* low);

// reference * 10^(level / 20).
double FromDecibel(double level, double reference);

// Hysteresis peak picker over values[start..end] (end inclusive): a peak is a maximum that
// stands more than threshold above the lowest point since the previous peak and more than
// threshold above the lowest point after it. Writes at most maxCount ascending indices to out
// and returns their number; the first of equal maxima is reported.
int FindPeaks(const float* values, int start, int end, int maxCount, int* out, float threshold);

// Subtracts the single-precision mean from values[0..count).
void RemoveDcOffset(int count, float* values);

// The fractional bin of frequency in a spectrum of n bins at rate samples per second (0 is
// taken as 44100), clamped to [0, n-1]; callers round by adding 0.5 and truncating.
double FreqToBin(double frequency, int n, int rate);

// (v - low) * steps / (high - low) + 0.5, the place of v on a colour ramp of steps steps from
// low to high as the ramps round it; NaN when the span cannot be used (zero or not finite).
inline double RampPosition(double v, double high, double low, double steps)
{
    const double span = high - low;
    if (!(span != 0.0) || !std::isfinite(span))
        return std::nan("");
    return (v - low) * steps / span + 0.5;
}

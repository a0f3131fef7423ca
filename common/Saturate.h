// Conversions from double to int that never overflow. A cast of a double outside int's range is
// undefined, and drawing code meets such values from huge levels, zero spans and NaNs in data
// read from files; these helpers give a defined result instead.
#pragma once

#include <cmath>

// The value truncated toward zero as a cast would, clamped into [lo, hi] (lo <= hi); NaN gives
// nanValue. Inline: the frames round a few values for every pixel column.
inline int SaturateToInt(double value, int lo, int hi, int nanValue)
{
    if (std::isnan(value))
        return nanValue;
    if (value <= double(lo))
        return lo;
    if (value >= double(hi))
        return hi;
    return int(value);
}
// The value truncated toward zero, clamped into int's range; NaN gives nanValue.
int SaturateToInt(double value, int nanValue = 0);

// A pixel coordinate: (int)(value + 0.5) as the frames round a mapped value, clamped into
// [-kPixelLimit, kPixelLimit] so that a few pixels more or less still fit in an int; NaN gives
// nanValue.
constexpr int kPixelLimit = 1 << 28;
inline int PixelFromDouble(double value, int nanValue)
{
    return SaturateToInt(value + 0.5, -kPixelLimit, kPixelLimit, nanValue);
}

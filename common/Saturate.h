// Conversions from double to int that never overflow. A cast of a double outside int's range is
// undefined, and drawing code meets such values from huge levels, zero spans and NaNs in data
// read from files; these helpers give a defined result instead.
#pragma once

// The value truncated toward zero as a cast would, clamped into [lo, hi] (lo <= hi); NaN gives
// nanValue.
int SaturateToInt(double value, int lo, int hi, int nanValue);
// The value truncated toward zero, clamped into int's range; NaN gives nanValue.
int SaturateToInt(double value, int nanValue = 0);

// A pixel coordinate: (int)(value + 0.5) as the frames round a mapped value, clamped into
// [-kPixelLimit, kPixelLimit] so that a few pixels more or less still fit in an int; NaN gives
// nanValue.
constexpr int kPixelLimit = 1 << 28;
int PixelFromDouble(double value, int nanValue);

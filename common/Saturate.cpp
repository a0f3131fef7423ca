#include "common/Saturate.h"

#include <climits>
#include <cmath>

int SaturateToInt(double value, int lo, int hi, int nanValue)
{
    if (std::isnan(value))
        return nanValue;
    if (value <= double(lo))
        return lo;
    if (value >= double(hi))
        return hi;
    return int(value);
}

int SaturateToInt(double value, int nanValue)
{
    return SaturateToInt(value, INT_MIN, INT_MAX, nanValue);
}

int PixelFromDouble(double value, int nanValue)
{
    return SaturateToInt(value + 0.5, -kPixelLimit, kPixelLimit, nanValue);
}

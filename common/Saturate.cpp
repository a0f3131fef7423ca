/*
 * Clamps into int's full range by forwarding to the inline four-bound overload.
 */
#include "common/Saturate.h"

#include <climits>

int SaturateToInt(double value, int nanValue)
{
    return SaturateToInt(value, INT_MIN, INT_MAX, nanValue);
}

/*
 * Moving the denominator's sign onto the product keeps the divisor positive.
 */
#include "common/MulDiv.h"

#include <cstdint>
#include <limits>

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(number) * numerator;
    std::int64_t d = denominator;
    std::int64_t p = product;
    if (d < 0) {
        d = -d;
        p = -p;
    }
    // |p| <= 2^62 and d <= 2^31, so p +/- d/2 cannot overflow.
    const std::int64_t half = d / 2;
    // Halves round away from zero: 5 × 1 / 2 gives 3, and −5 × 1 / 2 gives −3.
    const std::int64_t q = p >= 0 ? (p + half) / d : -((-p + half) / d);
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return int(q);
}

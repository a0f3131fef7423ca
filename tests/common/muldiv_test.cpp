// Scaling by a fraction: rounding to the nearest with halves away from zero, the 64-bit product,
// and the results that give -1.
#include "common/MulDiv.h"

#include <gtest/gtest.h>

TEST(MulDivTest, RoundsToNearestWithHalvesAwayFromZero)
{
    const struct {
        int number, numerator, denominator, expected;
    } cases[] = {
        {567, 2540, 1440, 1000},   // 1 cm of margin in twips shows as 10.00 mm
        {1000, 1440, 2540, 567},   // ... and returns as 567 twips
        {1230, 1440, 2540, 697},   // 697.3
        {697, 2540, 1440, 1229},   // 1229.4
        {567, 600, 1440, 236},     // 236.25 device pixels at 600 dpi
        {3, 1, 2, 2},              // 1.5
        {-3, 1, 2, -2},            // -1.5
        {3, -1, 2, -2},
        {3, 1, -2, -2},
        {-3, -1, -2, -2},
        {5, 1, 4, 1},              // 1.25
        {-5, 1, 4, -1},
        {9, 72, 96, 7},            // 6.75
        {2000000000, 3, 4, 1500000000},  // the product does not fit 32 bits
        {-13, 600, 96, -81},
        {0, 5, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " x " << c.numerator << " / " << c.denominator;
}

TEST(MulDivTest, ZeroDenominatorAndOverflowGiveMinusOne)
{
    EXPECT_EQ(MulDiv(10, 20, 0), -1);
    EXPECT_EQ(MulDiv(0, 0, 0), -1);
    EXPECT_EQ(MulDiv(2000000000, 2, 1), -1);
    EXPECT_EQ(MulDiv(-2000000000, 2, 1), -1);
}

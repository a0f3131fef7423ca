/*
 * Checks that RGB packs red into the low byte, blue highest, and GetGValue recovers green.
 */
#include "common/WinTypes.h"

#include <gtest/gtest.h>

TEST(WinTypes, ColorrefHasRedInTheLowByte)
{
    EXPECT_EQ(RGB(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(RGB(0, 0, 255), 0xFF0000u);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
}

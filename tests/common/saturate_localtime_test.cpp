// Saturating conversions of doubles to ints and the local time split.
#include "common/LocalTime.h"
#include "common/Saturate.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The cases pin both ends of the int range: 2147483646.7 keeps its truncated 2147483646, while
// 2147483648.0 is one past INT_MAX and clamps; NaN has no side to clamp to and takes the fallback
// -7 passed as the second argument.
TEST(Saturate, TruncatesLikeACastInsideTheRangeAndClampsOutside)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int expected;
    } cases[] = {
        {2.9, 2}, {-2.9, -2}, {0.0, 0}, {-0.5, 0},
        {2147483646.7, 2147483646}, {2147483648.0, INT_MAX}, {1e300, INT_MAX}, {inf, INT_MAX},
        {-2147483648.0, INT_MIN}, {-1e300, INT_MIN}, {-inf, INT_MIN}, {nan, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SaturateToInt(c.value, -7), c.expected);
    }
    // With explicit bounds 0 and 10 and fallback 3, 50 clamps to the upper bound, -50 to the
    // lower, and NaN returns the fallback.
    EXPECT_EQ(SaturateToInt(50.0, 0, 10, 3), 10);
    EXPECT_EQ(SaturateToInt(-50.0, 0, 10, 3), 0);
    EXPECT_EQ(SaturateToInt(nan, 0, 10, 3), 3);
}

TEST(Saturate, PixelsRoundHalfUpAndStayFarInsideIntsRange)
{
    EXPECT_EQ(PixelFromDouble(10.4, 0), 10);
    EXPECT_EQ(PixelFromDouble(10.5, 0), 11);
    EXPECT_EQ(PixelFromDouble(-0.7, 0), 0);  // (int)(-0.2): truncation toward zero
    // Far values clamp to plus or minus kPixelLimit, not to INT_MAX or INT_MIN, so later pixel
    // arithmetic has room left inside int.
    EXPECT_EQ(PixelFromDouble(1e30, 0), kPixelLimit);
    EXPECT_EQ(PixelFromDouble(-1e30, 0), -kPixelLimit);
    EXPECT_EQ(PixelFromDouble(std::nan(""), 42), 42);
}

TEST(LocalTime, SplitsInTheProcessTimeZoneAndReportsFailure)
{
    // The expected hours depend on the zone, so TZ is set and tzset called before each split: 3661
    // seconds at UTC is 01:01:01, and the epoch in JST-9 is 09:00.
    setenv("TZ", "UTC", 1);
    tzset();
    int h = 0, m = 0, s = 0;
    EXPECT_TRUE(SplitLocalTime(3661, &h, &m, &s));
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(s, 1);
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_TRUE(SplitLocalTime(0, &h, &m, &s));
    EXPECT_EQ(h, 9);
    // A year far beyond what the C library converts.
    EXPECT_FALSE(SplitLocalTime(std::numeric_limits<int64>::max(), &h, &m, &s));
    // On failure all three outputs are set to -1, not left holding the previous split.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(s, -1);
    // TZ is removed and tzset called again so later tests see the process default zone.
    unsetenv("TZ");
    tzset();
}

}  // namespace

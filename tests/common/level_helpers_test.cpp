#include "common/LevelHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(LevelHelpers, DecibelConversions)
{
    struct Case { double value, reference, dB; };
    const Case cases[] = {
        {0.0, 1.0, -160.0}, {0.0, 0.0, -160.0}, {0.0, 123.0, -160.0},
        {2.0, 0.0, 20.0 * std::log10(2.0)},      // a zero reference divides by nothing
        {-1.0, 1.0, 0.0}, {-0.5, 1.0, 20.0 * std::log10(2.0)},  // a negative ratio inverts the sign
        {10.0, 1.0, 20.0}, {0.1, 0.1, 0.0}, {1.0, 100.0, -40.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ToDecibel(c.value, c.reference), c.dB, 1e-12) << c.value << " / " << c.reference;
    EXPECT_NEAR(FromDecibel(-160.0, 1.0), 1e-8, 1e-20);
    EXPECT_DOUBLE_EQ(FromDecibel(0.0, 0.25), 0.25);
    EXPECT_NEAR(FromDecibel(ToDecibel(3.0, 0.1), 0.1), 3.0, 1e-12);
    // The range form: each value as ToDecibel gives it, nothing outside the range touched.
    for (double reference : {1.0, 0.0, 0.37}) {
        std::vector<float> v = {5.0f, 0.0f, -0.5f, 1e-30f, 3.5f, 1e30f, 7.0f};
        const std::vector<float> in = v;
        ToDecibelRange(v.data(), 1, 5, reference);
        EXPECT_EQ(v.front(), in.front());
        EXPECT_EQ(v.back(), in.back());
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(v[size_t(i)], float(ToDecibel(in[size_t(i)], reference))) << i;
    }
}

TEST(LevelHelpers, FindPeaks)
{
    struct Case {
        std::vector<float> values;
        int maxCount;
        float threshold;
        std::vector<int> peaks;
    };
    const Case cases[] = {
        {{0, 10, 0, 10, 0}, 1000, 5, {1, 3}},
        {{0, 10, 0, 10, 0}, 1000, 10, {}},           // the differences must exceed the threshold
        {{0, 10, 0, 10, 0}, 1, 5, {1}},               // stops at maxCount
        {{0, 1, 2, 3, 4, 5, 6}, 1000, 0.5f, {}},      // a rise that never falls back
        {{0, 10, 10, 0}, 1000, 5, {1}},               // a plateau reports its first sample
        {{5, 0, 9, 8, 12, 3, 2, 7, 1}, 1000, 4, {4, 7}},  // a higher maximum replaces a pending one
        {{0, 10, 4, 9, 0}, 1000, 5, {1}},             // a dip of 6 below 10, then no second rise
        {{0, 6, 2, 6, 0}, 1000, 5, {1}},              // a dip of 4 is too small; the equal 6 at 3 replaces nothing
        {{-200, -20, -200, -30, -31, -200}, 1000, 6, {1, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> out(c.values.size() + 1, -1);
        const int count = FindPeaks(c.values.data(), 0, int(c.values.size()) - 1, c.maxCount, out.data(), c.threshold);
        out.resize(count);
        EXPECT_EQ(out, c.peaks) << "case starting " << c.values[0] << ", " << c.values[1];
    }
    // A sub-range is scanned from its own start.
    const float v[] = {100, 0, 10, 0, 10, 0};
    int out[4];
    ASSERT_EQ(FindPeaks(v, 1, 4, 10, out, 5), 1);
    EXPECT_EQ(out[0], 2);
}

TEST(LevelHelpers, RemoveDcOffsetAndFreqToBin)
{
    std::vector<float> v = {1, 2, 3};
    RemoveDcOffset(3, v.data());
    EXPECT_EQ(v, (std::vector<float>{-1, 0, 1}));
    RemoveDcOffset(0, v.data());
    EXPECT_EQ(v, (std::vector<float>{-1, 0, 1}));

    struct Case { double frequency; int n, rate; double bin; };
    const Case cases[] = {
        {22050, 512, 44100, 511}, {1000, 512, 0, 23.219954648526077}, {-5, 512, 44100, 0},
        {1000, 1024, 48000, 42.666666666666664}, {24000, 1024, 48000, 1023}, {23999, 1024, 48000, 1023.9573333333333 - 1.0 + 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FreqToBin(c.frequency, c.n, c.rate), c.bin, 1e-9) << c.frequency;
}

// The extremes of a range against the plain folds, for ranges shorter and longer than a step of
// eight, with NaNs first, inside and last, and ranges that do not start at an aligned place.
TEST(LevelHelpers, RangeExtremesAreThoseOfThePlainFolds)
{
    const float nan = std::nanf("");
    std::vector<float> v(80);
    unsigned seed = 7;
    for (float& x : v) {
        seed = seed * 1103515245u + 12345u;
        x = float(int((seed >> 8) & 0xFFFF) - 32768) / 256.0f;
    }
    struct Case { int first, last; std::vector<int> nans; };
    const Case cases[] = {
        {0, 0, {}}, {3, 4, {}}, {1, 8, {}}, {5, 12, {}}, {2, 17, {}}, {0, 79, {}}, {7, 70, {}},
        {0, 79, {0}}, {4, 40, {4}}, {4, 40, {5, 23, 40}}, {1, 9, {9}}, {0, 79, {8, 12, 13, 79}},
        {6, 6, {6}}, {10, 30, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    };
    for (const Case& c : cases) {
        std::vector<float> w = v;
        for (int i : c.nans)
            w[size_t(i)] = nan;
        float high = w[size_t(c.first)], low = high;
        for (int i = c.first + 1; i <= c.last; ++i) {
            high = std::max(high, w[size_t(i)]);
            low = std::min(low, w[size_t(i)]);
        }
        float gotHigh = 0, gotLow = 0;
        RangeExtremes(w.data(), c.first, c.last, &gotHigh, &gotLow);
        if (std::isnan(high)) {
            EXPECT_TRUE(std::isnan(gotHigh) && std::isnan(gotLow)) << c.first << ".." << c.last;
        } else {
            EXPECT_EQ(gotHigh, high) << c.first << ".." << c.last;
            EXPECT_EQ(gotLow, low) << c.first << ".." << c.last;
        }
    }
}

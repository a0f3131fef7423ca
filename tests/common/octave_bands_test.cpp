/*
 * Checks the band tables built by MakeBandTable and the three Make*Bands builders for the 1/1, 1/3
 * and 1/12 octave modes. Each table holds parallel centre, lower and upper arrays plus a count.
 * The tests check counts, shared edges bit for bit, writes kept inside each count, known edge
 * values and the nominal centre series. Build and IndexOf are the helpers that create a table and
 * find a band by its centre.
 */
#include "common/OctaveBands.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

// Expected shape of one mode's table; g is the upper-edge to centre ratio, for example sqrt(2) for
// octaves, so the octave firstLower 0.0883883 is 0.125 / sqrt(2).
struct BandCase {
    const char* name;
    int mode;
    int count;
    double firstLower;
    double lastUpper;
    double g;
};

const BandCase kCases[] = {
    {"1/1", kBandModeOctave, 19, 0.0883883476, 44547.7272, std::pow(2.0, 0.5)},
    {"1/3", kBandModeThirdOctave, 55, 0.0890898718, 28061.5512, std::pow(2.0, 1.0 / 6.0)},
    {"1/12", kBandModeTwelfthOctave, 216, 0.0971531941, 24481.0709, std::pow(2.0, 1.0 / 24.0)},
};

OctaveBandTable Build(int mode)
{
    OctaveBandTable t;
    MakeBandTable(mode, &t);
    return t;
}

// Matches within a relative 1e-9, so a computed centre such as 1000.0000000001 still counts as
// 1000; returns -1 when no band matches.
int IndexOf(const OctaveBandTable& t, double centre)
{
    for (int i = 0; i < t.count; ++i)
        if (std::fabs(t.centre[i] - centre) <= 1e-9 * centre)
            return i;
    return -1;
}

} // namespace

TEST(OctaveBands, CountsEdgesAndContiguity)
{
    for (const BandCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const OctaveBandTable t = Build(c.mode);
        ASSERT_EQ(t.count, c.count);
        EXPECT_NEAR(t.lower[0], c.firstLower, 1e-9);
        // The last upper edge is in the tens of kilohertz, so an absolute 1e-4 is still a tight
        // relative bound.
        EXPECT_NEAR(t.upper[t.count - 1], c.lastUpper, 1e-4);
        for (int i = 0; i < t.count; ++i) {
            EXPECT_LT(t.lower[i], t.centre[i]);
            EXPECT_LT(t.centre[i], t.upper[i]);
            EXPECT_DOUBLE_EQ(t.upper[i], t.centre[i] * c.g);
            if (i + 1 < t.count) {
                EXPECT_LT(t.centre[i], t.centre[i + 1]);
                // The edge shared by two bands is one and the same number.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(t.upper[i]),
                          std::bit_cast<std::uint64_t>(t.lower[i + 1]))
                    << "band " << i;
            }
        }
    }
}

TEST(OctaveBands, BuildersReturnTheirCountsAndStayInsideTheirCapacity)
{
    using Builder = std::function<int(double*, double*, double*)>;
    const struct {
        Builder make;
        int capacity;
        int count;
    } builders[] = {
        {MakeOctaveBands, kOctaveBandCapacity, 19},
        {MakeThirdOctaveBands, kThirdOctaveBandCapacity, 55},
        {MakeTwelfthOctaveBands, kTwelfthOctaveBandCapacity, 216},
    };
    for (const auto& b : builders) {
        // One slot past the largest capacity, all preset to -1, so the loop below catches any
        // write at or past a builder's returned count.
        double centre[kTwelfthOctaveBandCapacity + 1];
        double lower[kTwelfthOctaveBandCapacity + 1];
        double upper[kTwelfthOctaveBandCapacity + 1];
        for (int i = 0; i <= kTwelfthOctaveBandCapacity; ++i)
            centre[i] = lower[i] = upper[i] = -1.0;
        EXPECT_EQ(b.make(centre, lower, upper), b.count);
        for (int i = b.count; i <= kTwelfthOctaveBandCapacity; ++i) {
            EXPECT_EQ(centre[i], -1.0);
            EXPECT_EQ(lower[i], -1.0);
            EXPECT_EQ(upper[i], -1.0);
        }
    }
    OctaveBandTable t;
    t.count = 7;
    // The count is preset to 7 so that resetting it to 0 is visible.
    EXPECT_EQ(MakeBandTable(kBandModeLines, &t), 0);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(MakeBandTable(4, &t), 0);
}

TEST(OctaveBands, BandsAroundKnownCentres)
{
    const OctaveBandTable third = Build(kBandModeThirdOctave);
    int i = IndexOf(third, 1000.0);
    ASSERT_GE(i, 0);
    // The lower edge is the previous band's upper edge, 800 x 2^(1/6) = 897.97, not 1000 / 2^(1/6)
    // = 890.9, since nominal centres are not exact steps.
    EXPECT_NEAR(third.lower[i], 897.969639, 1e-6);
    EXPECT_NEAR(third.upper[i], 1122.462048, 1e-6);

    const OctaveBandTable octave = Build(kBandModeOctave);
    i = IndexOf(octave, 1000.0);
    ASSERT_GE(i, 0);
    EXPECT_NEAR(octave.lower[i], 707.106781, 1e-6);
    EXPECT_NEAR(octave.upper[i], 1414.213562, 1e-6);
    i = IndexOf(octave, 31.5);
    ASSERT_GE(i, 0);
    // Likewise 16 x sqrt(2) = 22.627 below, while the upper edge is 31.5 x sqrt(2) = 44.548.
    EXPECT_NEAR(octave.lower[i], 22.627417, 1e-6);
    EXPECT_NEAR(octave.upper[i], 44.547727, 1e-6);

    // 1/12 octave: three semitone steps follow each 1/3-octave anchor.
    const OctaveBandTable twelfth = Build(kBandModeTwelfthOctave);
    EXPECT_EQ(IndexOf(twelfth, 0.1), 0);
    // One semitone above the 0.1 Hz anchor: 0.1 x 2^(1/12) = 0.10595.
    EXPECT_NEAR(twelfth.centre[1], 0.1059463094, 1e-10);
    EXPECT_NEAR(twelfth.centre[15], 0.2378414230, 1e-10);
    EXPECT_NEAR(twelfth.centre[55], 2.378414230, 1e-9);
    EXPECT_EQ(twelfth.centre[212], 20000.0);
    EXPECT_NEAR(twelfth.centre[213], 21189.2619, 1e-4);
    EXPECT_NEAR(twelfth.centre[215], 23784.1423, 1e-4);
    for (int k = 0; k < twelfth.count; k += 4)
        EXPECT_EQ(twelfth.centre[k], third.centre[k / 4]) << "anchor " << k / 4;
}

TEST(OctaveBands, ThirdOctaveCentresAreTheNominalR10Series)
{
    // The R10 preferred numbers, repeated in every decade from 0.1 Hz.
    const double r10[10] = {1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0};
    const OctaveBandTable t = Build(kBandModeThirdOctave);
    for (int i = 0; i < t.count; ++i) {
        // Integer division picks the decade: band 0 to 9 give 0.1, band 30 gives 10^2, so its
        // centre is 100 Hz.
        const double decade = std::pow(10.0, i / 10 - 1);
        EXPECT_NEAR(t.centre[i], r10[i % 10] * decade, 1e-9 * t.centre[i]) << "band " << i;
        // Each nominal centre lies within 1 % of the exact tenth-decade step.
        const double exact = std::pow(10.0, (i - 10) / 10.0);
        EXPECT_NEAR(t.centre[i] / exact, 1.0, 0.01) << "band " << i;
    }
    // The 1/1-octave centres are every third of them, from 0.125 Hz, but for 31500 Hz.
    const OctaveBandTable octave = Build(kBandModeOctave);
    // The last octave band is skipped because 1 + 3 x 18 = 55 is past the 55 third-octave bands.
    for (int k = 0; k + 1 < octave.count; ++k)
        EXPECT_EQ(octave.centre[k], t.centre[1 + 3 * k]) << "octave band " << k;
    EXPECT_EQ(octave.centre[18], 31500.0);
}

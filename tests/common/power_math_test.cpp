// The spectrum arithmetic on small hand-made arrays: the moving average's ring, the best-peak
// pick and the finished peak list, the sums and holds, and one block of the transfer function
// with its averaging weight.
#include "common/PowerMath.h"

#include "common/LevelHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// A ring of count stores of n floats each.
struct Ring {
    Ring(int count, int n) : data(size_t(count), std::vector<float>(size_t(n), -1.0f))
    {
        for (std::vector<float>& d : data)
            stores.push_back(d.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> stores;
};

}  // namespace

TEST(PowerMath, AveragesKeepTheirWeightsAndTheirRing)
{
    struct Case {
        const char* what;
        int method;  // 1 running, 2 moving
        std::vector<int> depths;      // the depth at each block (a page may change it)
        std::vector<float> blocks;    // a constant spectrum per block
        std::vector<float> expected;  // the averaged spectrum after each block
    };
    const Case cases[] = {
        {"running, depth 1: the newest block", 1, {1, 1, 1}, {4, 8, 2}, {4, 8, 2}},
        {"running, depth 0 counts as 1", 1, {0, 0}, {4, 8}, {4, 8}},
        {"running, the depth raised midway", 1, {2, 2, 4}, {2, 4, 9}, {2, 3, 5}},
        {"moving, the ring wraps", 2, {2, 2, 2, 2}, {2, 4, 6, 8}, {1, 3, 5, 7}},
        // Lowered from 3 to 2 after two blocks: the next slot (2) lies beyond the ring, so the
        // block goes into slot 0 and slot 1 still holds the second block.
        {"moving, the depth lowered", 2, {3, 3, 2}, {3, 6, 8}, {1, 3, 7}},
        {"moving, more than the stores", 2, {9, 9}, {4, 8}, {1, 3}},
        {"moving, depth 0 counts as 1", 2, {0, 0}, {3, 6}, {3, 6}},
    };
    constexpr int kN = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ring ring(4, kN);
        std::vector<float> average(kN, -1.0f);
        int started = 0, index = 0;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            std::vector<float> spectrum(kN, c.blocks[b]);
            if (c.method == 1)
                spectrum::RunningAverage(average.data(), spectrum.data(), kN, c.depths[b], started,
                                         index);
            else
                spectrum::MovingAverage(ring.stores.data(), 4, c.depths[b], spectrum.data(), kN,
                                        started, index);
            EXPECT_EQ(started, 1);
            EXPECT_EQ(spectrum, std::vector<float>(kN, c.expected[b])) << "block " << b + 1;
        }
    }
}

TEST(PowerMath, BestPeaksAreTheHighestCandidatesAndTheListEndsOrderedByBin)
{
    // Peaks at 2 (40), 5 (60), 8 (50), 11 (10, too low against the threshold) and 14 (55).
    std::vector<float> values(17, 0.0f);
    values[2] = 40;
    values[5] = 60;
    values[8] = 50;
    values[11] = 10;
    values[14] = 55;
    struct Case {
        int maxCount;
        std::vector<int> bins;  // highest first
    };
    const Case cases[] = {
        {10, {5, 14, 8, 2}}, {2, {5, 14}}, {0, {}}, {-3, {}}, {PEAK_LIST_MAX + 20, {5, 14, 8, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCount);
        PeakEntry list[PEAK_LIST_MAX];
        const int n = spectrum::PickBestPeaks(c.maxCount, list, values.data(), 0, 16, 20.0f);
        std::vector<int> bins;
        for (int i = 0; i < n; ++i) {
            bins.push_back(list[i].bin);
            EXPECT_EQ(list[i].level, values[size_t(list[i].bin)]);
        }
        EXPECT_EQ(bins, c.bins);
    }
    // A flat spectrum has none.
    PeakEntry none[1];
    const std::vector<float> flat(16, 3.0f);
    EXPECT_EQ(spectrum::PickBestPeaks(5, none, flat.data(), 0, 15, 1.0f), 0);

    // Finished: the levels come from the magnitudes, the order is by bin, 40 and 60 are the
    // second and third harmonics of 20 (bin 2 lies below 5 and is never a base).
    PeakEntry list[4];
    const int bins[] = {60, 20, 40, 2};
    for (int i = 0; i < 4; ++i)
        list[i].bin = bins[i];
    std::vector<float> magnitude(64);
    for (int i = 0; i < 64; ++i)
        magnitude[size_t(i)] = 0.5f * float(i);
    spectrum::FinishPeakList(list, 4, magnitude.data());
    const int sortedBins[] = {2, 20, 40, 60};
    const int orders[] = {1, 1, 2, 3};
    const int bases[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].bin, sortedBins[i]);
        EXPECT_EQ(list[i].level, 0.5f * float(sortedBins[i]));
        EXPECT_EQ(list[i].order, orders[i]);
        EXPECT_EQ(list[i].base, bases[i]);
    }
}

TEST(PowerMath, TiedPeaksKeepTheOrderOfTheExchangeSortHoweverManyAreShown)
{
    // Spikes over a floor at bins 10, 20, ... 120; the levels tie in threes and pairs. The exchange
    // sort leaves ties in an order of its own (90 before 10, 70 before 30): a list cut short shows
    // the head of the full one.
    const float levels[] = {-20, -10, -30, -10, -10, -40, -30, -10, -20, -10, -50, -30};
    std::vector<float> values(140, -100.0f);
    for (int i = 0; i < 12; ++i)
        values[size_t(10 * (i + 1))] = levels[i];
    const std::vector<int> full = {20, 40, 50, 80, 100, 90, 10, 70, 30, 120, 60, 110};
    for (int maxCount : {1, 3, 5, 7, 8, 11, 12, PEAK_LIST_MAX}) {
        SCOPED_TRACE(maxCount);
        PeakEntry list[PEAK_LIST_MAX];
        const int n = spectrum::PickBestPeaks(maxCount, list, values.data(), 0, 139, 3.0f);
        std::vector<int> bins;
        for (int i = 0; i < n; ++i)
            bins.push_back(list[i].bin);
        EXPECT_EQ(bins, std::vector<int>(full.begin(), full.begin() + std::min(maxCount, 12)));
    }
    // The same ties sorted whole: levels 2 at bins 5, 7, 8 and 3 at 3, 4.
    PeakEntry e[8];
    const int bins[] = {5, 1, 7, 3, 2, 8, 4, 6};
    const float tied[] = {2, 1, 2, 3, 1, 2, 3, 1};
    for (int i = 0; i < 8; ++i) {
        e[i].bin = bins[i];
        e[i].level = tied[i];
    }
    spectrum::SortPeaks(e, 8, 1);
    std::vector<int> got;
    for (const PeakEntry& p : e)
        got.push_back(p.bin);
    EXPECT_EQ(got, (std::vector<int>{3, 4, 5, 8, 7, 1, 2, 6}));
}

TEST(PowerMath, SortsByLevelOrByBin)
{
    struct Case {
        int mode;
        std::vector<int> bins;  // after sorting
    };
    const Case cases[] = {{1, {30, 10, 20, 40}}, {0, {10, 20, 30, 40}}, {2, {10, 20, 30, 40}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PeakEntry e[4];
        const int bins[] = {40, 10, 30, 20};
        const float levels[] = {1.0f, 3.0f, 4.0f, 2.0f};
        for (int i = 0; i < 4; ++i) {
            e[i].bin = bins[i];
            e[i].level = levels[i];
        }
        spectrum::SortPeaks(e, 4, c.mode);
        std::vector<int> got;
        for (const PeakEntry& p : e)
            got.push_back(p.bin);
        EXPECT_EQ(got, c.bins);
    }
}

TEST(PowerMath, SumsAndHolds)
{
    const std::vector<float> s = {1.5f, -2.0f, 4.0f, 0.25f};
    EXPECT_EQ(spectrum::SumSpectrum(s.data(), 4), 3.75f);
    EXPECT_EQ(spectrum::SumSpectrum(s.data(), 2), -0.5f);
    EXPECT_EQ(spectrum::SumSpectrum(s.data(), 0), 0.0f);

    // The hold keeps the larger value and leaves the points beyond n alone.
    std::vector<float> hold = {-200.0f, 0.0f, 5.0f, -200.0f};
    spectrum::HoldMax(hold.data(), s.data(), 3);
    EXPECT_EQ(hold, (std::vector<float>{1.5f, 0.0f, 5.0f, -200.0f}));

    // Three blocks into the average hold: the sum grows, the average is sum over the count.
    std::vector<float> sum(4, 0.0f), average(4, 0.0f);
    const float blocks[3] = {2.0f, 4.0f, 9.0f};
    const float means[3] = {2.0f, 3.0f, 5.0f};
    for (int b = 0; b < 3; ++b) {
        const std::vector<float> block(4, blocks[b]);
        spectrum::AccumulateAverage(sum.data(), average.data(), block.data(), 3, b + 1);
        EXPECT_EQ(average[0], means[b]);
        EXPECT_EQ(average[2], means[b]);
        EXPECT_EQ(average[3], 0.0f);
    }
    EXPECT_EQ(sum[1], 15.0f);
}

TEST(PowerMath, TransferFunctionOfOneBlockAndItsAveragingWeight)
{
    // H = X conj(Y) / |Y|^2 per bin: the gain in dB against 1, the phase in degrees.
    struct Case {
        const char* what;
        float xr, xi, yr, yi;
        double gainDb, phaseDeg;
    };
    const Case cases[] = {
        {"twice the input", 2, 0, 1, 0, 20 * std::log10(2.0), 0},
        {"inverted", -1, 0, 1, 0, 0, 180},
        {"a quarter turn ahead", 0, 1, 1, 0, 0, 90},
        {"a quarter turn behind", 1, 0, 0, 1, 0, -90},
        {"an eighth turn ahead", 1, 1, 1, 0, 20 * std::log10(std::sqrt(2.0)), 45},
        {"no input: H is 0", 3, 1, 0, 0, -160, 0},
    };
    const int m = int(std::size(cases));
    std::vector<float> xr, xi, yr, yi;
    for (const Case& c : cases) {
        xr.push_back(c.xr);
        xi.push_back(c.xi);
        yr.push_back(c.yr);
        yi.push_back(c.yi);
    }
    std::vector<float> power(size_t(m), 0.0f), crossRe(size_t(m), 0.0f), crossIm(size_t(m), 0.0f);
    std::vector<float> gain(size_t(m), 7.0f), phase(size_t(m), 7.0f);
    spectrum::AccumulateTransfer(xr.data(), xi.data(), yr.data(), yi.data(), m, 1, power.data(),
                                 crossRe.data(), crossIm.data(), gain.data(), phase.data(), 1.0);
    for (int i = 0; i < m; ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_NEAR(gain[size_t(i)], cases[i].gainDb, 1e-4);
        EXPECT_NEAR(phase[size_t(i)], cases[i].phaseDeg, 1e-4);
    }
    EXPECT_EQ(power[4], 1.0f);
    EXPECT_EQ(crossRe[4], 1.0f);
    EXPECT_EQ(crossIm[4], 1.0f);
    EXPECT_EQ(crossIm[3], -1.0f);

    // A second block weighed 1/2 moves each average halfway: input 2 after 1 gives |Y|^2 2.5;
    // the output stays twice the input, so the gain stays 6 dB.
    const float x2[1] = {4.0f}, zero[1] = {0.0f}, y2[1] = {2.0f};
    std::vector<float> p1 = {1.0f}, r1 = {2.0f}, i1 = {0.0f}, g1 = {0.0f}, ph1 = {0.0f};
    spectrum::AccumulateTransfer(x2, zero, y2, zero, 1, 2, p1.data(), r1.data(), i1.data(),
                                 g1.data(), ph1.data(), 1.0);
    EXPECT_EQ(p1[0], 2.5f);
    EXPECT_EQ(r1[0], 5.0f);
    EXPECT_NEAR(g1[0], 20 * std::log10(2.0), 1e-5);

    // The weight: every block so far when unbounded, else at most the depth; never below 1.
    struct Weight {
        int blocks, unbounded, depth, averages;
    };
    const Weight weights[] = {
        {1, 0, 100, 1}, {5, 0, 3, 3}, {5, 1, 3, 5}, {0, 0, 100, 1}, {4, 0, 0, 1}, {4, 1, 0, 4},
    };
    for (const Weight& w : weights)
        EXPECT_EQ(spectrum::TransferAverages(w.blocks, w.unbounded, w.depth), w.averages)
            << w.blocks << " blocks, unbounded " << w.unbounded << ", depth " << w.depth;
}

namespace {

// Each value as one ToDecibel call gives it.
std::vector<float> DecibelsOneByOne(const std::vector<float>& in, double reference)
{
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = float(ToDecibel(in[i], reference));
    return out;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(PowerMath, TransferFunctionBlocksGiveTheFloatsOfTheBinByBinWay)
{
    // The bin-by-bin way (each bin's averages, quotient, angle and level in turn) is the truth:
    // block after block of noisy spectra with bins of no input (H is 0), tiny, huge and negative
    // values, over counts that are no multiple of four, with growing and bounded weights, the
    // levels taken four at a time and one by one. Every float is the same, bit for bit.
    auto reference = [](const float* xr, const float* xi, const float* yr, const float* yi, int m,
                        int averages, float* inputPower, float* crossRe, float* crossIm,
                        float* gain, float* phase, double ref) {
        const float fk = float(averages);
        for (int i = 0; i < m; ++i) {
            const float power = yr[i] * yr[i] + yi[i] * yi[i];
            const float cRe = xr[i] * yr[i] + xi[i] * yi[i];
            const float cIm = xi[i] * yr[i] - xr[i] * yi[i];
            inputPower[i] += (power - inputPower[i]) / fk;
            crossRe[i] += (cRe - crossRe[i]) / fk;
            crossIm[i] += (cIm - crossIm[i]) / fk;
            float hr = 0.0f, hi = 0.0f;
            if (inputPower[i] != 0.0f) {
                hr = crossRe[i] / inputPower[i];
                hi = crossIm[i] / inputPower[i];
            }
            phase[i] = float(double(std::atan2(hi, hr)) * 180.0 / 3.14159265358979);
            gain[i] = float(ToDecibel(std::sqrt(hr * hr + hi * hi), ref));
        }
    };
    std::uint32_t seed = 3;
    auto value = [&] {
        seed = seed * 1664525u + 1013904223u;
        const int pick = int(seed >> 28);
        const float v = float(int(seed >> 8 & 0xFFFFF) - 0x80000) / 4096.0f;
        return pick == 0 ? 0.0f : pick == 1 ? v * 1e-20f : pick == 2 ? v * 1e15f : v;
    };
    for (const bool scalar : {false, true}) {
        spectrum::ForceScalarLevels(scalar);
        for (const int m : {1, 3, 4, 5, 17, 1025}) {
            std::vector<float> in[4], mine[5], theirs[5];
            for (auto& v : mine)
                v.assign(size_t(m), 0.0f);
            for (auto& v : theirs)
                v.assign(size_t(m), 0.0f);
            for (int block = 1; block <= 6; ++block) {
                SCOPED_TRACE(testing::Message() << m << " bins, block " << block << ", scalar " << scalar);
                for (auto& v : in) {
                    v.resize(size_t(m));
                    for (float& x : v)
                        x = value();
                }
                if (block == 3)
                    std::fill(in[2].begin(), in[2].end(), 0.0f);  // half of the input gone
                const int averages = block == 5 ? 2 : block;
                const double ref = block == 4 ? 0.0 : 0.7;
                spectrum::AccumulateTransfer(in[0].data(), in[1].data(), in[2].data(), in[3].data(), m,
                                             averages, mine[0].data(), mine[1].data(), mine[2].data(),
                                             mine[3].data(), mine[4].data(), ref);
                reference(in[0].data(), in[1].data(), in[2].data(), in[3].data(), m, averages,
                          theirs[0].data(), theirs[1].data(), theirs[2].data(), theirs[3].data(),
                          theirs[4].data(), ref);
                for (int k = 0; k < 5; ++k)
                    ASSERT_EQ(std::memcmp(mine[k].data(), theirs[k].data(), sizeof(float) * size_t(m)), 0)
                        << "result " << k;
            }
        }
    }
    spectrum::ForceScalarLevels(false);
}

TEST(PowerMath, LevelsInDecibelsAreTheFloatsOfOneToDecibelCallEach)
{
    // Every exponent of float with many mantissas, values right around 1 (levels near 0 dB,
    // where a float is finest), round numbers, and the values the library path must take:
    // zero, negatives, subnormals, infinities, NaN.
    std::vector<float> in;
    std::uint32_t x = 12345;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 0; i < 1 << 21; ++i) {
        float v;
        const std::uint32_t bits = next() & 0x7fffffffu;
        std::memcpy(&v, &bits, sizeof v);
        in.push_back(v);
    }
    for (int i = -4096; i <= 4096; ++i)
        in.push_back(std::nextafter(1.0f, i < 0 ? 0.0f : 2.0f) + float(i) * 1e-7f);
    for (float v : {1.0f, 10.0f, 100.0f, 0.1f, 1e-8f, 32768.0f, 0.0f, -0.0f, -1.0f, -1e-20f, 1e-45f, 1e-40f,
                    FLT_MIN, FLT_MAX, HUGE_VALF, -HUGE_VALF, std::nanf("")})
        in.push_back(v);
    for (int i = 0; i < 1 << 16; ++i)  // spectrum-like magnitudes
        in.push_back(float(std::ldexp(double(next() % 1000000) + 1.0, -int(next() % 60))));
    struct Case {
        const char* name;
        double reference;
    };
    for (const Case c : {Case{"no reference", 0.0}, Case{"1", 1.0}, Case{"32768", 32768.0},
                         Case{"1e-5", 1e-5}, Case{"1e300", 1e300}, Case{"a subnormal", 1e-310},
                         Case{"negative", -3.5}}) {
        SCOPED_TRACE(c.name);
        const std::vector<float> expected = DecibelsOneByOne(in, c.reference);
        std::vector<float> got(in.size() + 1);
        for (int n : {int(in.size()), 1, 3, 4, 7, 4097}) {
            std::fill(got.begin(), got.end(), 0.5f);
            spectrum::LevelsInDecibels(in.data(), n, c.reference, got.data());
            int wrong = 0;
            for (int i = 0; i < n; ++i)
                if (!SameBits(got[std::size_t(i)], expected[std::size_t(i)]) && wrong++ < 5)
                    ADD_FAILURE() << "value " << in[std::size_t(i)] << ": " << got[std::size_t(i)] << " instead of "
                                  << expected[std::size_t(i)];
            EXPECT_EQ(wrong, 0) << n << " values";
            EXPECT_TRUE(SameBits(got[std::size_t(n)], 0.5f));  // nothing written past n
        }
        // In place.
        std::vector<float> inPlace = in;
        spectrum::LevelsInDecibels(inPlace.data(), int(inPlace.size()), c.reference, inPlace.data());
        EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.end(), expected.begin(), SameBits));
    }
}

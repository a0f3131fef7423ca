#include "common/IIRFilterObj.h"

#include "filter_golden.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<double> Noise(int count, unsigned seed, double amplitude)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<double> v(count);
    for (double& x : v)
        x = dist(gen);
    return v;
}

}  // namespace

TEST(IIRFilterObj, SetupTable)
{
    struct Row {
        float f1, f2;
        BOOL on;
        int kind;
        double lo, hi, stop;  // designer edges in kHz (lo 0 for a low-pass, hi fN for a high-pass)
    };
    const int LP = CFilterObj::KIND_LOWPASS, BP = CFilterObj::KIND_BANDPASS,
              BS = CFilterObj::KIND_BANDSTOP;
    const Row rows[] = {
        {0, 1000, TRUE, LP, 0, 1.0, 1.1},
        {200, 0, TRUE, LP, 0, 0.2, 0.3},
        {0, 21990, TRUE, LP, 0, 20.8525, 21.95},
        {5000, 0, TRUE, LP, 0, 5.0, 5.5},
        {0, 21960, TRUE, LP, 0, 20.8525, 21.95},    // above fN - 100: pass 0.95 x (fN - 100)
        {0, 21900, TRUE, LP, 0, 21.9, 22.0},        // 1.1 x fc beyond fN: stop at fN - 50
        {5000, 30000, TRUE, BP, 5.0, 21.6315, 21.85},  // high-pass as a band-pass
        {30000, 5000, TRUE, BP, 5.0, 21.6315, 21.85},
        {2000, 1000, TRUE, BP, 1.0, 2.0, 3.0},
        {18000, 15000, TRUE, BP, 15.0, 18.0, 18.9},  // 1.5 x f1 beyond fN: 1.05 x f1
        {1000, 2000, TRUE, BS, 1.0, 2.0, 1.5},
        {1000, 1400, TRUE, BS, 1.0, 1.4, 1.05},
        {1000, 1500, TRUE, BS, 1.0, 1.5, 1.05},     // 1.5 x f1 on the upper edge: 1.05 x f1
        {1000, 1040, FALSE, 0, 0, 0, 0},
        {1000, 1050, FALSE, 0, 0, 0, 0},            // 1.05 x f1 on the upper edge
        {1000, 1005, FALSE, 0, 0, 0, 0},
        {0, 0, FALSE, 0, 0, 0, 0},
        {0, 30000, FALSE, 0, 0, 0, 0},
        {30000, 0, FALSE, 0, 0, 0, 0},
        {30000, 30000, FALSE, 0, 0, 0, 0},
        {21500, 21000, FALSE, 0, 0, 0, 0},          // band-pass stop edge would be at fN
        {5, 2000, FALSE, 0, 0, 0, 0},               // band-stop from below 10 Hz
        {21700, 30000, FALSE, 0, 0, 0, 0},          // high-pass at or above 0.99 x (fN - 200)
        {21600, 30000, TRUE, BP, 21.6, 21.6315, 21.85},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.f1 << " " << r.f2);
        CIIRFilterObj f;
        EXPECT_EQ(f.Setup(r.f1, r.f2, 44100), r.on);
        EXPECT_EQ(f.IsOn(), r.on);
        if (!r.on) {
            EXPECT_EQ(f.m_nCoef, 0);
            continue;
        }
        const CFilterObj& d = f.m_design;
        EXPECT_EQ(d.m_nKind, r.kind);
        EXPECT_NEAR(d.m_dFs, 44.1, 1e-9);
        EXPECT_NEAR(d.m_dF1, r.lo, 1e-5);
        EXPECT_NEAR(d.m_dF2, r.hi, 1e-5);
        EXPECT_NEAR(d.m_dFst, r.stop, 1e-5);
        EXPECT_EQ(d.m_dAp, 0.05);
        EXPECT_EQ(d.m_dAs, 40);
        EXPECT_EQ(f.m_nCoef, d.m_nCoef);
        EXPECT_EQ(f.m_a[0], 1.0);
        for (int i = 0; i < f.m_nCoef; ++i) {
            EXPECT_EQ(f.m_a[i], d.m_den[i]);
            EXPECT_EQ(f.m_b[i], d.m_num[i]);
        }
    }
}

// Low-pass cut-offs close to Nyquist have so wide a transition that the order estimate is
// negative; they design with a small order instead of switching the filter off.
TEST(IIRFilterObj, NearNyquistLowPassesDesign)
{
    for (float fc = 19900; fc <= 21300; fc += 50) {
        SCOPED_TRACE(fc);
        CIIRFilterObj f;
        ASSERT_TRUE(f.Setup(0, fc, 44100));
        EXPECT_LE(f.m_design.m_nOrder, 5);
        EXPECT_GE(f.m_design.m_dAtten, 40);
    }
}

// Impulse responses against scipy.signal.sosfilt of the same poles and zeros.
TEST(IIRFilterObj, ImpulseResponseMatchesReference)
{
    struct Case {
        float f1, f2;
        const double* golden;
        int count;
    };
    const Case cases[] = {
        {200, 100, golden::kBandPass100to200Impulse, 4096},
        {0, 200, golden::kLowPass200Impulse, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f1 << " " << c.f2);
        CIIRFilterObj f;
        ASSERT_TRUE(f.Setup(c.f1, c.f2, 44100));
        double peak = 0;
        for (int i = 0; i < c.count; ++i)
            peak = std::max(peak, std::fabs(c.golden[i]));
        for (int i = 0; i < c.count; ++i) {
            const double y = f.Filter(i == 0 ? 1.0 : 0.0);
            ASSERT_NEAR(y, c.golden[i], 1e-9 * peak) << "sample " << i;
        }
    }
}

// Narrow and low bands whose expanded polynomials are unstable in a single recursion: ten
// seconds of full-scale noise never clamp, and the output decays once the input stops.
TEST(IIRFilterObj, NarrowAndLowBandsStayStable)
{
    struct Case {
        float f1, f2, fs;
    };
    const Case cases[] = {
        {200, 100, 44100},   // 100-200 Hz band-pass
        {100, 20, 44100},    // 20-100 Hz band-pass
        {20, 100, 44100},    // 20-100 Hz band-stop
        {1010, 1000, 44100}, // 10 Hz wide band-pass
        {20, 30000, 192000}, // 20 Hz high-pass at 192 kHz
        {0, 30, 192000},     // 30 Hz low-pass at 192 kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f1 << " " << c.f2 << " " << c.fs);
        CIIRFilterObj f;
        ASSERT_TRUE(f.Setup(c.f1, c.f2, c.fs));
        const int len = int(c.fs) * 10;
        const std::vector<double> x = Noise(len, 7, 100.0);
        double maxOut = 0;
        for (int i = 0; i < len; ++i)
            maxOut = std::max(maxOut, std::fabs(f.Filter(x[i])));
        EXPECT_TRUE(f.IsOn());
        EXPECT_LT(maxOut, 1000.0);
        double tail = 0;
        for (int i = 0; i < int(c.fs) * 5; ++i)
            tail = std::fabs(f.Filter(0.0));
        EXPECT_TRUE(f.IsOn());
        EXPECT_LT(tail, 1e-6);
    }
}

TEST(IIRFilterObj, ClampSwitchesTheFilterOff)
{
    CIIRSection unstable;  // y[n] = x[n] + 2 y[n-1]
    unstable.a1 = -2.0;
    for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        CIIRFilterObj f;
        f.SetSections(&unstable, 1);
        ASSERT_TRUE(f.IsOn());
        double y = f.Filter(sign);
        int n = 1;
        while (f.IsOn() && n < 100) {
            y = f.Filter(0.0);
            ++n;
        }
        EXPECT_EQ(n, 18);  // 2^17 is the first output beyond 100000
        EXPECT_EQ(y, sign * 100000.0);
        EXPECT_EQ(f.m_dLastOut, y);
        EXPECT_EQ(f.Filter(0.25), 0.25);
        f.Reset();
        EXPECT_FALSE(f.IsOn());
        EXPECT_EQ(f.Filter(-3.5), -3.5);
        // The next successful design switches it on again.
        EXPECT_TRUE(f.Setup(0, 1000, 44100));
        EXPECT_TRUE(f.IsOn());
    }
}

TEST(IIRFilterObj, ResetRepeatsTheOutput)
{
    CIIRFilterObj f;
    ASSERT_TRUE(f.Setup(1000, 2000, 44100));
    const std::vector<double> x = Noise(4096, 3, 50.0);
    std::vector<double> first, second, carried;
    for (double v : x)
        first.push_back(f.Filter(v));
    for (double v : x)
        carried.push_back(f.Filter(v));
    f.Reset();
    for (double v : x)
        second.push_back(f.Filter(v));
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
    EXPECT_NE(first, carried);  // without a reset the state carries over
}

TEST(IIRFilterObj, OffPassesSamplesBitForBit)
{
    const double samples[] = {0.0, -0.0, 1e-310, -123.456, 1e300,
                              std::numeric_limits<double>::infinity()};
    CIIRFilterObj fresh, failed;
    EXPECT_FALSE(failed.Setup(1000, 1005, 44100));
    for (CIIRFilterObj* f : {&fresh, &failed}) {
        for (double x : samples) {
            const double y = f->Filter(x);
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
        }
    }
}

TEST(IIRFilterObj, NaNInputSwitchesOff)
{
    CIIRFilterObj f;
    ASSERT_TRUE(f.Setup(0, 1000, 44100));
    const double y = f.Filter(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(std::isnan(y));
    EXPECT_FALSE(f.IsOn());
}

// FilterBlock and FilterBlockPair against Filter sample by sample on a copy of the same filter:
// every output bit, the state the sections are left in, the last output and the switch-off,
// across piece boundaries and with the clamp or a NaN in the middle of a block.
TEST(IIRFilterObj, BlocksFilterAsSampleBySample)
{
    CIIRSection unstable;  // y[n] = x[n] + 2 y[n-1]: leaves the range after 17 samples of 1
    unstable.a1 = -2.0;
    CIIRSection six[6];
    for (int k = 0; k < 6; ++k) {
        six[k].b0 = 0.5;
        six[k].b1 = 0.1 * k;
        six[k].b2 = 0.25;
        six[k].a1 = -0.5 + 0.05 * k;
        six[k].a2 = 0.25;
    }
    auto design = [&](int kind) {
        CIIRFilterObj f;
        if (kind == 0)
            f.Setup(1000, 2000, 44100);  // band-stop, three sections
        else if (kind == 1)
            f.Setup(2000, 1000, 44100);  // band-pass, four
        else if (kind == 2)
            f.Setup(0, 1000, 44100);  // low-pass, four
        else if (kind == 3)
            f.SetSections(&unstable, 1);
        else if (kind == 5)
            f.SetSections(six, 6);  // four run together, then two
        return f;  // kind 4: never designed, off
    };
    struct Case {
        int kind0, kind1;  // kind1 < 0: FilterBlock of the first alone
        int length;
        int nanAt;  // -1: none
        bool nanSecondOnly = false;  // the NaN in the second channel alone
    } cases[] = {
        {1, -1, 1, -1},    {1, -1, 511, -1},  {0, -1, 513, -1},   {1, -1, 5000, -1},
        {2, -1, 1500, 700}, {3, -1, 1200, -1}, {4, -1, 100, -1},   {1, 1, 5000, -1},
        {0, 2, 3000, -1},  {1, 3, 1100, -1},  {4, 1, 700, -1},    {1, 1, 2000, 1300},
        {0, 0, 3000, -1},  {5, 5, 1500, -1},  {5, -1, 600, -1},   {1, 1, 2000, 1300, true},
        {0, 0, 700, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind0 << " " << c.kind1 << " " << c.length);
        CIIRFilterObj block[2] = {design(c.kind0), design(c.kind1 < 0 ? 4 : c.kind1)};
        CIIRFilterObj one[2] = {block[0], block[1]};
        std::vector<float> x[2], want[2];
        for (int ch = 0; ch < 2; ++ch) {
            for (double v : Noise(c.length, 7 + unsigned(ch), 100.0))
                x[ch].push_back(float(v));
            if (c.kind0 == 3 || c.kind1 == 3)
                std::fill(x[ch].begin(), x[ch].end(), 1.0f);
            if (c.nanAt >= 0 && (ch == 1 || !c.nanSecondOnly))
                x[ch][size_t(c.nanAt)] = std::numeric_limits<float>::quiet_NaN();
            for (float v : x[ch])
                want[ch].push_back(float(one[ch].Filter(double(v))));
        }
        const int channels = c.kind1 < 0 ? 1 : 2;
        if (channels == 1)
            block[0].FilterBlock(x[0].data(), c.length);
        else
            CIIRFilterObj::FilterBlockPair(block[0], x[0].data(), block[1], x[1].data(), c.length);
        for (int ch = 0; ch < channels; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_EQ(std::memcmp(x[ch].data(), want[ch].data(), x[ch].size() * sizeof(float)), 0);
            EXPECT_EQ(block[ch].IsOn(), one[ch].IsOn());
            EXPECT_EQ(block[ch].m_dLastOut, one[ch].m_dLastOut);
            // A NaN that went through stays in the state: the same bits.
            for (int k = 0; k < one[ch].m_nSections; ++k) {
                EXPECT_EQ(std::memcmp(&block[ch].m_sec[k].s1, &one[ch].m_sec[k].s1, sizeof(double)), 0) << k;
                EXPECT_EQ(std::memcmp(&block[ch].m_sec[k].s2, &one[ch].m_sec[k].s2, sizeof(double)), 0) << k;
            }
        }
    }
}

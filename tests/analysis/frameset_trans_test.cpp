// The transfer function between the channels: gain and phase, the averaging weights, the reset
// and the swapped channel roles.
#include "FrameSetFixture.h"
#include "common/FFTEngine.h"

#include <cmath>

namespace {

constexpr int kN = 1024;
constexpr int kBin = 8;  // the test tone completes 8 cycles in the block

// Channel 1 (the input) a cosine of amplitude 1 over a little noise, channel 2 (the output)
// gain times it.
void Blocks(CFrameSet& set, float gain)
{
    set.m_nBlockLen = kN;
    unsigned noise = 12345;
    for (int i = 0; i < kN; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double n = double((noise >> 8) & 0xFFFF) / 65536.0 - 0.5;
        const float y = float(std::cos(6.283185307179586 * kBin * i / kN) + 0.1 * n);
        set.m_pBlock[0][i] = y;
        set.m_pBlock[1][i] = gain * y;
    }
}

}  // namespace

TEST_F(FrameSetTest, EqualAndInvertedChannelsGiveUnityGainAndZeroOrHalfTurnPhase)
{
    CFrameSet& set = Started();
    for (const float gain : {1.0f, -1.0f}) {
        SCOPED_TRACE(gain);
        set.m_nTransCount = 0;
        Blocks(set, gain);
        set.UpdateTransFunc();
        ASSERT_EQ(set.m_nSpecPoints, kN / 2);
        int withEnergy = 0;
        for (int i = 0; i < kN / 2; ++i) {
            if (set.m_pInputPower[i] < 1e-8f)
                continue;
            ++withEnergy;
            EXPECT_NEAR(set.m_pTransResult[0][i], 0.0, 1e-4) << i;
            if (gain > 0)
                EXPECT_NEAR(set.m_pTransResult[1][i], 0.0, 1e-3) << i;
            else
                EXPECT_NEAR(std::abs(set.m_pTransResult[1][i]), 180.0, 1e-3) << i;
        }
        EXPECT_GT(withEnergy, 400);
    }
}

TEST_F(FrameSetTest, TransferAveragesWeighBlocksByCountAndDepthAndRestartOnReset)
{
    struct Case {
        int depth;
        int unlimited;
        double expectedDb;  // the gain at the tone after blocks with gains 2 and then 4
    };
    const Case cases[] = {
        {100, 0, 20 * std::log10(3.0)},  // the mean of both blocks
        {1, 0, 20 * std::log10(4.0)},    // depth 1: the newest block alone
        {1, 1, 20 * std::log10(3.0)},    // without limit the depth does not count
    };
    CFrameSet& set = Started();
    set.WinFunc = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth * 10 + c.unlimited);
        set.TransAveNo = c.depth;
        set.TransAveMugen = c.unlimited;
        set.m_nTransCount = 0;
        Blocks(set, 2.0f);
        set.UpdateTransFunc();
        EXPECT_NEAR(set.m_pTransResult[0][kBin], 20 * std::log10(2.0), 1e-3);
        Blocks(set, 4.0f);
        set.UpdateTransFunc();
        EXPECT_EQ(set.m_nTransCount, 2);
        EXPECT_NEAR(set.m_pTransResult[0][kBin], c.expectedDb, 1e-3);
    }
    // A reset lets the next block alone determine the curves.
    set.m_nTransCount = 0;
    Blocks(set, 0.5f);
    set.UpdateTransFunc();
    EXPECT_NEAR(set.m_pTransResult[0][kBin], 20 * std::log10(0.5), 1e-3);
    // Swapped roles: channel 2 is the input, so the gain changes sign.
    set.TransChFlg = 1;
    set.m_nTransCount = 0;
    set.UpdateTransFunc();
    EXPECT_NEAR(set.m_pTransResult[0][kBin], -20 * std::log10(0.5), 1e-3);
    EXPECT_NEAR(set.m_pTransResult[1][kBin], 0.0, 1e-3);
}

// Channel 2 (the output) lags channel 1 (the input) by d samples, circularly over the block so
// that a rectangular window keeps the delay exact: at bin k (k * rate / N Hz) the phase is
// -360 * f * d / rate = -360 * k * d / N degrees, wrapped into -180..180. A lead would show +.
TEST_F(FrameSetTest, DelayedOutputShowsAPhaseLagProportionalToFrequency)
{
    CFrameSet& set = Started();
    set.WinFunc = FFT_WINDOW_RECTANGLE;
    set.Zero = FFT_ZERO_NONE;
    set.m_nBlockLen = kN;
    unsigned noise = 987654321u;
    for (int i = 0; i < kN; ++i) {
        noise = noise * 1103515245u + 12345u;
        set.m_pBlock[0][i] = float(double((noise >> 8) & 0xFFFF) / 65536.0 - 0.5);
    }
    for (const int delay : {1, 3, 10}) {
        SCOPED_TRACE(delay);
        for (int i = 0; i < kN; ++i)
            set.m_pBlock[1][i] = set.m_pBlock[0][(i - delay + kN) % kN];
        set.m_nTransCount = 0;
        set.UpdateTransFunc();
        ASSERT_EQ(set.m_nSpecPoints, kN / 2);
        for (const int bin : {5, 40, 100, 200, 333}) {
            // None of these phases lies near the wrap at 180 degrees.
            const double expected = std::remainder(-360.0 * bin * delay / kN, 360.0);
            EXPECT_NEAR(set.m_pTransResult[1][bin], expected, 0.05) << "bin " << bin;
            EXPECT_NEAR(set.m_pTransResult[0][bin], 0.0, 1e-3) << "bin " << bin;
        }
    }
}

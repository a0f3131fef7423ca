// The demo recording that the build writes and scripts/run.sh opens: it must pass the program's
// own file check and hold what the README promises (10 s of 44.1 kHz 16-bit stereo, a 440 Hz
// tone on channel 1, channel 2 the same low-passed and a little later).
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Power of x at frequency f (Goertzel), relative to the block length.
double PowerAt(const std::vector<float>& x, int begin, int n, double f, double rate)
{
    const double w = 2.0 * std::cos(2.0 * M_PI * f / rate);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double s0 = x[std::size_t(begin + i)] + w * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - w * s1 * s2) / (double(n) * n);
}

}  // namespace

TEST(DemoRecording, IsAcceptedAndHoldsTheToneAndTheDelayedCopy)
{
    const WaveCheckResult r = CheckWaveFile(MARVOLET_DEMO_WAV);
    ASSERT_TRUE(r.bAccepted) << r.strMessage;
    EXPECT_EQ(r.info.wfx.nSamplesPerSec, 44100u);
    EXPECT_EQ(r.info.wfx.wBitsPerSample, 16);
    EXPECT_EQ(r.info.wfx.nChannels, 2);
    EXPECT_EQ(r.info.llDataOffset, kWaveHeaderBytes);
    EXPECT_EQ(r.info.llDataLength, int64(441000) * 4);
    EXPECT_TRUE(r.info.bHasTime);

    // The first second of the tone.
    constexpr int kFrames = 44100;
    std::vector<BYTE> pcm(std::size_t(kFrames) * 4);
    ASSERT_EQ(ReadWaveBytes(MARVOLET_DEMO_WAV, r.info.llDataOffset, r.info.llDataLength, 0, int(pcm.size()),
                            pcm.data(), int(pcm.size())),
              int(pcm.size()));
    std::vector<float> c1(kFrames), c2(kFrames);
    ASSERT_EQ(PcmToFloat(r.info.wfx, pcm.data(), int(pcm.size()), c1.data(), c2.data(), FALSE), kFrames);
    const int n = 4410 * 4;  // whole periods of 440 Hz
    EXPECT_GT(PowerAt(c1, 4410, n, 440.0, 44100.0), 100.0 * PowerAt(c1, 4410, n, 1000.0, 44100.0));

    // Channel 2 follows channel 1 by the 0.5 ms delay plus a little filter delay.
    int best = -1;
    double bestCorr = -1e300;
    for (int lag = 0; lag <= 60; ++lag) {
        double c = 0.0;
        for (int i = 4410; i < 4410 + n; ++i)
            c += double(c1[std::size_t(i)]) * c2[std::size_t(i + lag)];
        if (c > bestCorr) {
            bestCorr = c;
            best = lag;
        }
    }
    EXPECT_GE(best, 22);
    EXPECT_LE(best, 30);
}

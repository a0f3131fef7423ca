#include "app/core/LevelMeter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

const double kRef[2] = {0.1, 0.1};

std::vector<float> Sine(double amplitude, double freq, double rate, int n)
{
    std::vector<float> v(static_cast<size_t>(n));
    const double pi = 4.0 * std::atan(1.0);
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = float(amplitude * std::sin(2.0 * pi * freq * i / rate));
    return v;
}

}  // namespace

// The coefficients only come out of the exact single-precision simulation of the meter.
TEST(LevelMeter, CoefficientSearchGivesTheWorkedValues)
{
    struct Case {
        float rate;
        double seconds;
        float coef;
    } cases[] = {{44100.0f, 1.0, 44356.0f}, {44100.0f, 0.63, 27945.0f},
                 {44100.0f, 0.125, 5546.0f}, {11025.0f, 0.125, 1388.0f}};
    for (const Case& c : cases) {
        CLevelMeter meter;
        meter.FindMeterCoefficient(c.rate, c.seconds, 1);
        EXPECT_EQ(meter.m_fMeterCoef[1], c.coef) << c.rate << " Hz, " << c.seconds << " s";
        EXPECT_EQ(meter.m_fMeterCoef[0], 0.0f);  // only the asked slot changes
    }
    CLevelMeter meter;
    meter.FindMeterCoefficient(0.0f, 1.0, 0);
    EXPECT_EQ(meter.m_fMeterCoef[0], 1.0f);
}

TEST(LevelMeter, EachRateAndResponseTimeIsSearchedOncePerRun)
{
    CLevelMeter first;
    const std::int64_t before = CLevelMeter::SearchCount();
    first.FindMeterCoefficient(22050.0f, 0.63, 0);
    EXPECT_EQ(CLevelMeter::SearchCount(), before + 1);

    CLevelMeter second;
    const double times[2] = {0.63, 0.63};
    second.ResetMeters(22050, times);
    EXPECT_EQ(second.MeterCoef(0), first.m_fMeterCoef[0]);
    EXPECT_EQ(CLevelMeter::SearchCount(), before + 1);
    EXPECT_EQ(second.MeterCoef(1), first.m_fMeterCoef[0]);
    EXPECT_EQ(second.MeterCoef(2), first.m_fMeterCoef[2]);  // the scratch slot as a search leaves it
    EXPECT_GT(first.m_fMeterCoef[0], 1.0f);
}

// A reset only notes what to search for: opening a file resets the meter, and nothing reads the
// coefficients until the first block is measured. The first use then gives the levels an
// immediate search gives, whichever way the meter is first used, and a search asked for directly
// after a reset still comes after the reset's own.
TEST(LevelMeter, AResetSearchesOnlyWhenTheMeterIsFirstUsed)
{
    const double times[2] = {0.125, 10.0};  // a pair no other test searches for
    const std::vector<float> sine = Sine(30.0, 440.0, 8000.0, 800);
    CLevelMeter direct;  // the coefficients searched at once, as the reset used to
    direct.FindMeterCoefficient(8000.0f, times[0], 0);
    direct.FindMeterCoefficient(8000.0f, times[1], 1);
    const float want0 = direct.ComputeLevel(int(sine.size()), sine.data(), 0, kRef[0]);
    const float want1 = direct.ComputeLevel(int(sine.size()), sine.data(), 1, kRef[1]);
    const std::int64_t searches = CLevelMeter::SearchCount();

    enum class FirstUse { Level, SecondChannelLevel, Coefficient, UpdateOfAChannel, Search };
    for (const FirstUse use : {FirstUse::Level, FirstUse::SecondChannelLevel, FirstUse::Coefficient,
                               FirstUse::UpdateOfAChannel, FirstUse::Search}) {
        SCOPED_TRACE(int(use));
        CLevelMeter meter;
        meter.ResetMeters(16000, times);  // a rate no other test searches at, never used
        EXPECT_EQ(CLevelMeter::SearchCount(), searches);  // nothing searched
        meter.ResetMeters(8000, times);
        EXPECT_EQ(meter.m_fMeterCoef[0], 1.0f);
        EXPECT_EQ(meter.m_fMeanSquare[0], 0.0f);
        switch (use) {
        case FirstUse::Level:
            EXPECT_EQ(meter.ComputeLevel(int(sine.size()), sine.data(), 0, kRef[0]), want0);
            EXPECT_EQ(meter.ComputeLevel(int(sine.size()), sine.data(), 1, kRef[1]), want1);
            break;
        case FirstUse::SecondChannelLevel:
            EXPECT_EQ(meter.ComputeLevel(int(sine.size()), sine.data(), 1, kRef[1]), want1);
            break;
        case FirstUse::Coefficient:
            EXPECT_EQ(meter.MeterCoef(1), direct.m_fMeterCoef[1]);
            break;
        case FirstUse::UpdateOfAChannel:
            EXPECT_EQ(meter.UpdateMeanSquare(0, 2.0f), 4.0f / direct.m_fMeterCoef[0]);
            break;
        case FirstUse::Search:
            meter.FindMeterCoefficient(8000.0f, times[0], 1);  // after the reset's: slot 1 keeps it
            EXPECT_EQ(meter.m_fMeterCoef[1], direct.m_fMeterCoef[0]);
            break;
        }
        EXPECT_EQ(meter.m_fMeterCoef[0], direct.m_fMeterCoef[0]);
        if (use != FirstUse::Search) {
            EXPECT_EQ(meter.m_fMeterCoef[1], direct.m_fMeterCoef[1]);
            EXPECT_EQ(meter.m_fMeterCoef[2], direct.m_fMeterCoef[2]);  // as the last search left it
        }
        // The reset at 16000 Hz was replaced before any use, so its pairs were never searched.
        EXPECT_EQ(CLevelMeter::SearchCount(), searches);
    }
}

TEST(LevelMeter, ResetClearsTheMeanSquaresAndSetsBothChannels)
{
    CLevelMeter meter;
    meter.m_fMeanSquare[0] = meter.m_fMeanSquare[1] = 5.0f;
    const double times[2] = {1.0, 0.125};
    meter.ResetMeters(44100, times);
    EXPECT_EQ(meter.m_fMeanSquare[0], 0.0f);
    EXPECT_EQ(meter.m_fMeanSquare[1], 0.0f);
    EXPECT_EQ(meter.MeterCoef(0), 44356.0f);
    EXPECT_EQ(meter.MeterCoef(1), 5546.0f);

    meter.ResetMeters(0, times);  // no rate: every block sets the mean square to its last square
    EXPECT_EQ(meter.MeterCoef(0), 1.0f);
    const float block[3] = {50.0f, 20.0f, 0.0f};
    meter.ComputeLevel(3, block, 0, kRef[0]);
    EXPECT_FLOAT_EQ(meter.m_fMeanSquare[0], 9e-6f);
}

TEST(LevelMeter, SilenceSettlesAtTheFloorAndAFullScaleSineNear57dB)
{
    CLevelMeter meter;
    const double times[2] = {0.125, 0.125};
    meter.ResetMeters(44100, times);

    const std::vector<float> silence(44100, 0.0f);
    const float quiet = meter.ComputeLevel(int(silence.size()), silence.data(), 0, kRef[0]);
    EXPECT_NEAR(quiet, 20.0 * std::log10(0.003 / 0.1), 0.01);  // about -30.5 dB, never -inf
    EXPECT_NEAR(quiet, -30.46, 0.01);

    const std::vector<float> sine = Sine(100.0, 1000.0, 44100.0, 44100);
    const float loud = meter.ComputeLevel(int(sine.size()), sine.data(), 1, kRef[1]);
    EXPECT_NEAR(loud, 20.0 * std::log10(100.0 / std::sqrt(2.0) / 0.1), 0.05);
    EXPECT_NEAR(std::sqrt(meter.m_fMeanSquare[1]), 70.71, 0.1);

    // The level reference shifts the reading: ten times the reference is 20 dB less.
    CLevelMeter other;
    other.ResetMeters(44100, times);
    EXPECT_NEAR(other.ComputeLevel(int(sine.size()), sine.data(), 1, 1.0), loud - 20.0f, 0.01);
}

TEST(LevelMeter, EmptyBlockReturnsZeroAndKeepsTheMeanSquare)
{
    CLevelMeter meter;
    const double times[2] = {0.125, 0.125};
    meter.ResetMeters(44100, times);
    meter.m_fMeanSquare[0] = 12.0f;
    const float x = 1.0f;
    EXPECT_EQ(meter.ComputeLevel(0, &x, 0, kRef[0]), 0.0f);
    EXPECT_EQ(meter.m_fMeanSquare[0], 12.0f);
}

TEST(LevelMeter, UpdateMeanSquareWithoutCoefficientLeavesTheSlot)
{
    CLevelMeter meter;
    meter.m_fMeanSquare[2] = 3.0f;
    EXPECT_EQ(meter.UpdateMeanSquare(2, 5.0f), 0.0f);
    EXPECT_EQ(meter.m_fMeanSquare[2], 3.0f);
    meter.m_fMeterCoef[2] = 4.0f;
    EXPECT_EQ(meter.UpdateMeanSquare(2, 2.0f), (3.0f * 3.0f + 4.0f) / 4.0f);
}

TEST(LevelMeter, ResponseTimeMapping)
{
    const double seconds[] = {0.125, 0.63, 1.0, 10.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CLevelMeter::ResponseTimeFromIndex(i), seconds[i]);
        EXPECT_EQ(CLevelMeter::IndexFromResponseTime(seconds[i]), i);
    }
    EXPECT_EQ(CLevelMeter::ResponseTimeFromIndex(7), 10.0);
    EXPECT_EQ(CLevelMeter::ResponseTimeFromIndex(-1), 10.0);
    EXPECT_EQ(CLevelMeter::IndexFromResponseTime(0.5), 3);
    EXPECT_EQ(CLevelMeter::IndexFromResponseTime(0.6300001), 3);  // exact comparison
}

// Each channel averages with its own coefficient: with response times of 0.125 s on channel 1
// and 1 s on channel 2, a unit step fed to both in blocks follows each channel's own
// single-precision recurrence, and channel 1 reaches 0.63 of the step near 0.125 s while
// channel 2 needs about 1 s. Measured in the callers' order (channel 0, then 1) and reversed.
TEST(LevelMeter, EachChannelSettlesAtItsOwnResponseTime)
{
    constexpr float kRate = 44100.0f;
    const double times[2] = {0.125, 1.0};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        CLevelMeter meter;
        meter.ResetMeters(DWORD(kRate), times);
        ASSERT_EQ(meter.MeterCoef(0), 5546.0f);
        ASSERT_EQ(meter.MeterCoef(1), 44356.0f);
        const std::vector<float> step(441, 1.0f);  // 10 ms blocks
        float want[2] = {0.0f, 0.0f};
        int reached[2] = {0, 0};  // samples until the mean square passed 0.63
        for (int block = 1; block <= 150; ++block) {
            for (int n = 0; n < 2; ++n) {
                const int ch = reversed ? 1 - n : n;
                const float level =
                    meter.ComputeLevel(int(step.size()), step.data(), ch, kRef[ch]);
                for (size_t i = 0; i < step.size(); ++i)
                    want[ch] = ((meter.m_fMeterCoef[ch] - 1.0f) * want[ch] + 1.0f) /
                               meter.m_fMeterCoef[ch];
                ASSERT_EQ(meter.m_fMeanSquare[ch], want[ch]) << "block " << block;
                EXPECT_NEAR(level, 20.0 * std::log10(std::sqrt(double(want[ch])) / 0.1), 1e-4);
                if (!reached[ch] && want[ch] > 0.63f)
                    reached[ch] = block * int(step.size());
            }
        }
        EXPECT_NEAR(reached[0] / kRate, 0.125, 0.011);
        EXPECT_NEAR(reached[1] / kRate, 1.0, 0.011);
    }
}

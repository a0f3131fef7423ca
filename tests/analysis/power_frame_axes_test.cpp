// The spectrum frame's geometry, colour ramps and frequency labels.
#include "FrameTestSupport.h"
#include "analysis/FFT2DFrame.h"

#include <cmath>
#include <limits>

namespace {

// Quiet NaN and infinity are fed to the conversions and the colour ramp to pin down what they
// return for values that are not finite.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each test starts from a frame holding 512 zero bins; the buffer is a fixture member, so it stays
// alive for the whole test.
class SpectrumAxesTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        f = Make<CFFT2DFrame>();
        data.assign(512, 0.0f);
        f->SetData(512, data.data());
    }
    std::unique_ptr<CFFT2DFrame> f;
    std::vector<float> data;
};

TEST_F(SpectrumAxesTest, BinsFrequenciesAndSemitones)
{
    // Bins are 44100/1024 ≈ 43.07 Hz wide: 1000 Hz is bin 1000·1024/44100 = 23.22, and bin 23 is
    // 990.53 Hz.
    EXPECT_NEAR(f->FreqToIndex(1000.0), 23.22, 0.005);
    EXPECT_NEAR(f->IndexToFreq(23), 990.53, 0.005);
    // 30000 Hz lies past the last bin and clamps to 511; 0 Hz and NaN both give bin 0 on the
    // linear axis.
    EXPECT_EQ(f->FreqToIndex(30000.0), 511.0);
    EXPECT_EQ(f->FreqToIndex(0.0), 0.0);
    EXPECT_EQ(f->FreqToIndex(kNaN), 0.0);
    f->SetXAxisType(1);
    EXPECT_EQ(f->FreqToIndex(0.0), 1.0);  // bin 0 has no place on a log axis
    f->SetXAxisType(2);
    EXPECT_EQ(f->FreqToIndex(0.0), 0.0);  // the rule names the value 1 only
    // Semitone 57 is 440 Hz, at twelve semitones per doubling: 1000 Hz is 57 + 12·log2(1000/440) =
    // 71.213.
    EXPECT_NEAR(CFFT2DFrame::FreqToSemitone(440.0), 57.0, 1e-6);
    EXPECT_NEAR(CFFT2DFrame::FreqToSemitone(1000.0), 71.213, 5e-4);
    EXPECT_NEAR(CFFT2DFrame::SemitoneToFreq(57.0), 440.0, 1e-4);

    // Goes from hertz to semitones, asks NextBandEdge in band mode 2 for direction dir, and turns
    // the answer back into hertz.
    auto edge = [&](double hz, int dir) {
        return CFFT2DFrame::SemitoneToFreq(f->NextBandEdge(CFFT2DFrame::FreqToSemitone(hz), 2, dir));
    };
    // Upward from 1 kHz the edge is 1000·2^(1/6) = 1122.46 Hz. Direction 0 gives 1250 Hz, the next
    // third-octave value.
    EXPECT_NEAR(edge(1000.0, 1), 1122.46, 0.01);
    EXPECT_NEAR(edge(1000.0, 0), 1250.0, 0.01);
    EXPECT_NEAR(edge(1000.0, -1), 897.97, 0.01);  // 800 Hz times the edge factor
    EXPECT_NEAR(edge(30000.0, 1), 100000.0, 0.01);  // past the last band

    f->SetXAxisType(0);
    // The range is set through a CWaveFrame pointer, and the expectations below check the spectrum
    // frame's own bin limits.
    CWaveFrame* base = f.get();
    // The ends are passed high first and fractional. They come back ordered and truncated to 20
    // and 3000 Hz. 20 Hz is bin 0.46 and 3000 Hz is bin 69.66, which gives bins 0 and 70.
    base->SetRange(3000.7f, 20.2f);
    EXPECT_EQ(f->m_nFreqLow, 20);
    EXPECT_EQ(f->m_nFreqHigh, 3000);
    EXPECT_EQ(f->m_nFirst, 0);
    EXPECT_EQ(f->m_nLast, 70);
    base->SetRange(1000.0f, 1010.0f);  // both ends on one bin: the whole spectrum but bin 0
    EXPECT_EQ(f->m_nFirst, 1);
    EXPECT_EQ(f->m_nLast, 511);
}

TEST_F(SpectrumAxesTest, PixelsSnapToTheNearestBin)
{
    // PointToBin inverts pixel = bin·scale + offset and rounds half up. The snapped coordinate
    // equals the bin on the linear axis, and the frequency is 24·44100/1024 ≈ 1033.6 Hz.
    f->m_dXScale = 2.0;
    f->m_dXOffset = 10.0;
    float freq = 0, coordinate = 0;
    int bin = 0;
    f->PointToBin(57, &freq, &bin, &coordinate);
    EXPECT_EQ(bin, 24);  // (57 - 10) / 2 = 23.5
    EXPECT_EQ(coordinate, 24.0f);
    EXPECT_NEAR(freq, 44100.0 * 24 / 1024, 1e-3);
    // On the semitone axis, pixel 12 is (12 + 700)/10 = 71.2 semitones. The bin is that
    // frequency's index rounded, and the coordinate reported is the bin's own axis place, not
    // 71.2.
    f->SetXAxisType(1);
    f->m_dXScale = 10.0;
    f->m_dXOffset = -700.0;  // pixel 10 = semitone 71 (about 1 kHz)
    f->PointToBin(12, &freq, &bin, &coordinate);
    EXPECT_EQ(bin, int(f->FreqToIndex(CFFT2DFrame::SemitoneToFreq(71.2)) + 0.5));
    EXPECT_NEAR(coordinate, f->IndexToAxis(bin), 1e-4);
    // A zero scale leaves no pixel-to-coordinate mapping, and the result must still be a valid
    // bin.
    f->m_dXScale = 0.0;
    f->PointToBin(12, &freq, &bin, &coordinate);
    EXPECT_EQ(bin, 0);  // coordinate 0.01 is 16.4 Hz: bin 0.38
}

TEST(SpectrumRamps, RampColourLevelColourAndLevelPens)
{
    // RampColor(v, high, low) gives a COLORREF, stored as 0x00BBGGRR. low is blue 0xFF0000, high
    // is red 0x0000FF and 31 of 63 is 0x08FF00. Values above high give white, values below low
    // give black, NaN and −∞ give 0, and +∞ gives white.
    struct Case {
        double v, high, low;
        COLORREF colour;
    } ramp[] = {
        {0, 63, 0, 0xFF0000},   {63, 63, 0, 0x0000FF}, {31, 63, 0, 0x08FF00}, {64, 63, 0, 0xFFFFFF},
        {-1, 63, 0, 0x000000},  {kNaN, 63, 0, 0},      {kInf, 63, 0, 0xFFFFFF}, {-kInf, 63, 0, 0},
        {5, kInf, 0, 0},         // a span that is not finite maps like NaN
        {5, 5, 5, 0x00FF00},  // equal limits widened by one: the middle of the ramp
    };
    // Each case streams its value and upper limit, so a failure names the case.
    for (const Case& c : ramp)
        EXPECT_EQ(CFFT2DFrame::RampColor(c.v, c.high, c.low), c.colour) << c.v << " " << c.high;
}

TEST_F(SpectrumAxesTest, LevelColoursAndPensBetweenTheColourScaleLevels)
{
    // LevelToColor follows the ramp between the colour-scale levels, so 100.001 is already white
    // and −0.001 is already black.
    f->m_dLevelUpper = 100.0;
    f->m_dLevelLower = 0.0;
    EXPECT_EQ(f->LevelToColor(100.0), 0x0000FFu);
    EXPECT_EQ(f->LevelToColor(100.001), 0xFFFFFFu);
    EXPECT_EQ(f->LevelToColor(-0.001), 0x000000u);
    EXPECT_EQ(f->LevelToColor(kNaN), 0x000000u);
    EXPECT_EQ(f->LevelToColor(0.0), 0xFF0000u);
    // The 64 level pens run from the ramp's low colour (pen 0) to its high colour (pen 63).
    EXPECT_EQ(f->m_penLevel[0].Color(), 0xFF0000u);
    EXPECT_EQ(f->m_penLevel[63].Color(), 0x0000FFu);
    // Unlike LevelToColor, PenForLevel sends values below the scale, NaN and −∞ to pen 0, and only
    // +∞ to the white pen.
    EXPECT_EQ(f->PenForLevel(-50.0f), &f->m_penLevel[0]);  // below the scale: blue, not black
    EXPECT_EQ(f->PenForLevel(std::nanf("")), &f->m_penLevel[0]);
    EXPECT_EQ(f->PenForLevel(-std::numeric_limits<float>::infinity()), &f->m_penLevel[0]);
    EXPECT_EQ(f->PenForLevel(std::numeric_limits<float>::infinity()), &f->m_penWhite);
    EXPECT_EQ(f->PenForLevel(100.0f), &f->m_penLevel[63]);
    // Equal levels are widened in place by one on each side, to 9..11, so 10 lands on the middle
    // pen 32.
    f->m_dLevelUpper = f->m_dLevelLower = 10.0;
    EXPECT_EQ(f->PenForLevel(10.0f), &f->m_penLevel[32]);
    EXPECT_EQ(f->m_dLevelUpper, 11.0);
    EXPECT_EQ(f->m_dLevelLower, 9.0);
}

// Label tests are skipped when CommaLocale() reports no decimal-comma locale. The expected texts
// all use a point.
class SpectrumLabelTest : public SpectrumAxesTest {
protected:
    void SetUp() override
    {
        SpectrumAxesTest::SetUp();
        if (!CommaLocale())
            GTEST_SKIP() << "no locale with a decimal comma installed";
        // The plot is 1000 pixels wide from x = 100 with its top at y = 50, and the character size
        // matches the recording DC below.
        f->m_rcPlot = RECT{100, 50, 1100, 450};
        f->m_nCharWidth = 8;
        f->m_nCharHeight = 16;
    }
    // The text records, as "text@x".
    static std::vector<std::string> Labels(const MetricsDC& dc)
    {
        std::vector<std::string> out;
        for (const DCRecord& r : dc.Of(DCRecord::Op::Text))
            out.push_back(r.text + "@" + std::to_string(r.points[0].x));
        return out;
    }
    MetricsDC dc{8, 16};
};

TEST_F(SpectrumLabelTest, FormatFreqLabelWritesRoundValuesAndReturnsWhereTheyStand)
{
    // FormatFreqLabel rounds the coordinate's frequency to a value fit for the step, writes it,
    // and returns that value's coordinate, which can differ from the one passed in. A finer step
    // keeps more digits: 2512 Hz becomes 2500, 2510, 2512 and 2512.3. From 1000 Hz the text is in
    // K with one decimal, from 10000 Hz without the space, and pad adds a blank on each side.
    f->SetXAxisType(1);
    struct Case {
        double hz, step;
        BOOL pad;
        const char* text;
        double written;
    } cases[] = {
        {2500, 0.5, FALSE, "2.0 K", 2000},  {2500, 0.5, TRUE, " 2.0 K ", 2000},
        {25100, 0.5, FALSE, "25.0K", 25000}, {350, 0.5, FALSE, "300", 300},
        {45, 0.5, FALSE, "40", 40},          {3.7, 0.5, FALSE, "4", 4},
        {0.34, 0.5, FALSE, "0.3", 0.3},      {2512, 0.05, FALSE, "2500", 2500},
        {2512, 0.005, FALSE, "2510", 2510},  {2512.3, 0.0005, FALSE, "2512", 2512},
        {2512.34, 0.00001, FALSE, "2512.3", 2512.3},
    };
    for (const Case& c : cases) {
        // On axis 1 with index 0 the coordinate is log10 of the frequency. With index 1 it is a
        // semitone, and on the linear axis it is hertz, returned as given.
        double coordinate = std::log10(c.hz);
        std::string text;
        const double t = f->FormatFreqLabel(&coordinate, 0, c.pad, c.step, &text);
        EXPECT_EQ(text, c.text) << c.hz;
        EXPECT_NEAR(t, std::log10(c.written), 1e-9) << c.hz;
    }
    double u = CFFT2DFrame::FreqToSemitone(2500);
    std::string text;
    EXPECT_NEAR(f->FormatFreqLabel(&u, 1, FALSE, 0.5, &text), CFFT2DFrame::FreqToSemitone(2000), 1e-9);
    f->SetXAxisType(0);
    double hz = 1234.56;
    EXPECT_EQ(f->FormatFreqLabel(&hz, 0, FALSE, 100, &text), 1234.56);
    EXPECT_EQ(text, "1234.6");
}

TEST_F(SpectrumLabelTest, LinearLabelsHaveAPoint)
{
    // With 0..1000 Hz over 1000 pixels from x = 100, each label sits at 100 + hz.
    f->DrawFreqLabels(&dc, 0.0, 1000.0);
    const auto labels = Labels(dc);
    // step 100 Hz over 1000 pixels: one label per 100 pixels, the unit in the middle
    const std::vector<std::string> expected{"0.0@100",   "100.0@200", "200.0@300", "300.0@400",
                                            "400.0@500", "500.0@600", "600.0@700", "700.0@800",
                                            "800.0@900", "900.0@1000", "Hz@600"};
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(dc.Of(DCRecord::Op::Line).size(), 10u);
}

TEST_F(SpectrumLabelTest, LogLabelsStandAtTheValuesTheyShow)
{
    f->SetXAxisType(1);
    f->DrawFreqLabels(&dc, 20.0, 20000.0);
    const double c = std::log10(20.0), d = std::log10(20000.0);
    // The place of a frequency on a log scale between 20 Hz and 20 kHz, rounded to a column of the
    // 1000-pixel plot.
    auto pixel = [&](double hz) { return int((std::log10(hz) - c) * 1000.0 / (d - c) + 100 + 0.5); };
    const auto labels = Labels(dc);
    for (const std::string& s : {std::string("30@") + std::to_string(pixel(30)),
                                 "100@" + std::to_string(pixel(100)),
                                 "300@" + std::to_string(pixel(300)),
                                 "1.0 K@" + std::to_string(pixel(1000)),
                                 "3.0 K@" + std::to_string(pixel(3000)),
                                 "10.0K@" + std::to_string(pixel(10000))})
        EXPECT_NE(std::find(labels.begin(), labels.end(), s), labels.end()) << s;
    // Every tick line starts at the plot's top edge, y = 50.
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
        EXPECT_EQ(r.points[0].y, 50);
}

TEST_F(SpectrumLabelTest, TwelfthOctaveLabelsThinOutOverWideSpansButEveryCentreGetsItsLine)
{
    f->SetXAxisType(1);
    f->SetBandMode(3);
    f->DrawFreqLabels(&dc, 100.0, 10000.0);  // 79.7 semitones: 1/3-octave centres
    EXPECT_EQ(dc.Of(DCRecord::Op::Line).size(), 19u);  // 125 Hz .. 8 kHz
    const auto labels = Labels(dc);
    EXPECT_EQ(labels.front().substr(0, 7), " 125.0 ");
    // The recorder is cleared between draws, so each count covers one draw only.
    dc.Clear();
    f->DrawFreqLabels(&dc, 20.0, 20000.0);  // 119.6 semitones: octave centres
    EXPECT_EQ(dc.Of(DCRecord::Op::Line).size(), 10u);  // 31.5 Hz .. 16 kHz
    EXPECT_EQ(Labels(dc).front().substr(0, 6), " 31.5 ");
    dc.Clear();
    f->DrawFreqLabels(&dc, 1000.0, 1200.0);  // 3.2 semitones: 1/12-octave centres
    EXPECT_EQ(dc.Of(DCRecord::Op::Line).size(), 3u);
}

}  // namespace

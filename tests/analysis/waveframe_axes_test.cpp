// The drawing operations the graph frames share: tick steps, label texts, background, plot box,
// time and y axes (as recorded drawing) and the min/max polyline (as pixels).
#include "FrameTestSupport.h"
#include "analysis/FFT3DFrame.h"
#include "common/Saturate.h"
#include "tests/support/ColumnSearch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Arguments go max first, then min. For max 95 and min 12 the span of 83 gives a step of 10, and
// the first multiple of 10 at or above 12 is 20. For -0.3 and -2.7 the span of 2.4 gives 0.5, and
// the first tick is -2.5.
TEST(TickStep, RoundStepsAndTheFirstMultipleAtOrAboveMin)
{
    struct Case {
        double max, min, step, first;
    } cases[] = {
        {-0.3, -2.7, 0.5, -2.5}, {95, 12, 10, 20},      {0.8, 0, 0.1, 0},
        {3, 0, 0.5, 0},          {150, 0, 20, 0},        {0.02, 0, 0.002, 0},
        {0.012, 0, 0.001, 0},    {5, -0.3, 0.5, 0},      {0.7, 0.3, 0.05, 0.3},
        {1250, 250, 100, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        // Both outputs start at -1, so an output the call never writes cannot pass as 0.
        double step = -1, first = -1;
        CWaveFrame::CalcTickStep(c.max, c.min, &step, &first);
        // The step is compared relative to its own size because the expected steps run from 0.001
        // to 100. The first tick is compared absolutely.
        EXPECT_NEAR(step, c.step, c.step * 1e-12);
        EXPECT_NEAR(first, c.first, 1e-12);
    }
}

TEST(TickStep, FarFromZeroTheFirstTickIsFoundAtOnce)
{
    // A millisecond axis a day into a file at deep zoom: stepping from 0 would take 4e9 steps.
    double step = 0, first = 0;
    // 8.64e7 ms is a day. A span of 0.2 gives a step of 0.02, and 8.64e7 is itself a multiple of
    // 0.02, so it is the first tick.
    CWaveFrame::CalcTimeTickStep(8.64e7 + 0.2, 8.64e7, &step, &first);
    EXPECT_NEAR(step, 0.02, 1e-12);
    EXPECT_NEAR(first, 8.64e7, 1e-6);
    // The negative span's low end, -86400000.2, is a whole multiple of 0.02, so the first tick
    // falls on the minimum itself.
    CWaveFrame::CalcTickStep(-8.64e7, -8.64e7 - 0.2, &step, &first);
    EXPECT_NEAR(first, -8.64e7 - 0.2, 1e-6);
}

TEST(TickStep, SpansThatAreNotPositiveAndFiniteGiveNoStep)
{
    // The cases are equal ends, a reversed span, an infinite end, a NaN end, and ends whose
    // difference, 3.4e308, overflows a double to infinity.
    const double spans[][2] = {{5, 5}, {2, 5}, {kInf, 0}, {0, -kInf}, {kNaN, 0}, {1, kNaN},
                               {1.7e308, -1.7e308}};
    for (const auto& s : spans) {
        SCOPED_TRACE(s[0]);
        double step = -1, first = -1;
        CWaveFrame::CalcTickStep(s[0], s[1], &step, &first);
        // Only the step is checked; the first tick is left unspecified for these spans.
        EXPECT_EQ(step, 0.0);
    }
}

// Runs the label tests with a decimal-comma locale active, so a point in the output shows the
// formatting ignores the locale. The test is skipped when CommaLocale() finds none.
class FrameTextTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!CommaLocale())
            GTEST_SKIP() << "no locale with a decimal comma installed";
        // TZ set to UTC and reread by tzset makes the clock-time labels below come out the same on
        // every host.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        // Drops the UTC setting again before the base fixture tears down.
        unsetenv("TZ");
        tzset();
        FrameTest::TearDown();
    }
};

TEST_F(FrameTextTest, YLabelsChooseDecimalsByStepWithAPointInAnyLocale)
{
    struct Case {
        double value, step;
        const char* text;
    } cases[] = {
        {-0.04, 0.5, "0.0 "},          {-0.04, 0.05, "-0.04 "},        {1234.5678, 1, "1235 "},
        {1234.5678, 0.99, "1234.6 "},  {1234.5678, 0.1, "1234.6 "},    {1234.5678, 0.099, "1234.57 "},
        {1234.5678, 0.01, "1234.57 "}, {1234.5678, 0.001, "1234.568 "}, {1234.5678, 1e-4, "1234.5678 "},
        {1234.5678, 1e-5, "1234.56780 "}, {1234.5678, 9.9e-6, "1234.567800 "},
        {2.5, -0.5, "2.5 "},
    };
    for (const Case& c : cases) {
        std::string out;
        // The return value is compared exactly with the value passed in, while the text goes into
        // out.
        EXPECT_EQ(CWaveFrame::FormatYLabel(c.value, out, c.step), c.value);
        EXPECT_EQ(out, c.text) << c.value << " step " << c.step;
    }
}

// The decimals go by the step: one above 0.5, two down to just above 0.05, three down to just
// above 0.005, and four at 0.005 and below, zero included.
TEST_F(FrameTextTest, SecondsDecimalsFollowTheSpan)
{
    const std::pair<double, int> cases[] = {{0.51, 1}, {0.5, 2}, {0.0501, 2}, {0.05, 3},
                                            {0.0051, 3}, {0.005, 4}, {0.0, 4}};
    for (const auto& [step, decimals] : cases)
        EXPECT_EQ(CWaveFrame::FormatSeconds(step), decimals) << step;
}

// The span is passed as the ends 100 and 100 + span. Its decimals follow FormatSeconds: 0.3 gives
// two, 8 gives one and 0.04 gives three. Clock time needs both the stamp and the absolute flag. It
// ends in three spaces and never takes "sec", even when asked.
TEST_F(FrameTextTest, TimeLabelsInSecondsOrClockTime)
{
    FakeAudioWindow wave;
    auto f = Make<CWaveFrame>();
    f->SetWaveWnd(wave.Handle());
    struct Case {
        int stamp, absolute, capturing;
        double t, span;
        int withSec;
        const char* text;
    } cases[] = {
        {0, 0, 0, 12.5, 0.3, 0, "12.50"},
        {0, 0, 0, 12.5, 0.3, 1, "12.50sec"},
        {0, 0, 0, 12.5, 8.0, 0, "12.5"},
        {1, 0, 0, 12.5, 8.0, 1, "12.5sec"},  // a stamp without absolute time: seconds
        {0, 1, 0, 12.5, 0.04, 0, "12.500"},
        {1, 1, 0, 3661.25, 0.3, 0, "1:01:01.25   "},
        {1, 1, 0, 3661.25, 0.3, 1, "1:01:01.25   "},
        {1, 1, 0, 3661.25, 2.0, 0, "1:01:01.2   "},
        {1, 1, 0, 3661.25, 5.0, 0, "1:01:01   "},
        {1, 1, 1, 3661.25, 0.3, 0, "1:00:59.25   "},  // capturing: the block's capture time earlier
    };
    // With the stamp at 0 and TZ at UTC, t = 3661.25 reads as 1 h 1 min 1.25 s. In the capturing
    // case, with 2972 here, the label reads 1:00:59.25.
    m_owner->m_tTimeStamp = 0;
    m_owner->m_nCaptureMs = 2972;
    for (const Case& c : cases) {
        m_owner->m_bHasTimeStamp = c.stamp;
        m_owner->AbsTimeFlg = c.absolute;
        wave.state.bCapturing = c.capturing;
        std::string out;
        EXPECT_EQ(f->FormatTimeLabel(out, c.t, 100.0, 100.0 + c.span, c.withSec), c.text);
    }
}

// Window and picture DCs get the frame filled and the owner's font colour. A window DC passes on
// its own 7-by-15 character size, while a picture DC gets 20 by 50. A printer DC gets black text,
// no fill, and the background colour left at white.
TEST_F(FrameTest, BackgroundTakesTheDcsMetricsOrTwentyByFiftyWithout)
{
    auto f = Make<CWaveFrame>();
    m_owner->m_memFont.color = 0x123456;
    f->SetFrameRect(0, 0, 300, 200);
    struct Case {
        platform::DCKind kind;
        int width, height;
        COLORREF text;
        bool filled;
    } cases[] = {
        {platform::DCKind::Window, 7, 15, 0x123456, true},
        {platform::DCKind::Picture, 20, 50, 0x123456, true},
        {platform::DCKind::Printer, 7, 15, 0x000000, false},
    };
    for (const Case& c : cases) {
        MetricsDC dc(7, 15, c.kind);
        f->DrawBackground(&dc);
        EXPECT_EQ(f->m_nCharWidth, c.width);
        EXPECT_EQ(f->m_nCharHeight, c.height);
        EXPECT_EQ(dc.GetTextColor(), c.text);
        EXPECT_EQ(dc.GetBkMode(), OPAQUE);
        // ASSERT rather than EXPECT, because Records()[0] is read just below when a fill is
        // expected.
        ASSERT_EQ(dc.Records().size(), c.filled ? 1u : 0u);
        EXPECT_EQ(dc.GetBkColor(), c.filled ? kWindow : 0xFFFFFFu);
        if (c.filled) {
            EXPECT_EQ(dc.Records()[0].ToString(), "fill [0,0,300,200] 0x404000");
        }
    }
}

// With 8-by-16 characters the top margin is 16 (one character) and the bottom margin 32. The left
// margin is 64 for kinds 0 and 1 and 120 for kinds 3 and 4. The right margin is 24, and becomes
// 104 only when the spectrum argument and overlay mode are both set. A printer DC draws a black
// pen and a white brush.
TEST_F(FrameTest, PlotAreaMarginsByKindAndOverlayMode)
{
    struct Case {
        int kind, spectrum, overlay;
        platform::DCKind dcKind;
        const char* rect;
    } cases[] = {
        {0, 0, 0, platform::DCKind::Window, "rectangle [64,16,776,568] pen 0xc0c0c0 w0 brush 0x000010 rop 13"},
        {0, 0, 1, platform::DCKind::Window, "rectangle [64,16,776,568] pen 0xc0c0c0 w0 brush 0x000010 rop 13"},
        {1, 1, 0, platform::DCKind::Window, "rectangle [64,16,776,568] pen 0xc0c0c0 w0 brush 0x000010 rop 13"},
        {1, 1, 1, platform::DCKind::Window, "rectangle [64,16,696,568] pen 0xc0c0c0 w0 brush 0x000010 rop 13"},
        {3, 1, 0, platform::DCKind::Window, "rectangle [120,16,776,568] pen 0xc0c0c0 w0 brush 0x000010 rop 13"},
        {4, 1, 1, platform::DCKind::Window, "rectangle [120,16,696,568] pen 0xc0c0c0 w0 brush 0x000010 rop 13"},
        {1, 1, 0, platform::DCKind::Printer, "rectangle [64,16,776,568] pen 0x000000 w0 brush 0xffffff rop 13"},
    };
    for (const Case& c : cases) {
        auto f = Make<CWaveFrame>();
        f->m_nFrameKind = c.kind;
        m_owner->m_bOverlayMode = c.overlay;
        f->SetFrameRect(0, 0, 800, 600);
        MetricsDC dc(8, 16, c.dcKind);
        f->DrawBackground(&dc);
        // DrawBackground runs first so the frame holds its character size. Clear then drops the
        // fill, leaving only the plot box to count.
        dc.Clear();
        EXPECT_TRUE(f->DrawPlotArea(&dc, c.spectrum));
        ASSERT_EQ(dc.Records().size(), 1u);
        EXPECT_EQ(dc.Records()[0].ToString(), c.rect);
        EXPECT_EQ(dc.GetTextAlign(), TA_BOTTOM | TA_LEFT);
    }
}

// A 100-by-60 frame with 8-by-20 characters leaves no room for a plot box, so DrawPlotArea returns
// false and records nothing.
TEST_F(FrameTest, PlotAreaTooSmallDrawsNothingAndAutoScaleTakesTheData)
{
    auto f = Make<CWaveFrame>();
    f->SetFrameRect(0, 0, 100, 60);
    MetricsDC dc(8, 20);
    f->DrawBackground(&dc);
    dc.Clear();
    EXPECT_FALSE(f->DrawPlotArea(&dc, 0));
    EXPECT_TRUE(dc.Records().empty());

    float data[5] = {-3.0f, 7.0f, 1.0f, 2.0f, 0.0f};
    f->SetData(5, data);
    f->SetRange(0, 4);
    // The third argument turns auto scaling on, so the ±100 given here is replaced by a range
    // taken from the data -3 to 7.
    f->SetYRange(100, -100, 1);
    f->SetFrameRect(0, 0, 400, 300);
    EXPECT_TRUE(f->DrawPlotArea(&dc, 0));
    EXPECT_EQ(f->m_fYMax, 7.0f);
    // For a waveform (second argument 0) the minimum is -7, the 7 mirrored, rather than the data's
    // -3.
    EXPECT_EQ(f->m_fYMin, -7.0f);
    EXPECT_TRUE(f->DrawPlotArea(&dc, 1));
    // For a spectrum the minimum is the data's own -3.
    EXPECT_EQ(f->m_fYMin, -3.0f);
}

// A frame of 44.1 kHz 16-bit stereo showing one second from 250 ms on, drawn into
// (100, 50)-(1100, 350): one pixel per millisecond.
class TimeAxisTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        f = Make<CWaveFrame>();
        f->SetWaveWnd(wave.Handle());
        f->SetFrameRect(0, 0, 1200, 400);
        f->m_nFirst = 0;
        f->m_nLast = 44100;
        // At 176400 bytes a second (44100 frames × 2 channels × 2 bytes), 44100 bytes is the 250
        // ms named above.
        m_owner->m_llAnalysisPos = 44100;  // 250 ms
    }
    // Gives each draw a fresh recording DC of the given character width, so metrics and records
    // never carry over from an earlier draw.
    void Draw(int charWidth)
    {
        dc = std::make_unique<MetricsDC>(charWidth, 16);
        f->DrawBackground(dc.get());
        dc->Clear();
        EXPECT_TRUE(f->DrawTimeAxis(dc.get(), 100, 50, 1100, 350));
    }
    // Label x positions, leaving out the "sec" unit label.
    std::vector<int> TextXs() const
    {
        std::vector<int> xs;
        for (const DCRecord& r : dc->Of(DCRecord::Op::Text))
            if (r.text != "sec")
                xs.push_back(r.points[0].x);
        return xs;
    }
    // Grid lines are the width-0 lines, and each must run straight down from the plot top, 50, to
    // its bottom, 350. The width-2 play line is left out.
    std::vector<int> GridXs() const
    {
        std::vector<int> xs;
        for (const DCRecord& r : dc->Of(DCRecord::Op::Line))
            if (r.penWidth == 0) {
                EXPECT_EQ(r.points[0].y, 50);
                EXPECT_EQ(r.points[1].y, 350);
                EXPECT_EQ(r.points[0].x, r.points[1].x);
                xs.push_back(r.points[0].x);
            }
        return xs;
    }
    FakeAudioWindow wave;
    std::unique_ptr<CWaveFrame> f;
    std::unique_ptr<MetricsDC> dc;
};

TEST_F(TimeAxisTest, LiveLabelsStartAtTheLeftEdgeAndOverlappingOnesGoWithTheirGridLine)
{
    Draw(8);
    // One pixel per millisecond, with offset -150: 250 ms maps to 250 × 1 - 150 = 100, the plot's
    // left edge.
    EXPECT_DOUBLE_EQ(f->m_dTimeScale, 1.0);
    EXPECT_DOUBLE_EQ(f->m_dTimeOffset, -150.0);
    const std::vector<int> all{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    EXPECT_EQ(TextXs(), all);
    EXPECT_EQ(GridXs(), all);
    for (const DCRecord& r : dc->Of(DCRecord::Op::Text)) {
        EXPECT_EQ(r.align, TA_CENTER | TA_TOP);
        // Tick labels sit one pixel below the plot bottom (351). "sec" sits a character height
        // (16) above the frame bottom, 400, at 384.
        EXPECT_EQ(r.points[0].y, r.text == "sec" ? 400 - 16 : 351);
    }
    EXPECT_EQ(dc->Of(DCRecord::Op::Text).back().ToString().substr(0, 19), "text (600,384) \"sec");

    // At width 30 each box is 150 wide against a 100-pixel spacing. Every other label is dropped,
    // together with its grid line.
    Draw(30);  // boxes (3 + 2) * 30 wide: every other label overlaps
    const std::vector<int> every2nd{100, 300, 500, 700, 900};
    EXPECT_EQ(TextXs(), every2nd);
    EXPECT_EQ(GridXs(), every2nd);
}

// The display runs from 44100 to 220500 bytes, 0.25 s to 1.25 s over 1000 pixels. The round times
// 0.3, 0.4 … 1.2 s land at x = 100 + (t - 0.25) × 1000, that is 150 … 1050.
TEST_F(TimeAxisTest, FileWindowsLabelRoundTimesAndShowThePlayLineInside)
{
    wave.state.bFileLoaded = 1;
    wave.state.nBlockFrames = 100;
    m_owner->m_llDispStart = 44100;
    m_owner->m_llDispEnd = 44100 + 176400;
    std::vector<float> data(20000, 0.0f);
    for (int i = 11025; i <= 11125; ++i)
        data[i] = 1.0f;
    data[11126] = 50.0f;  // one past the block
    f->SetData(int(data.size()), data.data());
    struct Case {
        int64 pos;
        int repeat, frameRunMode;
        bool line;
    } cases[] = {
        {88200, 0, 0, true}, {44100, 0, 0, false}, {220500, 0, 0, false},
        {88200, 1, 0, false}, {88200, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos * 10 + c.repeat);
        // 88200 bytes is 0.5 s, which lands at x = 350. The line appears only strictly inside the
        // display: the start and end positions, repeat play and an inactive frame each hide it.
        m_owner->m_llAnalysisPos = c.pos;
        wave.state.bRepeatPlay = c.repeat;
        f->SetInactive(c.frameRunMode);
        Draw(8);
        EXPECT_EQ(TextXs(), (std::vector<int>{150, 250, 350, 450, 550, 650, 750, 850, 950, 1050}));
        std::vector<std::string> lines;
        for (const DCRecord& r : dc->Of(DCRecord::Op::Line))
            if (r.penWidth == 2)
                lines.push_back(r.ToString());
        // The RMS is checked only in the visible case. The values from 11025 to 11125 are all 1,
        // so any read past them, into the 50 at 11126, would lift the RMS above 1.
        if (c.line) {
            EXPECT_EQ(lines, std::vector<std::string>{"line (350,50)-(350,350) pen 0x00ffff w2 rop 13"});
            EXPECT_DOUBLE_EQ(f->m_dRms, 1.0);  // the block at the position, 101 values
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

// Zoomed file windows on a face whose digits are wider than its average character: every tick
// reads its own time (the decimals follow the step), and no label runs into another or out of
// the frame.
TEST_F(TimeAxisTest, ZoomedWindowsLabelEachTickWithItsOwnTextInsideTheFrame)
{
    wave.state.bFileLoaded = 1;
    struct Case {
        double from, to;
    } cases[] = {{1.0, 1.57}, {0.3, 0.33}, {2.0, 2.0125}, {0.0, 10.0}, {4.0, 6.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + c.to);
        // Dividing by 4 and multiplying back rounds the byte offsets down to whole 4-byte frames.
        m_owner->m_llDispStart = int64(c.from * 176400.0) / 4 * 4;
        m_owner->m_llDispEnd = int64(c.to * 176400.0) / 4 * 4;
        dc = std::make_unique<MetricsDC>(6, 16, platform::DCKind::Window, 9);
        f->DrawBackground(dc.get());
        dc->Clear();
        ASSERT_TRUE(f->DrawTimeAxis(dc.get(), 100, 50, 1100, 350));
        std::vector<std::string> texts;
        std::vector<RECT> boxes;
        for (const DCRecord& r : dc->Of(DCRecord::Op::Text)) {
            if (r.text == "sec")
                continue;
            // No text may appear twice, so each tick reads its own time.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), r.text), 0) << r.text;
            const RECT b = dc->BoxAt(r.points[0].x, r.points[0].y, r.text, r.align);
            EXPECT_GE(b.left, 0) << r.text;
            EXPECT_LE(b.right, 1200) << r.text;
            for (const RECT& o : boxes)
                EXPECT_FALSE(std::max(o.left, b.left) < std::min(o.right, b.right)) << r.text;
            texts.push_back(r.text);
            boxes.push_back(b);
        }
        // At least four labels must survive, so dropping labels cannot satisfy the overlap checks
        // alone.
        EXPECT_GE(texts.size(), 4u);
    }
}

TEST_F(TimeAxisTest, ClockTimeMovesTheLabelLineAndDropsSec)
{
    m_owner->m_bHasTimeStamp = 1;
    m_owner->AbsTimeFlg = 1;
    Draw(8);
    for (const DCRecord& r : dc->Of(DCRecord::Op::Text)) {
        EXPECT_NE(r.text, "sec");
        // With clock time the labels move to 358 instead of 351, and no "sec" label is drawn.
        EXPECT_EQ(r.points[0].y, 350 + 8);
    }
    EXPECT_FALSE(dc->Of(DCRecord::Op::Text).empty());
}

TEST_F(FrameTest, YAxisBaselinesOverlapsAndGridLines)
{
    auto f = Make<CWaveFrame>();
    f->SetFrameRect(0, 0, 800, 400);
    // The range -10 to 10 over y 300 to 100 gives 10 pixels a unit. The step of 2 is 20 pixels, so
    // value 2 sits at 180.
    f->SetYRange(10, -10, 0);
    for (int grid = 1; grid >= 0; --grid) {
        MetricsDC dc(8, 16);
        f->DrawBackground(&dc);
        dc.Clear();
        f->DrawYAxis(&dc, 100, 700, 100, 300, grid);
        std::vector<std::string> texts;
        for (const DCRecord& r : dc.Of(DCRecord::Op::Text)) {
            EXPECT_EQ(r.align, TA_BASELINE | TA_RIGHT);
            texts.push_back(r.text + "@" + std::to_string(r.points[0].x) + "," +
                            std::to_string(r.points[0].y));
        }
        // The first baseline at its value, the others half a character lower; -8 overlaps -10.
        EXPECT_EQ(texts, (std::vector<std::string>{"-10 @100,300", "-6 @100,268", "-4 @100,248",
                                                    "-2 @100,228", "0 @100,208", "2 @100,188",
                                                    "4 @100,168", "6 @100,148", "8 @100,128",
                                                    "10 @100,108"}));
        const auto lines = dc.Of(DCRecord::Op::Line);
        ASSERT_EQ(lines.size(), 11u);  // one at every value, label or not
        for (size_t i = 0; i < lines.size(); ++i) {
            const int y = 300 - 20 * int(i);
            EXPECT_EQ(lines[i].points[0].x, 100);
            // With grid on, lines reach the right edge at 700. Without it they are ticks from 100
            // back to 96.
            EXPECT_EQ(lines[i].points[1].x, grid ? 700 : 96);
            EXPECT_EQ(lines[i].points[0].y, y);
            EXPECT_EQ(lines[i].points[1].y, y);
        }
    }
}

// In direction 1 with skew 0.262, the strip runs from the plot's right edge plus one to the
// frame's right, and from 84, a character above the plot, to 300. The labels then go left-aligned
// at 700 + 8, and the ticks end at 704. In direction 0, or with no skew, the labels go
// right-aligned at 100 and the ticks end at 96. A printer DC draws no strip.
TEST_F(FrameTest, YAxisOfA3DFrameFillsItsStripAndLabelsOnTheRightWhenSkewed)
{
    auto f = Make<CFFT3DFrame>();
    f->SetFrameRect(0, 0, 800, 400);
    f->m_rcPlot = RECT{100, 100, 700, 300};
    f->SetYRange(10, -10, 0);
    struct Case {
        int direction;
        double skew;
        platform::DCKind kind;
        const char* strip;
        int textX;
        UINT align;
        int tickEnd;
    } cases[] = {
        {1, 0.262, platform::DCKind::Window, "fill [701,84,800,300] 0x404000", 708, TA_BASELINE | TA_LEFT, 704},
        {0, 0.262, platform::DCKind::Window, "fill [0,99,100,300] 0x404000", 100, TA_BASELINE | TA_RIGHT, 96},
        {1, 0.0, platform::DCKind::Window, "fill [0,84,100,300] 0x404000", 100, TA_BASELINE | TA_RIGHT, 96},
        {1, 0.262, platform::DCKind::Printer, "", 708, TA_BASELINE | TA_LEFT, 704},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip);
        f->m_nDirection = c.direction;
        f->m_dSkew = c.skew;
        MetricsDC dc(8, 16, c.kind);
        f->DrawBackground(&dc);
        dc.Clear();
        f->DrawYAxis(&dc, 100, 700, 100, 300, 0);
        const auto fills = dc.Of(DCRecord::Op::FillRect);
        EXPECT_EQ(fills.empty() ? std::string() : fills[0].ToString(), c.strip);
        const auto texts = dc.Of(DCRecord::Op::Text);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0].points[0].x, c.textX);
        EXPECT_EQ(texts[0].align, c.align);
        EXPECT_EQ(dc.Of(DCRecord::Op::Line)[0].points[1].x, c.tickEnd);
    }
    // No range yet: the strip only.
    f->m_nDirection = 0;
    // A maximum below the minimum means no range yet. Even with the grid argument set, only the
    // strip fill is recorded.
    f->m_fYMax = -1e20f;
    f->m_fYMin = 1e20f;
    MetricsDC dc(8, 16);
    f->DrawYAxis(&dc, 100, 700, 100, 300, 1);
    ASSERT_EQ(dc.Records().size(), 1u);
    EXPECT_EQ(dc.Records()[0].op, DCRecord::Op::FillRect);
}

TEST_F(FrameTest, DrawThroughTheMemoryDcGivesBackgroundAndPlotBoxPixels)
{
    Canvas target(400, 300);
    CDC mem;
    mem.CreateCompatibleDC(&target.dc);
    auto f = Make<CWaveFrame>();
    f->SetFrameRect(20, 10, 380, 290);
    // Draw returns false because the frame has no data. It still paints the background, the plot
    // box and the axes into the target.
    EXPECT_FALSE(f->Draw(&target.dc, &mem));  // no data: the box and the axes only
    const RECT p = f->m_rcPlot;
    ASSERT_LT(p.left, p.right);
    ASSERT_LT(p.top, p.bottom);
    EXPECT_EQ(target.At(5, 5), 0u);  // outside the frame: untouched
    EXPECT_EQ(target.At(21, 11), kWindow);
    EXPECT_EQ(target.At(379, 289), kWindow);
    EXPECT_EQ(target.At(p.left - 1, p.top + 5), kWindow);
    for (int x : {p.left, p.right - 1}) {
        EXPECT_EQ(target.At(x, p.top + 5), kFrame);
        EXPECT_EQ(target.At(x, p.bottom - 2), kFrame);
    }
    for (int y : {p.top, p.bottom - 1})
        EXPECT_EQ(target.At(p.left + 5, y), kFrame);
    EXPECT_EQ(target.At(p.left + 1, p.top + 1), kPlot);
    EXPECT_EQ(target.At(p.right - 2, p.bottom - 2), kPlot);
    // The plot rectangle's right edge is exclusive: the column at p.right already shows the window
    // colour.
    EXPECT_EQ(target.At(p.right, p.top + 5), kWindow);
    EXPECT_EQ(mem.GetCurrentBitmap()->GetSize().cx, 0);  // the memory DC's own bitmap is back
}

class PolylineTest : public FrameTest {
protected:
    // values[first..last] drawn over 400 columns, y = 100 - v in [0, 200].
    void DrawOn(CDC* dc, std::vector<float>& values, int first, int last, int decimate,
                double yScale = -1.0)
    {
        // A fresh frame for each draw, with the plot at (0,0)-(400,200) so a y of 100 - v stays
        // inside for |v| ≤ 100.
        f = Make<CWaveFrame>();
        f->m_rcPlot = RECT{0, 0, 400, 200};
        f->SetData(int(values.size()), values.data());
        f->SetRange(float(first), float(last));
        // Map first to column 0 and last to column 400. max(1, …) keeps a one-value range from
        // dividing by zero.
        const double xScale = 400.0 / std::max(1, last - first);
        f->DrawPolyline(dc, values.data(), xScale, -first * xScale, yScale, 100.0, 0, 200, kTrace,
                        decimate);
    }
    std::unique_ptr<CWaveFrame> f;
};

TEST_F(PolylineTest, ASpikeInsideAColumnIsKept)
{
    std::vector<float> v(4000, 0.0f);
    v[1235] = 50.0f;  // an odd index: every value is visited below 4000
    Canvas c(400, 201);
    DrawOn(&c.dc, v, 0, 3999, 1);
    // The scale is 400/3999, so index 1235 lands at 123.5, which rounds to column 124.
    const int x = int(1235 * 0.1 + 0.5);
    // The spike reaches y 100 - 50 = 50. The zeros keep the column at 100, so the stroke between
    // covers 75 as well.
    EXPECT_EQ(c.At(x, 50), kTrace);
    EXPECT_EQ(c.At(x, 75), kTrace);
    EXPECT_NE(c.At(x + 3, 50), kTrace);
}

TEST_F(PolylineTest, EveryValueOf400001IsKeptOnItsColumn)
{
    std::vector<float> v(400001, 0.0f);
    v[150000] = 50.0f;
    v[250050] = 50.0f;   // between any grid of every hundredth value
    v[400000] = -40.0f;  // alone on the last column
    Canvas c(401, 201);  // column 400 included
    DrawOn(&c.dc, v, 0, 400000, 1);
    EXPECT_EQ(c.At(150, 50), kTrace);
    EXPECT_EQ(c.At(250, 50), kTrace);
    // -40 maps to y 140 in column 400, which only the 401-wide canvas holds.
    EXPECT_EQ(c.At(400, 140), kTrace);
    EXPECT_NE(c.At(200, 50), kTrace);
}

TEST_F(PolylineTest, HugeAndNanValuesStayInsideThePlot)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v{1e30f, -1e30f, std::nanf(""), inf, -inf, 5.0f, 3e38f, std::nanf(""), 0.0f};
    MetricsDC dc(8, 16);
    // A y scale of -1e10 sends every nonzero value far outside 0..200. Every point must still be
    // clamped into the plot box.
    DrawOn(&dc, v, 0, int(v.size()) - 1, 0, -1e10);
    const auto lines = dc.Of(DCRecord::Op::Line);
    ASSERT_FALSE(lines.empty());
    for (const DCRecord& r : lines)
        for (const POINT& p : r.points) {
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.y, 200);
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 400);
        }
    // A NaN x scale puts every column at the plot's left edge.
    f->DrawPolyline(&dc, v.data(), std::nan(""), 0.0, -1.0, 100.0, 0, 200, kTrace, 0);
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
        EXPECT_LE(r.points[1].x, 400);
}

TEST_F(PolylineTest, ARasterCurveHasThePixelsOfItsStrokesDrawnAsLines)
{
    // With more values than columns a raster target gets the curve as one span per column; the
    // strokes a recording target receives, drawn as lines, are the pixels to match. Curves in two
    // colours over each other, few and many values a column, clipped at the plot's top and
    // bottom, a zoomed part of the data, either y direction, and a canvas narrower than the plot.
    struct Case {
        const char* name;
        int size, first, last;
        double amplitude, yScale;
        int canvasWidth;
    } cases[] = {
        {"fewer values than columns", 150, 0, 149, 60.0, -1.0, 401},
        {"a few values a column", 2300, 0, 2299, 60.0, -1.0, 401},
        {"many values a column", 40000, 0, 39999, 90.0, -1.0, 401},
        {"clipped at top and bottom", 3000, 0, 2999, 300.0, -1.0, 401},
        {"a zoomed part", 10000, 3000, 4900, 80.0, -1.0, 401},
        {"y downwards", 2300, 0, 2299, 60.0, 1.0, 401},
        {"a narrower canvas", 2300, 0, 2299, 60.0, -1.0, 300},
        {"one value a column or less", 400, 0, 399, 3.0, -1.0, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> a(size_t(c.size)), b(size_t(c.size));
        for (int i = 0; i < c.size; ++i) {
            // A tone with a faster one and a step on it, and a slower curve for the second colour.
            a[size_t(i)] = float(c.amplitude * (0.7 * std::sin(i * 0.37) + 0.3 * std::sin(i * 2.9)) +
                                 (i % 977 < 5 ? 40.0 : 0.0));
            b[size_t(i)] = float(c.amplitude * 0.5 * std::cos(i * 0.05));
        }
        // The same mapping DrawOn uses, so the second curve lines up with the first.
        const double xScale = 400.0 / std::max(1, c.last - c.first);
        const double xOffset = -c.first * xScale;
        auto draw = [&](CDC* dc) {
            DrawOn(dc, a, c.first, c.last, 1, c.yScale);
            f->DrawPolyline(dc, b.data(), xScale, xOffset, c.yScale, 100.0, 0, 200, kTrace2, 1);
        };
        Canvas spans(c.canvasWidth, 201);
        draw(&spans.dc);
        MetricsDC strokes(8, 16);
        draw(&strokes);
        Canvas lines(c.canvasWidth, 201);
        // Width-0 pens draw one-pixel lines, replaying each recorded stroke in its own colour on a
        // second raster canvas.
        CPen trace(PS_SOLID, 0, kTrace), trace2(PS_SOLID, 0, kTrace2);
        for (const DCRecord& r : strokes.Of(DCRecord::Op::Line)) {
            lines.dc.SelectObject(r.penColor == kTrace ? &trace : &trace2);
            lines.dc.MoveTo(r.points[0]);
            lines.dc.LineTo(r.points[1]);
        }
        ASSERT_FALSE(strokes.Of(DCRecord::Op::Line).empty());
        // Counting first-colour pixels keeps an empty drawing on both canvases from passing the
        // comparison.
        int traced = 0;
        for (int y = 0; y <= 200; ++y)
            for (int x = 0; x < c.canvasWidth; ++x) {
                ASSERT_EQ(spans.At(x, y), lines.At(x, y)) << "at " << x << "," << y;
                traced += spans.At(x, y) == kTrace;
            }
        EXPECT_GT(traced, 100);
    }
}

// The curve's strokes as they were drawn before the columns were walked by steps: each column's
// run found by a search from the mapping's inverse, its values folded one by one. stroke(x0, y0,
// x1, y1) gets every stroke in turn (a move when x0 == x1 == INT_MIN); the model for the walk
// and the spans written from it.
template <class Stroke>
void ModelStrokes(const float* values, int count, int rangeFirst, int rangeLast, int left,
                  double xScale, double xOffset, double yScale, double yOffset, int top,
                  int bottom, Stroke&& stroke)
{
    // The range is clamped to the data, and an empty or inverted range produces no strokes at all.
    const int first = std::max(rangeFirst, 0);
    const int last = std::min(rangeLast, count - 1);
    if (first > last)
        return;
    auto px = [&](int i) { return PixelFromDouble(i * xScale + xOffset, left); };
    // Clamped between top and bottom whichever is larger, so a y scale of either sign stays inside
    // the plot.
    auto py = [&](float v) {
        return std::clamp(PixelFromDouble(v * yScale + yOffset, bottom), std::min(top, bottom),
                          std::max(top, bottom));
    };
    // The run search is used only when a column holds more than one value (0 < xScale < 1) and the
    // mapping is finite. Otherwise every index is visited in turn.
    const bool runs = xScale > 0.0 && xScale < 1.0 && std::isfinite(xScale) &&
                      std::isfinite(xOffset);
    auto runEnd = [&](int c, int from) { return SearchedColumnEnd(xScale, xOffset, c, from, last); };
    POINT at{0, 0};
    auto moveTo = [&](int x, int y) {
        at = POINT{x, y};
        stroke(INT_MIN, INT_MIN, x, y);
    };
    auto lineTo = [&](int x, int y) {
        stroke(at.x, at.y, x, y);
        at = POINT{x, y};
    };
    int columnX = px(first);
    float high = values[first];
    float low = high;
    moveTo(columnX, py(high));
    for (int i = first + 1; i <= last; ++i) {
        if (runs) {
            // Every value from i up to the searched end is folded into the current column.
            // Comparisons with NaN are false, so NaN values are skipped while a NaN already in
            // high or low stays.
            const int end = runEnd(columnX, i);
            for (int j = i; j < end; ++j) {
                high = high < values[j] ? values[j] : high;
                low = values[j] < low ? values[j] : low;
            }
            // i jumps to the first index of the next column, and the loop stops when that lies
            // past the range.
            i = end;
            if (i > last)
                break;
        }
        const float v = values[i];
        const int x = px(i);
        // A new column closes the old one with a vertical stroke from high to low, skipped when
        // they are equal, then a stroke to the new point. For example, with xScale 2 every index
        // is its own column, so each step is a single stroke to the next value.
        if (x != columnX) {
            // This move goes to the point the pen already holds. It is reported so the raster and
            // the recorded strokes stay in step.
            moveTo(columnX, py(high));
            if (high != low)
                lineTo(columnX, py(low));
            lineTo(x, py(v));
            high = low = v;
            columnX = x;
        } else {
            high = std::max(high, v);
            low = std::min(low, v);
        }
    }
    // The last column is drawn high, low and back to high, so the pen ends at the column's high. A
    // flat last column adds nothing.
    if (high != low) {
        moveTo(columnX, py(high));
        lineTo(columnX, py(low));
        lineTo(columnX, py(high));
    }
}

TEST_F(PolylineTest, TheCurveIsTheOneTheSearchedColumnsGave)
{
    // Many and few values a column, scales near 1, boundaries on half pixels, columns left of
    // the canvas and of 0, far beyond the pixel limit, huge, infinite and NaN values, a NaN
    // first value, a range reaching past the data, a single value, an infinite y scale, more
    // columns than values. The raster target's pixels and end position, and the strokes a
    // recording target receives, are those of the model's strokes.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    enum Shape { Tone, Noise, Wild, NanEvery7, NanFirst };
    struct Case {
        const char* name;
        Shape shape;
        int count, first, last;
        double xScale, xOffset, yScale, yOffset;
    } cases[] = {
        {"a live block", Tone, 4096, 0, 4095, 640.0 / 4095.0, 30.0, -110.0, 130.0},
        {"a spectrum in dB", Noise, 2048, 0, 2047, 640.0 / 2047.0, 30.0, -2.0, 10.0},
        {"thousands a column", Tone, 200000, 0, 199999, 640.0 / 199999.0, 30.5, -110.0, 130.0},
        {"just under one a column", Noise, 700, 0, 699, 0.9, 3.0, -2.0, 10.0},
        {"a scale next to 1", Tone, 650, 0, 649, std::nextafter(1.0, 0.0), 0.5, -110.0, 130.0},
        {"half-pixel boundaries", Noise, 2400, 0, 2399, 0.25, 0.5, -2.0, 10.0},
        {"half-pixel boundaries, a zoomed part", Tone, 9000, 3001, 5999, 0.125, -374.625, 110.0, 130.0},
        {"columns left of the canvas and of 0", Noise, 3000, 0, 2999, 0.3, -100.25, -2.0, 10.0},
        {"far right of the pixel limit", Tone, 3000, 0, 2999, 0.5, 3.0e8, -110.0, 130.0},
        {"across the pixel limit", Tone, 3000, 0, 2999, 0.5, double(kPixelLimit) - 700.3, -110.0, 130.0},
        {"huge and infinite values", Wild, 3000, 0, 2999, 640.0 / 2999.0, 30.0, -1e10, 130.0},
        {"NaN values", NanEvery7, 3000, 0, 2999, 640.0 / 2999.0, 30.0, -110.0, 130.0},
        {"a NaN first value", NanFirst, 3000, 0, 2999, 640.0 / 2999.0, 30.0, -110.0, 130.0},
        {"a range past the data", Tone, 3000, -50, 3100, 640.0 / 3150.0, 40.0, -110.0, 130.0},
        {"one value", Tone, 3000, 5, 5, 0.5, 40.0, -110.0, 130.0},
        {"one NaN value", NanFirst, 3000, 0, 0, 0.5, 40.0, -110.0, 130.0},
        {"two columns", Noise, 3000, 10, 13, 0.5, 40.0, -2.0, 10.0},
        {"an infinite y scale", Tone, 3000, 0, 2999, 640.0 / 2999.0, 30.0, kInf, 130.0},
        {"more columns than values", Tone, 300, 0, 299, 2.0, 30.0, -110.0, 130.0},
    };
    // The plot spans y 10 to 250 inside a 700-by-261 canvas, so clamped strokes stay visible.
    constexpr int kTop = 10, kBottom = 250, kWidth = 700, kHeight = 261;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> v(size_t(c.count));
        unsigned noise = 7u;
        for (int i = 0; i < c.count; ++i) {
            // A linear congruential generator seeded with 7. u takes its upper 24 bits as a
            // fraction in [0, 1), so each run draws the same data.
            noise = noise * 1664525u + 1013904223u;
            const float u = float(noise >> 8) / float(1u << 24);
            const float tone = float(std::sin(i * 0.13) * 0.8 + 0.15 * std::sin(i * 2.9));
            switch (c.shape) {
            case Tone: v[size_t(i)] = tone; break;
            // Negative values like a spectrum in dB. Three of every 97 indices skip the second
            // term, giving small peaks.
            case Noise: v[size_t(i)] = -100.0f * u - (i % 97 < 3 ? 0.0f : 20.0f * u); break;
            case Wild: {
                const float wild[] = {1e30f, -1e30f, inf, -inf, 3e38f, -3e38f, 0.0f, 1e-30f};
                // Every fifth value is taken from the eight extremes, and the rest are the tone
                // shrunk by 1e-8.
                v[size_t(i)] = i % 5 == 0 ? wild[(noise >> 4) % 8] : tone * 1e-8f;
                break;
            }
            case NanEvery7: v[size_t(i)] = i % 7 == 3 ? nan : tone; break;
            case NanFirst: v[size_t(i)] = i == 0 ? nan : tone; break;
            }
        }
        auto draw = [&](CDC* dc) {
            f = Make<CWaveFrame>();
            f->m_rcPlot = RECT{30, kTop, 670, kBottom};
            f->SetData(c.count, v.data());
            f->m_nFirst = c.first;
            f->m_nLast = c.last;
            // Both the model and the frame start from (-7, -7), so their end positions can be
            // compared even when nothing is drawn.
            dc->MoveTo(-7, -7);
            f->DrawPolyline(dc, v.data(), c.xScale, c.xOffset, c.yScale, c.yOffset, kTop, kBottom,
                            kTrace, 0);
        };
        // The model's strokes, as lines and as a list.
        Canvas model(kWidth, kHeight);
        CPen pen(PS_SOLID, 0, kTrace);
        model.dc.SelectObject(&pen);
        model.dc.MoveTo(-7, -7);
        // Moves are replayed on the model canvas but kept out of this list, matching a recording
        // DC that gets Line records only for strokes.
        std::vector<std::vector<int>> strokes;
        ModelStrokes(v.data(), c.count, c.first, c.last, 30, c.xScale, c.xOffset, c.yScale,
                     c.yOffset, kTop, kBottom, [&](int x0, int y0, int x1, int y1) {
                         if (x0 == INT_MIN) {
                             model.dc.MoveTo(x1, y1);
                             return;
                         }
                         model.dc.LineTo(x1, y1);
                         strokes.push_back({x0, y0, x1, y1});
                     });
        Canvas drawn(kWidth, kHeight);
        draw(&drawn.dc);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(drawn.At(x, y), model.At(x, y)) << "at " << x << "," << y;
        // The pen must end where the model ends, which matters to any drawing that continues from
        // it.
        EXPECT_EQ(drawn.dc.GetCurrentPosition().x, model.dc.GetCurrentPosition().x);
        EXPECT_EQ(drawn.dc.GetCurrentPosition().y, model.dc.GetCurrentPosition().y);
        MetricsDC recorded(8, 16);
        draw(&recorded);
        std::vector<std::vector<int>> lines;
        for (const DCRecord& r : recorded.Of(DCRecord::Op::Line))
            lines.push_back({r.points[0].x, r.points[0].y, r.points[1].x, r.points[1].y});
        // The recorded strokes must equal the model's in number, order and end points, not just
        // cover the same pixels.
        EXPECT_EQ(lines, strokes);
    }
}

// The using declaration makes ColumnExtremes callable from the test.
struct Extremes : CWaveFrame {
    using CWaveFrame::ColumnExtremes;
};

// For each count from 0 to 13 and each place of the extremes, 9 goes at one place and -9 at its
// mirror. The other values are NaN at every third index and -1.5 to 1.5 otherwise.
TEST_F(PolylineTest, AColumnsExtremesAreItsLargestAndSmallestValuesWithNanSkipped)
{
    // Folded from a start over counts around the four-value blocks, with the extremes at every
    // place of the run, NaN values skipped and a NaN start kept.
    const float nan = std::nanf("");
    for (int count = 0; count <= 13; ++count)
        for (int at = 0; at < std::max(count, 1); ++at) {
            SCOPED_TRACE(testing::Message() << count << " values, extreme at " << at);
            std::vector<float> v(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                v[size_t(i)] = i % 3 == 1 ? nan : float(i % 4) - 1.5f;
            if (count > 0) {
                v[size_t(at)] = 9.0f;
                v[size_t(count - 1 - at)] = -9.0f;
            }
            // The expected pair is folded with the same less-than comparisons as the model,
            // starting from 0.25 for both.
            float high = 0.25f, low = 0.25f;
            Extremes::ColumnExtremes(v.data(), count, &high, &low);
            float wantHigh = 0.25f, wantLow = 0.25f;
            for (const float x : v) {
                wantHigh = wantHigh < x ? x : wantHigh;
                wantLow = x < wantLow ? x : wantLow;
            }
            EXPECT_EQ(high, wantHigh);
            EXPECT_EQ(low, wantLow);
            // A column already holding a high and a low apart.
            float apartHigh = 0.75f, apartLow = -0.75f;
            Extremes::ColumnExtremes(v.data(), count, &apartHigh, &apartLow);
            EXPECT_EQ(apartHigh, std::max(wantHigh, 0.75f));
            EXPECT_EQ(apartLow, std::min(wantLow, -0.75f));
            // A NaN start must stay NaN on both sides, since no comparison against it is ever
            // true.
            float nanHigh = nan, nanLow = nan;
            Extremes::ColumnExtremes(v.data(), count, &nanHigh, &nanLow);
            EXPECT_TRUE(std::isnan(nanHigh));
            EXPECT_TRUE(std::isnan(nanLow));
        }
}

// store[0] holds 1e6 and the frame sees only store[1..4], all zero. Any read of the sentinel would
// pull a point off y 100.
TEST_F(PolylineTest, NothingOutsideTheDataIsRead)
{
    // A sentinel just before the store, which would be drawn at the top if read.
    std::vector<float> store{1e6f, 0.0f, 0.0f, 0.0f, 0.0f};
    f = Make<CWaveFrame>();
    f->m_rcPlot = RECT{0, 0, 400, 200};
    f->SetData(4, store.data() + 1);
    MetricsDC dc(8, 16);
    // The ranges are empty, starting before the data, running past its end, and lying wholly past
    // it.
    struct Range {
        float a, b;
    } ranges[] = {{0, -1}, {-1, 3}, {2, 9}, {7, 9}};
    for (const Range& r : ranges) {
        f->SetRange(r.a, r.b);
        // With y offset 100 and scale -1, each zero maps to y 100, which the loop below requires
        // of every point.
        f->DrawPolyline(&dc, store.data() + 1, 100.0, 50.0, -1.0, 100.0, 0, 200, kTrace, 0);
    }
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
        for (const POINT& p : r.points)
            EXPECT_EQ(p.y, 100) << r.ToString();
    dc.Clear();
    // Null data records nothing.
    f->DrawPolyline(&dc, nullptr, 1.0, 0.0, -1.0, 100.0, 0, 200, kTrace, 0);
    EXPECT_TRUE(dc.Records().empty());
}

}  // namespace

// The wavelet frame: which levels are shown and how they are labelled, the bar graph's columns
// on pixels, the printer's colours, and that the pointer leaves it alone.
#include "FrameTestSupport.h"
#include "res/Strings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class WaveletTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        res::RegisterStrings();
    }
    // A frame over n samples at rate with levels 1..15 and coefficients of value 50.
    std::unique_ptr<CWaveletFrame> Frame(int n, int rate)
    {
        m_wave.assign(size_t(n), 30.0f);
        m_coeffs.assign(size_t(n), 50.0f);
        auto f = Make<CWaveletFrame>();
        WAVEFORMATEX fmt = Format(2, 16, rate);
        f->SetWaveFormat(&fmt);
        f->SetData(n, m_wave.data());
        f->SetOverlayData(m_coeffs.data());
        f->SetRange(0.0f, float(n - 1));
        f->SetYRange(100.0f, -100.0f, 0);
        f->SetLevelYRange(100.0, -100.0);
        f->SetLevelRange(1, 15);
        f->SetGraphMethod(1);
        f->SetFrameRect(0, 0, 640, 800);
        return f;
    }
    std::vector<std::string> Texts(const MetricsDC& dc)
    {
        std::vector<std::string> out;
        for (const DCRecord& r : dc.Of(DCRecord::Op::Text))
            out.push_back(r.text);
        return out;
    }
    std::vector<float> m_wave, m_coeffs;
};

TEST_F(WaveletTest, LevelsFollowTheBlockLengthAndTheRateWithTheirBandLabels)
{
    struct Case {
        int n, rate, deepest;
        const char* level1[2];
        const char* deepestLabel;
    } cases[] = {
        {2048, 44100, 11, {"11K - ", "22KHz"}, "11 - "},
        {65536, 96000, 14, {"24K - ", "48KHz"}, "0 - "},
        {65536, 11025, 11, {"2.8K - ", "5.5KHz"}, "0 - "},
        {1 << 16, 192000, 15, {"48K - ", "96KHz"}, "0 - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        auto f = Frame(c.n, c.rate);
        MetricsDC dc(8, 16);
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        EXPECT_EQ(f->m_nLevelFrom, 1);
        EXPECT_EQ(f->m_nLevelTo, c.deepest);
        EXPECT_EQ(dc.Of(DCRecord::Op::Rectangle).size(), size_t(c.deepest + 1));
        const std::vector<std::string> texts = Texts(dc);
        auto at = std::find(texts.begin(), texts.end(), "Wave");
        ASSERT_NE(at, texts.end());
        ASSERT_GE(texts.end() - at, 3);
        EXPECT_EQ(at[1], c.level1[0]);
        EXPECT_EQ(at[2], c.level1[1]);
        EXPECT_EQ(texts.end()[-3], c.deepestLabel);  // before the channel label
        EXPECT_EQ(texts.back(), "Ch1");
    }
}

TEST_F(WaveletTest, BarsStandAtTheRightEdgeOfTheirSlotsWithoutTheLast)
{
    auto f = Frame(16, 44100);
    f->SetLevelRange(1, 1);  // level 1: 8 coefficients at [8, 16)
    f->SetFrameRect(0, 0, 200, 120);
    Canvas canvas(200, 120);
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    const int left = f->m_rcPlot.left, right = f->m_rcPlot.right;
    ASSERT_GT(right - left, 20);
    // A row between the zero line and the bars' top holds only the bars.
    const int top = f->m_nStripTop[1], bottom = f->m_nStripBottom[1];
    const int zero = (top + bottom) / 2;
    const int row = zero - (zero - top) / 4;
    std::vector<int> columns;
    for (int x = left + 1; x <= right; ++x)
        if (canvas.At(x, row) == f->m_crTrace)
            columns.push_back(x);
    std::vector<int> expected;
    for (int i = 0; i < 7; ++i)
        expected.push_back(int((i + 1) * double(right - left) / 7 + left + 0.5));
    EXPECT_EQ(columns, expected);
}

TEST_F(WaveletTest, PrinterDrawsLevelsBlueAndTheWaveRed)
{
    auto f = Frame(1024, 48000);
    f->SetGraphMethod(0);
    f->SetColors(kWindow, kFrame, kPlot, 0x00A000, 0x0000A0, kTrace3, kCursor);
    MetricsDC dc(8, 16, platform::DCKind::Printer);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    int blue = 0, red = 0;
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line)) {
        blue += r.penColor == 0xFF0000;
        red += r.penColor == 0x0000FF;
        EXPECT_NE(r.penColor, 0x00A000u);
        EXPECT_NE(r.penColor, 0x0000A0u);
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(red, 0);
}

TEST_F(WaveletTest, CommonAutoScaleIsSymmetricAndHoldsZero)
{
    auto f = Frame(64, 44100);
    f->SetYRange(1.0f, -1.0f, 1);
    f->SetCommonScale(1);
    m_coeffs[40] = -70.0f;  // level 1
    m_coeffs[20] = 20.0f;   // level 2
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    for (int k = 1; k <= f->m_nLevelTo; ++k) {
        EXPECT_EQ(f->m_fLevelMax[k - 1], 70.0f) << k;
        EXPECT_EQ(f->m_fLevelMin[k - 1], -70.0f) << k;
    }
    EXPECT_EQ(f->m_fYMax, 30.0f);
    EXPECT_EQ(f->m_fYMin, -30.0f);
}

// Auto scale of strips whose values all have one sign: the upper label is the positive limit.
TEST_F(WaveletTest, AutoScaleLimitsReadUpperAboveLowerWhateverTheSign)
{
    struct Case {
        float wave, coeff;
        const char* top;
        const char* bottom;
    } cases[] = {
        {-30.0f, -6.0f, "    6 ", "   -6 "},
        {30.0f, 6.0f, "    6 ", "   -6 "},
        {-30.0f, -70.0f, "   70 ", "  -70 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coeff);
        auto f = Frame(16, 44100);
        f->SetYRange(1.0f, -1.0f, 1);
        f->SetLevelRange(4, 4);  // level 4: the single coefficient at index 1
        std::fill(m_wave.begin(), m_wave.end(), c.wave);
        std::fill(m_coeffs.begin(), m_coeffs.end(), 0.0f);
        m_coeffs[1] = c.coeff;
        MetricsDC dc(8, 16);
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        EXPECT_GT(f->m_fLevelMax[3], f->m_fLevelMin[3]);
        EXPECT_GT(f->m_fYMax, f->m_fYMin);
        EXPECT_EQ(f->m_fYMax, std::fabs(c.wave));
        // The strip's labels: upper limit at its top, lower at its bottom.
        std::string top, bottom;
        for (const DCRecord& r : dc.Of(DCRecord::Op::Text)) {
            if (r.points[0].y == f->m_nStripTop[1] + 2)
                top = r.text;
            if (r.points[0].y == f->m_nStripBottom[1] - 16)
                bottom = r.text;
        }
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

// The pass fills the background only around the strips, whose own boxes cover the rest: over a
// canvas of any colour it draws every pixel of its frame and none outside, in either graph.
TEST_F(WaveletTest, APassDrawsEveryPixelOfItsFrameWhateverWasUnderIt)
{
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        const RECT frame{30, 20, 670, 820};
        QImage pictures[2];
        const COLORREF under[2] = {0x000000, 0xFF00FF};
        for (int k = 0; k < 2; ++k) {
            auto f = Frame(2048, 44100);
            f->SetGraphMethod(method);
            f->SetFrameRect(frame.left, frame.top, frame.right, frame.bottom);
            Canvas canvas(700, 860);
            canvas.dc.FillSolidRect(0, 0, 700, 860, under[k]);
            ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
            pictures[k] = canvas.bitmap.GetImage()->copy();
            EXPECT_EQ(canvas.At(frame.left - 1, frame.top - 1), under[k]);
            EXPECT_EQ(canvas.At(frame.right, frame.bottom), under[k]);
        }
        int differ = 0;
        for (int y = int(frame.top); y < frame.bottom; ++y)
            for (int x = int(frame.left); x < frame.right; ++x)
                differ += pictures[0].pixel(x, y) != pictures[1].pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

// On pixels the strips' lines and the grid's go to the DC in one call each: the picture is the
// one the lines drawn one by one give, in either graph, for dense and sparse levels and frames
// of several widths.
TEST_F(WaveletTest, LinesInOneCallAreTheLinesOneByOne)
{
    struct Case {
        int n, from, to, width, method, autoScale;
    } cases[] = {
        {8192, 1, 13, 700, 1, 1}, {8192, 1, 13, 700, 0, 1}, {2048, 1, 11, 300, 1, 0},
        {64, 1, 6, 640, 0, 0},    {4096, 3, 9, 1200, 1, 1}, {16, 1, 4, 90, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " points, width " << c.width << ", graph " << c.method);
        QImage pictures[2];
        for (int k = 0; k < 2; ++k) {
            auto f = Frame(c.n, 44100);
            for (int i = 0; i < c.n; ++i) {
                m_wave[size_t(i)] = float(3000.0 * std::sin(0.37 * i));
                const double v = 80.0 * std::sin(0.11 * i) * std::cos(0.013 * i * i);
                m_coeffs[size_t(i)] = i % 97 == 0 ? 900.0f : i % 5 == 0 ? 0.0f : float(v);
            }
            f->SetYRange(1.0f, -1.0f, c.autoScale);
            f->SetLevelRange(c.from, c.to);
            f->SetGraphMethod(c.method);
            f->SetFrameRect(0, 0, c.width, 700);
            Canvas canvas(c.width, 700);
            CWaveletFrame::DrawLinesOneByOne(k == 1);
            const BOOL drawn = f->Draw(&canvas.dc, nullptr);
            CWaveletFrame::DrawLinesOneByOne(false);
            ASSERT_TRUE(drawn);
            pictures[k] = canvas.bitmap.GetImage()->copy();
        }
        int differ = 0;
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < c.width; ++x)
                differ += pictures[0].pixel(x, y) != pictures[1].pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(WaveletTest, ThePointerHasNoEffect)
{
    auto f = Frame(2048, 44100);
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    dc.Clear();
    POINT p{300, 300};
    EXPECT_FALSE(f->Track(&dc, 0, &p, 0));
    EXPECT_TRUE(f->OnLButtonDown(&dc, 0, p, nullptr));
    EXPECT_TRUE(f->OnLButtonDblClk(&dc, 0, p, nullptr));
    EXPECT_TRUE(dc.Records().empty());
    EXPECT_EQ(f->m_bDrawn, 0);
}

}  // namespace

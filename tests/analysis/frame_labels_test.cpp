// What the frames write as text, measured on a face whose digits are wider than its average
// character: the label boxes of the spectrum, 3-D and chart axes (apart, inside the frame, off
// the unit, in the spectrum's forms), and the cursor readouts (their unit, and the old readout's
// cell cleared before a new one is written).
#include "FrameTestSupport.h"
#include "WaterfallFixture.h"
#include "analysis/FFT2DFrame.h"
#include "analysis/TransFrame.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool Overlap(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Average width 6, every character 9 wide, 16 high.
MetricsDC WideDigits() { return MetricsDC(6, 16, platform::DCKind::Window, 9); }

// The texts drawn but those of skip, each with the cell it covers.
struct Written {
    std::string text;
    RECT box;
};
std::vector<Written> WrittenTexts(const MetricsDC& dc, const std::vector<std::string>& skip = {})
{
    std::vector<Written> out;
    for (const DCRecord& r : dc.Of(DCRecord::Op::Text))
        if (std::find(skip.begin(), skip.end(), r.text) == skip.end())
            out.push_back({r.text, dc.BoxAt(r.points[0].x, r.points[0].y, r.text, r.align)});
    return out;
}

// No two texts share a pixel and each lies between left and right.
void ExpectApartAndInside(const std::vector<Written>& texts, int left, int right)
{
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_GE(texts[i].box.left, left) << texts[i].text;
        EXPECT_LE(texts[i].box.right, right) << texts[i].text;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(texts[i].box, texts[j].box)) << texts[j].text << " / " << texts[i].text;
    }
}

bool Has(const std::vector<Written>& texts, const std::string& text)
{
    return std::any_of(texts.begin(), texts.end(), [&](const Written& w) { return w.text == text; });
}

class FrameLabelTest : public WaterfallTest {};

TEST_F(FrameLabelTest, SpectrumLabelsKeepApartAndInsideTheFrameAtEveryZoom)
{
    struct Case {
        int axis;
        double lo, hi;
    } cases[] = {
        {0, 10000, 12000}, {0, 0, 22050}, {0, 0, 1000}, {1, 20, 20000}, {1, 1000, 1300}, {2, 20, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo + c.hi + c.axis);
        auto f = Make<CFFT2DFrame>();
        f->SetFrameRect(0, 0, 900, 500);
        f->m_rcPlot = RECT{48, 16, 882, 468};
        f->m_nCharWidth = 6;
        f->m_nCharHeight = 16;
        f->SetXAxisType(c.axis);
        MetricsDC dc = WideDigits();
        f->DrawFreqLabels(&dc, c.lo, c.hi);
        const auto labels = WrittenTexts(dc, {"Hz"});  // the unit has a row of its own
        EXPECT_GE(labels.size(), 3u);
        ExpectApartAndInside(labels, 0, 900);
    }
}

TEST_F(FrameLabelTest, TimeGraphFrequencyLabelsReadLikeTheSpectrumAndKeepOffTheUnit)
{
    struct Case {
        int kind, axis;
        int x0, y0, x1, y1;
        const char* expected[2];
    } cases[] = {
        {1, 1, 600, 100, 600, 500, {"100", "1.0 K"}},  // the chart's right side
        {2, 1, 100, 500, 700, 500, {"100", "1.0 K"}},  // the 3-D floor's front edge
        {0, 1, 200, 100, 300, 500, {"100", "1.0 K"}},  // the 3-D floor's left side
        {1, 0, 600, 100, 600, 500, {"10000.0", "20000.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.axis);
        auto f = Frame(1);
        f->SetXAxisType(c.axis);
        f->SetRange(20.0f, 22050.0f);
        f->SetSliceBins();
        f->m_nCharWidth = 6;
        f->m_nCharHeight = 16;
        f->m_nFloorLeft = 50;
        MetricsDC dc = WideDigits();
        f->DrawEdgeLabels(&dc, c.x0, c.y0, c.x1, c.y1, c.kind);
        const auto texts = WrittenTexts(dc);
        ASSERT_GE(texts.size(), 4u);
        EXPECT_TRUE(Has(texts, "Hz"));
        for (const char* e : c.expected)
            EXPECT_TRUE(Has(texts, e)) << e;
        ExpectApartAndInside(texts, 0, 800);
    }
}

TEST_F(FrameLabelTest, CursorReadoutsCarryTheirUnitAndClearTheCellOfTheOneBefore)
{
    struct Case {
        bool trans;
        int channel, db;
        const char* unit;  // null: a plain number
    } cases[] = {
        {true, 1, 0, "deg"}, {true, 1, 1, "deg"}, {true, 0, 0, "dB"}, {false, 0, 1, "dB"}, {false, 0, 0, nullptr},
    };
    std::vector<float> spectrum(4800);
    for (int i = 0; i < 4800; ++i)
        spectrum[size_t(i)] = float(20 + (i * 7) % 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trans) + std::to_string(c.channel) + std::to_string(c.db));
        std::unique_ptr<CFFT2DFrame> f;
        if (c.trans)
            f = Make<CTransFrame>();
        else
            f = Make<CFFT2DFrame>();
        f->m_nChannel = c.channel;
        f->m_bDB = c.db;
        f->m_wfx.nSamplesPerSec = 48000;
        ShowSpectrum(*f, 4800, spectrum.data(), 0, 2000);
        MetricsDC dc = WideDigits();
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        const auto xOf = [&](int bin) { return int(bin * f->m_dXScale + f->m_dXOffset + 0.5); };
        POINT p{xOf(50), 250};
        ASSERT_TRUE(f->Track(&dc, 0, &p, 0));
        const std::string first = dc.Of(DCRecord::Op::Text).back().text;
        const RECT firstBox = dc.BoxAt(f->m_rcPlot.right, f->m_rcPlot.top, first, TA_RIGHT | TA_BOTTOM);
        dc.Clear();
        p = POINT{xOf(120), 250};
        ASSERT_TRUE(f->Track(&dc, 0, &p, 0));
        const auto texts = dc.Of(DCRecord::Op::Text);
        ASSERT_FALSE(texts.empty());
        const std::string readout = texts.back().text;
        EXPECT_NE(readout.find("Hz"), std::string::npos) << readout;
        if (c.unit) {
            EXPECT_NE(readout.find(c.unit), std::string::npos) << readout;
        }
        if (!c.unit || std::string(c.unit) == "deg") {
            EXPECT_EQ(readout.find("dB"), std::string::npos) << readout;
        }
        // The cell of the readout before is filled with the window colour.
        bool cleared = false;
        for (const DCRecord& r : dc.Of(DCRecord::Op::FillRect))
            cleared = cleared || (r.brushColor == kWindow && r.rect.left == firstBox.left &&
                                  r.rect.right == firstBox.right && r.rect.top == firstBox.top &&
                                  r.rect.bottom == firstBox.bottom);
        EXPECT_TRUE(cleared) << first;
    }
}

}  // namespace

// The waveform frame's own operations: XOR cross-hair, band and play line on pixels, the trace
// of silence, overlay markers and readouts as recorded drawing, the drag's popup, and the time
// zoom with its stack.
#include "FrameTestSupport.h"
#include "platform/PopupMenu.h"
#include "res/Menus.h"
#include "res/Strings.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

// The controller side of the pointer: records the analyses the frames ask for.
struct FakePointerOwner : IFramePointerOwner {
    void AnalyzeAtTime(double seconds) override { analyses.push_back(seconds); }
    std::vector<double> analyses;
};

class WaveGraphTest : public FrameTest {
    using WaveGraphTestBase = FrameTest;

protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        res::RegisterStrings();
        m_owner->SetPointerOwner(&m_pointer);
        m_owner->SetRedrawRequest([this] { ++m_redraws; });
        m_previousMenus = platform::SetPopupMenus(&m_menus);
        // 10 s of a 100 Hz stereo 16-bit file, shown whole: one sample per index.
        m_owner->m_wfx = Format(2, 16, 100);
        m_owner->m_llDispStart = 0;
        m_owner->m_llDispEnd = 1000 * 4;
        m_wave.state.bFileLoaded = 1;
        m_wave.state.nBlockFrames = 50;
        for (int i = 0; i < kPoints; ++i)
            m_data[i] = float(60.0 * std::sin(i * 0.05));
        f = Make<CWaveFrame>();
        f->SetWaveWnd(m_wave.Handle());
        f->SetWaveFormat(&m_owner->m_wfx);
        f->SetFrameRect(0, 0, 600, 300);
        f->SetYRange(-100.0f, 100.0f, 0);
        f->SetData(kPoints, m_data.data());
        f->SetRange(0.0f, float(kPoints - 1));
    }
    void TearDown() override
    {
        platform::SetPopupMenus(m_previousMenus);
        WaveGraphTestBase::TearDown();
    }
    QImage Draw()
    {
        EXPECT_TRUE(f->Draw(&canvas.dc, nullptr));
        return *canvas.bitmap.GetImage();
    }
    // The plot's inside, where cross-hair, band and play line go (the readout lies above it).
    QImage Plot() const
    {
        const RECT& r = f->m_rcPlot;
        return canvas.bitmap.GetImage()->copy(r.left, r.top + 1, r.right - r.left + 1,
                                              r.bottom - r.top);
    }
    int X(double seconds) const { return f->m_rcPlot.left + int(seconds * 100.0 * f->m_dXScale); }
    int MidY() const { return (f->m_rcPlot.top + f->m_rcPlot.bottom) / 2; }
    BOOL Move(int x) { POINT p{x, MidY()}; return f->Track(&canvas.dc, 0, &p, 0); }

    static constexpr int kPoints = 1001;
    FakeAudioWindow m_wave;
    FakePointerOwner m_pointer;
    platform::ScriptedPopupMenus m_menus;
    platform::IPopupMenus* m_previousMenus = nullptr;
    int m_redraws = 0;
    std::vector<float> m_data = std::vector<float>(kPoints);
    Canvas canvas{600, 300};
    std::unique_ptr<CWaveFrame> f;
};

TEST_F(WaveGraphTest, CrossHairsAreSelfInverseAndAFullDrawingForgetsTheOldOne)
{
    Draw();
    const QImage base = Plot();
    ASSERT_TRUE(Move(X(2.0)));
    EXPECT_NE(Plot(), base);
    ASSERT_TRUE(Move(X(6.0)));
    const QImage moved = Plot();

    // A redraw without a set-up, then a move: only the new cross-hair (nothing inverted at
    // the old place).
    Draw();
    EXPECT_EQ(Plot(), base);
    ASSERT_TRUE(Move(X(6.0)));
    EXPECT_EQ(Plot(), moved);
    EXPECT_NEAR(f->m_nCursor, 600, 1);
}

TEST_F(WaveGraphTest, DragShowsTheBandAndItsCancelledReleaseLeavesNone)
{
    Draw();
    ASSERT_TRUE(Move(X(7.0)));
    const QImage crossAt7 = Plot();
    Draw();
    POINT press{X(2.0), MidY()};
    ASSERT_TRUE(f->OnLButtonDown(&canvas.dc, 0, press, nullptr));
    EXPECT_FALSE(f->OnLButtonDown(&canvas.dc, 0, press, nullptr));  // already dragging
    Move(X(4.0));
    Move(X(3.0));
    // The band covers the columns between the anchor and the pointer.
    const int inside = X(2.5);
    EXPECT_NE(canvas.At(inside, MidY() - 20), f->m_crPlot);
    Move(X(7.0));
    ASSERT_TRUE(f->OnLButtonUp(&canvas.dc, 0, POINT{X(7.0), MidY()}, nullptr));
    EXPECT_EQ(Plot(), crossAt7);  // no band, no stray column at the anchor
    ASSERT_EQ(m_menus.Log().size(), 1u);
    const auto& shown = m_menus.Log()[0];
    EXPECT_EQ(shown.origin.kind, FRAME_WAVE);
    ASSERT_EQ(shown.items.size(), 5u);
    EXPECT_EQ(shown.items[0].id, res::ID_WAVE_ZOOM);
    EXPECT_EQ(shown.items[0].text, "ｽﾞｰﾑ(&Z)");
    EXPECT_EQ(shown.items[2].id, res::ID_WAVE_FFT);
    EXPECT_EQ(f->m_ptDragStart.x, X(2.0));
    EXPECT_EQ(f->m_ptDragEnd.x, X(7.0));

    // A vertical drag opens no menu and leaves no band either.
    Draw();
    ASSERT_TRUE(f->OnLButtonDown(&canvas.dc, 0, POINT{X(7.0), MidY() - 30}, nullptr));
    ASSERT_TRUE(f->OnLButtonUp(&canvas.dc, 0, POINT{X(7.0), MidY() + 30}, nullptr));
    EXPECT_EQ(m_menus.Log().size(), 1u);
    EXPECT_EQ(Plot(), crossAt7);
}

TEST_F(WaveGraphTest, RepeatPlayMovesOneLineAndAPendingRepaintStartsAfresh)
{
    m_wave.state.bRepeatPlay = 1;
    m_owner->m_bRepaintPending = 1;
    const QImage base = Draw();  // the full drawing of a repaint
    EXPECT_EQ(m_wave.state.bPlayLineReset, 1);
    m_owner->m_bRepaintPending = 0;
    auto changedColumns = [&](const QImage& before) {
        std::set<int> columns;
        const QImage now = *canvas.bitmap.GetImage();
        for (int x = 0; x < now.width(); ++x)
            for (int y = f->m_rcPlot.top + 1; y < f->m_rcPlot.bottom; ++y)
                if (now.pixel(x, y) != before.pixel(x, y))
                    columns.insert(x);
        return columns;
    };
    auto passAt = [&](double seconds) {
        m_owner->m_llAnalysisPos = int64(seconds * 400.0);
        f->Draw(&canvas.dc, nullptr);
    };
    passAt(2.0);
    EXPECT_EQ(m_wave.state.bPlayLineReset, 0);
    passAt(5.0);
    std::set<int> columns = changedColumns(base);
    ASSERT_FALSE(columns.empty());
    EXPECT_GE(*columns.begin(), X(5.0) - 1);
    EXPECT_LE(*columns.rbegin(), X(5.0) + 1);

    // A paint in between redraws in full; the line drawn over is not erased again.
    m_owner->m_bRepaintPending = 1;
    Draw();
    EXPECT_TRUE(changedColumns(base).empty());
    m_owner->m_bRepaintPending = 0;
    passAt(8.0);
    columns = changedColumns(base);
    ASSERT_FALSE(columns.empty());
    EXPECT_GE(*columns.begin(), X(8.0) - 1);
    EXPECT_LE(*columns.rbegin(), X(8.0) + 1);
}

TEST_F(WaveGraphTest, SilenceLiesOnTheZeroLineWithFixedAndAutomaticRanges)
{
    std::fill(m_data.begin(), m_data.end(), 0.0f);
    for (int autoScale : {0, 1}) {
        SCOPED_TRACE(autoScale);
        f->SetYRange(0.0f, 0.0f, autoScale);
        Draw();
        const std::vector<int> rows = canvas.RowsOf(X(5.0), f->m_crTrace);
        ASSERT_FALSE(rows.empty());
        EXPECT_NEAR(rows.front(), MidY(), 1);
        EXPECT_NEAR(rows.back(), MidY(), 1);
    }
}

TEST_F(WaveGraphTest, EveryColumnOfASweepKeepsTheHighestAndLowestOfItsSamples)
{
    // 400,000 samples of a sweep from 5 Hz to 20 kHz at 44.1 kHz on about 500 columns, with a
    // rising envelope and a one-sample click between any regular sampling grid.
    const int n = 400000;
    std::vector<float> sweep(n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        const double hz = 5.0 * std::pow(4000.0, double(i) / n);
        phase += 2.0 * M_PI * hz / 44100.0;
        sweep[i] = float((20.0 + 60.0 * i / n) * std::sin(phase));
    }
    sweep[123457] = 97.0f;
    sweep[300001] = -98.0f;
    f->SetData(n, sweep.data());
    f->SetRange(0.0f, float(n - 1));
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));

    // The same mapping as the frame's, applied to every sample here.
    const RECT& p = f->m_rcPlot;
    std::map<int, std::pair<int, int>> expected;  // column: top-most and bottom-most y
    for (int i = 0; i < n; ++i) {
        const int x = int(i * f->m_dXScale + f->m_dXOffset + 0.5);
        const int y = std::clamp(int(sweep[i] * f->m_dYScale + f->m_dYOffset + 0.5),
                                 int(p.top), int(p.bottom));
        auto [it, added] = expected.try_emplace(x, y, y);
        it->second.first = std::min(it->second.first, y);
        it->second.second = std::max(it->second.second, y);
    }
    std::map<int, std::pair<int, int>> drawn;
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line)) {
        if (r.penColor != f->m_crTrace)
            continue;
        for (const POINT& q : r.points) {
            auto [it, added] = drawn.try_emplace(q.x, q.y, q.y);
            it->second.first = std::min(it->second.first, int(q.y));
            it->second.second = std::max(it->second.second, int(q.y));
        }
    }
    ASSERT_GT(expected.size(), 400u);
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(drawn[int(123457 * f->m_dXScale + f->m_dXOffset + 0.5)].first,
              int(97.0 * f->m_dYScale + f->m_dYOffset + 0.5));
}

// On a bitmap the trace goes out as one polyline: its pixels are those of the column strokes
// drawn one line at a time, as a recording DC logs them, for many samples per column (a sweep
// with clicks), about two per column, fewer samples than columns, and flat stretches.
TEST_F(WaveGraphTest, OnABitmapTheTraceHasThePixelsOfItsStrokesDrawnOneByOne)
{
    struct Case {
        const char* name;
        int n;
        std::function<float(int)> value;
    };
    const Case cases[] = {
        {"sweep with clicks", 400000, [](int i) {
             if (i == 123457)
                 return 97.0f;
             return float((20.0 + 60.0 * i / 400000) * std::sin(1e-9 * double(i) * i + 0.01 * i));
         }},
        {"two per column", 1000, [](int i) { return float(60.0 * std::sin(i * 0.05)); }},
        {"fewer than columns", 200, [](int i) { return float(70.0 * std::sin(i * 0.3)); }},
        {"flat stretches", 3000, [](int i) { return (i / 400) % 2 ? 40.0f : -25.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> v(size_t(c.n));
        for (int i = 0; i < c.n; ++i)
            v[size_t(i)] = c.value(i);
        f->SetData(c.n, v.data());
        f->SetRange(0.0f, float(c.n - 1));
        Canvas drawn(600, 300);
        ASSERT_TRUE(f->Draw(&drawn.dc, nullptr));
        CRecordingDC log(platform::DCKind::Memory);
        ASSERT_TRUE(f->Draw(&log, nullptr));
        Canvas strokes(600, 300);
        int lines = 0;
        for (const DCRecord& r : log.Records()) {
            if (r.op != DCRecord::Op::Line || r.penColor != f->m_crTrace)
                continue;
            CPen pen(r.penStyle, r.penWidth, r.penColor);
            CPen* old = strokes.dc.SelectObject(&pen);
            strokes.dc.MoveTo(r.points[0]);
            strokes.dc.LineTo(r.points[1]);
            strokes.dc.SelectObject(old);
            ++lines;
        }
        ASSERT_GT(lines, 100);
        int differ = 0, trace = 0;
        const RECT& p = f->m_rcPlot;
        for (int y = p.top; y < p.bottom; ++y)
            for (int x = p.left; x < p.right; ++x) {
                const bool want = strokes.At(x, y) == f->m_crTrace;
                trace += want;
                differ += want != (drawn.At(x, y) == f->m_crTrace);
            }
        EXPECT_GT(trace, 200);
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(WaveGraphTest, UndrawnOrBusyFramesIgnoreThePointer)
{
    POINT p{300, 150};
    EXPECT_FALSE(f->Track(&canvas.dc, 0, &p, 0));
    EXPECT_FALSE(f->OnLButtonDblClk(&canvas.dc, 0, p, nullptr));
    EXPECT_FALSE(f->OnRButtonUp(&canvas.dc, 0, p, nullptr));
    f->m_pData = nullptr;
    EXPECT_FALSE(f->Draw(&canvas.dc, nullptr));
    EXPECT_EQ(f->m_bDrawn, 0);
    f->SetData(kPoints, m_data.data());
    Draw();
    f->SetInactive(1);
    EXPECT_FALSE(Move(X(3.0)));
    f->SetInactive(0);
    // A double click analyses at the clicked time, in seconds from the start of the data.
    m_owner->m_llDispStart = 400 * 100;  // the window starts at 100 s
    EXPECT_TRUE(f->OnLButtonDblClk(&canvas.dc, 0, POINT{X(2.5), MidY()}, nullptr));
    ASSERT_EQ(m_pointer.analyses.size(), 1u);
    EXPECT_NEAR(m_pointer.analyses[0], 102.5, 0.02);
}

// Recorded drawing with 8 x 16 characters: a plot from x 64 to 1064, one pixel per sample.
class WaveReadoutTest : public WaveGraphTest {
protected:
    void SetUp() override
    {
        WaveGraphTest::SetUp();
        f->SetFrameRect(0, 0, 1088, 300);
        EXPECT_TRUE(f->Draw(&dc, nullptr));
        ASSERT_EQ(f->m_rcPlot.left, 64);
        ASSERT_EQ(f->m_rcPlot.right, 1064);
        dc.Clear();
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const DCRecord& r : dc.Of(DCRecord::Op::Text))
            out.push_back(r.text);
        dc.Clear();
        return out;
    }
    MetricsDC dc{8, 16};
};

TEST_F(WaveReadoutTest, ReadoutsOfTimeAndOfADrag)
{
    POINT p{64 + 250, 100};
    ASSERT_TRUE(f->Track(&dc, 0, &p, 0));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(31, ' ') + "2.5sec "});

    ASSERT_TRUE(f->OnLButtonDown(&dc, 0, POINT{64 + 100, 100}, nullptr));
    dc.Clear();
    p = POINT{64 + 125, 100};
    ASSERT_TRUE(f->Track(&dc, 0, &p, 0));
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("    Delta(0.250sec 1/t:4.0Hz) 1.", 0), 0u) << texts[0];
    EXPECT_EQ(texts[0].substr(texts[0].size() - 4), "sec ");

    // Back at the drag start: no text at all, the previous one stays.
    p = POINT{64 + 100, 100};
    ASSERT_TRUE(f->Track(&dc, 0, &p, 0));
    EXPECT_TRUE(Texts().empty());
    for (const DCRecord& r : dc.Records())
        EXPECT_NE(r.op, DCRecord::Op::Text);
}

TEST_F(WaveReadoutTest, MarkersStandAtTheirOverlaysTimesInsideThePlot)
{
    struct Slot {
        int inUse0, inUse1;
        double time;
        COLORREF color;
    } markers[] = {
        {1, 0, 2.0, 0x0000A0},   // a marker at 2 s
        {0, 1, 3.0, 0x0000A1},   // the other channel's
        {1, 1, -1.0, 0x0000A2},  // no time
        {1, 1, 60.0, 0x0000A3},  // beyond the plot
        {1, 1, 7.5, 0x0000A4},   // a marker at 7.5 s
    };
    for (size_t i = 0; i < std::size(markers); ++i) {
        OverlaySpectrum& o = m_owner->m_overlays[i];
        o.bInUse[0] = markers[i].inUse0;
        o.bInUse[1] = markers[i].inUse1;
        o.dTime = markers[i].time;
        o.color = markers[i].color;
    }
    f->DrawMarkers(&dc);
    const std::vector<DCRecord> lines = dc.Of(DCRecord::Op::Line);
    ASSERT_EQ(lines.size(), 2u) << dc.Dump();
    EXPECT_EQ(lines[0].penColor, 0x0000A0u);
    EXPECT_EQ(lines[0].penWidth, 2);
    EXPECT_EQ(lines[0].points[0].x, 64 + 200 + 1);
    EXPECT_EQ(lines[1].penColor, 0x0000A4u);
    EXPECT_EQ(lines[1].points[0].x, 64 + 750 + 1);
    for (OverlaySpectrum& o : m_owner->m_overlays)
        o.bInUse[0] = o.bInUse[1] = 0;
}

TEST_F(WaveReadoutTest, TitleCarriesTheChannelAndTheRmsOfTheAnalysedBlock)
{
    f->m_nChannel = 1;
    EXPECT_TRUE(f->Draw(&dc, nullptr));
    bool found = false;
    for (const std::string& t : Texts())
        found = found || t.rfind("Ch2 Effective Value : ", 0) == 0;
    EXPECT_TRUE(found);
}

TEST_F(WaveReadoutTest, ZoomInPushesTheSelectionAndTheRightButtonPopsIt)
{
    CFrameSet& set = *m_owner;
    m_wave.state.llPosition = 4000;
    f->m_ptDragStart = POINT{64 + 300, 50};
    f->m_ptDragEnd = POINT{64 + 300, 90};
    f->ZoomIn();  // both ends on one sample: nothing
    EXPECT_EQ(set.m_nZoomDepth, 0);

    f->m_ptDragEnd = POINT{64 + 100, 90};
    f->ZoomIn();
    EXPECT_EQ(set.m_nZoomDepth, 1);
    EXPECT_EQ(set.m_llZoomStack[0], 4000);
    EXPECT_EQ(m_wave.state.llPosition, 100 * 4);
    EXPECT_DOUBLE_EQ(set.m_dWaveRange[1], 2.0);
    f->m_ptDragEnd = POINT{64 + 150, 90};
    f->ZoomIn();
    EXPECT_EQ(set.m_nZoomDepth, 2);
    EXPECT_EQ(set.m_llZoomStack[1], 400);
    EXPECT_EQ(m_wave.state.llPosition, 150 * 4);

    set.m_llDispStart = 123;
    EXPECT_TRUE(f->OnRButtonUp(&dc, 0, POINT{0, 0}, nullptr));
    EXPECT_EQ(set.m_nZoomDepth, 1);
    EXPECT_EQ(m_wave.state.llPosition, 400);  // the position saved by the second zoom
    EXPECT_EQ(set.m_llDispStart, -1);
    EXPECT_EQ(m_redraws, 1);
    set.m_nZoomDepth = 0;
    EXPECT_TRUE(f->OnRButtonUp(&dc, 0, POINT{0, 0}, nullptr));
    EXPECT_EQ(m_redraws, 1);

    // Nine levels at most: the tenth is refused with a message and changes nothing.
    set.m_nZoomDepth = 9;
    m_wave.state.llPosition = 77;
    f->ZoomIn();
    EXPECT_EQ(set.m_nZoomDepth, 9);
    EXPECT_EQ(m_wave.state.llPosition, 77);
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, "これ以上拡大できません。");
}

TEST_F(WaveReadoutTest, SelectionsAsIndexesStayInsideTheDataAndAsBytesFollowTheWindow)
{
    int from = -1, to = -1;
    f->m_ptDragStart = POINT{64 + 700, 10};
    f->m_ptDragEnd = POINT{64 + 200, 10};
    ASSERT_TRUE(f->GetSelectedIndexes(&from, &to));
    EXPECT_EQ(from, 200);
    EXPECT_EQ(to, 700);
    f->m_ptDragEnd = POINT{5000, 10};  // beyond the data
    ASSERT_TRUE(f->GetSelectedIndexes(&from, &to));
    EXPECT_EQ(to, kPoints - 1);
    f->m_ptDragEnd = f->m_ptDragStart;
    EXPECT_FALSE(f->GetSelectedIndexes(&from, &to));
    int64 a = 0, b = 0;
    EXPECT_FALSE(f->GetSelectedBytes(&a, &b));
    m_owner->m_llDispStart = 40000;
    f->m_ptDragEnd = POINT{64 + 200, 10};
    ASSERT_TRUE(f->GetSelectedBytes(&a, &b));
    EXPECT_EQ(a, 40000 + 200 * 4);
    EXPECT_EQ(b, 40000 + 700 * 4);
}

}  // namespace

// The spectrum cursor as pixels (inverted cross, drag band), harmonic lines, and the pointer
// through the frame set: selection, popup menu, zoom and zoom back.
#include "FrameTestSupport.h"
#include "analysis/FFT2DFrame.h"
#include "platform/PopupMenu.h"
#include "res/Menus.h"

#include <QCoreApplication>
#include <QImage>

namespace {

class SpectrumCursorTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // 4800 bins at 48 kHz: bin i is 5 i Hz; the range 0..2000 Hz shows bins 0..400.
        spectrum.assign(4800, 0.0f);
        for (int i = 0; i < 4800; ++i)
            spectrum[i] = float(20 + (i * 7) % 50);
    }
    void Configure(CFFT2DFrame& frame)
    {
        frame.m_wfx.nSamplesPerSec = 48000;
        ShowSpectrum(frame, 4800, spectrum.data(), 0, 2000);
    }
    // A frame drawn on a canvas of its own.
    std::unique_ptr<CFFT2DFrame> Drawn(Canvas& canvas)
    {
        auto f = Make<CFFT2DFrame>();
        Configure(*f);
        EXPECT_TRUE(f->Draw(&canvas.dc, nullptr));
        return f;
    }
    int XOfBin(const CFFT2DFrame& f, int bin) const
    {
        return int(bin * f.m_dXScale + f.m_dXOffset + 0.5);
    }
    static QImage Picture(const Canvas& c) { return c.bitmap.GetImage()->copy(); }

    platform::ScriptedPopupMenus menus;
    platform::ScopedSeam m_menusSeam{platform::SetPopupMenus, &menus};
    std::vector<float> spectrum;
};

TEST_F(SpectrumCursorTest, MovingLeavesThePictureAndOneCrossAtTheLastPoint)
{
    Canvas moved(900, 500), once(900, 500);
    auto a = Drawn(moved);
    auto b = Drawn(once);
    const QImage before = Picture(moved);
    for (int bin : {50, 200, 120}) {
        POINT p{XOfBin(*a, bin), 250};
        ASSERT_TRUE(a->Track(&moved.dc, 0, &p, 0));
    }
    POINT c{XOfBin(*b, 120), 250};
    ASSERT_TRUE(b->Track(&once.dc, 0, &c, 0));
    EXPECT_EQ(Picture(moved), Picture(once));
    EXPECT_EQ(a->m_nCursor, 120);
    // The cross inverts the picture on its column.
    const int x = a->m_nCrossX;
    const int y = a->m_rcPlot.top + 3;
    EXPECT_EQ(moved.At(x, y), (~platform::QRgbToColorRef(before.pixel(x, y))) & 0xFFFFFF);
    EXPECT_EQ(moved.At(x + 30, y), platform::QRgbToColorRef(before.pixel(x + 30, y)));
}

TEST_F(SpectrumCursorTest, ADragBandVanishesAfterTheRelease)
{
    Canvas dragged(900, 500), once(900, 500);
    auto a = Drawn(dragged);
    auto b = Drawn(once);
    const QImage before = Picture(dragged);
    POINT p{XOfBin(*a, 200), 250};
    ASSERT_TRUE(a->OnLButtonDown(&dragged.dc, 0, p, nullptr));
    POINT q{XOfBin(*a, 300), 250};
    ASSERT_TRUE(a->Track(&dragged.dc, 0, &q, 0));
    // While dragging the band between the two points is inverted.
    const int mid = XOfBin(*a, 250);
    EXPECT_NE(dragged.At(mid, a->m_rcPlot.top + 5), platform::QRgbToColorRef(before.pixel(mid, a->m_rcPlot.top + 5)));
    POINT r{XOfBin(*a, 320), 250};
    ASSERT_TRUE(a->OnLButtonUp(&dragged.dc, 0, r, nullptr));
    EXPECT_EQ(a->m_bDragging, 0);
    POINT s{XOfBin(*b, 320), 250};
    ASSERT_TRUE(b->Track(&once.dc, 0, &s, 0));
    // The plot holds the same picture (the readout above it may keep the end of the longer
    // selection text, which its leading blanks do not reach).
    const QRect plot(a->m_rcPlot.left, a->m_rcPlot.top, a->m_rcPlot.right - a->m_rcPlot.left,
                     a->m_rcPlot.bottom - a->m_rcPlot.top);
    EXPECT_EQ(Picture(dragged).copy(plot), Picture(once).copy(plot));
    ASSERT_EQ(menus.Log().size(), 1u);
    const auto& items = menus.Log()[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, res::ID_FREQ_ZOOM);
    EXPECT_EQ(items[0].text, "ｽﾞｰﾑ(&Z)");
    EXPECT_EQ(items[1].id, res::ID_FREQ_CANCEL);
    EXPECT_EQ(items[1].text, "ｷｬﾝｾﾙ(&C)");
    EXPECT_NEAR(a->m_fSelFrom, 1000.0f, 0.01);
    EXPECT_NEAR(a->m_fSelTo, 1600.0f, 0.01);
}

TEST_F(SpectrumCursorTest, AClickWithoutMovementShowsNoMenuAndAPressDuringADragIsRefused)
{
    Canvas canvas(900, 500);
    auto f = Drawn(canvas);
    POINT p{XOfBin(*f, 200), 250};
    ASSERT_TRUE(f->OnLButtonDown(&canvas.dc, 0, p, nullptr));
    EXPECT_FALSE(f->OnLButtonDown(&canvas.dc, 0, p, nullptr));
    EXPECT_TRUE(f->OnLButtonUp(&canvas.dc, 0, p, nullptr));
    EXPECT_TRUE(menus.Log().empty());
    POINT outside{5, 5};
    EXPECT_FALSE(f->OnLButtonDown(&canvas.dc, 0, outside, nullptr));
    EXPECT_FALSE(f->OnLButtonUp(&canvas.dc, 0, outside, nullptr));
}

TEST_F(SpectrumCursorTest, HarmonicLinesStandAtWholeMultiplesInsideThePlot)
{
    auto f = Make<CFFT2DFrame>();
    f->SetData(4800, spectrum.data());
    MapOnePixelPerBin(*f, RECT{0, 0, 450, 300});
    m_owner->HarmonicCursor = 1;
    m_owner->HarmonicTime = 5;
    MetricsDC dc(8, 16);
    f->SetCursorIndex(&dc, 100);
    std::vector<int> vertical;
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
        if (r.points[0].x == r.points[1].x)
            vertical.push_back(r.points[0].x);
    EXPECT_EQ(vertical, (std::vector<int>{100, 200, 300, 400}));  // 500 lies past the right edge
    EXPECT_EQ(f->m_bHarmonicDrawn, 1);
    dc.Clear();
    f->SetCursorIndex(&dc, 110);  // the lines of 100 are drawn once more to erase them
    vertical.clear();
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
        if (r.points[0].x == r.points[1].x)
            vertical.push_back(r.points[0].x);
    EXPECT_EQ(vertical, (std::vector<int>{100, 110, 200, 300, 400, 220, 330, 440}));
    m_owner->HarmonicTime = 1;
    dc.Clear();
    f->m_bHarmonicDrawn = 0;
    f->SetCursorIndex(&dc, 100);
    EXPECT_EQ(dc.Of(DCRecord::Op::Line).size(), 4u);  // erase the cross at 110, draw it at 100
}

// Every whole multiple from the second to the n-th that lies inside the plot gets its line,
// the n-th included, beside the cursor's own.
TEST_F(SpectrumCursorTest, HarmonicLinesReachTheNthMultiple)
{
    const struct Case {
        int bin, harmonics;
        std::vector<int> lines;
    } cases[] = {
        {80, 5, {80, 160, 240, 320, 400}},
        {80, 2, {80, 160}},
        {150, 3, {150, 300}},  // 450 lies on the right edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bin << " x " << c.harmonics);
        auto f = Make<CFFT2DFrame>();
        f->SetData(4800, spectrum.data());
        MapOnePixelPerBin(*f, RECT{0, 0, 450, 300});
        m_owner->HarmonicCursor = 1;
        m_owner->HarmonicTime = c.harmonics;
        MetricsDC dc(8, 16);
        f->SetCursorIndex(&dc, c.bin);
        std::vector<int> vertical;
        for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
            if (r.points[0].x == r.points[1].x)
                vertical.push_back(r.points[0].x);
        EXPECT_EQ(vertical, c.lines);
    }
}

// The frame set routes the pointer: a drag over a spectrum pane, Zoom chosen in the menu, and a
// right release that zooms back.
TEST_F(FrameSetTest, ADragAnsweredZoomPushesTheSelectionAndARightReleasePopsIt)
{
    CFrameSet& set = Started();
    platform::ScriptedPopupMenus menus;
    platform::ScopedSeam menusSeam(platform::SetPopupMenus, &menus);
    int redraws = 0;
    set.SetRedrawRequest([&redraws] { ++redraws; });
    std::vector<std::pair<UINT, platform::MenuOrigin>> commands;
    platform::ScopedSeam sink(platform::SetCommandSink, [&](UINT id, platform::MenuOrigin o) {
        commands.emplace_back(id, o);
        if (id == res::ID_FREQ_ZOOM) {
            set.m_nContextKind = o.kind;
            set.m_nActiveCh = o.channel;
            set.ZoomFreq();
        }
    });
    set.m_nFrameMode = 0;
    set.m_nFrameKind[0] = FRAME_FFT2D;
    set.m_nChMode = 0;
    set.SetGraphRect(0, 0, 900, 500);
    set.SetupFrames(0);
    std::vector<float> spectrum(4800, 30.0f);
    CFFT2DFrame& f = set.m_fft2DFrame[0];
    f.m_wfx.nSamplesPerSec = 48000;
    ShowSpectrum(f, 4800, spectrum.data(), 0, 2000);
    Canvas canvas(900, 500);
    const QImage blank = canvas.bitmap.GetImage()->copy();
    ASSERT_TRUE(f.Draw(&canvas.dc, nullptr));
    const QImage drawn = canvas.bitmap.GetImage()->copy();
    ASSERT_NE(drawn, blank);
    auto x = [&](int hz) { return POINT{int(hz / 5 * f.m_dXScale + f.m_dXOffset + 0.5), 250}; };

    menus.Answer(res::ID_FREQ_ZOOM);
    EXPECT_TRUE(set.OnMouseMove(&canvas.dc, 0, x(1000), nullptr));
    EXPECT_EQ(f.m_nCursor, 200);
    EXPECT_TRUE(set.OnLButtonDown(&canvas.dc, 0, x(1000), nullptr));
    EXPECT_FALSE(set.OnRButtonDown(&canvas.dc, 0, x(1000), nullptr));  // the other button is ignored
    EXPECT_TRUE(set.OnMouseMove(&canvas.dc, 0, x(1250), nullptr));
    EXPECT_TRUE(set.OnMouseMove(&canvas.dc, 0, POINT{2000, 250}, nullptr));  // outside: kept
    EXPECT_TRUE(set.OnMouseMove(&canvas.dc, 0, x(1500), nullptr));
    EXPECT_TRUE(set.OnLButtonUp(&canvas.dc, 0, x(1500), nullptr));
    EXPECT_EQ(set.m_bMouseCaptured, 0);
    EXPECT_TRUE(commands.empty());  // the command runs after the handler has returned
    QCoreApplication::processEvents();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].second.kind, FRAME_FFT2D);
    EXPECT_EQ(set.m_nFreqZoomDepth, 1);
    EXPECT_EQ(set.FreqMin[1], 1000);
    EXPECT_EQ(set.FreqMax[1], 1500);

    // The redraw with the new range leaves no band behind.
    f.SetRange(float(set.FreqMin[1]), float(set.FreqMax[1]));
    ASSERT_TRUE(f.Draw(&canvas.dc, nullptr));
    Canvas fresh(900, 500);
    ASSERT_TRUE(f.Draw(&fresh.dc, nullptr));
    EXPECT_EQ(canvas.bitmap.GetImage()->copy(), fresh.bitmap.GetImage()->copy());

    EXPECT_TRUE(set.OnRButtonDown(&canvas.dc, 0, x(1200), nullptr));
    EXPECT_TRUE(set.OnRButtonUp(&canvas.dc, 0, x(1200), nullptr));
    EXPECT_EQ(set.m_nFreqZoomDepth, 0);
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(set.OnRButtonDown(&canvas.dc, 0, x(1200), nullptr));
    EXPECT_TRUE(set.OnRButtonUp(&canvas.dc, 0, x(1200), nullptr));  // not zoomed: nothing
    EXPECT_EQ(redraws, 1);

    // The tenth level is refused with a message.
    set.m_nContextKind = FRAME_FFT2D;
    set.m_nFreqZoomDepth = 9;
    EXPECT_FALSE(set.ZoomFreq());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(set.m_nFreqZoomDepth, 9);
    set.m_nContextKind = FRAME_WAVE;
    set.m_nFreqZoomDepth = 0;
    EXPECT_FALSE(set.ZoomFreq());
}

TEST_F(FrameSetTest, HitTestsFollowTheLayoutAndKeepTheCapturedFrame)
{
    CFrameSet& set = Started();
    set.SetGraphRect(0, 0, 800, 600);
    set.m_nFrameKind[0] = 0;
    set.m_nFrameKind[1] = 1;
    set.m_wfx.nChannels = 2;
    struct Case {
        int frameMode, chMode, x, y, kind, channel;
    } cases[] = {
        {0, 2, 10, 10, 0, 0},   {0, 2, 10, 300, 0, 1},  {1, 2, 399, 10, 0, 0}, {1, 2, 400, 10, 1, 0},
        {2, 2, 10, 299, 0, 0},  {2, 2, 10, 300, 1, 0},  {2, 2, 400, 10, 0, 1}, {3, 2, 10, 10, 5, 0},
        {1, 1, 10, 10, 0, 1},   {2, 3, 500, 10, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameMode * 100 + c.x);
        set.m_nFrameMode = c.frameMode;
        set.m_nChMode = c.chMode;
        EXPECT_EQ(set.HitTestKind(POINT{c.x, c.y}), c.kind);
        EXPECT_EQ(set.HitTestChannel(POINT{c.x, c.y}), c.channel);
    }
    set.m_nFrameMode = 1;
    set.m_nChMode = 2;
    set.HitTestKind(POINT{10, 10});
    set.HitTestChannel(POINT{10, 10});
    set.m_bMouseCaptured = 1;
    EXPECT_EQ(set.HitTestKind(POINT{700, 500}), 0);
    EXPECT_EQ(set.HitTestChannel(POINT{700, 500}), 0);
    set.m_bMouseCaptured = 0;
}

}  // namespace

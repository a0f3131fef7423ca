// The 3-D waterfall and the time-frequency chart under the pointer: floor geometry, rotation,
// zoom back, the selection menu, the readout and the cursor link; and the chart's pictures:
// columns as runs of colour, layout, full and live pictures.
#include "WaterfallFixture.h"
#include "analysis/FFTMapFrame.h"
#include "platform/PopupMenu.h"
#include "res/Menus.h"
#include "ui/DrawHelpers.h"

#include <QCoreApplication>
#include <QImage>

namespace {

// Records what the frames ask of the controller.
class PointerOwner : public IFramePointerOwner {
public:
    // Each call is logged so a test can read the picked time afterwards; only the chart's
    // double-click test reads it.
    void AnalyzeAtTime(double seconds) override { picks.push_back(seconds); }
    // The pane index is logged. The rotation test expects 0 here, and a zoom back that pops a
    // stack expects -1.
    void RedrawPanes(int pane) override { redraws.push_back(pane); }
    std::vector<double> picks;
    std::vector<int> redraws;
};

// Every test gets a controller whose pointer calls land in the `owner` member, with a 10 s wave
// range and a 2-channel 16-bit 44100 Hz format. At 2 × 2 × 44100 bytes that format runs 176400
// bytes a second, which is why the tests divide byte offsets by 176400.
class TimeGraphTest : public WaterfallTest {
protected:
    void SetUp() override
    {
        WaterfallTest::SetUp();
        // `owner` is a fixture member and is destroyed after TearDown runs. TearDown clears this
        // pointer first so the controller is not left holding the address of a destroyed object.
        m_owner->SetPointerOwner(&owner);
        // This is the span a full floor covers. The PointToTime test gets 5.0 at the middle of
        // 100..500 and the double-click test scales by 10.0 because of it.
        m_owner->m_dWaveRange[0] = 10.0;
        // The format must be stored before the frames are built, since their byte-to-second
        // conversions read it.
        m_owner->SetOwner(&m_format, audio.Handle(), nullptr);
    }
    void TearDown() override
    {
        // This runs before the base TearDown so the controller drops its pointer while the fixture
        // is still whole.
        m_owner->SetPointerOwner(nullptr);
        WaterfallTest::TearDown();
    }
    // A floor from x 100..500 (front edge) and y 100 (back) .. 300 (front), back edge shifted by dx.
    static void SetFloor(CFFT3DFrame& f, int dx)
    {
        // For dx -100 the front edge runs x 100..500 at y 300 and the back edge runs 0..400 at y
        // 100. A point halfway up then sits 50 px left of its front-edge x.
        f.m_nFloorLeft = 100;
        f.m_nFloorRight = 500;
        f.m_nFloorBack = 100;
        f.m_nFloorFront = 300;
        f.m_nDepthDx = dx;
    }
    // Levels 40 and -100 set the chart's colour scale. LevelToColor maps test levels against this
    // scale, and LevelToColor(m_fYMin) is read as the floor colour.
    std::unique_ptr<CFFTMapFrame> Chart(int w = 800, int h = 600)
    {
        auto f = Frame<CFFTMapFrame>(0, w, h);
        f->m_dLevelUpper = 40.0;
        f->m_dLevelLower = -100.0;
        return f;
    }
    // A chart of n columns while a device runs, its next pass the layout.
    std::unique_ptr<CFFTMapFrame> LiveChart(int n, int w = 800)
    {
        // This must be set before the frame is built, since the live tests depend on it. Tests
        // that use LiveChart put it back to 0 at their end.
        m_owner->m_nRunMode = 1;
        auto f = Chart(w, 600);
        // The first Draw after this does only the layout. Each later Draw adds one of the n
        // columns, and once all n are drawn each new one scrolls the picture.
        f->SetInactive(1);
        f->SetSliceCount(n);
        f->m_bFullRedraw = 1;
        return f;
    }
    // A drawn picture and its pixels.
    template <class F>
    QImage Drawn(F& f, Canvas& canvas)
    {
        // Dereferencing gives a QImage copy. Qt's implicit sharing detaches it when the canvas is
        // drawn on again, so the returned picture stays as it was for later comparison.
        EXPECT_TRUE(f.Draw(&canvas.dc, nullptr));
        return *canvas.bitmap.GetImage();
    }
    WAVEFORMATEX m_format = Format(2, 16, 44100);
    PointerOwner owner;
};

// --- floor geometry ------------------------------------------------------------------------------

TEST_F(TimeGraphTest, FloorProjectionFollowsTheDepthAxis)
{
    // Worked for "leaning": dx -100 over a 200-px depth moves x by +0.5 px per px down. The point
    // (200, 200) is 100 px above the front edge, so its depth line meets the front at 250. In
    // every case DepthLineX(200, front) must come back to x 200.
    struct Case {
        const char* name;
        int dx;
        int front, side, depthX;  // ProjectPoint(200, 200); DepthLineX(200, front)
    } cases[] = {
        {"leaning", -100, 250, 50, 200},
        {"vertical", 0, 200, 100, 200},
        {"shallow", -400, 400, -100, 200},
    };
    // A fresh frame is built for each case so no projection state carries over from the previous
    // one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Frame(1);
        SetFloor(*f, c.dx);
        int front = 0, side = 0;
        f->ProjectPoint(200, 200, &front, &side);
        EXPECT_EQ(front, c.front);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(f->DepthLineX(200, front), c.depthX);
    }
}

// The floor is from SetFloor with dx -100, so at y 200 its left side is at x 50. In the table,
// modes 1 and 5 refuse points off the floor and leave them unchanged, while modes 0 and 2 pull
// them onto the floor. For example, (700, 50) is clamped to the back-right corner (400, 100),
// which is front 500, side 0.
TEST_F(TimeGraphTest, HitTestRefusesPressesOffTheFloorAndClampsMoves)
{
    struct Case {
        int mode;
        POINT in;
        BOOL ok;
        POINT out;
        int front, side;
    } cases[] = {
        {1, {50, 200}, TRUE, {50, 200}, 100, 50},   // on the left side
        {1, {40, 200}, FALSE, {40, 200}, 0, 0},     // left of it
        {5, {300, 350}, FALSE, {300, 350}, 0, 0},   // in front of the floor
        {0, {40, 200}, TRUE, {50, 200}, 100, 50},   // moved onto the left side
        {2, {700, 50}, TRUE, {400, 100}, 500, 0},   // onto the back-right corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.x + 1000 * c.mode);
        auto f = Frame(1);
        SetFloor(*f, -100);
        POINT p = c.in;
        int front = 0, side = 0;
        // The point is compared even when the press is refused, so a refused press must not move
        // it.
        ASSERT_EQ(f->HitTest(&p, c.mode, &front, &side), c.ok);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
        if (c.ok) {
            EXPECT_EQ(front, c.front);
            EXPECT_EQ(side, c.side);
        }
    }
    // With back equal to front the floor has no depth. Even mode 0, which otherwise clamps, is
    // expected to refuse here.
    auto flat = Frame(1);
    SetFloor(*flat, -100);
    flat->m_nFloorBack = flat->m_nFloorFront;
    POINT p{200, 300};
    int front = 0, side = 0;
    EXPECT_FALSE(flat->HitTest(&p, 0, &front, &side));
}

TEST_F(TimeGraphTest, SelectionCornersAreAParallelogramOrARectangle)
{
    auto f = Frame(1);
    POINT c[4];
    SetFloor(*f, 0);
    ASSERT_TRUE(f->CalcSelectionCorners({150, 120}, {300, 250}, c));
    EXPECT_EQ(std::vector<int>({c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y}),
              std::vector<int>({150, 120, 300, 120, 300, 250, 150, 250}));
    SetFloor(*f, -100);
    ASSERT_TRUE(f->CalcSelectionCorners({150, 120}, {300, 250}, c));
    EXPECT_EQ(std::vector<int>({c[1].x, c[1].y, c[3].x, c[3].y}),
              std::vector<int>({235, 120, 215, 250}));
}

// Axis 0 and axis 1 are both checked. For axis 1 the middle point must give the geometric mean of
// the end frequencies.
TEST_F(TimeGraphTest, PointsAndFrequenciesRoundTripOnBothAxes)
{
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        auto f = Frame(1);
        f->SetXAxisType(axis);
        f->SetRange(100.0f, 10000.0f);
        f->SetSliceBins();
        // The floor ends 100 and 500 must map to the frequencies of the first and last bins of the
        // slice.
        const double f1 = f->IndexToFreq(f->m_nFirst, FALSE), f2 = f->IndexToFreq(f->m_nLast, FALSE);
        EXPECT_NEAR(f->PointToFreq(100, 100, 500), f1, f1 * 1e-6);
        EXPECT_NEAR(f->PointToFreq(500, 100, 500), f2, f2 * 1e-6);
        // Stepping 7 px visits points that fall between bins, and each one must come back to the
        // same pixel.
        for (int p = 100; p <= 500; p += 7)
            ASSERT_EQ(f->FreqToPoint(f->PointToFreq(p, 100, 500), 100, 500), p);
        if (axis == 1) {
            // Half way on the logarithmic axis is the geometric mean.
            EXPECT_NEAR(f->PointToFreq(300, 100, 500), std::sqrt(f1 * f2), 0.01 * f1);
        }
        // With a zero-width span the tests expect the range's low end, 100 Hz, and the span's only
        // point, 7, rather than any value from scaling.
        EXPECT_EQ(f->PointToFreq(7, 7, 7), 100.0);
        EXPECT_EQ(f->FreqToPoint(1000.0, 7, 7), 7);
    }
}

// m_llSpanStart is 176400 bytes, which is 1 s. The point 300 is halfway across 100..500, so it
// adds half of the 10 s range: 6.0. A zero-width span gives the start alone, and a format with no
// byte rate drops the start, leaving 5.0.
TEST_F(TimeGraphTest, PointToTimeCountsFromTheDrawnSpan)
{
    auto f = Frame(1);
    f->m_llSpanStart = 176400;
    EXPECT_DOUBLE_EQ(f->PointToTime(300, 100, 500), 1.0 + 5.0);
    EXPECT_DOUBLE_EQ(f->PointToTime(300, 300, 300), 1.0);
    f->m_wfx.nAvgBytesPerSec = 0;
    EXPECT_DOUBLE_EQ(f->PointToTime(300, 100, 500), 5.0);

    // A waveform pane near the file's end: the slices start at the displayed range, not at the
    // audio window's position, which the re-analysis moved back.
    m_owner->m_nFrameMode = 1;
    // Pane 0 holds the waveform and pane 1 the 3-D frame. The display runs from 2 s to 12 s, while
    // the audio window has been moved to 11 s near the file's end.
    m_owner->m_nFrameKind[0] = FRAME_WAVE;
    m_owner->m_nFrameKind[1] = FRAME_FFT3D;
    m_owner->m_llDispStart = 176400 * 2;
    m_owner->m_llDispEnd = 176400 * 12;
    source.length = 176400 * 12;
    source.pos = 176400 * 11;
    audio.state.llPosition = 176400 * 11;
    // The frame under test is the one shown with the waveform pane. Its span must start from its
    // own first read, not from 11 s.
    auto g = Frame(0);
    Canvas canvas(800, 600);
    ASSERT_TRUE(g->Draw(&canvas.dc, nullptr));
    ASSERT_FALSE(source.reads.empty());
    // The right edge is the first read plus 20 blocks of 88200 bytes. That is 20 × 0.5 s, which
    // fills the 10 s range.
    EXPECT_DOUBLE_EQ(g->PointToTime(g->m_nFloorLeft, g->m_nFloorLeft, g->m_nFloorRight),
                     double(source.reads.front()) / 176400.0);
    EXPECT_DOUBLE_EQ(g->PointToTime(g->m_nFloorRight, g->m_nFloorLeft, g->m_nFloorRight),
                     double(source.reads.front() + 20 * 88200) / 176400.0);
}

// --- rotation ------------------------------------------------------------------------------------

TEST_F(TimeGraphTest, RotationClampsSkewAndDepthAndReachesBothChannels)
{
    // Drags of ±5000 px are far past any useful angle, so every case lands on a limit. The table
    // expects skew between -1 and 1 and depth between 0 and 1, with direction 0 reaching skew 0
    // where direction 1 reaches -1.
    struct Case {
        int direction;
        int dx, dy;
        double skew, depth;
    } cases[] = {
        {0, 5000, -5000, 0.0, 0.0},
        {0, -5000, 5000, 1.0, 1.0},
        {1, 5000, 5000, -1.0, 1.0},
        {1, -5000, -5000, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx + c.direction);
        auto f = Frame(c.direction);
        Canvas canvas(800, 600);
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        const int64 analysed = f->AnalysedBlocks();
        // The twin is the other channel's 3-D frame. Both redraw flags are cleared first so the
        // later expectations of 1 show that the rotation set them.
        CFFT3DFrame& twin = m_owner->m_fft3DFrame[1];
        twin.m_bFullRedraw = 0;
        f->m_bFullRedraw = 0;
        POINT start{400, 300}, end{400 + c.dx, 300 + c.dy};
        ASSERT_TRUE(f->OnRButtonDown(&canvas.dc, 0, start, nullptr));
        // While the right button is down a left press must be refused, so a selection cannot start
        // in the middle of a rotation.
        EXPECT_FALSE(f->OnLButtonDown(&canvas.dc, 0, start, nullptr));  // no selection now
        f->Track(&canvas.dc, 0, &end, 0);
        ASSERT_TRUE(f->OnRButtonUp(&canvas.dc, 0, end, nullptr));
        EXPECT_EQ(owner.redraws.back(), 0);  // the 3-D pane again
        EXPECT_EQ(f->m_dSkew, c.skew);
        EXPECT_EQ(f->m_dDepth, c.depth);
        EXPECT_EQ(twin.m_dSkew, c.skew);
        EXPECT_EQ(twin.m_dDepth, c.depth);
        EXPECT_EQ(f->m_bFullRedraw, 1);
        EXPECT_EQ(twin.m_bFullRedraw, 1);
        EXPECT_EQ(f->m_bRightDragging, 0);
        // The redraw after the rotation draws from the store.
        f->Draw(&canvas.dc, nullptr);
        // The block count does not grow on the redraw, so the new angle is drawn from spectra
        // already stored rather than analysed again.
        EXPECT_EQ(f->AnalysedBlocks(), analysed);
    }
    // In direction 0 at skew 0 the floor is a rectangle: the depth axis is vertical.
    auto f = Frame(0);
    f->m_dSkew = 0.0;
    Canvas canvas(800, 600);
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    EXPECT_EQ(f->m_nDepthDx, 0);
}

// The right press draws an outline that changes the pixels. After moving away and back and drawing
// the outline once more at the start, the picture must equal the one before the press. So the
// outline is drawn in a way that a second drawing undoes.
TEST_F(TimeGraphTest, TheRotationOutlineDrawnAndErasedRestoresThePixels)
{
    for (int direction : {0, 1}) {
        auto f = Frame(direction);
        Canvas canvas(800, 600);
        const QImage before = Drawn(*f, canvas);
        POINT start{400, 300}, away{430, 260};
        ASSERT_TRUE(f->OnRButtonDown(&canvas.dc, 0, start, nullptr));
        EXPECT_NE(*canvas.bitmap.GetImage(), before);
        f->Track(&canvas.dc, 0, &away, 0);
        f->Track(&canvas.dc, 0, &start, 0);
        f->DrawBoxOutline(&canvas.dc);
        EXPECT_EQ(*canvas.bitmap.GetImage(), before);
    }
}

// --- zoom back -----------------------------------------------------------------------------------

TEST_F(TimeGraphTest, ARightClickZoomsBackOneLevelOnEachStackInBothFrames)
{
    // When a stack is above zero it drops by exactly one level. When the time stack pops, the play
    // position moves to the entry of the new depth: from depth 3, entry 2, which is 3000. The
    // display range is then reset to -1..-1.
    struct Case {
        int freqDepth, timeDepth;
        int wantFreq, wantTime;
        bool moves;
    } cases[] = {{0, 0, 0, 0, false}, {2, 0, 1, 0, false}, {0, 2, 0, 1, true}, {3, 3, 2, 2, true}};
    // Both the 3-D frame and the chart must zoom back the same way on a right click.
    for (bool chart : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.freqDepth * 10 + c.timeDepth + (chart ? 100 : 0));
            m_owner->m_nFreqZoomDepth = c.freqDepth;
            m_owner->m_nZoomDepth = c.timeDepth;
            // Distinct stack entries, 1000 × (depth + 1), show which level the play position was
            // taken from.
            for (int i = 0; i < FRAME_ZOOM_LEVELS; ++i)
                m_owner->m_llZoomStack[i] = 1000 * (i + 1);
            m_owner->m_llDispStart = 5;
            m_owner->m_llDispEnd = 6;
            audio.state.llPosition = 77;
            owner.redraws.clear();
            std::unique_ptr<CFFT3DFrame> f = chart ? std::unique_ptr<CFFT3DFrame>(Chart()) : Frame(1);
            f->m_bFullRedraw = 0;
            MetricsDC dc(8, 16);
            POINT p{400, 300};
            f->OnRButtonDown(&dc, 0, p, nullptr);
            // The recording is cleared after the press so only the release's drawing is checked.
            // With nothing to pop, the chart must draw nothing at all.
            dc.Clear();
            EXPECT_TRUE(f->OnRButtonUp(&dc, 0, p, nullptr));
            EXPECT_EQ(m_owner->m_nFreqZoomDepth, c.wantFreq);
            EXPECT_EQ(m_owner->m_nZoomDepth, c.wantTime);
            EXPECT_EQ(audio.state.llPosition, c.moves ? 1000 * (c.wantTime + 1) : 77);
            EXPECT_EQ(m_owner->m_llDispStart, c.moves ? -1 : 5);
            EXPECT_EQ(m_owner->m_llDispEnd, c.moves ? -1 : 6);
            const bool popped = c.freqDepth + c.timeDepth > 0;
            // A pop asks for one redraw of every pane (-1). With nothing to pop there is no redraw
            // request.
            EXPECT_EQ(owner.redraws, popped ? std::vector<int>{-1} : std::vector<int>{});
            if (chart) {
                EXPECT_EQ(f->m_bFullRedraw, popped ? 1 : 0);
                if (!popped) {
                    EXPECT_TRUE(dc.Records().empty());
                }
            }
        }
    }
}

// --- the selection menu --------------------------------------------------------------------------

class SelectionMenuTest : public TimeGraphTest {
protected:
    // Popup menus are answered from a script, and chosen commands go to a sink instead of a
    // window. The sink copies the menu's origin into the controller the way a command from that
    // pane would, then runs ZoomTime for a zoom and keeps its result.
    void SetUp() override
    {
        TimeGraphTest::SetUp();
        m_previousMenus = platform::SetPopupMenus(&menus);
        m_previousSink = platform::SetCommandSink([this](UINT id, platform::MenuOrigin origin) {
            commands.push_back(id);
            m_owner->m_nContextKind = origin.kind;
            m_owner->m_nActiveCh = origin.channel;
            if (id == res::ID_TIME_ZOOM)
                zoomed = m_owner->ZoomTime();
        });
    }
    void TearDown() override
    {
        // The previous sink and menus are restored in the reverse order of setup, before the base
        // fixture shuts down.
        platform::SetCommandSink(m_previousSink);
        platform::SetPopupMenus(m_previousMenus);
        TimeGraphTest::TearDown();
    }
    // Press at a, drag to b, release at b.
    static void Drag(CFFT3DFrame& f, CDC* dc, POINT a, POINT b)
    {
        // Tracking the midpoint before b gives the frame an intermediate move, so the shape is
        // drawn and replaced at least once before the release.
        ASSERT_TRUE(f.OnLButtonDown(dc, 0, a, nullptr));
        POINT mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        f.Track(dc, 0, &mid, 0);
        f.Track(dc, 0, &b, 0);
        f.OnLButtonUp(dc, 0, b, nullptr);
    }
    // Inverts the cross-hair on screen once more.
    static void EraseCross(CFFT3DFrame& f, CDC* dc, bool chart)
    {
        // The flag is cleared before the redraw, and the same coordinates the frame stored are
        // used. Only then does the second drawing cancel the first exactly.
        ASSERT_EQ(f.m_bDragging, 0);
        ASSERT_EQ(f.m_bCrossDrawn, 1);
        f.m_bCrossDrawn = 0;
        if (chart)
            static_cast<CFFTMapFrame&>(f).DrawMapSelection(dc, f.m_nCrossX, f.m_nCrossY, 0);
        else
            f.DrawSelection(dc, f.m_nCrossX, f.m_nCrossSideX, POINT{0, f.m_nCrossY}, 0);
    }
    platform::ScriptedPopupMenus menus;
    std::vector<UINT> commands;
    BOOL zoomed = FALSE;

private:
    platform::IPopupMenus* m_previousMenus = nullptr;
    platform::CommandSink m_previousSink;
};

// Each frame is put into the controller's table for channel 0 so ZoomTime acts on its selection.
// The previous entry is restored at the end of each pass.
TEST_F(SelectionMenuTest, ZoomHandsTheSelectionToZoomTimeAndLeavesNoShape)
{
    for (bool chart : {false, true}) {
        SCOPED_TRACE(chart);
        m_owner->m_nFreqZoomDepth = m_owner->m_nZoomDepth = 0;
        std::unique_ptr<CFFT3DFrame> f = chart ? std::unique_ptr<CFFT3DFrame>(Chart()) : Frame(1);
        const int kind = chart ? FRAME_MAP : FRAME_FFT3D;
        CWaveFrame* const own = m_owner->m_pFrames[0][kind];
        m_owner->m_pFrames[0][kind] = f.get();
        Canvas canvas(800, 600);
        const QImage drawn = Drawn(*f, canvas);
        // Both corners are measured from the floor's edges, so the drag stays inside the plot of
        // either frame and moves on both axes.
        const POINT a{f->m_nFloorRight - 200, f->m_nFloorBack + 40};
        const POINT b{f->m_nFloorRight - 60, f->m_nFloorFront - 30};
        menus.Answer(res::ID_TIME_ZOOM);
        Drag(*f, &canvas.dc, a, b);
        // The expected counts differ: two menus logged for the chart and one for the 3-D frame.
        // Only the last menu's items and origin are examined.
        ASSERT_EQ(menus.Log().size(), size_t(chart ? 2 : 1));
        std::vector<UINT> ids;
        for (const platform::MenuItem& item : menus.Log().back().items)
            ids.push_back(item.id);
        EXPECT_EQ(ids, (std::vector<UINT>{res::ID_TIME_ZOOM, res::ID_TIME_REPEAT_PLAY,
                                          res::ID_TIME_CANCEL}));
        EXPECT_EQ(menus.Log().back().origin.kind, kind);
        // The chosen command is checked only after pending Qt events have been processed.
        QCoreApplication::processEvents();
        ASSERT_EQ(commands.back(), res::ID_TIME_ZOOM);
        ASSERT_TRUE(zoomed);
        const float lo = std::min(f->m_fSelFrom, f->m_fSelTo), hi = std::max(f->m_fSelFrom, f->m_fSelTo);
        EXPECT_LT(lo, hi);
        // The selection's frequency ends, lower first, go to FreqMin[1] and FreqMax[1] as
        // truncated ints. Its time span becomes wave range 1.
        EXPECT_EQ(m_owner->FreqMin[1], int(lo));
        EXPECT_EQ(m_owner->FreqMax[1], int(hi));
        EXPECT_NEAR(m_owner->m_dWaveRange[1], std::fabs(f->m_fSelTimeTo - f->m_fSelTimeFrom), 1e-5);
        EXPECT_GT(m_owner->m_dWaveRange[1], 0.0);
        // The release erased the shape; with the cross-hair erased too the picture is as drawn.
        EraseCross(*f, &canvas.dc, chart);
        const QImage after = *canvas.bitmap.GetImage();
        // Outside the readout strip the pixels equal the fresh picture.
        const int strip = f->m_nFloorBack;
        int differing = 0;
        for (int y = strip + 1; y < 600; y += 3)
            for (int x = 0; x < 800; x += 3)
                differing += after.pixel(x, y) != drawn.pixel(x, y);
        EXPECT_EQ(differing, 0);
        m_owner->m_pFrames[0][kind] = own;
        commands.clear();
    }
}

// Only a drag that moves on both axes asks for a menu. The purely horizontal and purely vertical
// drags after it must leave the menu log at one entry, on the 3-D frame and on the chart alike.
TEST_F(SelectionMenuTest, CancelLeavesThePictureAndOneAxisDragsAskForNoMenu)
{
    auto f = Frame(1);
    Canvas canvas(800, 600);
    const QImage drawn = Drawn(*f, canvas);
    const POINT a{f->m_nFloorRight - 200, f->m_nFloorBack + 40};
    menus.Answer(res::ID_TIME_CANCEL);
    Drag(*f, &canvas.dc, a, {a.x + 100, a.y + 80});
    ASSERT_EQ(menus.Log().size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(commands, std::vector<UINT>{res::ID_TIME_CANCEL});
    // The cross-hair erased: the picture as drawn below the readout.
    EraseCross(*f, &canvas.dc, false);
    const QImage after = *canvas.bitmap.GetImage();
    // Every second pixel below the readout strip is checked.
    for (int y = f->m_nFloorBack + 1; y < 600; y += 2)
        for (int x = 0; x < 800; x += 2)
            ASSERT_EQ(after.pixel(x, y), drawn.pixel(x, y)) << x << "," << y;

    for (POINT b : {POINT{a.x + 90, a.y}, POINT{a.x, a.y + 60}}) {
        Drag(*f, &canvas.dc, a, b);
        EXPECT_EQ(menus.Log().size(), 1u);
    }
    auto chart = Chart();
    Canvas other(800, 600);
    Drawn(*chart, other);
    const POINT c{chart->m_nFloorLeft + 50, chart->m_nFloorBack + 50};
    for (POINT b : {POINT{c.x + 90, c.y}, POINT{c.x, c.y + 60}})
        Drag(*chart, &other.dc, c, b);
    EXPECT_EQ(menus.Log().size(), 1u);
}

// --- readout -------------------------------------------------------------------------------------

TEST_F(TimeGraphTest, TheReadoutShowsDeltaDuringASelectionAndSitsByKind)
{
    // The box corners place the idle readout at (650, 16). With SetFloor's dx -100, a selection's
    // readout sits at the floor's right end and back, (500, 100).
    auto f = Frame(1);
    f->m_nBoxX[2] = 600;
    f->m_nBoxX[3] = 650;
    f->m_nBoxY[0] = 16;
    SetFloor(*f, -100);
    std::string when;
    // The expected text reuses the frame's own time formatter, so only the layout and delta parts
    // are fixed here.
    f->FormatTimeLabel(when, 1.5, 0.0, 10.0, 1);
    // Worked case 2: 1000 - 400 gives 600 Hz, 1.5 - 1.0 gives 0.5 s, and 1 / 0.5 gives the 1/t of
    // 2.0 Hz. In case 3 the selection has no time span, and one empty text is still expected.
    struct Case {
        int dragging;
        float fromF, fromT;
        int kind;
        std::string text;
        POINT at;
    } cases[] = {
        {0, 0, 0, 1, "                                                   1000.0Hz  " + when + " ", {650, 16}},
        {1, 400, 1.0f, 2, "        Delta(600.0Hz  0.500sec 1/t:2.0Hz)  1000.0Hz  " + when + " ", {500, 100}},
        {1, 400, 1.5f, 1, "", {650, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        f->m_bDragging = c.dragging;
        f->m_fSelFrom = c.fromF;
        f->m_fSelTimeFrom = c.fromT;
        MetricsDC dc(8, 16);
        f->DrawCursorText(&dc, 1000.0, 1.5, c.kind);
        const auto texts = dc.Of(DCRecord::Op::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].points[0].x, c.at.x);
        EXPECT_EQ(texts[0].points[0].y, c.at.y);
        // The readout is right- and bottom-aligned on an opaque window-coloured background, so a
        // new text covers the old one.
        EXPECT_EQ(texts[0].align, UINT(TA_RIGHT | TA_BOTTOM));
        EXPECT_EQ(texts[0].bkMode, OPAQUE);
        EXPECT_EQ(texts[0].bkColor, kWindow);
    }
}

// --- chart columns -------------------------------------------------------------------------------

struct Run {
    // These are the rows a fill covered and the brush colour it used, collected in drawing order.
    int top, bottom;
    COLORREF colour;
};

// Only FillRect records are kept, so runs are counted without the other drawing the frame does.
std::vector<Run> Runs(const MetricsDC& dc)
{
    std::vector<Run> runs;
    for (const DCRecord& r : dc.Of(DCRecord::Op::FillRect))
        runs.push_back(Run{r.rect.top, r.rect.bottom, r.brushColor});
    return runs;
}

// The plot is rows 0..100 over axis 0..4, so a value v sits at row 100 - 25v: rows 100, 100, 75,
// 50, 0. Bins 0 and 1 share row 100, so the first run takes their maximum, 30. Bin 3's 150 is
// clamped to the range's top, 100, and the last bin, at row 0, starts no run.
TEST_F(TimeGraphTest, ABinColumnStartsARunAtEachChangeOfRowWithTheRunningMaximum)
{
    auto f = Chart();
    f->m_nFirst = 0;
    f->m_nLast = 4;
    f->m_axis = {0.0, 0.01, 1.0, 2.0, 4.0};  // rows 100, 100, 75, 50, 0
    const float levels[5] = {10, 30, 20, 150, 40};
    MetricsDC dc(8, 16);
    f->DrawBinColumn(&dc, levels, 10, 20, 0, 100, 100.0, 0.0);
    const auto runs = Runs(dc);
    ASSERT_EQ(runs.size(), 3u);
    const int want[3][2] = {{75, 100}, {50, 75}, {0, 50}};
    const double level[3] = {30, 20, 100};  // the last run clamped to the range
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runs[i].top, want[i][0]);
        EXPECT_EQ(runs[i].bottom, want[i][1]);
        EXPECT_EQ(runs[i].colour, f->LevelToColor(level[i]));
    }
    // After a column is painted, the frame's drawn flag is expected to be set.
    EXPECT_EQ(f->m_bColumnDrawn, 1);
}

// Bins that share a pixel row paint it with the loudest of them, wherever it lies among them.
TEST_F(TimeGraphTest, APixelRowOfSeveralBinsShowsItsLoudestBin)
{
    // In each case the lowest run must take the loudest bin on row 100, whether that bin comes
    // first, second or in the middle of three.
    const struct Case {
        const char* name;
        std::vector<double> axis;
        float levels[5];
        double lowest;  // the level of the lowest run (from row 100 up to the next row)
    } cases[] = {
        {"rising", {0.0, 0.01, 1.0, 2.0, 4.0}, {10, 30, 20, 60, 40}, 30},  // rows 100, 100, 75, 50, 0
        {"falling", {0.0, 0.01, 1.0, 2.0, 4.0}, {30, 10, 20, 60, 40}, 30},
        {"loudest of three in the middle", {0.0, 0.01, 0.02, 2.0, 4.0}, {5, 50, 20, 5, 40}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Chart();
        f->m_nFirst = 0;
        f->m_nLast = 4;
        f->m_axis = c.axis;
        MetricsDC dc(8, 16);
        f->DrawBinColumn(&dc, c.levels, 10, 20, 0, 100, 100.0, 0.0);
        const auto runs = Runs(dc);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].bottom, 100);
        EXPECT_EQ(runs[0].colour, f->LevelToColor(c.lowest));
    }
}

// The axis is in semitones, and rows run from 200 at the first bin to 0 at the last. Bins at 100
// and 120 Hz fill the band below the first edge with their maximum, 30. The band between the edges
// holds no bin and repeats 30. In case 1 the band above holds 600 and 650 Hz and takes 50 up to
// row 0.
TEST_F(TimeGraphTest, BandColumnsRepeatEmptyBandsAndLeaveWhatLiesAboveAClosedBand)
{
    auto f = Chart();
    f->SetXAxisType(1);
    f->SetBandMode(1);
    // Octave edges between 120 Hz and 600 Hz: two (about 177 and 355 Hz).
    const OctaveBandTable& t = f->m_bandTables[0];
    std::vector<double> edges;
    for (int i = 0; i < t.count; ++i)
        if (t.lower[i] > 120.0 && t.lower[i] < 600.0)
            edges.push_back(t.lower[i]);
    ASSERT_EQ(edges.size(), 2u);
    auto u = [](double hz) { return CFFT2DFrame::FreqToSemitone(hz); };
    struct Case {
        std::vector<double> hz;
        std::vector<float> levels;
        size_t runs;
    } cases[] = {
        {{100, 120, 600, 650}, {10, 30, 20, 50}, 3},
        {{100, 120, 600}, {10, 30, 20}, 2},  // the last bin closes a band: nothing above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs);
        f->m_nFirst = 0;
        f->m_nLast = int(c.hz.size()) - 1;
        f->m_axis.clear();
        for (double hz : c.hz)
            f->m_axis.push_back(u(hz));
        MetricsDC dc(8, 16);
        f->DrawBandColumn(&dc, c.levels.data(), 10, 20, 0, 200, 100.0, 0.0);
        const auto runs = Runs(dc);
        ASSERT_EQ(runs.size(), c.runs);
        const double k = -200.0 / (f->m_axis.back() - f->m_axis.front());
        // The bin rows are mapped linearly from the first to the last semitone and rounded by
        // adding 0.5, the same way the expected edge rows are found.
        auto row = [&](double hz) { return int(200 + (u(hz) - f->m_axis.front()) * k + 0.5); };
        EXPECT_EQ(runs[0].bottom, 200);
        EXPECT_EQ(runs[0].top, row(edges[0]));
        // The band without a bin repeats the band below it.
        EXPECT_EQ(runs[1].bottom, runs[0].top);
        EXPECT_EQ(runs[1].top, row(edges[1]));
        EXPECT_EQ(runs[0].colour, f->LevelToColor(30));
        EXPECT_EQ(runs[1].colour, f->LevelToColor(30));
        if (c.runs == 3) {
            EXPECT_EQ(runs[2].top, 0);
            EXPECT_EQ(runs[2].colour, f->LevelToColor(50));
        } else {
            // When the last bin closes a band, the second run must stop short of row 0, since
            // nothing lies above it.
            EXPECT_GT(runs[1].top, 0);
        }
    }
}

// On a DC that writes pixels a column's runs go in one call: its pixels are those of the runs
// filled one by one in their order (as a DC that records draws them, replayed), runs that turn
// back over rows already filled included. The rows of the bins are kept from column to column:
// after another axis of as many bins the frame draws what a fresh one draws.
TEST_F(TimeGraphTest, AColumnsRunsInOneCallDrawThePixelsOfTheRunsFilledInTurnOnItsAxis)
{
    // The five cases cover bins on rising rows, rows that turn back down, 500 bins of square-root
    // spacing packed into 200 rows with scattered levels, and two band layouts.
    auto u = [](double hz) { return CFFT2DFrame::FreqToSemitone(hz); };
    std::vector<double> many, manyLevels;
    for (int j = 0; j < 500; ++j) {
        many.push_back(std::sqrt(double(j)));
        manyLevels.push_back(double((j * 37) % 101));
    }
    const struct Case {
        const char* name;
        bool bands;
        std::vector<double> axis;
        std::vector<double> levels;
        int x0, x1;
    } cases[] = {
        {"rising", false, {0.0, 0.01, 1.0, 2.0, 4.0}, {10, 30, 20, 150, 40}, 10, 20},
        {"turning back", false, {0.0, 2.0, 1.0, 3.0, 0.5, 4.0}, {10, 90, 20, 60, 70, 5}, 3, 4},
        {"many bins a row", false, many, manyLevels, 0, 7},
        {"bands", true, {u(100), u(120), u(600), u(650)}, {10, 30, 20, 50}, 10, 20},
        {"a band closed by the last bin", true, {u(100), u(120), u(600)}, {10, 30, 20}, 10, 20},
    };
    // Every pixel is compared, not a sample, because a single stray run would change only a few of
    // them.
    auto differ = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Chart();
        if (c.bands) {
            f->SetXAxisType(1);
            f->SetBandMode(1);
        }
        f->m_nFirst = 0;
        f->m_nLast = int(c.axis.size()) - 1;
        f->m_axis = c.axis;
        const std::vector<float> levels(c.levels.begin(), c.levels.end());
        auto draw = [&](CDC* dc) {
            f->DrawColumnLevels(dc, levels.data(), c.x0, c.x1, 10, 210, 100.0, 0.0);
        };
        // Both canvases are filled with the same odd colour first, so pixels left unpainted also
        // have to match.
        Canvas drawn(30, 220), replayed(30, 220);
        drawn.dc.FillSolidRect(0, 0, 30, 220, 0x123456);
        replayed.dc.FillSolidRect(0, 0, 30, 220, 0x123456);
        draw(&drawn.dc);
        MetricsDC record(8, 16);
        draw(&record);
        const auto fills = record.Of(DCRecord::Op::FillRect);
        // More than one fill is expected, so the comparison involves several runs and their order
        // matters.
        EXPECT_GT(fills.size(), 1u);
        for (const DCRecord& r : fills)
            replayed.dc.FillSolidRect(&r.rect, r.brushColor);
        EXPECT_EQ(differ(*drawn.bitmap.GetImage(), *replayed.bitmap.GetImage()), 0);
        // Another axis of as many bins, the same frame: the column of a fresh frame.
        std::vector<double> bent = c.axis;
        // Squaring the offset keeps the first and last values and the bin count but moves every
        // inner value. For example, on axis 0..4 the value 1 becomes 0.25 and 2 becomes 1. A frame
        // that kept rows from the earlier axis would then differ from the fresh one.
        const double lo = bent.front(), span = bent.back() - bent.front();
        for (double& v : bent)
            v = lo + (v - lo) * (v - lo) / span;
        f->m_axis = bent;
        auto fresh = Chart();
        if (c.bands) {
            fresh->SetXAxisType(1);
            fresh->SetBandMode(1);
        }
        fresh->m_nFirst = 0;
        fresh->m_nLast = f->m_nLast;
        fresh->m_axis = bent;
        Canvas again(30, 220), first(30, 220);
        f->DrawColumnLevels(&again.dc, levels.data(), c.x0, c.x1, 10, 210, 100.0, 0.0);
        fresh->DrawColumnLevels(&first.dc, levels.data(), c.x0, c.x1, 10, 210, 100.0, 0.0);
        EXPECT_EQ(differ(*again.bitmap.GetImage(), *first.bitmap.GetImage()), 0);
    }
}

// The fixture spectrum's stationary sine is expected at bin 200 of a 4096-point transform. Its row
// comes from FreqToPoint, with front and back as the vertical ends.
TEST_F(TimeGraphTest, AStationarySineGivesOneRowBandInEveryColumn)
{
    auto f = Chart();
    Canvas canvas(800, 600);
    const QImage img = Drawn(*f, canvas);
    ASSERT_EQ(f->m_nSliceNo, 20);
    // The sine's row, from its bin's place on the axis.
    const double sineHz = 200.0 * 44100.0 / 4096.0;
    const int y = f->FreqToPoint(sineHz, f->m_nFloorFront, f->m_nFloorBack);
    const int L = f->m_nFloorLeft, R = f->m_nFloorRight;
    const COLORREF floor = f->LevelToColor(f->m_fYMin);
    for (int i = 0; i < 20; ++i) {
        // (2i + 1) / 40 is the middle of column i of 20, which keeps the samples away from column
        // edges.
        const int x = L + (R - L) * (2 * i + 1) / 40;
        SCOPED_TRACE(i);
        int hot = 0, cold = 0;
        // At least 3 of the 7 rows around the sine must not be floor colour. Of the 80 rows 40 to
        // 80 px above and below it, at least 70 must be floor colour.
        for (int row = y - 3; row <= y + 3; ++row)
            hot += platform::QRgbToColorRef(img.pixel(x, row)) != floor;
        for (int row = y + 40; row < y + 80; ++row)
            cold += platform::QRgbToColorRef(img.pixel(x, row)) == floor;
        for (int row = y - 80; row < y - 40; ++row)
            cold += platform::QRgbToColorRef(img.pixel(x, row)) == floor;
        EXPECT_GE(hot, 3);
        EXPECT_GE(cold, 70);  // grid lines may cross the floor
    }
}

// --- chart layout --------------------------------------------------------------------------------

TEST_F(TimeGraphTest, ChartLayoutPlacesPlotLabelsGridAndColourScale)
{
    // With 8 × 16-px characters on 800 × 600, the expected plot is x 120..720 and y 16..565. That
    // leaves 15 characters on the left, which hold the 24-px colour bar at 16..40, and 10
    // characters on the right.
    auto f = Chart();
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    EXPECT_EQ(f->m_nFloorLeft, 120);
    EXPECT_EQ(f->m_nFloorRight, 720);
    EXPECT_EQ(f->m_nFloorBack, 16);
    EXPECT_EQ(f->m_nFloorFront, 565);
    EXPECT_EQ(f->m_rcColorBar.left, 16);
    EXPECT_EQ(f->m_rcColorBar.right, 40);
    bool plot = false, title = false;
    for (const DCRecord& r : dc.Records()) {
        if (r.op == DCRecord::Op::Rectangle && r.rect.left == 120 && r.rect.top == 16 &&
            r.rect.right == 720 && r.rect.bottom == 565)
            plot = r.brushColor == kPlot || r.penColor == kFrame;
        if (r.op == DCRecord::Op::Text && r.text == "Ch1")
            title = r.points[0].x == 120 && r.points[0].y == 16 && r.align == UINT(TA_LEFT | TA_BOTTOM);
    }
    EXPECT_TRUE(plot);
    EXPECT_TRUE(title);
    // Frequency labels right of the plot, and grid lines across it from the right edge.
    int rightLabels = 0, grid = 0;
    // Labels start at 728, one character right of the plot. Grid lines are drawn from the right
    // edge, 720, to the left edge, 120.
    for (const DCRecord& r : dc.Of(DCRecord::Op::Text))
        rightLabels += r.points[0].x == 728;
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
        grid += r.points[0].x == 720 && r.points[1].x == 120 && r.points[0].y == r.points[1].y;
    EXPECT_GE(rightLabels, 6);  // twice: layout and the pass's second set
    EXPECT_GE(grid, 3);
    // A plot that does not fit: background only.
    auto small = Chart(150, 40);
    Canvas canvas(150, 40);
    EXPECT_FALSE(small->Draw(&canvas.dc, nullptr));
    EXPECT_EQ(canvas.At(75, 20), kWindow);
}

TEST_F(TimeGraphTest, LiveChartLabelsEachColumnAndEveryFifteenCharactersOfScroll)
{
    // With a clock both flags are on, and the time labels and scroll area sit 4 px lower.
    for (bool clock : {false, true}) {
        SCOPED_TRACE(clock);
        m_owner->m_bHasTimeStamp = clock;
        m_owner->AbsTimeFlg = clock;
        auto f = LiveChart(10);
        MetricsDC dc(8, 16);
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        const int B = f->m_nFloorFront;
        const int labelY = B + (clock ? 8 : 4);
        dc.Clear();
        // The first Draw laid out the chart. This one draws column 0, which ends at 120 + 600 / 10
        // = 180, and labels it there. The label's end is recorded with 10 characters of spacing.
        ASSERT_TRUE(f->Draw(&dc, nullptr));  // column 0 ends at 180: labelled
        auto texts = dc.Of(DCRecord::Op::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].points[0].x, 180);
        EXPECT_EQ(texts[0].points[0].y, labelY);
        EXPECT_EQ(f->m_nLabelEnd, 180 + int(texts[0].text.size() + 10) * 8);
        // Nine more draws fill the other columns, so every later draw scrolls.
        for (int i = 1; i < 10; ++i)
            f->Draw(&dc, nullptr);
        dc.Clear();
        // Scrolling: 60 px a column; a label once more than 120 px have gone by.
        int labels = 0;
        // Each scroll moves the picture left by one column, 60 px, and covers the label rows below
        // the plot. Over 6 columns, 360 px, two labels are expected, placed at the right edge.
        for (int i = 0; i < 6; ++i) {
            f->Draw(&dc, nullptr);
            const auto scrolls = dc.Of(DCRecord::Op::Scroll);
            ASSERT_EQ(scrolls.size(), size_t(i + 1));
            EXPECT_EQ(scrolls.back().dx, -60);
            EXPECT_EQ(scrolls.back().rect.bottom, B + 16 + 3 + (clock ? 8 : 0));
            labels = int(dc.Of(DCRecord::Op::Text).size());
        }
        EXPECT_EQ(labels, 2);  // after 180 and 360 px
        for (const DCRecord& t : dc.Of(DCRecord::Op::Text)) {
            EXPECT_EQ(t.points[0].x, 720);
            EXPECT_EQ(t.points[0].y, labelY);
            EXPECT_EQ(t.align, UINT(TA_RIGHT | TA_TOP));
        }
    }
    m_owner->m_nRunMode = 0;
}

// A zoom of the spectrum in frequency only (the frequency stack, not the time stack) leaves the
// chart's time span, and so its labels, as they were.
TEST_F(TimeGraphTest, AFrequencyZoomLeavesTheLiveChartsTimeLabels)
{
    // A time zoom leaves its range in slot 2. A frequency-only zoom must not pick it up as the
    // chart's span.
    m_owner->m_dWaveRange[0] = 10.0;
    m_owner->m_dWaveRange[2] = 0.02;  // left on the time stack by an earlier zoom
    // A frequency range dragged in the spectrum of channel 1, zoomed into twice.
    CFFT2DFrame& spectrum = m_owner->m_fft2DFrame[0];
    m_owner->m_pFrames[0][FRAME_FFT2D] = &spectrum;
    spectrum.m_fSelFrom = 2000.0f;
    spectrum.m_fSelTo = 500.0f;
    // The zoom takes its range from the spectrum that the context kind and channel point at. Here
    // that is 500..2000 Hz, since the selection is given backwards.
    m_owner->m_nContextKind = FRAME_FFT2D;
    m_owner->m_nActiveCh = 0;
    std::string labels[2];
    for (int zooms : {0, 2}) {
        SCOPED_TRACE(zooms);
        for (int i = 0; i < zooms; ++i)
            ASSERT_TRUE(m_owner->ZoomFreq());
        ASSERT_EQ(m_owner->m_nFreqZoomDepth, zooms);
        ASSERT_EQ(m_owner->m_nZoomDepth, 0);
        auto f = LiveChart(10);
        MetricsDC dc(8, 16);
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        dc.Clear();
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        const auto texts = dc.Of(DCRecord::Op::Text);
        ASSERT_EQ(texts.size(), 1u);
        labels[zooms ? 1 : 0] = texts[0].text;
    }
    EXPECT_EQ(labels[1], labels[0]);
    // The table entry points at a member of the controller and is cleared again after the test.
    m_owner->m_pFrames[0][FRAME_FFT2D] = nullptr;
    m_owner->m_nRunMode = 0;
}

// --- live chart pixels ---------------------------------------------------------------------------

TEST_F(TimeGraphTest, TheLiveChartFillsNColumnsThenScrollsAndNarrowColumnsKeepMoving)
{
    // On the 600-px plot each of 7 columns is 85.71 px wide. Column 0 ends at round(120 + 85.71) =
    // 206, and each later end is rounded from the exact multiple, so errors do not pile up.
    auto f = LiveChart(7);
    Canvas canvas(800, 600);
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    const int L = f->m_nFloorLeft, R = f->m_nFloorRight;
    // Each column another level: the edges show where one column ends.
    std::vector<int> edges;
    for (int i = 0; i < 7; ++i) {
        // Each column gets a level of its own, -100, -80 and so on up to 20, so the colours show
        // where columns begin and end.
        std::fill(m_spectrum.begin(), m_spectrum.end(), float(-100 + 20 * i));
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        edges.push_back(f->m_nLastColumnX);
        EXPECT_EQ(f->m_nLastColumnX, int(L + (R - L) * (i + 1) / 7.0 + 0.5));
    }
    const int y = (f->m_nFloorBack + f->m_nFloorFront) / 2;
    const QImage full = *canvas.bitmap.GetImage();
    for (int i = 0; i < 7; ++i) {
        const int x0 = i == 0 ? L : edges[size_t(i - 1)];
        EXPECT_EQ(platform::QRgbToColorRef(full.pixel(x0, y)), f->LevelToColor(-100 + 20 * i));
        EXPECT_EQ(platform::QRgbToColorRef(full.pixel(edges[size_t(i)] - 1, y)),
                  f->LevelToColor(-100 + 20 * i));
    }
    // One more column: the picture moves left by one column width, the new one at the right.
    const int s = int((R - L) / 7.0 + 0.5);
    std::fill(m_spectrum.begin(), m_spectrum.end(), 30.0f);
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    const QImage moved = *canvas.bitmap.GetImage();
    for (int x = L; x < R - s; x += 5)
        ASSERT_EQ(moved.pixel(x, y), full.pixel(x + s, y)) << x;
    for (int x = R - s; x < R; ++x)
        ASSERT_EQ(platform::QRgbToColorRef(moved.pixel(x, y)), f->LevelToColor(30.0));

    // 1000 columns on a 300-px plot: every few columns the picture still moves.
    auto narrow = LiveChart(1000, 300 + 25 * 8);
    MetricsDC dc(8, 16);
    ASSERT_TRUE(narrow->Draw(&dc, nullptr));
    // The first 1000 draws fill the plot. The 40 after them must scroll about 12 px in total, so
    // fractions of a pixel are carried from one column to the next and not dropped.
    for (int i = 0; i < 1000; ++i) {
        narrow->Draw(&dc, nullptr);
        dc.Clear();
    }
    dc.Clear();
    for (int i = 0; i < 40; ++i)
        narrow->Draw(&dc, nullptr);
    int moved300 = 0;
    for (const DCRecord& r : dc.Of(DCRecord::Op::Scroll))
        moved300 -= r.dx;
    EXPECT_NEAR(moved300, 12, 1);  // 40 columns of 0.3 px
    m_owner->m_nRunMode = 0;
}

// --- chart pointer and the cursor link -----------------------------------------------------------

TEST_F(TimeGraphTest, ChartPointerIgnoresTheColourBarSideAndPressesOutsideThePlot)
{
    // The first Track, inside the plot, places the cross-hair at x 300. The moves and clicks after
    // it are over the colour bar's side or outside the plot, and each must be refused without
    // changing a pixel.
    auto f = Chart();
    Canvas canvas(800, 600);
    Drawn(*f, canvas);
    POINT in{300, 200};
    ASSERT_TRUE(f->Track(&canvas.dc, 0, &in, 0));
    const QImage before = *canvas.bitmap.GetImage();
    const POINT left{f->m_rcColorBar.right - 1, 250};
    POINT moved = left;
    EXPECT_FALSE(f->Track(&canvas.dc, 0, &moved, 0));
    POINT outside{f->m_nFloorRight + 5, 250};
    EXPECT_FALSE(f->OnLButtonDown(&canvas.dc, 0, outside, nullptr));
    EXPECT_FALSE(f->OnLButtonUp(&canvas.dc, 0, left, nullptr));
    EXPECT_EQ(*canvas.bitmap.GetImage(), before);
    EXPECT_EQ(f->m_nCrossX, 300);
    // A double click in the plot picks its time.
    POINT pick{f->m_nFloorLeft + (f->m_nFloorRight - f->m_nFloorLeft) / 4, 200};
    EXPECT_TRUE(f->OnLButtonDblClk(&canvas.dc, 0, pick, nullptr));
    ASSERT_EQ(owner.picks.size(), 1u);
    EXPECT_NEAR(owner.picks[0],
                double(f->m_llSpanStart) / 176400.0 +
                    double(pick.x - f->m_nFloorLeft) * 10.0 / (f->m_nFloorRight - f->m_nFloorLeft),
                1e-9);
}

TEST_F(TimeGraphTest, MovingOverASpectrumPaneMovesTheTimeGraphCrossHairs)
{
    // Pane 0 shows the spectrum and pane 1 the time graph. The channel-0 frame of that kind is set
    // up by hand, as the controller would, and drawn once so its geometry exists.
    for (int kind : {FRAME_FFT3D, FRAME_MAP}) {
        SCOPED_TRACE(kind);
        m_owner->m_nFrameMode = 1;
        m_owner->m_nFrameKind[0] = FRAME_FFT2D;
        m_owner->m_nFrameKind[1] = kind;
        audio.state.llPosition = 176400 * 3;
        CFFT3DFrame& g = kind == FRAME_FFT3D ? m_owner->m_fft3DFrame[0]
                                             : static_cast<CFFT3DFrame&>(m_owner->m_fftMapFrame[0]);
        const WAVEFORMATEX wfx = Format(2, 16, 44100);
        g.SetWaveFormat(&wfx);
        g.SetWaveWnd(audio.Handle());
        g.SetFrameRect(0, 0, 800, 600);
        g.SetDirection(1);
        g.SetSliceCount(20);
        g.SetData(2048, m_spectrum.data());
        g.SetYRange(40.0f, -100.0f, 0);
        g.SetRange(0.0f, 11025.0f);
        g.m_nCharWidth = 8;
        g.m_nCharHeight = 16;
        g.SetColors(kWindow, kFrame, kPlot, kTrace, kTrace2, kTrace3, kCursor);
        g.SetReadoutFont(&m_owner->m_memFont);
        Canvas canvas(800, 600);
        ASSERT_TRUE(g.Draw(&canvas.dc, nullptr));
        MetricsDC dc(8, 16);
        // A 5000 Hz move over the spectrum must give one readout holding that frequency and the 3
        // s play position. The cross-hair moves on the frequency axis: across the floor on the 3-D
        // graph, and up the plot on the chart.
        m_owner->LinkTimeGraphCursor(&dc, 0, kind, 5000.0);
        const auto texts = dc.Of(DCRecord::Op::Text);
        ASSERT_EQ(texts.size(), 1u);
        std::string when;
        g.FormatTimeLabel(when, 3.0, 0.0, 10.0, 1);
        EXPECT_NE(texts[0].text.find("5000.0Hz  " + when), std::string::npos);
        const int want = kind == FRAME_FFT3D ? g.FreqToPoint(5000.0, g.m_nFloorLeft, g.m_nFloorRight)
                                             : g.FreqToPoint(5000.0, g.m_nFloorFront, g.m_nFloorBack);
        EXPECT_EQ(kind == FRAME_FFT3D ? g.m_nCrossX : g.m_nCrossY, want);
    }
}

}  // namespace

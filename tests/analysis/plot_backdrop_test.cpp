// Panes drawn on the window's surface in place keep their plot box and grid between live passes
// and put back only what the last pass drew over them, and a file's spectrum panes write their box
// only where the pass before drew over it: pass by pass the picture is the one the same pass draws
// on a fresh surface, through changes of data, scale and size and after writes into the box
// between passes; and the repaint a pass asks for covers every pixel it changed.
#include "FrameSetFixture.h"
#include "analysis/WaveFrame.h"
#include "platform/DC.h"
#include "platform/ScreenSurface.h"
#include "ui/DrawHelpers.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>

namespace {

class QuietOwner : public IFrameSetOwner {
public:
    BOOL FileLoaded() override { return FALSE; }
    int ReadWaveBytes(int64, int count, BYTE* buf) override
    {
        for (int i = 0; i < count; ++i)
            buf[i] = 0;
        return 0;
    }
    void FilterFromReset(float*, float*, int) override {}
    float ChannelLevel(int ch) override { return level + 11.0f * float(ch); }
    float level = -20.0f;  // the header strips' levels
    void DrawPassEnded() override {}
};

// One frame set drawing on one surface.
struct Screen {
    std::unique_ptr<CFrameSet> set;
    std::shared_ptr<platform::ScreenSurface> surface;
    CDC client;
    QuietOwner owner;

    void Surface(QWidget* view, int w, int h)
    {
        surface = std::make_shared<platform::ScreenSurface>(view);
        surface->Resize(QSize(w, h), 1.0);
        client.CreateWindowDC(surface);
        set->m_pClientDC = &client;
        set->m_dcMem.CreateCompatibleDC(&client);
    }
    QImage Image() const
    {
        platform::DrawLocker lock(surface->DrawLock());
        return surface->Image().copy();
    }
};

// The pixels where two pictures differ, and the first of them.
std::string Differences(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    int n = 0;
    QPoint first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0)
                first = QPoint(x, y);
    if (n == 0)
        return "";
    std::ostringstream s;
    s << n << " pixels differ, the first at " << first.x() << "," << first.y();
    return s.str();
}

struct LiveCase {
    int frameMode, chMode, marks, logAxis;
};
constexpr LiveCase kLiveCases[] = {
    {1, 2, 1, 1}, {2, 2, 1, 0}, {1, 0, 0, 1}, {2, 0, 1, 1},
};

}  // namespace

class PlotBackdropTest : public FrameSetTest {
protected:
    void SetUp() override
    {
        FrameSetTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        for (Screen* s : {&m_live, &m_fresh})
            if (s->set) {
                s->set->WaitDrawThread();
                s->set->m_pClientDC = nullptr;
                s->set->Exit();
                s->set.reset();
            }
        FrameSetTest::TearDown();
    }
    void Start(Screen& s, const LiveCase& c)
    {
        s.set = std::make_unique<CFrameSet>();
        s.set->SetOwner(&m_format, nullptr, nullptr);
        ASSERT_TRUE(s.set->Init());
        s.set->SetDrawOwner(&s.owner);
        CFrameSet& set = *s.set;
        set.m_nFrameMode = c.frameMode;
        set.m_nChMode = c.chMode;
        set.m_nFrameKind[0] = FRAME_WAVE;
        set.m_nFrameKind[1] = FRAME_FFT2D;
        set.bHoldFlag = c.marks;
        set.bHoldFlag2 = c.marks;
        set.PeakPick = c.marks;
        set.m_nAverageCount = c.marks;
        set.XDsp = c.logAxis;
        set.UpdateAnalysisFlags();
        set.m_nRunMode = m_runMode;  // monitoring, or a file shown
        set.m_nBlockLen = 1024;
        set.m_nBlockFirst = 0;
        set.m_nBlockLast = 1023;
        set.SetupFrames(0);  // the panes of these kinds, as a change of layout or kind sets them up
    }
    // The block of pass n (amplitude scaled by loud), analysed, in both frame sets.
    void Feed(int n, double loud = 1.0, const float* level = nullptr)
    {
        for (Screen* s : {&m_live, &m_fresh}) {
            CFrameSet& set = *s->set;
            for (int i = 0; i < 1024; ++i) {
                set.m_pBlock[0][i] = float(loud * (3000.0 * std::sin(0.3 * i + 0.7 * n) +
                                                   (500.0 + 90.0 * n) * std::sin(0.05 * i)));
                set.m_pBlock[1][i] = float(loud * 1800.0 * std::cos((0.02 + 0.01 * n) * i));
            }
            set.m_llAnalysisPos = int64(n) * 4096;
            s->owner.level = level ? *level : float(-20.0 + 7.3 * n);  // texts of changing widths in the header
            for (int ch = 0; ch < 2; ++ch) {
                EXPECT_GT(set.CalcSpectrum(ch), 0);
                set.CalcPeakList(ch);
            }
        }
    }
    // The pass drawn on the live surface and, on a surface of its own, by the other frame set.
    void ComparePass(const char* what, const RECT& graph)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(m_live.set->DrawNow(nullptr, &m_view, graph, m_format, -1));
        m_fresh.Surface(nullptr, m_live.surface->Size().width(), m_live.surface->Size().height());
        ASSERT_TRUE(m_fresh.set->DrawNow(nullptr, &m_view, graph, m_format, -1));
        EXPECT_EQ(Differences(m_live.Image(), m_fresh.Image()), "");
    }
    // How many of the live panes put their backdrop back instead of drawing it.
    int Reused() const
    {
        int n = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int kind : {FRAME_WAVE, FRAME_FFT2D})
                n += m_live.set->m_pFrames[ch][kind]->Backdrop().Reused() ? 1 : 0;
        return n;
    }

    // How many of the live panes kept their margins (labels, units) instead of drawing them.
    int MarginsKept() const
    {
        int n = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int kind : {FRAME_WAVE, FRAME_FFT2D})
                n += m_live.set->m_pFrames[ch][kind]->Backdrop().MarginsKept() ? 1 : 0;
        return n;
    }

    // How many of the spectrum panes drawn as a file is shown wrote their box only where the
    // pass before drew over it.
    int StillReused() const
    {
        int n = 0;
        for (int ch = 0; ch < 2; ++ch)
            n += m_live.set->m_pFrames[ch][FRAME_FFT2D]->Backdrop().StillReused() ? 1 : 0;
        return n;
    }
    // Pass after pass with changing data, then a new scale, a new grid colour, a cursor and a
    // fill written into the boxes between passes, a surface part made over a pane, and a new
    // size.
    void PassesShowWhatAFreshSurfaceShows();
    // Some pane kept its backdrop (live) or wrote only the stale part of its box (a file shown),
    // and some kept its margins.
    void ExpectKept(const char* when) const
    {
        if (m_runMode != 0)
            EXPECT_GT(Reused(), 0) << "no pane kept its backdrop " << when;
        else
            EXPECT_GT(StillReused(), 0) << "no pane wrote only the stale part of its box " << when;
        EXPECT_GT(MarginsKept(), 0) << "no pane kept its margins " << when;
    }

    int m_runMode = 1;
    QWidget m_view;
    Screen m_live, m_fresh;
};

TEST_F(PlotBackdropTest, LivePassesShowWhatAFreshSurfaceShows)
{
    m_runMode = 1;
    PassesShowWhatAFreshSurfaceShows();
}

// A file's spectrum panes keep no copy of their box, but a pass writes the box only where the
// pass before drew over it while the surface still holds that pass's picture.
TEST_F(PlotBackdropTest, StillPassesShowWhatAFreshSurfaceShows)
{
    m_runMode = 0;
    PassesShowWhatAFreshSurfaceShows();
}

void PlotBackdropTest::PassesShowWhatAFreshSurfaceShows()
{
    constexpr int W = 900, H = 560;
    const RECT graph{0, 0, W, H};
    for (const LiveCase& c : kLiveCases) {
        SCOPED_TRACE(testing::Message() << "frame mode " << c.frameMode << " ch mode " << c.chMode
                                        << " marks " << c.marks << " log " << c.logAxis);
        Start(m_live, c);
        Start(m_fresh, c);
        m_live.Surface(nullptr, W, H);
        int n = 0;
        for (; n < 4; ++n) {
            Feed(n);
            ComparePass("changing data", graph);
        }
        ExpectKept("with changing data");

        for (int loud = 0; loud < 2; ++loud) {
            Feed(n++, 9.0);
            ComparePass("a trace over most of the box", graph);
        }
        Feed(n++, 0.05);
        ComparePass("a quiet trace", graph);
        for (Screen* s : {&m_live, &m_fresh}) {
            s->set->Wave16Max = 8000.0;
            s->set->Wave16Min = -8000.0;
            s->set->LogMax = 90.0;
            s->set->LogMin = -30.0;
        }
        Feed(n++);
        ComparePass("a new scale", graph);
        Feed(n++);
        ComparePass("the pass after the new scale", graph);
        for (Screen* s : {&m_live, &m_fresh}) {
            s->set->WaitDrawThread();
            s->set->FrameColor = 0x4080C0;  // the box's outline and the grid
            s->set->SetupFrames(1);
        }
        Feed(n++);
        ComparePass("a new grid colour", graph);

        // A cross-hair inverted into every pane, as a pointer handler draws it.
        m_live.client.SetROP2(R2_NOT);
        for (int x = 60; x < W; x += 220)
            DrawLine(&m_live.client, x, 0, x, H);
        DrawLine(&m_live.client, 0, H / 3, W, H / 3);
        m_live.client.SetROP2(R2_COPYPEN);
        Feed(n++);
        ComparePass("after a cursor", graph);

        const RECT blot{W / 3, H / 4, W / 3 + 40, H / 4 + 30};
        m_live.client.FillSolidRect(&blot, 0x3050F0);
        const RECT blot2{W / 2 + 100, 3 * H / 4, W / 2 + 130, 3 * H / 4 + 10};
        m_live.client.FillSolidRect(&blot2, 0x3050F0);
        Feed(n++);
        ComparePass("after a fill from outside", graph);

        {
            // Another drawing in place over the first pane's box.
            CBitmap part;
            ASSERT_TRUE(part.CreateSurfacePart(&m_live.client, RECT{40, 40, 300, 200}));
            CDC mem;
            mem.CreateCompatibleDC(&m_live.client);
            CBitmap* old = mem.SelectObject(&part);
            mem.FillSolidRect(100, 100, 50, 50, 0x00FF00);
            mem.SelectObject(old);
        }
        Feed(n++);
        ComparePass("after a surface part drawn over a pane", graph);

        m_live.surface->Resize(QSize(W + 60, H + 40), 1.0);
        const RECT bigger{0, 0, W + 60, H + 40};
        Feed(n++);
        ComparePass("after a resize", bigger);
        Feed(n++);
        ComparePass("the pass after the resize", bigger);
        ExpectKept("after the resize");

        TearDown();
    }
}

// The repaint a live pass asks for covers every pixel the pass changed, and for a quiet trace
// over a kept backdrop it is much smaller than the panes.
TEST_F(PlotBackdropTest, ARepaintCoversWhatThePassChangedAndLittleMore)
{
    constexpr int W = 1000, H = 640;
    const RECT graph{0, 0, W, H};
    for (const LiveCase& c : kLiveCases) {
        SCOPED_TRACE(testing::Message() << "frame mode " << c.frameMode << " ch mode " << c.chMode
                                        << " marks " << c.marks << " log " << c.logAxis);
        Start(m_live, c);
        Start(m_fresh, c);
        m_live.Surface(&m_view, W, H);
        for (int n = 0; n < 6; ++n) {
            Feed(n, n < 3 ? 1.0 : 0.0);
            QApplication::processEvents();  // the repaint of the pass before
            ASSERT_TRUE(m_live.surface->PendingRepaint().isEmpty());
            const QImage before = m_live.Image();
            ASSERT_TRUE(m_live.set->DrawNow(nullptr, &m_view, graph, m_format, -1));
            const QImage after = m_live.Image();
            const QRegion asked = m_live.surface->PendingRepaint();
            int missed = 0;
            QPoint first;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (before.pixel(x, y) != after.pixel(x, y) && !asked.contains(QPoint(x, y)) &&
                        missed++ == 0)
                        first = QPoint(x, y);
            EXPECT_EQ(missed, 0) << "pass " << n << ": changed pixels not repainted, the first at "
                                 << first.x() << "," << first.y();
            if (n >= 2) {
                EXPECT_GT(MarginsKept(), 0) << "pass " << n << ": no pane kept its margins";
            }
            if (n >= 4 && !c.marks) {  // holds and averages keep the loud passes' curves
                std::int64_t area = 0;
                for (const QRect& r : asked)
                    area += std::int64_t(r.width()) * r.height();
                EXPECT_LT(area, std::int64_t(W) * H / 2) << "pass " << n << " of a quiet trace";
            }
        }
        QApplication::processEvents();
        TearDown();
    }
}

// A header strip whose texts are those it shows already is neither drawn nor repainted; new
// texts, a new date, and anything written into the strip between passes draw it again, and pass
// by pass the picture is the one a fresh surface shows.
TEST_F(PlotBackdropTest, AHeaderStripShowingItsTextsAlreadyIsLeftAsItIs)
{
    constexpr int W = 1000, H = 640;
    const RECT graph{0, 0, W, H};
    struct Step {
        const char* what;
        float level;
        int64 stamp;       // the date on the right of the last strip
        bool blot;         // a fill written into the first strip before the pass
        bool stripDrawn;   // the strips are asked to repaint
    };
    static constexpr Step kSteps[] = {
        {"the first pass", -20.0f, 86400 * 3, false, true},
        {"the same texts", -20.0f, 86400 * 3, false, false},
        {"the same texts again", -20.0f, 86400 * 3, false, false},
        {"a new level of the same width", -21.0f, 86400 * 3, false, true},
        {"a longer level", -121.5f, 86400 * 3, false, true},
        {"the same texts after the change", -121.5f, 86400 * 3, false, false},
        {"a fill written into the strip", -121.5f, 86400 * 3, true, true},
        {"the same texts after the fill", -121.5f, 86400 * 3, false, false},
        {"a new date", -121.5f, 86400 * 40, false, true},
    };
    for (const LiveCase& c : {kLiveCases[0], kLiveCases[2]}) {
        SCOPED_TRACE(testing::Message() << "frame mode " << c.frameMode << " ch mode " << c.chMode);
        Start(m_live, c);
        Start(m_fresh, c);
        m_live.Surface(&m_view, W, H);
        int n = 0;
        for (const Step& step : kSteps) {
            SCOPED_TRACE(step.what);
            for (Screen* s : {&m_live, &m_fresh})
                s->set->SetTimeStamp(TRUE, step.stamp);
            Feed(n++, 1.0, &step.level);
            QApplication::processEvents();  // the repaint of the pass before
            ASSERT_TRUE(m_live.surface->PendingRepaint().isEmpty());
            if (step.blot) {
                const RECT blot{20, 2, 60, 12};
                m_live.client.FillSolidRect(&blot, 0x3050F0);
                QApplication::processEvents();
            }
            const QImage before = m_live.Image();
            ASSERT_TRUE(m_live.set->DrawNow(nullptr, &m_view, graph, m_format, -1));
            const QImage after = m_live.Image();
            const QRegion asked = m_live.surface->PendingRepaint();
            m_fresh.Surface(nullptr, W, H);
            ASSERT_TRUE(m_fresh.set->DrawNow(nullptr, &m_view, graph, m_format, -1));
            EXPECT_EQ(Differences(after, m_fresh.Image()), "");
            int missed = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    if (before.pixel(x, y) != after.pixel(x, y) && !asked.contains(QPoint(x, y)))
                        ++missed;
            EXPECT_EQ(missed, 0) << "changed pixels not repainted";
            const QRect strips(0, 0, W, m_live.set->m_nCharHeight[1]);
            ASSERT_GT(strips.height(), 4);
            EXPECT_EQ(asked.intersects(strips), step.stripDrawn);
        }
        QApplication::processEvents();
        TearDown();
    }
}

namespace {

// One pass of a backdrop kept by keeper (null: drawn as a fresh pass draws it) on surface: a box
// with lines gathered, flushed, and a trace of a few rows and columns drawn over it as pass n.
struct BackdropPass {
    int hLines, vLines;
    bool colouredRows;  // each level line in a colour of its own
    bool loud;          // the trace covers most of the box

    void Draw(platform::ScreenSurface& surface, CDC& client, CPlotBackdrop* keeper, int n) const
    {
        const RECT frame{10, 8, 390, 290}, plot{40, 20, 370, 270};
        CPlotBackdrop fresh;
        CPlotBackdrop& backdrop = keeper ? *keeper : fresh;
        CDC mem;
        mem.CreateCompatibleDC(&client);
        platform::DrawLocker lock(surface.DrawLock());
        backdrop.Open(&mem, &surface, frame);
        CBitmap part;
        ASSERT_TRUE(part.CreateSurfacePart(&client, frame));
        CBitmap* old = mem.SelectObject(&part);
        ASSERT_NE(old, nullptr);
        // The margins only: the box keeps what the kept backdrop and the last trace left there.
        mem.FillSolidRect(frame.left, frame.top, frame.right - frame.left, plot.top - frame.top, 0x404040);
        mem.FillSolidRect(frame.left, plot.bottom, frame.right - frame.left, frame.bottom - plot.bottom, 0x404040);
        mem.FillSolidRect(frame.left, plot.top, plot.left - frame.left, plot.bottom - plot.top, 0x404040);
        mem.FillSolidRect(plot.right, plot.top, frame.right - plot.right, plot.bottom - plot.top, 0x404040);
        CPen outline(PS_SOLID, 0, 0xC0C0C0);
        CBrush inside(0x000000);
        CPen* oldPen = mem.SelectObject(&outline);
        CBrush* oldBrush = mem.SelectObject(&inside);
        if (!backdrop.Box(&mem, plot))
            mem.Rectangle(&plot);
        for (int i = 0; i < hLines; ++i) {
            const int y = plot.top + 3 + i * (plot.bottom - plot.top - 6) / std::max(1, hLines);
            CPen pen(PS_SOLID, 0, colouredRows ? COLORREF(0x102030 + 0x030507 * i) : COLORREF(0x808080));
            mem.SelectObject(&pen);
            if (!backdrop.Line(&mem, plot.left + 1, y, plot.right - 1, y))
                DrawLine(&mem, plot.left + 1, y, plot.right - 1, y);
            mem.SelectObject(&outline);
        }
        for (int i = 0; i < vLines; ++i) {
            // Upright lines of lengths of their own: rows of many kinds.
            const int x = plot.left + 5 + i * (plot.right - plot.left - 10) / std::max(1, vLines);
            const int bottom = plot.bottom - 1 - (i * 7) % 60;
            CPen pen(PS_SOLID, 0, 0x606060);
            mem.SelectObject(&pen);
            if (!backdrop.Line(&mem, x, plot.top + 1, x, bottom))
                DrawLine(&mem, x, plot.top + 1, x, bottom);
            mem.SelectObject(&outline);
        }
        backdrop.Flush(&mem);
        // The trace: a band of rows and a few columns that move from pass to pass.
        if (loud)
            mem.FillSolidRect(plot.left + 4 + 5 * n, plot.top + 4, 300, 200 + 9 * n, 0x00A000);
        mem.FillSolidRect(plot.left + 20, plot.top + 30 + 17 * n, 200, 9, 0x00FF00);
        for (int c = 0; c < 5; ++c)
            mem.FillSolidRect(plot.left + 50 + 41 * c + 3 * n, plot.top + 10, 2, 150 + 11 * n, 0x00C000);
        std::vector<QRect> repaint;
        backdrop.Close(&mem, repaint);
        mem.SelectObject(oldPen);
        mem.SelectObject(oldBrush);
        mem.SelectObject(old);
    }
};

}  // namespace

// The backdrop put back from its kept copy, whose rows of the same bytes share one row, gives
// the pixels a fresh pass draws: for boxes of few kinds of rows, of more kinds than are shared,
// and of rows that differ in the upright lines only, under a small trace and one over most of
// the box.
TEST_F(PlotBackdropTest, AKeptBackdropPutBackFromItsSharedRowsIsTheFreshOne)
{
    static constexpr BackdropPass kBoxes[] = {
        {9, 11, false, false},  // a grid: a few kinds of rows
        {9, 11, false, true},   // the same under a trace over most of the box
        {60, 3, true, false},   // more kinds of rows than are shared
        {0, 40, false, true},   // rows that differ where the upright lines end
        {0, 0, false, false},   // the box alone
    };
    for (const BackdropPass& box : kBoxes) {
        SCOPED_TRACE(testing::Message() << box.hLines << " level and " << box.vLines << " upright lines");
        auto live = std::make_shared<platform::ScreenSurface>();
        live->Resize(QSize(400, 300), 1.0);
        CDC liveDC;
        liveDC.CreateWindowDC(live);
        CPlotBackdrop keeper;
        for (int n = 0; n < 5; ++n) {
            SCOPED_TRACE(n);
            box.Draw(*live, liveDC, &keeper, n);
            auto fresh = std::make_shared<platform::ScreenSurface>();
            fresh->Resize(QSize(400, 300), 1.0);
            CDC freshDC;
            freshDC.CreateWindowDC(fresh);
            box.Draw(*fresh, freshDC, nullptr, n);
            EXPECT_EQ(keeper.Reused(), n > 0);
            platform::DrawLocker a(live->DrawLock()), b(fresh->DrawLock());
            EXPECT_EQ(Differences(live->Image(), fresh->Image()), "");
        }
    }
}

// While live, an analysis taken without a pass waits for the next one: the 3-D picture and the
// chart draw a slice for every analysis, the waiting ones first, and a pass forgets them.
TEST_F(PlotBackdropTest, AnalysesTakenBetweenPassesAreSlicesOfTheNextPass)
{
    constexpr int W = 900, H = 560;
    const RECT graph{0, 0, W, H};
    for (int kind : {FRAME_FFT3D, FRAME_MAP}) {
        SCOPED_TRACE(kind);
        Start(m_live, kLiveCases[0]);
        Start(m_fresh, kLiveCases[0]);
        CFrameSet& set = *m_live.set;
        set.n3DDirection = 0;  // the 3-D picture counts its slices from the left
        set.m_nFrameKind[0] = kind;
        set.UpdateAnalysisFlags();
        set.SetupFrames(1);  // as a device starts
        m_live.Surface(nullptr, W, H);
        const auto slices = [&] { return set.m_pFrames[0][kind]->m_nSliceNo; };
        Feed(0);
        ASSERT_TRUE(set.DrawNow(nullptr, &m_view, graph, m_format, -1));  // the layout
        ASSERT_EQ(slices(), 0);
        for (int n = 1; n <= 3; ++n) {
            Feed(n);
            set.NewSpectraToTake();
            set.TakeSpectraWithoutPass();
        }
        Feed(4);
        set.NewSpectraToTake();
        ASSERT_TRUE(set.DrawNow(nullptr, &m_view, graph, m_format, -1));
        EXPECT_EQ(slices(), 4);
        Feed(5);
        set.NewSpectraToTake();
        ASSERT_TRUE(set.DrawNow(nullptr, &m_view, graph, m_format, -1));
        EXPECT_EQ(slices(), 5);
        TearDown();
    }
}

// The transfer function between two unrelated channels (noise in both) on a linear axis: gain
// and phase go up and down most of their boxes from one column to the next, drawn as tall
// column spans. Pass after pass, in the single, side-by-side and stacked layouts, the live
// picture (a kept backdrop put back under the pass before's curves) is the one a fresh surface
// shows, and each pass's plot boxes hold the pixels the drawing made before tall spans were
// written a band of rows at a time (their FNV-1a hashes, taken then).
TEST_F(PlotBackdropTest, NoisyTransferPanesShowTheirPicturesPassAfterPass)
{
    constexpr int W = 1200, H = 700;
    const RECT graph{0, 0, W, H};
    struct TransferCase {
        int frameMode;
        std::uint64_t boxes[3];  // passes 0, 1 and 4
    };
    const TransferCase cases[] = {
        {0, {0xf80edf9c73e73f19ull, 0x907b4ec3d9a143d9ull, 0x01f320a67e861a59ull}},
        {1, {0xe9d0555795ee9979ull, 0x45ca6898baa7b5b9ull, 0xbb2a010a39cb7ff9ull}},
        {2, {0x2cd8fc9261baaefbull, 0x29c383a7fed0567bull, 0xf92e82f971fb1d7bull}},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame mode " << c.frameMode);
        for (Screen* s : {&m_live, &m_fresh}) {
            s->set = std::make_unique<CFrameSet>();
            s->set->SetOwner(&m_format, nullptr, nullptr);
            ASSERT_TRUE(s->set->Init());
            s->set->SetDrawOwner(&s->owner);
            CFrameSet& set = *s->set;
            set.m_nFrameMode = c.frameMode;
            set.m_nChMode = 2;
            set.m_nFrameKind[0] = FRAME_TRANS;
            set.m_nFrameKind[1] = FRAME_WAVE;
            set.XDsp = 0;  // linear: more bins than columns
            set.UpdateAnalysisFlags();
            set.m_nRunMode = 1;
            set.m_nBlockLen = 4096;
            set.m_nBlockFirst = 0;
            set.m_nBlockLast = 4095;
            set.SetupFrames(0);
        }
        m_live.Surface(nullptr, W, H);
        std::uint32_t seed = 7;
        int hashed = 0;
        for (int n = 0; n < 5; ++n) {
            float block[2][4096];
            for (int ch = 0; ch < 2; ++ch)
                for (float& v : block[ch]) {
                    seed = seed * 1664525u + 1013904223u;
                    v = float(int(seed >> 16) - 32768) * 0.3f;
                }
            for (Screen* s : {&m_live, &m_fresh}) {
                CFrameSet& set = *s->set;
                for (int ch = 0; ch < 2; ++ch)
                    std::copy(block[ch], block[ch] + 4096, set.m_pBlock[ch]);
                set.m_llAnalysisPos = int64(n) * 4096;
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_GT(set.CalcSpectrum(ch), 0);
                set.UpdateTransFunc();
            }
            ComparePass("a noisy transfer function", graph);
            if (n != 0 && n != 1 && n != 4)
                continue;
            // The plot boxes of both transfer frames.
            const QImage live = m_live.Image();
            std::uint64_t hash = 1469598103934665603ull;
            for (int ch = 0; ch < 2; ++ch) {
                const RECT& p = m_live.set->m_pFrames[ch][FRAME_TRANS]->m_rcPlot;
                ASSERT_LT(p.left, p.right);
                for (int y = p.top; y <= p.bottom; ++y)
                    for (int x = p.left; x <= p.right; ++x) {
                        hash ^= live.pixel(x, y) & 0xFFFFFFu;
                        hash *= 1099511628211ull;
                    }
            }
            EXPECT_EQ(hash, c.boxes[hashed++]) << "pass " << n;
        }
        EXPECT_TRUE(m_live.set->m_pFrames[0][FRAME_TRANS]->Backdrop().Reused());
        EXPECT_TRUE(m_live.set->m_pFrames[1][FRAME_TRANS]->Backdrop().Reused());
        TearDown();
    }
}

// The pointer and the keys on the demo recording in the real main window, offscreen, with Qt's
// own mouse and key events: a drag answered Zoom zooms into the selection and a right click goes
// back, a drag answered FFT puts the selection's spectrum beside it, a double click analyses the
// picked time at once without the drawing lock held, and the Up arrow shortens the range.
#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"
#include "platform/core/ScopedSeam.h"
#include "res/Menus.h"
#include "tests/app/DemoWindowFixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#ifdef MARVOLET_DEMO_WAV
namespace {

// Stands between the frames and the controller to see whether the surface lock is free while
// the picked time is analysed (another thread must be able to take it).
class PickSpy : public IFramePointerOwner {
public:
    explicit PickSpy(CQuorvelObj& obj) : m_obj(obj) {}
    void AnalyzeAtTime(double seconds) override
    {
        ++m_nCalls;
        std::recursive_mutex& lock = m_obj.m_frames.DrawLock();
        std::thread other([&] {
            if (lock.try_lock()) {
                m_bLockFree = true;
                lock.unlock();
            }
        });
        other.join();
        if (m_bLockFree)  // a held lock would deadlock the analysis joining a waiting pass
            m_obj.AnalyzeAtTime(seconds);
    }
    int m_nCalls = 0;
    bool m_bLockFree = false;

private:
    CQuorvelObj& m_obj;
};

class DemoPointerTest : public DemoWindowTest {
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Wave().m_bDrawn);
    }
    CWaveFrame& Wave() { return Set().m_waveFrame[0]; }
    // A point of channel 1's waveform plot at a share of its width.
    QPoint At(double share)
    {
        const RECT& rc = Wave().m_rcPlot;
        return QPoint(rc.left + int((rc.right - rc.left) * share), (rc.top + rc.bottom) / 2);
    }
    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(View(), Qt::LeftButton, {}, from);
        QTest::mouseMove(View(), (from + to) / 2);
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, to);
    }

    platform::ScriptedPopupMenus m_menus;
    platform::ScopedSeam m_menusSeam{platform::SetPopupMenus, &m_menus};
};

}  // namespace

TEST_F(DemoPointerTest, DragZoomsRightClickGoesBackAndFftPutsTheSelectionBeside)
{
    const int64 before = Obj().m_wave.m_llPosition;
    m_menus.Answer(res::ID_WAVE_ZOOM);
    Drag(At(0.25), At(0.5));
    ASSERT_EQ(m_menus.Log().size(), 1u);
    int64 from = 0, to = 0;
    ASSERT_TRUE(Wave().GetSelectedBytes(&from, &to));
    Settle();
    EXPECT_EQ(Set().m_nZoomDepth, 1);
    EXPECT_EQ(Obj().m_wave.m_llPosition, from);
    EXPECT_DOUBLE_EQ(Set().m_dWaveRange[1], double(to - from) / Obj().m_wfx.nAvgBytesPerSec);
    EXPECT_GT(Set().m_dWaveRange[1], 1.0);
    EXPECT_LT(Set().m_dWaveRange[1], 4.0);
    // The zoomed window was drawn: the frame shows the selection's stretch.
    EXPECT_NEAR(Wave().m_nPoints, (to - from) / Obj().m_wfx.nBlockAlign, 2);

    QTest::mouseClick(View(), Qt::RightButton, {}, At(0.5));
    Settle();
    EXPECT_EQ(Set().m_nZoomDepth, 0);
    EXPECT_EQ(Obj().m_wave.m_llPosition, before);

    m_menus.Answer(res::ID_WAVE_FFT);
    Drag(At(0.1), At(0.2));
    Settle();
    EXPECT_EQ(Set().m_bOverlayMode, 1);
    EXPECT_TRUE(Set().m_overlays[0].bInUse[0]);
    EXPECT_TRUE(Set().m_overlays[0].bInUse[1]);
    EXPECT_NE(Set().m_overlays[0].name.find(" sec"), std::string::npos);
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(DemoPointerTest, ADoubleClickAnalysesThePickWithoutTheDrawingLock)
{
    PickSpy spy(Obj());
    Set().SetPointerOwner(&spy);
    const QPoint p = At(0.3);
    const int64 sample = Wave().PointToSample(p.x());
    QTest::mouseDClick(View(), Qt::LeftButton, {}, p);
    EXPECT_EQ(spy.m_nCalls, 1);
    EXPECT_TRUE(spy.m_bLockFree);
    // Analysed at once, before any posted redraw: the pick's spectrum is in the other pane.
    EXPECT_EQ(Obj().m_wave.m_llPickedPos, sample * Obj().m_wfx.nBlockAlign);
    EXPECT_EQ(Set().m_nFrameKind[1], FRAME_FFT2D);
    EXPECT_TRUE(Set().m_overlays[0].bInUse[0]);
    Set().SetPointerOwner(&Obj());
    Settle();
    EXPECT_TRUE(m_boxes.Log().empty());
}

// A cursor update holds the lock of the view's surface, the lock every drawing pass holds, for the
// whole update: while another thread holds it, the cross-hair's fields stay as they were.
TEST_F(DemoPointerTest, ACursorUpdateWaitsForTheViewSurfacesLock)
{
    const QPoint p = At(0.6);
    const int before = Wave().m_nCursor;
    std::atomic<bool> held{false};
    int seen = 0;
    std::thread other([&] {
        std::recursive_mutex& lock = View()->Surface()->DrawLock();
        lock.lock();
        held = true;
        // Long enough for an update that ignored the lock to have moved the cursor.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        seen = Wave().m_nCursor;
        lock.unlock();
    });
    while (!held)
        std::this_thread::yield();
    Obj().OnMouseMove(0, POINT{p.x(), p.y()});
    other.join();
    EXPECT_EQ(seen, before);
    EXPECT_NE(Wave().m_nCursor, before);
    EXPECT_EQ(Wave().m_nCursor, Wave().IndexInBlock(Wave().PointToSample(p.x())));
}

TEST_F(DemoPointerTest, TheUpArrowShortensTheRangeAndRedraws)
{
    ASSERT_DOUBLE_EQ(Set().m_dWaveRange[0], 10.0);
    const int passes = Set().m_nPasses;
    QTest::keyPress(View(), Qt::Key_Up);
    QTest::keyRelease(View(), Qt::Key_Up);
    Settle();
    EXPECT_DOUBLE_EQ(Set().m_dWaveRange[0], 9.9);
    EXPECT_GT(Set().m_nPasses, passes);
}
#endif

#ifdef MARVOLET_DEMO_WAV
TEST_F(DemoPointerTest, TheSpectrumPaneEndsAtHalfTheRateWhateverTheBinsBefore)
{
    // 44.1 kHz: the shown bins end at the last bin, 22.05 kHz, not at twice the bin count.
    ASSERT_EQ(Obj().m_wfx.nSamplesPerSec, 44100u);
    // The frames still hold the bins of an earlier pass with twice as many (a fresh frame's
    // default, or a larger FFT size before a settings change).
    for (int ch = 0; ch < 2; ++ch)
        Set().m_fft2DFrame[ch].SetData(2 * Set().m_nSpecPoints, Set().m_pSpectrum[ch]);
    Obj().Redraw();
    const QImage first = Screen();
    // The axis of that pass is the axis of the next one: 0 to 22 kHz, not to 44 kHz.
    Obj().Redraw();
    EXPECT_EQ(first, Screen());
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        CFFT2DFrame& f = Set().m_fft2DFrame[ch];
        ASSERT_TRUE(f.m_bDrawn);
        EXPECT_EQ(f.m_nPoints, Set().m_nSpecPoints);
        EXPECT_EQ(f.m_nPoints, Obj().m_sizes.m_nBlockSamples / 2);
        EXPECT_LE(f.m_nLast, f.m_nPoints - 1);
        EXPECT_LE(f.IndexToFreq(f.m_nLast), 22050.0);
        EXPECT_GT(f.IndexToFreq(f.m_nLast), 22000.0);
    }
}
#endif

#ifdef MARVOLET_DEMO_WAV
TEST_F(DemoPointerTest, AKindCommandRedrawsOnlyWhatTheSelectedPaneShows)
{
    Obj().SetHorizontalLayout();
    ASSERT_EQ(Set().m_nFrameKind[0], FRAME_WAVE);
    ASSERT_EQ(Set().m_nFrameKind[1], FRAME_FFT2D);
    const QImage before = Screen();
    const int W = before.width(), H = before.height(), top = Set().m_rcGraph.top;
    const QRect left(0, top, W / 2 - 2, H - top), right(W / 2 + 2, top, W - W / 2 - 2, H - top);
    Obj().SelectSecondFrame();
    Obj().ShowTransferFunction();
    const QImage after = Screen();
    EXPECT_EQ(Set().m_nFrameKind[1], FRAME_TRANS);
    EXPECT_EQ(after.copy(left), before.copy(left));
    EXPECT_NE(after.copy(right), before.copy(right));

    // Channel 2 off: channel 1 alone fills each pane.
    Obj().ToggleChannel2();
    EXPECT_EQ(Set().m_nChMode, 0);
    EXPECT_NE(Screen().copy(left), after.copy(left));
    EXPECT_TRUE(m_boxes.Log().empty());
}
#endif

#ifdef MARVOLET_DEMO_WAV
TEST_F(DemoPointerTest, TheLastHalfSecondShowsTheSweepOnChannel1AndTheLowPassOnChannel2)
{
    const QImage img = Screen();
    // Per channel, the extreme levels the trace reaches in the columns of 9.5 to 10 s, read
    // back from its pixels through the frame's own level mapping.
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        CWaveFrame& f = Set().m_waveFrame[ch];
        const QRgb trace = platform::ColorRefToQRgb(f.m_crTrace);
        const RECT& rc = f.m_rcPlot;
        double high = -1e9, low = 1e9;
        int columns = 0;
        for (int x = rc.left + 1; x < rc.right - 1; ++x) {
            const double t = double(f.PointToSample(x)) / Obj().m_wfx.nSamplesPerSec;
            if (t < 9.5 || t > 9.99)
                continue;
            ++columns;
            for (int y = rc.top + 1; y < rc.bottom - 1; ++y) {
                if (img.pixel(x, y) != trace)
                    continue;
                const double level = (y - f.m_dYOffset) / f.m_dYScale;
                high = std::max(high, level);
                low = std::min(low, level);
            }
        }
        ASSERT_GT(columns, 10);
        if (ch == 0) {
            EXPECT_GT(high, 35.0);
            EXPECT_LT(low, -35.0);
        } else {
            EXPECT_LT(high, 3.0);
            EXPECT_GT(low, -3.0);
        }
    }
}
#endif

#ifdef MARVOLET_DEMO_WAV
TEST_F(DemoPointerTest, AResetInOverlayModeDrawsBothSpectraAgain)
{
    const auto picture = [this] {
        Obj().m_frames.WaitDrawThread();
        return Screen();
    };
    // A spectrum picked from the waveform is shown over both spectrum panes.
    std::vector<float> flat(size_t(Set().m_nSpecPoints), 1.0f);
    Set().AddOverlay(0, flat.data(), Set().m_nSpecPoints, "pick", 44100, 0, 1.0);
    Set().AddOverlay(1, flat.data(), Set().m_nSpecPoints, "pick", 44100, 0, 1.0);
    Set().m_bOverlayMode = 1;
    Obj().Redraw();
    const QImage overlaid = picture();
    Obj().ResetSpectrum();
    const QImage reset = picture();
    EXPECT_EQ(Set().m_bOverlayMode, 0);
    EXPECT_NE(reset, overlaid);
    // The reset's own drawing is the picture of the spectra, not of emptied overlay slots.
    Obj().Redraw();
    EXPECT_EQ(reset, picture());
    EXPECT_TRUE(m_boxes.Log().empty());
}
#endif

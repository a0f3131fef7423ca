// What the panes show and measure once a device has stopped, in the real main window offscreen on
// the simulated card: a file is drawn after a monitoring as after its open (no hold, average,
// level or date of the input left on it), a play ended by 中止 or by its end is drawn anew where
// the next play starts and the pointer works at once, a file's block drawn again is not
// averaged again, and a new monitoring counts its time from its own start.
#include "tests/app/DemoWindowFixture.h"

#include "platform/Clock.h"
#include "platform/PopupMenu.h"
#include "res/Menus.h"
#include "tests/support/Pictures.h"

#include <QTest>

#include <functional>

namespace {

using mainframe_test::MainFrameTest;
using res::cmd::ID_FAST_FORWARD;
using res::cmd::ID_REPEAT_PLAY;
using res::cmd::ID_SELECT_SECOND;
using res::cmd::ID_SHOW_3D;
using res::cmd::ID_SHOW_POWER;
using res::cmd::ID_STOP;

// The card's time moves by hand: one turn is a buffer of the card, its notices and a turn of
// the pump with the pass it starts (every turn's picture is due).
template <class Base>
class OnManualTime : public Base {
protected:
    void Turns(int n)
    {
        for (int i = 0; i < n; ++i) {
            platform::AudioSim::AdvanceFrames(1024);
            platform::AudioSim::RunUntilQuiet();
            QApplication::processEvents();
            m_clock.Advance(1000);
            this->Set().WaitDrawThread();
            this->Obj().OnIdle();
            this->Set().WaitDrawThread();
        }
    }
    platform::ManualClock m_clock{1000000, 1700000000000};
    platform::ScopedSeam m_clockSeam{platform::SetClock, &m_clock};
};

class AfterStopTest : public OnManualTime<MainFrameTest> {};

}  // namespace

// A moving average over eight blocks: redraws of the file (the window resized) show the block's
// average as first drawn; the next block is averaged in.
TEST_F(AfterStopTest, AFileBlockDrawnAgainIsNotAveragedAgain)
{
    CloseWindow();  // which stores its settings
    WriteProfileInt("FFTPara", "nAverage", 2);
    WriteProfileInt("FFTPara", "nNoOfAve", 8);
    OpenWindow();
    ASSERT_EQ(Set().nAverage, 2);
    ShowWindow();
    OpenFile(WriteTone("tone.wav", 2, 3.0));
    Settle();
    const auto spectrum = [&] { return std::vector<float>(Set().m_pSpectrum[0], Set().m_pSpectrum[0] + Set().m_nSpecPoints); };
    const std::vector<float> opened = spectrum();
    ASSERT_GT(opened.size(), 100u);
    const QImage picture = Screen();
    for (const QSize size : {QSize(900, 600), QSize(1100, 750), QSize(1000, 700)}) {
        Frame().resize(size);
        Settle();
    }
    EXPECT_EQ(spectrum(), opened);
    EXPECT_EQ(testsupport::DifferingPixels(Screen(), picture), 0);
    Choose(ID_FAST_FORWARD);
    Settle();
    EXPECT_NE(spectrum(), opened);
}

// ﾓﾆﾀｰ, 停止, ﾓﾆﾀｰ: the second run's time starts at its own start, not where the first ended.
TEST_F(AfterStopTest, ANewMonitoringCountsItsTimeFromItsOwnStart)
{
    ShowWindow();
    platform::AudioSim::SetSource(0, platform::AudioSim::ProgramDefault());
    StartMonitoring();
    Turns(40);
    const int64 first = Set().m_llAnalysisPos;
    ASSERT_GE(first, 40 * 1024 * 4);
    Stop();
    Settle();
    StartMonitoring();
    Turns(6);  // the first block is whole
    EXPECT_GT(Set().m_llAnalysisPos, 0);
    EXPECT_LE(Set().m_llAnalysisPos, 7 * 1024 * 4);
    Stop();
    Settle();
}

#ifdef MARVOLET_DEMO_WAV
namespace {

class AfterStopDemoTest : public OnManualTime<DemoWindowTest> {
protected:
    // A point of channel 1's waveform plot at a share of its width.
    QPoint At(double share)
    {
        const RECT& rc = Set().m_waveFrame[0].m_rcPlot;
        return QPoint(rc.left + int((rc.right - rc.left) * share), (rc.top + rc.bottom) / 2);
    }
    platform::ScriptedPopupMenus m_menus;
    platform::ScopedSeam m_menusSeam{platform::SetPopupMenus, &m_menus};
};

}  // namespace

// ﾓﾆﾀｰ, 停止 over the demo: the picture is the file's as first drawn after its open, its holds,
// averages, level and date included.
TEST_F(AfterStopDemoTest, AfterAMonitoringTheFileIsDrawnAsAfterItsOpen)
{
    const QImage opened = Screen();
    platform::AudioSim::SetSource(0, platform::AudioSim::ProgramDefault());
    StartMonitoring();
    Turns(60);
    Stop();
    Settle();
    EXPECT_EQ(testsupport::DifferingPixels(Screen(), opened), 0);
    EXPECT_EQ(Set().m_nTransCount, 0);
}

// A play ended by 中止 or by the end of the data: the pointer works at once (a cross-hair, and a
// drag offers the selection's menu) and the picture is the one drawn afresh at the position.
TEST_F(AfterStopDemoTest, AStoppedPlayIsDrawnAnewAndThePointerWorksAtOnce)
{
    struct Case {
        const char* name;
        UINT secondPane;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"再生, 中止 with a 3-D pane", ID_SHOW_3D, [&] { Play(); Turns(130); Choose(ID_STOP); }},
        {"繰り返し再生, 中止", ID_SHOW_POWER, [&] {
             Choose(ID_REPEAT_PLAY);
             ASSERT_EQ(Wave().m_bRepeatPlay, 1);
             Turns(130);
             Choose(ID_STOP);
         }},
        {"再生 to the end", ID_SHOW_POWER, [&] {
             Play();
             for (int i = 0; i < 1000 && Wave().m_bPlaying; ++i)
                 Turns(1);
             ASSERT_EQ(Wave().m_bPlaying, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(ID_SELECT_SECOND);
        Choose(c.secondPane);
        Settle();
        c.run();
        Settle();
        ASSERT_FALSE(Obj().DeviceRunning());
        const QImage stopped = Screen();

        // Each case points elsewhere (a move to where the last one ended is no move).
        const double at = 0.4 + 0.1 * double(&c - cases);
        QTest::mouseMove(View(), At(at));
        EXPECT_EQ(Set().m_waveFrame[0].m_bCrossDrawn, 1);
        const std::size_t menus = m_menus.Log().size();
        m_menus.Answer(0);  // the menu dismissed
        QTest::mousePress(View(), Qt::LeftButton, {}, At(at - 0.2));
        QTest::mouseMove(View(), At(at - 0.1));
        QTest::mouseRelease(View(), Qt::LeftButton, {}, At(at - 0.1));
        Settle();
        EXPECT_EQ(m_menus.Log().size(), menus + 1);

        View()->Invalidate();
        Settle();
        EXPECT_EQ(testsupport::DifferingPixels(Screen(), stopped), 0);
    }
    EXPECT_TRUE(m_boxes.Log().empty());
}
#endif

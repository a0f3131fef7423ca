// The program driven end to end as a user drives it: menu items found by their captions, the
// file chooser answering the demo recording, the simulated sound card for monitoring.
#include "MainFrameFixture.h"

#include "app/SliderBar.h"
#include "platform/EventLoop.h"
#include "platform/ScreenSurface.h"

#include <QEventLoop>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <algorithm>

using namespace mainframe_test;

namespace {

class EndToEndTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        Frame().resize(1000, 700);
        Frame().show();
        Settle();
    }
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            Obj().m_frames.WaitDrawThread();
        }
    }
    QImage Picture()
    {
        Settle();
        CQuorvelView* view = Frame().GetActiveView();
        platform::DrawLocker lock(view->Surface()->DrawLock());
        return view->Surface()->Image().copy();
    }
    // Whether the two pictures agree inside the rectangle.
    static bool Same(const QImage& a, const QImage& b, const QRect& r)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return false;
        return true;
    }
    bool Enabled(const char* popup, const char* caption)
    {
        Frame().UpdateCommandStates();
        QAction* a = MenuAction(popup, caption);
        return a && a->isEnabled();
    }
};

}  // namespace

#ifdef MARVOLET_DEMO_WAV
TEST_F(EndToEndTest, OpenTheDemoArrangeThePanesAndMonitor)
{
    // 開く: the chooser answers the demo file.
    m_dialogs.AnswerFile(MARVOLET_DEMO_WAV);
    Choose("ﾌｧｲﾙ(&F)", "開く(&O)...");
    ASSERT_EQ(Obj().WavePath(), MARVOLET_DEMO_WAV);
    EXPECT_EQ(Frame().windowTitle(), "marvolet-demo.wav - Quorvel");
    const CSliderCtrl2& slider = Frame().SliderBar()->Slider();
    EXPECT_EQ(int64(slider.maximum()) * slider.m_nScale, Wave().m_llDataLength - Wave().m_llDataLength % slider.m_nScale);
    const QImage opened = Picture();
    const QRgb background = opened.pixel(opened.width() / 2, opened.height() - 3);
    int drawn = 0;
    for (int x = 0; x < opened.width(); x += 3)
        drawn += opened.pixel(x, opened.height() / 3) != background ? 1 : 0;
    EXPECT_GT(drawn, 10) << "the view shows the panes";

    // Side by side, then a kind command: only the selected (second) pane's half changes.
    Choose("表示(&V)", "水平に並べる(&H)");
    EXPECT_EQ(Obj().m_frames.m_nFrameMode, 1);
    Choose("表示(&V)", "第二ﾌﾚｰﾑを選択(&S)");
    const QImage sideBySide = Picture();
    const int W = sideBySide.width(), H = sideBySide.height();
    const int header = Obj().m_frames.m_nCharHeight[1] + 4;
    Choose("表示(&V)", "伝達関数表示(&N)");
    const QImage changed = Picture();
    EXPECT_TRUE(Same(sideBySide, changed, QRect(0, header, W / 2 - 4, H - header - 1)));
    EXPECT_FALSE(Same(sideBySide, changed, QRect(W / 2 + 4, header, W / 2 - 5, H - header - 1)));

    // One above the other likewise: the upper pane keeps its pixels.
    Choose("表示(&V)", "垂直に並べる(&V)");
    const QImage stacked = Picture();
    Choose("表示(&V)", "ﾊﾟﾜｰｽﾍﾟｸﾄﾙ表示(&F)");
    const QImage stackedChanged = Picture();
    EXPECT_TRUE(Same(stacked, stackedChanged, QRect(0, header, W - 1, H / 2 - header - 4)));
    EXPECT_FALSE(Same(stacked, stackedChanged, QRect(0, H / 2 + 4, W - 1, H / 2 - 5)));

    // Single: the one pane; Channel 2 off changes the picture.
    Choose("表示(&V)", "ｼﾝｸﾞﾙﾌﾚｰﾑ(&I)");
    const QImage single = Picture();
    Choose("表示(&V)", "ﾁｬﾝﾈﾙ&2");
    EXPECT_NE(Picture(), single);

    // ﾓﾆﾀｰ on a tone: ticked; Open, Play and Record grey; the picture moves with the sound.
    AudioSim::SetSource(0, platform::AudioSimSource::MakeTone(440, 0.5, 3000, 0.3));
    Choose("測定(&M)", "ﾓﾆﾀｰ(&M)");
    ASSERT_EQ(Wave().m_bMonitoring, 1);
    EXPECT_TRUE(MenuAction("測定(&M)", "ﾓﾆﾀｰ(&M)")->isChecked());
    EXPECT_FALSE(Enabled("ﾌｧｲﾙ(&F)", "開く(&O)..."));
    EXPECT_FALSE(Enabled("再生(&P)", "再生(&P)"));
    EXPECT_FALSE(Enabled("測定(&M)", "録音(&R)"));
    EXPECT_TRUE(platform::IdleEnabled());
    const auto step = [this] {
        // Four buffers, and at least a whole block (no block is analysed before the rings
        // hold one).
        AudioSim::AdvanceFrames(std::max(Wave().m_nBuf[CWaveWnd::kBufBytes] / Wave().m_wfx.nBlockAlign * 4,
                                         Wave().m_nBuf[CWaveWnd::kBufBlockFrames]));
        AudioSim::RunUntilQuiet();
        // The outermost loop runs empty: the idle pump takes its turns.
        for (int i = 0; i < 5; ++i) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
            Obj().m_frames.WaitDrawThread();
        }
        return Picture();
    };
    const QImage first = step();
    const QImage second = step();
    EXPECT_NE(first, single);
    EXPECT_NE(first, second);

    // 停止: the states are back, the idle hook is off and no repeating timer is left.
    Choose("測定(&M)", "停止(&S)");
    EXPECT_EQ(Wave().m_bMonitoring, 0);
    EXPECT_FALSE(MenuAction("測定(&M)", "ﾓﾆﾀｰ(&M)")->isChecked());
    EXPECT_TRUE(Enabled("ﾌｧｲﾙ(&F)", "開く(&O)..."));
    EXPECT_TRUE(Enabled("再生(&P)", "再生(&P)"));
    EXPECT_FALSE(platform::IdleEnabled());
    int repeating = 0;
    for (QTimer* t : Frame().findChildren<QTimer*>())
        repeating += t->isActive() && !t->isSingleShot() ? 1 : 0;
    EXPECT_EQ(repeating, 0);
}
#endif

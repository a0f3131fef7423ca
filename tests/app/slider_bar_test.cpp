// The position slider: the 64-bit range scaled into the control, and what a drag, a release and
// a page click do (position, status text, redraws with their seeking flag).
#include "MainFrameFixture.h"

#include "app/SliderBar.h"

#include <QStatusBar>
#include <QTest>
#include <clocale>

using namespace mainframe_test;

// The expected values match the smallest scale for which max divided by scale fits in 2147483646;
// the control holds pos divided by the scale, and GetPos64 multiplies back, losing the remainder.
TEST(SliderCtrl2, ScalesA64BitRangeIntoTheControl)
{
    struct Case {
        int64 max;
        int64 pos;
        int64 scale;
        int max32;
        int control;
        int64 readBack;
    };
    // Example: 1000000000000 / 465 would exceed 2147483646, so the scale is 466; max32 =
    // 2145922746; pos 1000000 / 466 = 2145, read back as 2145 * 466 = 999570. The last three rows
    // show a zero range, a negative position clamped to 0, and a position past the end clamped to
    // the maximum.
    const Case cases[] = {
        {2147483646LL, 5, 1, 2147483646, 5, 5},
        {2147483647LL, 5, 2, 1073741823, 2, 4},
        {1000000000000LL, 1000000, 466, 2145922746, 2145, 999570},
        // an RF64 data chunk of 6 GiB
        {6442450944LL, 5368709120LL, 4, 1610612736, 1342177280, 5368709120LL},
        {0, 1000, 1, 0, 0, 0},
        {1000, -5, 1, 1000, 0, 0},
        {1000, 5000, 1, 1000, 1000, 1000},
    };
    for (const Case& c : cases) {
        CSliderCtrl2 s;
        s.SetRange64(0, c.max, TRUE);
        EXPECT_EQ(s.m_nScale, c.scale) << c.max;
        EXPECT_EQ(s.m_nMax32, c.max32) << c.max;
        EXPECT_EQ(s.maximum(), c.max32) << c.max;
        s.SetPos64(c.pos);
        EXPECT_EQ(s.value(), c.control) << c.max;
        EXPECT_EQ(s.GetPos64(), c.readBack) << c.max;
    }
    // Before any range the thumb stays at 0.
    CSliderCtrl2 fresh;
    fresh.SetPos64(1000);
    EXPECT_EQ(fresh.GetPos64(), 0);
}

namespace {

class SliderBarTest : public MainFrameTest {
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        Frame().show();
        m_bar = Frame().SliderBar();
        ASSERT_NE(m_bar, nullptr);
        // Each redraw's seeking flag is recorded instead of being drawn, so the tests can count
        // the redraws and read their flags.
        m_bar->m_draw = [this](int seeking) { m_draws.push_back(seeking); };
        ASSERT_TRUE(Frame().OpenDocumentFile(WriteTone("slide.wav", 2, 3.0)));
        QApplication::processEvents();
    }
    QString Status() { return Frame().statusBar()->currentMessage(); }
    CSliderBar* m_bar = nullptr;
    std::vector<int> m_draws;
};

}  // namespace

TEST_F(SliderBarTest, AnOpenedFileSetsTheRangeToItsLength)
{
    CSliderCtrl2& s = m_bar->Slider();
    EXPECT_EQ(s.m_nScale, 1);
    // The range is in bytes: 3 seconds of 44100 Hz, 16-bit stereo is 176400 bytes a second, which
    // is far under the limit, so the scale stays 1.
    EXPECT_EQ(s.maximum(), 3 * 176400);
    EXPECT_EQ(s.value(), 0);
    EXPECT_EQ(s.width(), CSliderBar::kSliderWidth);
    EXPECT_EQ(m_bar->height(), CSliderBar::kBarHeight);
    EXPECT_EQ(Frame().toolBarArea(m_bar), Qt::BottomToolBarArea);
    EXPECT_FALSE(m_bar->isMovable());
}

TEST_F(SliderBarTest, ADragSeeksAndTheReleaseRedrawsEveryPaneOnce)
{
    CSliderCtrl2& s = m_bar->Slider();
    s.setSliderDown(true);
    s.setSliderPosition(100000);
    s.setSliderPosition(176400);
    // Each move while the thumb is held redraws once with seeking set, and moves the position at
    // once.
    EXPECT_EQ(m_draws, (std::vector<int>{1, 1}));
    EXPECT_EQ(Wave().m_llPosition, 176400);
    EXPECT_EQ(Status(), "Position : 1.00 sec");
    s.setSliderDown(false);
    // The release adds a single redraw with seeking cleared.
    EXPECT_EQ(m_draws, (std::vector<int>{1, 1, 0}));
}

TEST_F(SliderBarTest, APageClickEndsWithOneRedrawOfEveryPane)
{
    CSliderCtrl2& s = m_bar->Slider();
    // A click near the right end of the groove pages toward the maximum rather than dragging the
    // thumb.
    QTest::mouseClick(&s, Qt::LeftButton, Qt::NoModifier, QPoint(s.width() - 5, s.height() / 2));
    ASSERT_FALSE(m_draws.empty());
    EXPECT_EQ(m_draws.back(), 0);
    EXPECT_EQ(std::count(m_draws.begin(), m_draws.end(), 0), 1);
    EXPECT_GT(Wave().m_llPosition, 0);
}

TEST_F(SliderBarTest, NothingMovesDuringARepeatPlayOrARecording)
{
    CSliderCtrl2& s = m_bar->Slider();
    for (const UINT command : {res::cmd::ID_REPEAT_PLAY, res::cmd::ID_RECORD}) {
        SCOPED_TRACE(command);
        Choose(command);
        ASSERT_TRUE(Obj().DeviceRunning());
        const QString before = Status();
        // The device keeps moving the position, so this value is read only after the command has
        // started.
        const int64 position = Wave().m_llPosition;  // where the device has got to
        ASSERT_NE(position, 200000);
        s.setSliderDown(true);
        s.setSliderPosition(200000);
        s.setSliderDown(false);
        // While the device runs, a drag changes neither the position nor the status text, and
        // triggers no redraw.
        EXPECT_TRUE(m_draws.empty());
        EXPECT_EQ(Wave().m_llPosition, position);
        EXPECT_EQ(Status(), before);
        // IDNO answers the keep-the-recording question, so each pass ends with the device stopped.
        Stop(IDNO);  // a recording is not kept
    }
}

// The main window's number lines (the file's length, the slider's position) keep their decimal
// point under a locale that writes a decimal comma, as in the C locale.
TEST_F(SliderBarTest, NumberLinesKeepTheirPointUnderADecimalCommaLocale)
{
    struct Locale {
        const char* names[4];
    };
    const Locale locales[] = {{{"C", "C", "C", "C"}},
                              {{"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}}};
    // This is set once a comma locale has actually been chosen; locales that are not installed are
    // skipped.
    bool comma = false;
    for (const Locale& l : locales) {
        const char* chosen = nullptr;
        for (const char* name : l.names)
            if (std::setlocale(LC_ALL, name)) {
                chosen = name;
                break;
            }
        if (!chosen)
            continue;
        comma = comma || std::string(chosen) != "C";
        // A separate file name for each pass makes the second open load a new file.
        const bool opened = Frame().OpenDocumentFile(WriteTone(comma ? "comma.wav" : "point.wav", 2, 2.5));
        const std::string length = Status().toStdString();
        CSliderCtrl2& s = m_bar->Slider();
        s.setSliderDown(true);
        s.setSliderPosition(88200);
        s.setSliderDown(false);
        const std::string position = Status().toStdString();
        // The C locale is restored before the assertions, because a failing ASSERT returns at once
        // and would otherwise leave the process in a comma locale.
        std::setlocale(LC_ALL, "C");
        ASSERT_TRUE(opened) << chosen;
        EXPECT_EQ(length, "44100 Hz  16 bit  Stereo  2.50 s") << chosen;
        EXPECT_EQ(position, "Position : 0.50 sec") << chosen;
    }
    if (!comma)
        GTEST_SKIP() << "no de_DE or fr_FR locale is installed (scripts/setup.sh installs locales-all)";
}

/*
 * Drives the digital filter panel through its real widgets, found by object name, against a
 * DigitalFilterSettings record that reads its sample rate through a pointer to the fixture's
 * m_rate, so a test can change the rate under an open panel. ToggleDigitalFilterDlg opens the
 * panel into the QPointer m_panel and, when called again, closes it. Message boxes go to a
 * scripted log that Messages reads back. The panel tests cover slider ranges taken from the rate,
 * clamping on open and on a rate change, typed and stepped values, enabling and every way of
 * closing. The last three tests check the record's profile section and CopySettings without any
 * window.
 */
#include "app/dialogs/DegitalFilterDlg.h"
#include "app/dialogs/SettingsPage.h"
#include "audio/DigitalFilterSettings.h"
#include "platform/Profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include "platform/MessageBox.h"
#include "platform/core/ScopedSeam.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A live record as the audio window holds it, a main window and the open panel.
class FilterPanel : public ::testing::Test {
protected:
    // Each test starts with a fresh main window as the panel's parent and the record wired to
    // m_rate. The values 1000, 2000 and 1.0 are the ones the later tests treat as untouched.
    void SetUp() override
    {
        m_main = std::make_unique<QWidget>();
        m_settings.m_pSampleRate = &m_rate;
        m_settings.m_nFreq1 = 1000;
        m_settings.m_nFreq2 = 2000;
        m_settings.m_dCutoffLevel = 1.0;
    }
    void TearDown() override
    {
        // The main window goes first, and the posted deletions are then run while the fixture's
        // scripted message boxes still exist.
        m_main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The rate is stored before the toggle because the panel reads it through m_pSampleRate when
    // it builds its ranges. An ASSERT in a void helper ends only this helper, so the calling test
    // goes on.
    void Open(DWORD rate)
    {
        m_rate = rate;
        ToggleDigitalFilterDlg(m_settings, m_panel, m_main.get());
        ASSERT_TRUE(m_panel);
    }
    // Looks the child up by object name anywhere under the panel. A missing one is reported with
    // its name as a non-fatal failure and still returned, as null.
    template <class T> T* Child(const char* name)
    {
        T* w = m_panel->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Type(const char* edit, const QString& text)
    {
        Child<QLineEdit>(edit)->setText(text);
    }
    void Click(const char* button)
    {
        // A real mouse click, so buttons emit clicked and checkable boxes toggle as they would for
        // a user.
        QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton);
    }

    std::unique_ptr<QWidget> m_main;
    DWORD m_rate = 44100;
    DigitalFilterSettings m_settings;
    // Becomes null once the panel is deleted, which the closing test checks.
    QPointer<CDegitalFilterDlg> m_panel;
    platform::ScriptedMessageBoxes m_boxes;
    // Declared after m_boxes, so it is built after the log it installs and destroyed before that
    // log.
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : m_boxes.Log())
            texts.push_back(shown.text);
        return texts;
    }
};

}  // namespace

TEST_F(FilterPanel, SliderRangesFollowTheSampleRate)
{
    // Half the rate is the sliders' top, by integer division: 11025 / 2 gives 5512, not 5512.5.
    struct Case {
        DWORD rate;
        int half;
    } cases[] = {{44100, 22050}, {11025, 5512}, {192000, 96000}, {48000, 24000}};
    for (const Case& c : cases) {
        Open(c.rate);
        EXPECT_EQ(m_panel->windowTitle(), QString::fromUtf8("ﾃﾞｼﾞﾀﾙﾌｨﾙﾀｰ"));
        for (const char* name : {"freq1Slider", "freq2Slider"}) {
            EXPECT_EQ(Child<QSlider>(name)->minimum(), 0) << c.rate;
            EXPECT_EQ(Child<QSlider>(name)->maximum(), c.half) << c.rate;
        }
        // The level slider holds tenths, so 1..20 stands for a tolerance of 0.1 to 2.
        EXPECT_EQ(Child<QSlider>("levelSlider")->minimum(), 1);
        EXPECT_EQ(Child<QSlider>("levelSlider")->maximum(), 20);
        EXPECT_EQ(Child<QSlider>("freq1Slider")->value(), 1000);
        // Closes the panel, so the next rate reopens it and builds its ranges again.
        ToggleDigitalFilterDlg(m_settings, m_panel, m_main.get());
    }
}

TEST_F(FilterPanel, OpeningAtALowerRatePullsTheCutOffDown)
{
    // Stored values beyond the new limits are clamped in the record itself, not only in the
    // controls. 8000 becomes 5512 (11025 / 2), -5 becomes 0, and a tolerance of 3.0 becomes the
    // top 2.0, shown as 2.
    m_settings.m_nFreq1 = 8000;
    m_settings.m_nFreq2 = -5;
    m_settings.m_dCutoffLevel = 3.0;
    Open(11025);
    EXPECT_EQ(Child<QLineEdit>("freq1Edit")->text(), "5512");
    EXPECT_EQ(Child<QSlider>("freq1Slider")->value(), 5512);
    EXPECT_EQ(m_settings.m_nFreq1, 5512);
    EXPECT_EQ(m_settings.m_nFreq2, 0);
    EXPECT_EQ(m_settings.m_dCutoffLevel, 2.0);
    EXPECT_EQ(Child<QLineEdit>("levelEdit")->text(), "2");
}

TEST_F(FilterPanel, TheTimerFollowsARateChangeWhileOpen)
{
    // 20000 fits under 22050 now, but not under 11025 once the rate below is halved.
    m_settings.m_nFreq2 = 20000;
    Open(44100);
    // Only the pointed-to rate changes, so the panel has to notice the change by itself. The loop
    // waits up to 40 × 50 ms, two seconds, and stops early once the half rate follows.
    m_rate = 22050;
    for (int i = 0; i < 40 && m_panel->m_nHalfRate != 11025; ++i)
        QTest::qWait(50);
    EXPECT_EQ(Child<QSlider>("freq2Slider")->maximum(), 11025);
    EXPECT_EQ(m_settings.m_nFreq2, 11025);
    EXPECT_EQ(Child<QLineEdit>("freq2Edit")->text(), "11025");
}

TEST_F(FilterPanel, TypedValuesAreCheckedAgainstTheFixedRanges)
{
    // At 192000 the sliders reach 96000, yet typed frequencies are still checked against 0..22050.
    // So 30000 is refused even though the slider could show it.
    Open(192000);
    Click("enableCheck");  // the fields are usable only with the filter on
    Type("freq1Edit", "30000");
    Type("freq2Edit", "15000");
    Click("freq1Apply");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "0 から 22050 までの整数を入力してください。");
    EXPECT_EQ(m_boxes.Log()[0].icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(m_settings.m_nFreq1, 1000);  // refused, and the fields after it are not read
    EXPECT_EQ(m_settings.m_nFreq2, 2000);
    EXPECT_EQ(Child<QSlider>("freq1Slider")->value(), 1000);

    // Loose number forms are all refused: nan, inf, a comma decimal, a hex prefix and trailing
    // characters. Surrounding spaces are accepted.
    struct Case {
        const char* edit;
        const char* text;
        const char* message;  // nullptr: taken
    } cases[] = {
        {"freq2Edit", "abc", "整数を入力してください。"},
        {"levelEdit", "2.5", "0.1 から 2 までの数値を入力してください。"},
        {"levelEdit", "nan", "数値を入力してください。"},
        {"levelEdit", "inf", "数値を入力してください。"},
        {"levelEdit", "x", "数値を入力してください。"},
        {"levelEdit", "1,5", "数値を入力してください。"},
        {"levelEdit", "0x1", "数値を入力してください。"},
        {"levelEdit", "0.5e0x", "数値を入力してください。"},
        {"levelEdit", " 0.15 ", nullptr},
    };
    // freq1 stays a valid 20000 and freq2 is reset to 3000 each round, so only the field under
    // test can be refused. The freq2 row shows that the level button reads freq2 too.
    Type("freq1Edit", "20000");
    for (const Case& c : cases) {
        // Cleared each round so the single expected message is counted alone.
        m_boxes.Clear();
        Type("freq2Edit", "3000");
        Type(c.edit, c.text);
        Click("levelApply");
        if (c.message) {
            ASSERT_EQ(Messages().size(), 1u) << c.text;
            EXPECT_EQ(Messages()[0], c.message) << c.text;
        } else {
            EXPECT_TRUE(Messages().empty()) << c.text;
        }
    }
    EXPECT_EQ(m_settings.m_nFreq1, 20000);
    EXPECT_EQ(m_settings.m_nFreq2, 3000);
    // A tolerance of 0.15 puts the slider at 1; the value stays until the slider moves.
    EXPECT_EQ(m_settings.m_dCutoffLevel, 0.15);
    EXPECT_EQ(Child<QSlider>("levelSlider")->value(), 1);
    // Moving the level slider to 7 writes 0.7 to both the record and the field. The typed 0.15 is
    // kept only until then.
    Child<QSlider>("levelSlider")->setValue(7);
    EXPECT_EQ(m_settings.m_dCutoffLevel, 0.7);
    EXPECT_EQ(Child<QLineEdit>("levelEdit")->text(), "0.7");
    // The frequency sliders move one hertz per step, so 12345 reaches the record and the field
    // unchanged.
    Child<QSlider>("freq2Slider")->setValue(12345);
    EXPECT_EQ(m_settings.m_nFreq2, 12345);
    EXPECT_EQ(Child<QLineEdit>("freq2Edit")->text(), "12345");

    // Enter in a field applies it and leaves the panel open.
    Type("freq1Edit", "4000");
    QTest::keyClick(Child<QLineEdit>("freq1Edit"), Qt::Key_Return);
    EXPECT_EQ(Child<QSlider>("freq1Slider")->value(), 4000);
    // Enter applies the field without closing: m_bOpen stays 1 and the filter stays on.
    EXPECT_EQ(m_settings.m_bOpen, 1);
    EXPECT_EQ(m_settings.m_bEnable, 1);
}

// Each field is a spin box: its arrows (the Up and Down keys) move the value one step within the
// typed range, the slider follows, and a refused field moves nothing.
TEST_F(FilterPanel, TheArrowsStepTheFieldsAndTheirSliders)
{
    Open(44100);
    Click("enableCheck");
    auto press = [this](const char* edit, Qt::Key key) { QTest::keyClick(Child<QLineEdit>(edit), key); };
    for (const char* field : {"freq1", "freq2", "level"}) {
        // Each spin box is named after its field without the Edit suffix, and its inner line edit
        // carries the name that the other tests type into.
        auto* spin = Child<CStepEdit>(field);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->Edit()->objectName(), QString::fromLatin1(field) + "Edit");
    }
    // Two Up presses take freq1 from 1000 to 1002 and one Down takes freq2 from 2000 to 1999, one
    // hertz per press, with the sliders following.
    press("freq1Edit", Qt::Key_Up);
    press("freq1Edit", Qt::Key_Up);
    press("freq2Edit", Qt::Key_Down);
    EXPECT_EQ(m_settings.m_nFreq1, 1002);
    EXPECT_EQ(Child<QLineEdit>("freq1Edit")->text(), "1002");
    EXPECT_EQ(Child<QSlider>("freq1Slider")->value(), 1002);
    EXPECT_EQ(m_settings.m_nFreq2, 1999);
    EXPECT_EQ(Child<QSlider>("freq2Slider")->value(), 1999);

    // The tolerance by tenths, as its slider holds it; an odd value goes to the next tenth.
    struct Case {
        const char* typed;
        Qt::Key key;
        int presses;
        double level;
        const char* shown;
    } cases[] = {
        {"1.0", Qt::Key_Up, 1, 1.1, "1.1"},     {"0.7", Qt::Key_Up, 1, 0.8, "0.8"},
        {"0.15", Qt::Key_Up, 1, 0.2, "0.2"},    {"0.15", Qt::Key_Down, 1, 0.1, "0.1"},
        {"1.9", Qt::Key_Up, 3, 2.0, "2"},       {"0.2", Qt::Key_Down, 3, 0.1, "0.1"},
        {"0.3", Qt::Key_Down, 1, 0.2, "0.2"},
    };
    // Each row types a level, presses its key and checks the record, the text and the slider. The
    // slider's position is the level in tenths, so 1.1 gives 11. An off-tenth 0.15 moves to the
    // next tenth in the pressed direction: 0.2 up, 0.1 down. Repeated presses stop at 2 and at
    // 0.1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type("levelEdit", QString::fromLatin1(c.typed));
        for (int i = 0; i < c.presses; ++i)
            press("levelEdit", c.key);
        EXPECT_EQ(m_settings.m_dCutoffLevel, c.level);
        EXPECT_EQ(Child<QLineEdit>("levelEdit")->text(), c.shown);
        EXPECT_EQ(Child<QSlider>("levelSlider")->value(), int(std::lround(c.level * 10.0)));
    }
    EXPECT_TRUE(Messages().empty());

    // At the ends of the typed range the value stays.
    Type("freq2Edit", "22050");
    // 22050 is both the slider's top at 44100 and the typed limit, and Up leaves it there. Down
    // likewise leaves freq1 at 0.
    press("freq2Edit", Qt::Key_Up);
    Type("freq1Edit", "0");
    press("freq1Edit", Qt::Key_Down);
    EXPECT_EQ(m_settings.m_nFreq2, 22050);
    EXPECT_EQ(m_settings.m_nFreq1, 0);

    // A refused field: its message, and nothing moves.
    Type("freq2Edit", "abc");
    // Pressing Up on freq1 also reads freq2, whose text is no integer. The press is refused as a
    // whole and freq1 stays at 0.
    press("freq1Edit", Qt::Key_Up);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "整数を入力してください。");
    EXPECT_EQ(m_settings.m_nFreq1, 0);
    EXPECT_EQ(Child<QSlider>("freq1Slider")->value(), 0);

    // Enter in a spin box applies its field once: one message for a refused value.
    m_boxes.Clear();
    Type("freq2Edit", "3000");
    Type("freq1Edit", "99999");
    // 99999 lies above the typed range, so the record keeps 0 and only one message is logged.
    QTest::keyClick(Child<QLineEdit>("freq1Edit"), Qt::Key_Return);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(m_settings.m_nFreq1, 0);
}

TEST_F(FilterPanel, TheSwitchEnablesTheControls)
{
    Open(44100);
    // With the filter off, the field controls and the play box start disabled; only the close
    // button is usable.
    EXPECT_FALSE(Child<QSlider>("freq1Slider")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>("playCheck")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("closeButton")->isEnabled());
    Click("enableCheck");
    EXPECT_EQ(m_settings.m_bEnable, 1);
    EXPECT_TRUE(Child<QSlider>("freq1Slider")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>("levelEdit")->isEnabled());
    Click("playCheck");
    EXPECT_EQ(m_settings.m_bPlay, 1);

    m_settings.SetTitle("Digital Filter OK");  // the live filter's verdict on the open panel
    EXPECT_EQ(m_panel->windowTitle(), "Digital Filter OK");
}

TEST_F(FilterPanel, EveryWayOfClosingSwitchesTheFilterOff)
{
    enum Way { CloseButton, CloseBox, Escape, Command, MainWindowGoes };
    for (Way way : {CloseButton, CloseBox, Escape, Command, MainWindowGoes}) {
        // The MainWindowGoes round destroys the parent, so the next round builds a new one before
        // reopening.
        if (!m_main)
            m_main = std::make_unique<QWidget>();
        Open(44100);
        Click("enableCheck");
        ASSERT_EQ(m_settings.m_bEnable, 1);
        ASSERT_EQ(m_settings.m_bOpen, 1);
        switch (way) {
        case CloseButton: Click("closeButton"); break;
        case CloseBox: m_panel->close(); break;
        case Escape: QTest::keyClick(m_panel.data(), Qt::Key_Escape); break;
        case Command: ToggleDigitalFilterDlg(m_settings, m_panel, m_main.get()); break;
        case MainWindowGoes: m_main.reset(); break;
        }
        // Each way must clear both flags at once, before any posted deletion has run.
        EXPECT_EQ(m_settings.m_bEnable, 0) << way;
        EXPECT_EQ(m_settings.m_bOpen, 0) << way;
        // Runs the posted deletions so the QPointer can be checked for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_panel.isNull()) << way;
        m_settings.SetTitle("Digital Filter NG");  // no window: nothing happens
    }

    // Reopening shows the stored values with the filter off and its controls disabled.
    m_main = std::make_unique<QWidget>();
    Open(44100);
    EXPECT_FALSE(Child<QCheckBox>("enableCheck")->isChecked());
    EXPECT_FALSE(Child<QLineEdit>("freq1Edit")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>("freq2Edit")->text(), "2000");
}

TEST(FilterSettings, ProfileSectionRoundTripsAndCopyKeepsTheWiring)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("p.ini").toStdString();
    // Profile reads and writes go to a file in this test's temporary folder.
    platform::ScopedSeam profile(platform::SetProfileFile, file);

    DigitalFilterSettings s;
    s.LoadProfile();  // no keys: the defaults
    EXPECT_EQ(s.m_bEnable, 0);
    EXPECT_EQ(s.m_nFreq1, 1000);
    EXPECT_EQ(s.m_nFreq2, 2000);
    EXPECT_EQ(s.m_dCutoffLevel, 1.0);
    EXPECT_EQ(s.m_bPlay, 0);

    s.m_bEnable = 1;
    s.m_nFreq1 = 125;
    s.m_nFreq2 = 17000;
    s.m_dCutoffLevel = 0.15;
    s.m_bPlay = 1;
    s.SaveProfile();
    platform::FlushProfile();
    EXPECT_EQ(GetProfileString("Filter", "CutoffLevel", ""), "0.15");  // C-locale, round-trip text

    platform::SetProfileFile(file);  // read back from disk
    DigitalFilterSettings t;
    t.LoadProfile();
    EXPECT_EQ(t.m_bEnable, 1);
    EXPECT_EQ(t.m_nFreq1, 125);
    EXPECT_EQ(t.m_nFreq2, 17000);
    EXPECT_EQ(t.m_dCutoffLevel, 0.15);
    EXPECT_EQ(t.m_bPlay, 1);

    DWORD rate = 48000;
    DigitalFilterSettings applied;
    applied.m_pSampleRate = &rate;
    // The source's m_bOpen is set so the copy can be seen to carry it. The target keeps its own
    // m_pSampleRate, which points at the local rate.
    t.m_bOpen = 1;
    applied.CopySettings(t);
    EXPECT_EQ(applied.m_bOpen, 1);
    EXPECT_EQ(applied.m_nFreq2, 17000);
    EXPECT_EQ(applied.m_dCutoffLevel, 0.15);
    EXPECT_EQ(applied.m_pSampleRate, &rate);
}

// A hand-edited tolerance is read into the panel's range: no number is the default, anything
// else its nearest end (a NaN would never equal the designed copy and redesign on every block).
TEST(FilterSettings, AToleranceOutsideThePanelsRangeIsReadAsItsNearestEnd)
{
    QTemporaryDir dir;
    platform::ScopedSeam profile(platform::SetProfileFile, dir.filePath("p.ini").toStdString());
    const struct {
        const char* text;
        double level;
    } rows[] = {{"nan", 1.0}, {"-nan", 1.0}, {"inf", 2.0}, {"-inf", 0.1}, {"1e300", 2.0},
                {"0", 0.1},   {"0.05", 0.1}, {"2.5", 2.0}, {"0.15", 0.15}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Each row writes the raw key text and loads a fresh record. -inf, 0 and 0.05 read as 0.1;
        // inf, 1e300 and 2.5 read as 2; NaN of either sign reads as the default 1.0; 0.15 is kept.
        WriteProfileString("Filter", "CutoffLevel", r.text);
        DigitalFilterSettings s;
        s.LoadProfile();
        EXPECT_EQ(s.m_dCutoffLevel, r.level);
    }
}

// The copy for which the filters were designed must carry every setting, whatever the record
// held before (both directions, every field different), and keep its own sample-rate wiring.
TEST(FilterSettings, CopyCarriesEveryFieldAndKeepsTheRatePointer)
{
    auto record = [](BOOL open, BOOL enable, int freq1, int freq2, BOOL play, double cutoff) {
        DigitalFilterSettings s;
        s.m_bOpen = open;
        s.m_bEnable = enable;
        s.m_nFreq1 = freq1;
        s.m_nFreq2 = freq2;
        s.m_bPlay = play;
        s.m_dCutoffLevel = cutoff;
        return s;
    };
    const DigitalFilterSettings a = record(1, 1, 123, 4567, 1, 0.25);
    const DigitalFilterSettings b = record(0, 0, 7, 8, 0, 3.0);
    // Both orders are tried, so every field must change in each direction and none can pass by
    // already matching.
    const DigitalFilterSettings* pairs[][2] = {{&a, &b}, {&b, &a}};
    for (const auto& pair : pairs) {
        const DigitalFilterSettings& from = *pair[0];
        SCOPED_TRACE(from.m_nFreq1);
        DWORD rate = 96000;
        DigitalFilterSettings to = *pair[1];
        // Set before the copy and expected unchanged after it.
        to.m_pSampleRate = &rate;
        to.CopySettings(from);
        EXPECT_EQ(to.m_bOpen, from.m_bOpen);
        EXPECT_EQ(to.m_bEnable, from.m_bEnable);
        EXPECT_EQ(to.m_nFreq1, from.m_nFreq1);
        EXPECT_EQ(to.m_nFreq2, from.m_nFreq2);
        EXPECT_EQ(to.m_bPlay, from.m_bPlay);
        EXPECT_EQ(to.m_dCutoffLevel, from.m_dCutoffLevel);
        EXPECT_EQ(to.m_pSampleRate, &rate);
    }
}

// The Settings command: the record's copies field by field, the sheet's tab rules, the pages'
// data exchange, spins, refusals, enable rules and default buttons, and the restart of a
// changed capture.
#include "app/HelpKeyFilter.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "app/SettingData.h"
#include "app/dialogs/ColorSetPage.h"
#include "app/dialogs/FFTDetail.h"
#include "app/dialogs/FFTParam.h"
#include "app/dialogs/LumidorSheet.h"
#include "app/dialogs/MeasTimePage.h"
#include "app/dialogs/RecPropertyPage.h"
#include "app/dialogs/SettingsPage.h"
#include "app/dialogs/TranFuncPage.h"
#include "app/dialogs/WaveDspPage.h"
#include "app/dialogs/WaveletPage.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"
#include "res/Strings.h"
#include "tests/app/SettingsSheetScript.h"

#include <QAbstractButton>
#include <QImage>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using settings_test::Cancel;
using settings_test::Ok;

// Fixture for the Settings command: each test gets a fresh temporary directory holding the profile
// file, plus scripted message boxes and dialogs installed through seams. Members are built in
// declaration order and destroyed in reverse. So m_dir exists before the profile seam names a file
// in it. m_view, declared last, is destroyed first, while the seams still point at the test's
// profile, boxes and dialogs.
class SettingsSheetTest : public ::testing::Test {
protected:
    // Runs before any view is built; a temporary directory that failed to open would make every
    // profile path meaningless, so the test stops here.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        res::RegisterStrings();
    }
    // Builds a new view over whatever the profile file holds now; tests call it again after
    // m_view.reset() to see what a shut-down stored. The object must report itself started or
    // nothing after this can run.
    void Start()
    {
        m_view = std::make_unique<CQuorvelView>();
        ASSERT_TRUE(Obj().IsStarted());
    }
    // Obj and Frames reach into the current view, so they are valid only between Start() and
    // m_view.reset().
    CQuorvelObj& Obj() { return m_view->m_obj; }
    CFrameSet& Frames() { return m_view->m_obj.m_frames; }

    // Runs the Settings command; script drives the modal sheet.
    void Edit(const settings_test::Script& script) { settings_test::RunSettings(Obj(), script); }

    // Each test gets a new, empty directory, so the profile starts with no stored keys;
    // GetProfileInt's default of -1 is what a first run sees.
    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    // Profile reads and writes go to Marvolet.ini inside m_dir for as long as this seam lives.
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    platform::ScriptedDialogs m_dialogs;
    platform::ScopedSeam m_dialogsSeam{platform::SetDialogs, &m_dialogs};
    // Null until Start(); reset() shuts the view down, which writes its settings to the profile,
    // as the recording-target test shows by reading TempFileName2 afterwards.
    std::unique_ptr<CQuorvelView> m_view;
};

// Returns the line edit inside the named step edit, or null when the sheet has no such step edit;
// callers that dereference the result rely on the name existing.
QLineEdit* Field(CLumidorSheet& s, const char* name)
{
    auto* f = s.findChild<CStepEdit*>(QString::fromLatin1(name));
    return f ? f->Edit() : nullptr;
}
// ASSERT_NE returns only from Step, so a missing name fails the test but the caller's remaining
// lines still run.
void Step(CLumidorSheet& s, const char* name, int dir)
{
    auto* f = s.findChild<CStepEdit*>(QString::fromLatin1(name));
    ASSERT_NE(f, nullptr) << name;
    // As the user does: the arrow keys on the spin box (a disabled one takes none).
    QTest::keyClick(f, dir > 0 ? Qt::Key_Up : Qt::Key_Down);
}
// Looks the name up among every QAbstractButton, so the same helper clicks check boxes, radio
// buttons and push buttons; click() emits the same signals a mouse click does.
void Click(CLumidorSheet& s, const QString& name)
{
    auto* b = s.findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
}
// Makes each enabled tab current in turn. Every page is therefore shown, and every page but the
// last is left once, which runs that page's leave check. The last page stays current for OK to
// check.
void VisitAll(CLumidorSheet& s)
{
    for (int i = 0; i < CLumidorSheet::kTabs; ++i)
        if (s.Tabs()->isTabEnabled(i))
            s.Tabs()->setCurrentIndex(i);
}

// One live member with the control that edits it.
struct Member {
    // Used in SCOPED_TRACE and failure messages only; it need not match the control name.
    const char* name;
    int tab;              // -1: no control of its own
    const char* control;  // step-edit name, check name or radio group name
    char kind;            // 'e' edit, 'c' check, 'r' radio, 'n' none
    // get and set go through double, so one table can cover int, float and double members alike;
    // the setter converts back to the member's own type.
    std::function<double(CQuorvelObj&)> get;
    std::function<void(CQuorvelObj&, double)> set;
    // For entries of kind 'n', edited is never used; they are only set and then checked to come
    // back unchanged.
    double value;   // distinct start value
    double edited;  // the value an edit gives
};

// Expands to the get and set lambdas for a member of m_frames. The setter casts the double back to
// the member's declared type. For an indexed member such as FreqMin[2], decltype of the expression
// is a reference, hence the remove_reference_t.
#define FS(m) [](CQuorvelObj& o) { return double(o.m_frames.m); }, [](CQuorvelObj& o, double v) { o.m_frames.m = std::remove_reference_t<decltype(o.m_frames.m)>(v); }

// XDsp has the same start and edited value, so the single-edit test skips it. Entries with tab -1
// or kind 'n' have no control to drive, but both tests still check that they survive OK unchanged.
std::vector<Member> Members()
{
    return {
        {"FreqMin[2]", 0, "freqMin", 'e', FS(FreqMin[2]), 120, 130},
        {"FreqMax[2]", 0, "freqMax", 'e', FS(FreqMax[2]), 15000, 16000},
        {"FreqMin[0]", -1, "", 'n', FS(FreqMin[0]), 3, 0},
        {"FreqMax[0]", -1, "", 'n', FS(FreqMax[0]), 44000, 0},
        {"AutoScale", 0, "autoScale", 'c', FS(AutoScale), 0, 1},
        {"LinearMin", 0, "linearMin", 'e', FS(LinearMin), 1.5, 2.5},
        {"LinearMax", 0, "linearMax", 'e', FS(LinearMax), 7.25, 8.25},
        {"LogMin", 0, "logMin", 'e', FS(LogMin), -20.5, -21.5},
        {"LogMax", 0, "logMax", 'e', FS(LogMax), 90.5, 91.5},
        {"Graph", 0, "graph", 'r', FS(Graph), 2, 3},
        {"XDsp", 0, "xDsp", 'r', FS(XDsp), 1, 1},
        {"YDsp", 0, "yDsp", 'r', FS(YDsp), 1, 0},
        {"DBConst0", 0, "dbConst0", 'e', FS(DBConst[0]), 1e-8, 2e-8},
        {"DBConst1", 0, "dbConst1", 'e', FS(DBConst[1]), 3e-5, 4e-5},
        {"bHoldFlag", 1, "holdFlag", 'c', FS(bHoldFlag), 1, 0},
        {"bHoldAllFlag", 1, "holdAllFlag", 'c', FS(bHoldAllFlag), 0, 1},
        {"nHoldTime", 1, "holdTime", 'e', FS(nHoldTime), 7, 8},
        {"bHoldFlag2", 1, "holdFlag2", 'c', FS(bHoldFlag2), 1, 0},
        {"bHoldAllFlag2", 1, "holdAllFlag2", 'c', FS(bHoldAllFlag2), 0, 1},
        {"nHoldTime2", 1, "holdTime2", 'e', FS(nHoldTime2), 9, 11},
        {"nAverage", 1, "average", 'r', FS(nAverage), 2, 1},
        {"nNoOfAve", 1, "noOfAve", 'e', FS(nNoOfAve), 33, 34},
        {"PeakPick", 1, "peakPick", 'c', FS(PeakPick), 1, 0},
        {"PeakLevel", 1, "peakLevel", 'e', FS(PeakLevel), 12.5, 13.5},
        {"NoOfPeak", 1, "noOfPeak", 'e', FS(NoOfPeak), 17, 18},
        {"HarmonicCursor", 1, "harmonicCursor", 'c', FS(HarmonicCursor), 1, 0},
        {"HarmonicTime", 1, "harmonicTime", 'e', FS(HarmonicTime), 6, 4},
        {"WinFunc", -1, "", 'n', FS(WinFunc), 3, 0},
        {"Zero", -1, "", 'n', FS(Zero), 1, 0},
        {"3DDirection", 2, "direction", 'r', FS(n3DDirection), 0, 1},
        {"3DSpecTime", 2, "specTime", 'e', FS(n3DSpecTime), 210, 211},
        {"3DOctTime", 2, "octTime", 'e', FS(n3DOctTime), 220, 221},
        {"3DFreqTime", 2, "freqTime", 'e', FS(n3DFreqTime), 230, 231},
        {"3DMapTime", 2, "mapTime", 'e', FS(n3DMapTime), 240, 241},
        {"WaveFitFlg", 3, "fit", 'n', FS(WaveFitFlg), 0, 0},
        {"WaveRange2[2]", 3, "waveRange", 'e', FS(m_dWaveRange[2]), 2.5, 3.5},
        {"WaveRange2[0]", -1, "", 'n', FS(m_dWaveRange[0]), 8.5, 0},
        {"AbsTimeFlg", 3, "absTime", 'r', FS(AbsTimeFlg), 1, 0},
        {"WaveAutoScaleFlg", 3, "autoScale", 'c', FS(WaveAutoScaleFlg), 0, 1},
        {"Wave16Min", 3, "wave16Min", 'e', FS(Wave16Min), -60, -61},
        {"Wave16Max", 3, "wave16Max", 'e', FS(Wave16Max), 70, 71},
        {"TransYAuto", 4, "yAuto", 'c', FS(TransYAuto), 0, 1},
        {"TransYMin", 4, "yMin", 'e', FS(TransYMin), -45.5, -46.5},
        {"TransYMax", 4, "yMax", 'e', FS(TransYMax), 25.5, 26.5},
        {"TransDBConst", 4, "dbConst", 'e', FS(TransDBConst), 1e-10, 2e-10},
        {"TransAveMugen", 4, "aveMugen", 'c', FS(TransAveMugen), 0, 1},
        {"TransAveNo", 4, "aveNo", 'e', FS(TransAveNo), 77, 78},
        {"TransChFlg", 4, "channel", 'r', FS(TransChFlg), 1, 0},
        {"Wavelet", -1, "", 'n', FS(Wavelet), 5, 0},
        {"StartLevel", 5, "startLevel", 'e', FS(StartLevel), 2, 3},
        {"EndLevel", 5, "endLevel", 'e', FS(EndLevel), 13, 12},
        {"bAutoWaveletScaleFlg", 5, "autoScale", 'c', FS(bAutoWaveletScaleFlg), 1, 0},
        {"CommonScaleFlg", 5, "commonScale", 'c', FS(CommonScaleFlg), 1, 0},
        {"dTotalMin", 5, "totalMin", 'e', FS(dTotalMin), -55.5, -56.5},
        {"dTotalMax", 5, "totalMax", 'e', FS(dTotalMax), 65.5, 66.5},
        {"dWaveletMin", 5, "waveletMin", 'e', FS(dWaveletMin), -555.5, -556.5},
        {"dWaveletMax", 5, "waveletMax", 'e', FS(dWaveletMax), 655.5, 656.5},
        {"GraphMethod", 5, "graphMethod", 'r', FS(GraphMethod), 0, 1},
        {"BufferFlag", 7, "bufferFlag", 'r', [](CQuorvelObj& o) { return double(o.m_wave.m_nBuf[CWaveWnd::kBufFlag]); },
         [](CQuorvelObj& o, double v) { o.m_wave.m_nBuf[CWaveWnd::kBufFlag] = int(v); }, 5, 4},
        // The recording page's radios stand for the rate and bits by index.
        {"Sampling", 6, "sampling", 'r',
         [](CQuorvelObj& o) {
             // Finds the radio index whose rate equals m_nSampling among the six indices; -1 when
             // none matches, which can never equal a start or edited value and so fails the
             // comparison.
             for (int i = 0; i < 6; ++i)
                 if (CRecPropertyPage::RateOfIndex(i) == o.m_nSampling)
                     return double(i);
             return -1.0;
         },
         [](CQuorvelObj& o, double v) { o.m_nSampling = CRecPropertyPage::RateOfIndex(int(v)); }, 3, 5},
        {"Bit", 6, "bit", 'r', [](CQuorvelObj& o) { return double(o.m_nBit / 8 - 1); },
         [](CQuorvelObj& o, double v) { o.m_nBit = (int(v) + 1) * 8; }, 0, 2},
        {"StereoFlg", 6, "stereo", 'r', [](CQuorvelObj& o) { return double(o.m_nStereo); },
         [](CQuorvelObj& o, double v) { o.m_nStereo = int(v); }, 0, 1},
        {"SpecColor2", -1, "", 'n', FS(SpecColor2), 0x123456, 0},
        {"Overlay5", -1, "", 'n', FS(m_overlays[5].color), 0x654321, 0},
    };
}
#undef FS

// Sets every member to its distinct value, both zoom stacks at depth 2.
void SetDistinct(CQuorvelObj& o, const std::vector<Member>& members)
{
    // Both zoom depths are part of the state every pass of the edit tests starts from, since
    // SetDistinct is called again before each edit.
    o.m_frames.m_nZoomDepth = 2;
    o.m_frames.m_nFreqZoomDepth = 2;
    for (const Member& m : members)
        m.set(o, m.value);
}

// Formats with 6 significant digits for a float and 15 otherwise; every call here passes false.
// For example, 15000 shows as "15000" and 1e-8 as "1e-08".
QString Shown(double v, bool isFloat)
{
    return QString::number(v, 'g', isFloat ? 6 : 15);
}

// Every member is given a value no default would produce, so a control showing the wrong member,
// or OK writing a default back, shows up as a mismatch.
TEST_F(SettingsSheetTest, EveryControlShowsItsMemberAndOkWithoutEditsChangesNothing)
{
    Start();
    const std::vector<Member> members = Members();
    SetDistinct(Obj(), members);
    Edit([&](CLumidorSheet& s) {
        VisitAll(s);
        for (const Member& m : members) {
            // Members without a control of their own are checked only after OK, by the loop at the
            // end.
            if (m.tab < 0 || m.kind == 'n')
                continue;
            SCOPED_TRACE(m.name);
            QWidget* page = s.Page(m.tab);
            if (m.kind == 'e') {
                auto* f = page->findChild<CStepEdit*>(m.control);
                ASSERT_NE(f, nullptr);
                // The edit's text must equal the 15-digit 'g' form, so the page shows these short
                // values in full.
                EXPECT_EQ(f->Edit()->text(), Shown(m.value, false));
            } else if (m.kind == 'c') {
                auto* c = page->findChild<QCheckBox*>(m.control);
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->isChecked(), m.value != 0);
            } else {
                auto* g = page->findChild<QButtonGroup*>(m.control);
                ASSERT_NE(g, nullptr);
                // The group's checked id is compared with the member itself, so each radio's
                // button id equals the member value it stands for.
                EXPECT_EQ(g->checkedId(), int(m.value));
            }
        }
        // The lists are found by name on the whole sheet; their indices equal the WinFunc, Zero
        // and Wavelet start values of 3, 1 and 5.
        EXPECT_EQ(s.findChild<QComboBox*>("winFunc")->currentIndex(), 3);
        EXPECT_EQ(s.findChild<QComboBox*>("zero")->currentIndex(), 1);
        EXPECT_EQ(s.findChild<QComboBox*>("wavelet")->currentIndex(), 5);
        Ok(s);
    });
    // An empty log means no page refused a field on leaving or on OK.
    EXPECT_TRUE(m_boxes.Log().empty());
    // Exact double equality: a control that only displays a value must not round it on its way
    // back through OK.
    for (const Member& m : members)
        EXPECT_EQ(m.get(Obj()), m.value) << m.name;
}

// Each pass resets every member, opens the sheet on the edited member's tab, changes only that
// control and presses OK. Every other member must come back as set, so no page writes a member it
// does not own.
TEST_F(SettingsSheetTest, AnEditOfOneControlChangesThatMemberAlone)
{
    Start();
    const std::vector<Member> members = Members();
    for (const Member& edited : members) {
        // XDsp's edited value equals its start value, so an edit could not be told from no edit.
        if (edited.tab < 0 || edited.kind == 'n' || std::string(edited.name) == "XDsp")
            continue;
        SCOPED_TRACE(edited.name);
        SetDistinct(Obj(), members);
        Edit([&](CLumidorSheet& s) {
            s.Tabs()->setCurrentIndex(edited.tab);
            QWidget* page = s.Page(edited.tab);
            if (edited.kind == 'e')
                page->findChild<CStepEdit*>(edited.control)->Edit()->setText(Shown(edited.edited, false));
            else if (edited.kind == 'c')
                page->findChild<QCheckBox*>(edited.control)->click();
            else
                page->findChild<QButtonGroup*>(edited.control)->button(int(edited.edited))->click();
            Ok(s);
        });
        EXPECT_TRUE(m_boxes.Log().empty());
        for (const Member& m : members) {
            // Picks the edited entry by address; every other member must keep its start value.
            const double want = &m == &edited ? m.edited : m.value;
            // Both sides are narrowed to float and compared within a few float steps, because
            // float members and values parsed from text need not match a double exactly.
            EXPECT_FLOAT_EQ(float(m.get(Obj())), float(want)) << m.name;
        }
    }
}

// Tiny reference constants must survive the sheet's display and OK, then the profile written at
// shut-down and read back by a new view, with exact equality at each stage.
TEST_F(SettingsSheetTest, SmallReferencesSurviveOkAShutDownAndANewStart)
{
    Start();
    Frames().DBConst[0] = 1e-8;
    Frames().TransDBConst = 1e-10;
    Edit([](CLumidorSheet& s) {
        VisitAll(s);
        Ok(s);
    });
    EXPECT_EQ(Frames().DBConst[0], 1e-8);
    EXPECT_EQ(Frames().TransDBConst, 1e-10);
    // Destroying the view writes the profile; the following Start reads it back from the same
    // temporary file.
    m_view.reset();
    Start();
    EXPECT_EQ(Frames().DBConst[0], 1e-8);
    EXPECT_EQ(Frames().TransDBConst, 1e-10);
}

// No tab stored yet, so the profile still returns the -1 default.
TEST_F(SettingsSheetTest, CancelAppliesNothingAndBothCloseStoreTheTabInUse)
{
    Start();
    EXPECT_EQ(GetProfileInt("Param", "PropertyID", -1), -1);
    Frames().m_nTransCount = 5;
    Frames().LogMax = 50.0;
    Edit([](CLumidorSheet& s) {
        EXPECT_EQ(s.Tabs()->currentIndex(), 0);  // first time: the first tab
        EXPECT_EQ(s.windowTitle(), QString::fromUtf8("Marvolet ﾌﾟﾛﾊﾟﾃｨ"));
        for (int i = 0; i < CLumidorSheet::kTabs; ++i)
            EXPECT_TRUE(s.Tabs()->isTabEnabled(i)) << i;
        // The typed 60 is discarded by Cancel, as the LogMax check below expects; Cancel still
        // stores the tab in view, 4.
        Field(s, "logMax")->setText("60");
        s.Tabs()->setCurrentIndex(4);
        Cancel(s);
    });
    EXPECT_EQ(Frames().LogMax, 50.0);
    EXPECT_EQ(Frames().m_nTransCount, 5);
    EXPECT_EQ(GetProfileInt("Param", "PropertyID", -1), 4);
    // After OK the next pass lays the frames out again and falls back to run mode 0.
    Obj().m_bDrawn = 1;
    Frames().m_nRunMode = 1;
    Edit([](CLumidorSheet& s) {
        // The second opening starts on the tab the Cancel stored.
        EXPECT_EQ(s.Tabs()->currentIndex(), 4);
        s.Tabs()->setCurrentIndex(2);
        Ok(s);
    });
    // After OK, the frame count is reset to 0 and the run mode falls back to 0, and PropertyID now
    // holds 2, the tab in view at OK.
    EXPECT_EQ(Frames().m_nTransCount, 0);
    EXPECT_EQ(Frames().m_nRunMode, 0);
    EXPECT_EQ(GetProfileInt("Param", "PropertyID", -1), 2);
}

// Each case is {stored PropertyID, tab shown}. -1, 9 and 1000 fall back to the first tab; 6, 7 and
// 8 open themselves. Cancel then stores the tab in view, so the profile ends up holding the second
// number.
TEST_F(SettingsSheetTest, AStoredTabOpensItselfAndOneOutsideTheRangeTheFirst)
{
    Start();
    const int cases[][2] = {{-1, 0}, {9, 0}, {1000, 0}, {6, 6}, {8, 8}, {7, 7}};
    for (const auto& c : cases) {
        WriteProfileInt("Param", "PropertyID", c[0]);
        Edit([&](CLumidorSheet& s) {
            EXPECT_EQ(s.Tabs()->currentIndex(), c[1]) << c[0];
            Cancel(s);
        });
        EXPECT_EQ(GetProfileInt("Param", "PropertyID", -1), c[1]);
    }
}

// The recording target reaches the record only through OK.
TEST_F(SettingsSheetTest, TheRecordingTargetIsAppliedOnlyByOk)
{
    // Kept to show that a cancelled pass leaves the recording target as the view started with it.
    Start();
    const std::string first = Obj().m_strTempWave;
    const std::string chosen = m_dir.filePath("target.wav").toStdString();
    // The Cancel pass runs first, so the OK pass is the one that must change the target.
    for (const bool ok : {false, true}) {
        // Queues the file the next file chooser returns; the target button's click consumes it.
        m_dialogs.AnswerFile(chosen);
        Edit([&](CLumidorSheet& s) {
            s.Tabs()->setCurrentIndex(CLumidorSheet::kRec);
            Click(s, "targetButton");
            EXPECT_EQ(s.findChild<QLabel*>("targetFile")->text().toStdString(), "ﾃﾝﾎﾟﾗﾘｰ･ﾌｧｲﾙ : " + chosen);
            // The label already shows the chosen path before OK, so only the record, not the page,
            // waits for OK.
            ok ? Ok(s) : Cancel(s);
        });
        EXPECT_EQ(Obj().m_strTempWave, ok ? chosen : first);
    }
    m_view.reset();
    // The applied target reaches the profile under TempFileName2 when the view shuts down.
    EXPECT_EQ(GetProfileString("Parameter", "TempFileName2", ""), chosen);
}

// The colour page inside the sheet: OK applies its colours and font, Cancel discards both; the
// custom colours an OK of the colour dialog stored stay stored either way.
TEST_F(SettingsSheetTest, SheetCancelDiscardsColoursAndFontButNotCustomColours)
{
    // Start values differ from every answer below, so an applied colour or font can be told from a
    // kept one.
    Start();
    Frames().BaseColor = 0x101010;
    Frames().m_overlays[2].color = 0x202020;
    Frames().m_dspFont.color = 0x303030;
    Frames().m_dspFont.lf.lfHeight = -12;
    LOGFONTW chosen = Frames().m_dspFont.lf;
    chosen.lfHeight = -18;
    // The Cancel pass runs first; custom slot 3 differs between the passes, so each pass's stored
    // value can be told apart.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CColorSetPage::CustomColors custom;
        custom.fill(0xFFFFFF);
        custom[3] = ok ? 0x0A0B0C : 0x0C0B0A;
        // Answers are consumed in order: the first colour dialog returns blue together with new
        // custom colours, the second returns green with none given, and the font dialog returns
        // the -18 font with a blue font colour.
        m_dialogs.AnswerColor(0x0000FF, custom);
        m_dialogs.AnswerColor(0x00FF00);
        m_dialogs.AnswerFont(chosen, 0x0000FF);
        Edit([&](CLumidorSheet& s) {
            s.Tabs()->setCurrentIndex(CLumidorSheet::kColor);
            CColorSetPage& page = *s.m_pColor;
            // Going by the checks below, the first click takes the first queued colour into
            // BaseColor and the second takes green into overlay 2.
            page.ColorButton(1148)->click();
            page.ColorButton(1228)->click();
            Click(s, "fontButton");
            EXPECT_EQ(page.BaseColor, 0x0000FFu);
            // The swatch shows the new colour at once.
            const QImage img = page.ColorButton(1148)->grab().toImage();
            // The member's 0x0000FF keeps red in the low byte, while a QImage pixel is 0xAARRGGBB;
            // a red swatch therefore reads 0xFF0000 once alpha is masked off.
            EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFFu, 0xFF0000u);
            ok ? Ok(s) : Cancel(s);
        });
        EXPECT_EQ(Frames().BaseColor, ok ? 0x0000FFu : 0x101010u);
        EXPECT_EQ(Frames().m_overlays[2].color, ok ? 0x00FF00u : 0x202020u);
        EXPECT_EQ(Frames().m_dspFont.color, ok ? 0x0000FFu : 0x303030u);
        EXPECT_EQ(Frames().m_dspFont.lf.lfHeight, ok ? -18 : -12);
        // Slot 3 is stored under custom03 in both passes, so the colour dialog's own OK stores it
        // whether the sheet then ends with OK or with Cancel.
        EXPECT_EQ(GetProfileInt("USER_COLOR", "custom03", -1), int(custom[3]));
    }
    // Each colour dialog was offered the custom colours stored last.
    ASSERT_EQ(m_dialogs.customShown.size(), 4u);
    EXPECT_EQ(m_dialogs.customShown[2][3], 0x0C0B0Au);
    EXPECT_EQ(m_dialogs.customShown[3][3], 0x0A0B0Cu);
}

// With fit on, choosing buffer index 7 on the measurement-time page changes what the waveform page
// shows before either page is applied.
TEST_F(SettingsSheetTest, FitAtIndexSevenStoresTheControllersCaptureTime)
{
    Start();
    Frames().WaveFitFlg = 1;
    Edit([](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
        Click(s, "bufferFlag7");
        s.Tabs()->setCurrentIndex(CLumidorSheet::kWaveDsp);
        EXPECT_EQ(s.findChild<QLabel*>("captureTime")->text(), "1480 msec");
        EXPECT_EQ(Field(s, "waveRange")->text(), "1.48");
        Ok(s);
    });
    // The stored range is 1.486 while the field showed 1.48, so OK does not take the fitted range
    // from the shown text.
    EXPECT_DOUBLE_EQ(Frames().m_dWaveRange[0], 1.486);
    EXPECT_EQ(Obj().m_wave.m_nBuf[CWaveWnd::kBufFlag], 7);
}

// Buffer index 8 with Zero set gives longer blocks: 131072 << 1 = 262144 samples. At that length
// kinds 3 and 4 are replaced; what a pane gets depends on the other pane's kind, as each case's
// comment states. With Zero 0 the block stays at 131072 and both kinds are kept.
TEST_F(SettingsSheetTest, LongBlocksTakeThe3DAndMapChartsOffThePanes)
{
    Start();
    const struct {
        int zero, kind0, kind1, want0, want1;
    } cases[] = {
        {1, 3, 0, 1, 0},  // 3-D beside the waveform: power spectrum
        {1, 4, 2, 0, 2},  // beside another kind: waveform
        {1, 3, 4, 0, 1},  // both charts
        {1, 2, 4, 2, 0},
        {0, 3, 4, 3, 4},  // 131072 samples: nothing moves
    };
    // The cases share one view, so each pass sets the three inputs again before opening the sheet.
    for (const auto& c : cases) {
        Frames().Zero = c.zero;
        Frames().m_nFrameKind[0] = c.kind0;
        Frames().m_nFrameKind[1] = c.kind1;
        Edit([](CLumidorSheet& s) {
            s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
            Click(s, "bufferFlag8");
            Ok(s);
        });
        EXPECT_EQ(Obj().m_sizes.m_nBlockSamples, 131072 << c.zero);
        EXPECT_EQ(Frames().m_nFrameKind[0], c.want0) << c.kind0 << " " << c.kind1;
        EXPECT_EQ(Frames().m_nFrameKind[1], c.want1) << c.kind0 << " " << c.kind1;
    }
}

// Every listed integer key gets ±2000000, and every real gets 1e30 on the first pass and nan on
// the second. A new view loads them, each page is shown and left, and OK checks the last. No
// message may appear on any of these steps.
TEST_F(SettingsSheetTest, AProfileOutOfEveryRangeShowsNoMessageOnAnyPage)
{
    const char* ints[][2] = {{"Param", "Wave16Min"}, {"Param", "Wave16Max"}, {"Param", "3DSpecTime"},
                             {"Param", "3DFreqTime"}, {"Param", "3DMapTime"}, {"Param", "3DOctTime"},
                             {"Param", "TransAveNo"}, {"FFTPara", "FreqMax"}, {"FFTPara", "FreqMin"},
                             {"FFTPara", "NoOfPeak"}, {"FFTPara", "HarmonicTime"}, {"FFTPara", "nHoldTime"},
                             {"FFTPara", "nHoldTime2"}, {"FFTPara", "nNoOfAve"}, {"DrawWavelet", "StartLevel"},
                             {"DrawWavelet", "EndLevel"}};
    const char* reals[][2] = {{"FFTPara", "DBConst0"}, {"FFTPara", "DBConst1"}, {"FFTPara", "PeakLevel"},
                              {"DrawWavelet", "dTotalMax"}, {"DrawWavelet", "dTotalMin"},
                              {"DrawWavelet", "dWaveletMax"}, {"DrawWavelet", "dWaveletMin"},
                              {"TransFunc", "TransDBConst"}, {"TransFunc", "TransYMax"},
                              {"TransFunc", "TransYMin"}, {"Param", "WaveRange2"}, {"FFTPara", "LinearMin"}};
    for (int sign : {+1, -1}) {
        for (auto& k : ints)
            WriteProfileInt(k[0], k[1], sign * 2000000);
        for (auto& k : reals)
            WriteProfileString(k[0], k[1], sign > 0 ? "1e30" : "nan");
        // Start is inside the loop because values are read from the profile when the view starts;
        // the reset at the end lets the next sign load into a new view.
        Start();
        Edit([](CLumidorSheet& s) {
            VisitAll(s);
            Ok(s);
        });
        EXPECT_EQ(m_boxes.Log().size(), 0u) << (m_boxes.Log().empty() ? "" : m_boxes.Log()[0].text);
        m_view.reset();
    }
}

// ---- the pages, on a sheet shown without the command --------------------------------------

class PageTest : public SettingsSheetTest {
protected:
    // Builds the sheet directly, with no Settings command, opening on the given tab. Its pages are
    // loaded from a copy of the record's settings in m_data, so a test can drive pages and compare
    // against m_data without anything being applied.
    void Open(int tab)
    {
        Start();
        Obj().GetSettings(m_data);
        // The third argument is the tab the sheet opens on.
        m_sheet = std::make_unique<CLumidorSheet>(41460, nullptr, tab);
        // Must come before the LoadSettings loop: it points the shared settings at the
        // measurement-time page's live buffer choice, which the waveform page then follows before
        // anything is saved.
        m_data.pBufferFlag = &m_sheet->m_pMeasTime->BufferFlag;
        for (int i = 0; i < CLumidorSheet::kTabs; ++i)
            m_sheet->Page(i)->LoadSettings(m_data);
        m_sheet->show();
    }
    CLumidorSheet& S() { return *m_sheet; }
    SettingData m_data;
    // Declared after m_data and in the derived class, so the sheet is destroyed before m_data and
    // before the base fixture's view.
    std::unique_ptr<CLumidorSheet> m_sheet;
};

// Each case is {tab, field, typed text, arrow direction, text after the step, enabler}. The step
// starts from the typed text, and the results bound it at the top (99990 up gives 96000, 500 up
// gives 100) and at the bottom (0 down stays 0).
TEST_F(PageTest, SpinsStepAndClamp)
{
    const struct {
        int tab;
        const char* field;
        const char* typed;
        int dir;
        const char* shown;
        const char* enabler;  // the control that enables the field, clicked first
    } cases[] = {
        {0, "freqMin", "1005", +1, "1010", nullptr},   {0, "freqMin", "1005", -1, "990", nullptr},
        {0, "freqMax", "99990", +1, "96000", nullptr}, {0, "freqMin", "0", -1, "0", nullptr},
        {0, "dbConst0", "1e-5", +1, "1.00001", nullptr}, {0, "logMin", "-1000", -1, "-1000", nullptr},
        {1, "peakLevel", "0.1", -1, "0.1", nullptr},   {1, "noOfAve", "500", +1, "100", "average1"},
        {1, "harmonicTime", "2", -1, "2", "harmonicCursor"}, {3, "wave16Max", "500", -1, "100", nullptr},
        {2, "specTime", "30", +1, "50", nullptr},      {5, "waveletMin", "-1000", -1, "-1000", "autoScale"},
        {5, "endLevel", "15", +1, "15", nullptr},
    };
    // All cases run on one sheet, so an enabler clicked for one case stays clicked for later cases
    // on that page.
    Open(0);
    for (const auto& c : cases) {
        S().Tabs()->setCurrentIndex(c.tab);
        ASSERT_EQ(S().Tabs()->currentIndex(), c.tab);
        if (c.enabler)
            S().Page(c.tab)->findChild<QAbstractButton*>(c.enabler)->click();
        // An arrow key on a disabled spin box does nothing, so the field must be enabled or the
        // step result would mean nothing.
        ASSERT_TRUE(S().Page(c.tab)->findChild<CStepEdit*>(c.field)->isEnabled()) << c.field;
        Field(S(), c.field)->setText(c.typed);
        Step(S(), c.field, c.dir);
        EXPECT_EQ(Field(S(), c.field)->text(), c.shown) << c.field << " " << c.typed;
    }
    // Stepping never raises a message, even from a typed value outside the field's range.
    EXPECT_TRUE(m_boxes.Log().empty());
}

// Each case types a bad value and then tries to leave the page. One message appears, the sheet
// stays on the page the message is about, OK is refused the same way, and the page's member keeps
// its earlier value.
TEST_F(PageTest, RefusedFieldsKeepTheTabTheSheetAndTheMember)
{
    const struct {
        int tab;
        const char* field;
        const char* typed;
        const char* message;
    } cases[] = {
        {0, "freqMax", "100001", "0 から 100000 までの整数を入力してください。"},
        {1, "noOfPeak", "51", "1 から 50 までの整数を入力してください。"},
        {4, "dbConst", "0", "1e-10 から 10000000000 までの数値を入力してください。"},
        {0, "linearMin", "abc", "数値を入力してください。"},
        {0, "logMax", "inf", "数値を入力してください。"},
    };
    // While the message is up the sheet shows the page it is about, not the page asked for.
    struct WatchingBoxes : platform::ScriptedMessageBoxes {
        // Records the current index while the box is up, or -1 when the current widget is not that
        // index's page. A half-done tab change shows up as -1.
        int Show(const std::string& text, const std::string& caption, UINT type) override
        {
            shownTabs.push_back(sheet->Tabs()->currentWidget() == sheet->Page(sheet->Tabs()->currentIndex())
                                    ? sheet->Tabs()->currentIndex()
                                    : -1);
            return ScriptedMessageBoxes::Show(text, caption, type);
        }
        CLumidorSheet* sheet = nullptr;
        std::vector<int> shownTabs;
    } boxes;
    // Replaces the fixture's boxes for this test only; it is installed before Open, so the sheet
    // built there reports to these boxes.
    platform::ScopedSeam boxesSeam(platform::SetMessageBoxes, &boxes);
    Open(0);
    boxes.sheet = &S();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        S().Tabs()->setCurrentIndex(c.tab);
        const SettingData before = m_data;
        Field(S(), c.field)->setText(c.typed);
        boxes.Clear();
        boxes.shownTabs.clear();
        // Asks for a tab other than the one being left, so the refusal must be what keeps the
        // sheet on c.tab.
        S().Tabs()->setCurrentIndex(c.tab == 0 ? 1 : 0);
        ASSERT_EQ(boxes.Log().size(), 1u);
        EXPECT_EQ(boxes.Log()[0].text, c.message);
        EXPECT_EQ(boxes.shownTabs, std::vector<int>{c.tab});
        EXPECT_EQ(S().Tabs()->currentIndex(), c.tab);
        // OK runs the same check again: a second message, and the sheet stays open.
        S().accept();
        EXPECT_EQ(boxes.Log().size(), 2u);
        EXPECT_TRUE(S().isVisible());
        // Saving after a refusal must still copy out the pre-edit values, so a refused text never
        // reaches a member.
        S().Page(c.tab)->SaveSettings(m_data);
        EXPECT_EQ(m_data.FreqMax, before.FreqMax);
        EXPECT_EQ(m_data.NoOfPeak, before.NoOfPeak);
        EXPECT_EQ(m_data.TransDBConst, before.TransDBConst);
        EXPECT_EQ(m_data.LinearMin, before.LinearMin);
        EXPECT_EQ(m_data.LogMax, before.LogMax);
        // Reloads the page with the earlier values and redisplays them. Without this, the bad text
        // would stay and the next case's tab change would be refused on this page.
        S().Page(c.tab)->LoadSettings(before);
        S().Page(c.tab)->UpdateData(FALSE);
    }
}

// Clicks change other controls at once: a graph choice forces an axis choice and back again, the Y
// axis choice enables one pair of limits, and auto scale disables both pairs. Switching the hold
// check off disables its dependants but leaves their text and member.
TEST_F(PageTest, EnableRulesAndInterlocks)
{
    Open(0);
    CFFTParam& p = *S().m_pFFTParam;
    Click(S(), "xDsp0");
    // Graph index 2 on the linear axis moves the X axis to log, xDsp1.
    Click(S(), "graph2");  // 1/3 octave on the linear axis: log
    EXPECT_EQ(p.XDsp, 1);
    EXPECT_TRUE(S().findChild<QAbstractButton*>("xDsp1")->isChecked());
    // Going back to linear moves the graph back to index 0.
    Click(S(), "xDsp0");  // linear: spectrum
    EXPECT_EQ(p.Graph, 0);
    EXPECT_TRUE(S().findChild<QAbstractButton*>("graph0")->isChecked());
    Click(S(), "yDsp1");
    EXPECT_TRUE(p.findChild<CStepEdit*>("logMin")->isEnabled());
    EXPECT_FALSE(p.findChild<CStepEdit*>("linearMin")->isEnabled());
    p.findChild<QCheckBox*>("autoScale")->click();
    ASSERT_EQ(p.AutoScale, 1);
    EXPECT_FALSE(p.findChild<CStepEdit*>("logMin")->isEnabled());
    EXPECT_FALSE(p.findChild<CStepEdit*>("linearMax")->isEnabled());

    S().Tabs()->setCurrentIndex(1);
    CFFTDetail& d = *S().m_pFFTDetail;
    d.findChild<QCheckBox*>("holdFlag")->setChecked(true);
    d.findChild<QCheckBox*>("holdAllFlag")->setChecked(false);
    Field(S(), "holdTime")->setText("42");
    Click(S(), "holdFlag");  // off
    EXPECT_FALSE(d.findChild<QCheckBox*>("holdAllFlag")->isEnabled());
    EXPECT_FALSE(d.findChild<CStepEdit*>("holdTime")->isEnabled());
    // The member reads 42 after the click, so the typed text has reached it by then, and disabling
    // the field clears neither the member nor the text.
    EXPECT_EQ(d.nHoldTime, 42);
    EXPECT_EQ(Field(S(), "holdTime")->text(), "42");
    // The lists reach their members only on leaving.
    d.m_comboZero->setCurrentIndex(2);
    // Changing the list alone leaves the member at its loaded value; only leaving the page copies
    // it.
    EXPECT_EQ(d.Zero, m_data.Zero);
    S().Tabs()->setCurrentIndex(3);
    EXPECT_EQ(d.Zero, 2);

    S().Tabs()->setCurrentIndex(4);
    auto* yAuto = S().findChild<QCheckBox*>("yAuto");
    // Clicks only when unchecked, so the box ends up checked whatever the loaded state was.
    if (!yAuto->isChecked())
        yAuto->click();
    EXPECT_FALSE(S().findChild<CStepEdit*>("yMin")->isEnabled());
    EXPECT_TRUE(m_boxes.Log().empty());
}

// The leave check puts reversed bounds in order: start 12 and end 3 become 3 and 12, and each max
// of -50 with a min of 50 becomes 50 and -50. The swapped values are also shown in the fields
// again.
TEST_F(PageTest, TheWaveletPageOrdersLevelsAndLimits)
{
    Open(5);
    Field(S(), "startLevel")->setText("12");
    Field(S(), "endLevel")->setText("3");
    // Auto scale off, so the limit fields take part in the check.
    S().findChild<QCheckBox*>("autoScale")->setChecked(false);
    Field(S(), "totalMax")->setText("-50");
    Field(S(), "totalMin")->setText("50");
    Field(S(), "waveletMax")->setText("-50");
    Field(S(), "waveletMin")->setText("50");
    // OnKillActive is the check run on leaving the page; it must accept the reversed input rather
    // than refuse it.
    ASSERT_TRUE(S().m_pWavelet->OnKillActive());
    S().m_pWavelet->SaveSettings(m_data);
    EXPECT_EQ(m_data.StartLevel, 3);
    EXPECT_EQ(m_data.EndLevel, 12);
    EXPECT_EQ(m_data.dTotalMax, 50);
    EXPECT_EQ(m_data.dTotalMin, -50);
    EXPECT_EQ(m_data.dWaveletMax, 50);
    EXPECT_EQ(m_data.dWaveletMin, -50);
    EXPECT_EQ(Field(S(), "startLevel")->text(), "3");
    EXPECT_EQ(Field(S(), "totalMax")->text(), "50");
    EXPECT_EQ(Field(S(), "waveletMin")->text(), "-50");
}

// Each page's default button resets its members and redisplays them at once, on fields and lists
// alike, and reapplies that page's enable rules.
TEST_F(PageTest, DefaultButtons)
{
    Open(0);
    S().Page(0)->findChild<QPushButton*>("defaultButton")->click();
    CFFTParam& p = *S().m_pFFTParam;
    EXPECT_EQ(p.FreqMin, 1);
    EXPECT_EQ(p.FreqMax, 22000);
    EXPECT_EQ(p.DBConst[1], 1e-5);
    EXPECT_EQ(Field(S(), "freqMax")->text(), "22000");

    S().Tabs()->setCurrentIndex(1);
    CFFTDetail& d = *S().m_pFFTDetail;
    // Typed changes are overwritten too: the field text and the list index go back to their
    // defaults.
    Field(S(), "noOfPeak")->setText("3");
    d.m_comboWinFunc->setCurrentIndex(4);
    d.findChild<QPushButton*>("defaultButton")->click();
    EXPECT_EQ(Field(S(), "noOfPeak")->text(), "10");
    EXPECT_EQ(d.m_comboWinFunc->currentIndex(), 0);
    EXPECT_EQ(d.nNoOfAve, 8);
    EXPECT_EQ(d.PeakLevel, 20.0f);

    S().Tabs()->setCurrentIndex(2);
    Field(S(), "freqTime")->setText("999");
    S().Page(2)->findChild<QPushButton*>("defaultButton")->click();
    EXPECT_EQ(Field(S(), "freqTime")->text(), "100");
    EXPECT_EQ(Field(S(), "specTime")->text(), "200");

    S().Tabs()->setCurrentIndex(3);
    CWaveDspPage& w = *S().m_pWaveDsp;
    w.findChild<QPushButton*>("defaultButton")->click();
    // With fit on after the defaults, wave16Max is disabled and the range is fitted, as the
    // comment on the range check says.
    EXPECT_EQ(w.WaveFitFlg, 1);
    EXPECT_EQ(w.AbsTimeFlg, 1);
    EXPECT_EQ(w.Wave16Min, -100);
    EXPECT_DOUBLE_EQ(w.WaveRange2, 0.093);  // fitted to index 3
    EXPECT_FALSE(w.findChild<CStepEdit*>("wave16Max")->isEnabled());

    S().Tabs()->setCurrentIndex(5);
    CWaveletPage& v = *S().m_pWavelet;
    // Index 7 is chosen first so the reset to the default wavelet is visible.
    v.m_comboWavelet->setCurrentIndex(7);
    v.findChild<QPushButton*>("defaultButton")->click();
    EXPECT_EQ(v.m_comboWavelet->currentText(), "Battle Lemarie");
    EXPECT_EQ(v.GraphMethod, 1);
    EXPECT_EQ(v.EndLevel, 15);
    EXPECT_FALSE(v.findChild<CStepEdit*>("totalMin")->isEnabled());
    EXPECT_TRUE(v.findChild<QCheckBox*>("commonScale")->isEnabled());
}

// Index 8 is chosen on the measurement-time page without saving; through pBufferFlag the waveform
// page shows 2970 msec and, once fit is on, a range of 2.97 in a disabled field.
TEST_F(PageTest, TheWaveformPageFollowsTheFFTSizeChosenOnTheOtherTab)
{
    Open(CLumidorSheet::kMeasTime);
    Click(S(), "bufferFlag8");
    S().Tabs()->setCurrentIndex(CLumidorSheet::kWaveDsp);
    EXPECT_EQ(S().findChild<QLabel*>("captureTime")->text(), "2970 msec");
    S().findChild<QCheckBox*>("fit")->click();
    ASSERT_EQ(S().m_pWaveDsp->WaveFitFlg, 1);
    EXPECT_EQ(Field(S(), "waveRange")->text(), "2.97");
    EXPECT_FALSE(S().findChild<CStepEdit*>("waveRange")->isEnabled());
}

// F1 anywhere on a page opens that page's help.
TEST_F(PageTest, EachPageNamesItsOwnHelpPage)
{
    // Each entry pairs a page index with the template id its help id is built from; kHelpIdDialog
    // plus the id is what F1 must find.
    Open(0);
    const UINT templates[CLumidorSheet::kTabs] = {139, 148, 151, 138, 17, 143, 130, 144, 152};
    for (int i = 0; i < CLumidorSheet::kTabs; ++i) {
        const QList<QWidget*> children = S().Page(i)->findChildren<QWidget*>();
        ASSERT_FALSE(children.isEmpty()) << i;
        // The last child found stands for any widget deep inside the page; the help id is found by
        // walking up from it.
        EXPECT_EQ(CHelpKeyFilter::HelpIdFor(children.back()), CQuorvelObj::kHelpIdDialog + templates[i]) << i;
        EXPECT_EQ(S().Page(i)->TemplateId(), int(templates[i]));
    }
}

// F1 outside every page (the tab row, the buttons, the sheet itself) gives the page in view.
TEST_F(PageTest, TheSheetsOwnWidgetsNameThePageInView)
{
    // The sheet opens on tab 6, and the tabs are then visited out of order, so each help id must
    // follow the tab in view rather than the tab the sheet opened on.
    Open(6);
    const UINT templates[CLumidorSheet::kTabs] = {139, 148, 151, 138, 17, 143, 130, 144, 152};
    QWidget* outside[] = {S().Tabs()->tabBar(), S().findChild<QWidget*>("okButton"),
                          S().findChild<QWidget*>("cancelButton"), &S()};
    for (int tab : {6, 0, 5, 8}) {
        S().Tabs()->setCurrentIndex(tab);
        for (QWidget* w : outside)
            EXPECT_EQ(CHelpKeyFilter::HelpIdFor(w), CQuorvelObj::kHelpIdDialog + templates[tab])
                << tab << " " << w->metaObject()->className();
    }
}

// Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown and Ctrl+PgUp turn the page from any widget of the sheet,
// round the row, and leave the widget's value as it was.
TEST_F(PageTest, ThePageKeysTurnThePagesFromAnyWidgetAndChangeNoValue)
{
    // Each case is {tab in view, widget given focus, key, modifiers, tab expected}. The row wraps:
    // PageUp from 0 goes to 8, and Tab from 8 goes to 0.
    const struct {
        int tab;
        const char* widget;  // null: the tab row
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int turnedTo;
    } cases[] = {
        {5, "wavelet", Qt::Key_Tab, Qt::ControlModifier, 6},
        {5, "wavelet", Qt::Key_PageDown, Qt::ControlModifier, 6},
        {5, "wavelet", Qt::Key_PageUp, Qt::ControlModifier, 4},
        {5, "wavelet", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4},
        {0, "freqMin", Qt::Key_Tab, Qt::ControlModifier, 1},
        {0, "freqMin", Qt::Key_PageUp, Qt::ControlModifier, 8},
        {8, nullptr, Qt::Key_Tab, Qt::ControlModifier, 0},
        {1, nullptr, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {3, "okButton", Qt::Key_PageDown, Qt::ControlModifier, 4},
    };
    Open(0);
    // Reads a list's index or a line edit's text; any other widget gives an empty string, so a
    // button or the tab row only has to keep that.
    auto valueOf = [](QWidget* w) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return QString::number(combo->currentIndex());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        return QString();
    };
    for (const auto& c : cases) {
        S().Tabs()->setCurrentIndex(c.tab);
        ASSERT_EQ(S().Tabs()->currentIndex(), c.tab);
        QWidget* w = c.widget ? S().findChild<QWidget*>(c.widget) : S().Tabs()->tabBar();
        // For a step edit, focus goes to its line edit, where typed keys actually land.
        if (QLineEdit* edit = c.widget ? Field(S(), c.widget) : nullptr)
            w = edit;
        ASSERT_NE(w, nullptr) << c.widget;
        w->setFocus();
        const QString before = valueOf(w);
        // The key goes to the focused widget itself, so the sheet must catch it there before the
        // list or edit acts on it.
        QTest::keyClick(w, c.key, c.mods);
        EXPECT_EQ(S().Tabs()->currentIndex(), c.turnedTo) << c.tab << " " << (c.widget ? c.widget : "tabs");
        EXPECT_EQ(valueOf(w), before) << c.widget;
    }
    // The wavelet chosen is the one the sheet opened with.
    Ok(S());
    EXPECT_EQ(S().m_pWavelet->Wavelet, m_data.Wavelet);
    EXPECT_TRUE(m_boxes.Log().empty());
}

// A long real shows its six digits that count from its start; OK without an edit keeps the value
// whole, and a typed text is read as typed.
TEST_F(PageTest, ALongRealShowsTheDigitsThatCountFromItsStart)
{
    // Each case is {tab, field, member value, text shown}, e.g. 0.8991156462585034 shows as
    // "0.899116", six significant digits.
    const struct {
        int tab;
        const char* field;
        double value;
        const char* shown;
    } cases[] = {
        {3, "waveRange", 0.8991156462585034, "0.899116"},
        {0, "dbConst0", 0.000706889302749007, "0.000706889"},
        {4, "dbConst", 123456.789012345, "123457"},
        {5, "totalMin", -2.5, "-2.5"},
    };
    Open(0);
    for (const auto& c : cases) {
        S().Tabs()->setCurrentIndex(c.tab);
        CSettingsPage* page = S().Page(c.tab);
        // Selects the page member behind each field, so the value can be set and read without the
        // record.
        double* member = c.tab == 3   ? &S().m_pWaveDsp->WaveRange2
                         : c.tab == 0 ? &S().m_pFFTParam->DBConst[0]
                         : c.tab == 4 ? &S().m_pTranFunc->TransDBConst
                                      : &S().m_pWavelet->dTotalMin;
        *member = c.value;
        page->UpdateData(FALSE);
        QLineEdit* edit = Field(S(), c.field);
        ASSERT_NE(edit, nullptr) << c.field;
        EXPECT_EQ(edit->text(), c.shown) << c.field;
        // The cursor sits at 0, so a field too narrow for the text still shows its leading digits.
        EXPECT_EQ(edit->cursorPosition(), 0) << c.field;
        *member = 0.0;
        // The text is untouched, so reading it back must restore the full value, not its six shown
        // digits; the member is zeroed first to prove the value comes from the page.
        ASSERT_TRUE(page->UpdateData(TRUE)) << c.field;
        EXPECT_EQ(*member, c.value) << c.field;
        // The trailing space makes the text differ from what was shown, so it is parsed as typed
        // and gives atof of the shown digits.
        edit->setText(QString::fromLatin1(c.shown) + " ");  // typed: the digits shown
        ASSERT_TRUE(page->UpdateData(TRUE)) << c.field;
        EXPECT_EQ(*member, std::atof(c.shown)) << c.field;
    }
    EXPECT_TRUE(m_boxes.Log().empty());
}

}  // namespace

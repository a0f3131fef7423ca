// Context help: the topic of each help id, the help pages (one per topic and the contents, UTF-8,
// titled, every local link resolving) and the F1 key on the main window, in a dialog carrying its
// template id and over an open menu.
#include "app/AboutDlg.h"
#include "app/HelpKeyFilter.h"
#include "app/dialogs/AsciiSaveDlg.h"
#include "app/dialogs/CorrectDlg.h"
#include "app/dialogs/DegitalFilterDlg.h"
#include "app/dialogs/LumidorSheet.h"
#include "app/dialogs/PeakListDlg.h"
#include "app/dialogs/SelectSoundCardDlg.h"
#include "app/dialogs/WaveletFilterDlg.h"
#include "app/MainFrm.h"
#include "app/QuorvelApp.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "platform/core/ScopedSeam.h"
#include "res/MainMenu.h"
#include "res/Menus.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTextDocument>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <fstream>
#include <memory>
#include <gtest/gtest.h>
#include <sstream>
#include <set>
#include <vector>

namespace {

// Pairs a help id with the topic that CQuorvelObj::HelpTopicFromId must return for it; the topic
// number is also the base name of its help page, so topic 46 is read from 46.html.
struct TopicRow {
    UINT nId;
    int nTopic;
};

// Adds the kind of id to the bare number: Cmd(32789) is 65536 + 32789 = 98325 and Dlg(130) is
// 131072 + 130 = 131202, the two rows the table also lists as plain numbers.
constexpr UINT Cmd(UINT id) { return 0x10000 + id; }
constexpr UINT Dlg(UINT id) { return 0x20000 + id; }

// Every row of the topic table, and ids it does not list.
const TopicRow kTopicRows[] = {
    {Cmd(32773), 6}, {Cmd(32776), 6}, {Cmd(32777), 6}, {Cmd(32779), 6}, {Cmd(32780), 6},
    {Cmd(32781), 6}, {Cmd(32798), 6}, {Cmd(32801), 6}, {Cmd(32803), 6}, {Cmd(32853), 6},
    {Cmd(32868), 6}, {Cmd(32869), 6}, {Cmd(32874), 6}, {Cmd(57601), 6}, {Cmd(32810), 8},
    {Cmd(32821), 16}, {Cmd(32822), 16}, {Cmd(32823), 16}, {Cmd(32824), 16}, {Cmd(32839), 16},
    {Cmd(32772), 18}, {Cmd(32771), 20}, {Cmd(32876), 22}, {Cmd(32794), 24}, {Cmd(32796), 26},
    {Cmd(32791), 28}, {Cmd(32840), 32}, {Cmd(32862), 36}, {Cmd(32851), 40}, {Cmd(32792), 44},
    {Cmd(32873), 46}, {Cmd(32789), 50}, {Dlg(139), 52}, {Dlg(148), 54}, {Dlg(151), 56},
    {Dlg(138), 58}, {Dlg(17), 60}, {Dlg(143), 62}, {Dlg(130), 64}, {Dlg(144), 66},
    {Dlg(152), 68}, {Cmd(57664), 76},
    {98325, 50}, {131202, 64},  // the settings command and the recording page, as numbers
    {0, 4},                     // the contents command
    {Cmd(32872), 4},            // Save As
    {Cmd(32811), 4},            // the playback level
    {Dlg(14), 4},               // the calibration dialog
    {Dlg(128), 4},              // the main window
    {32789, 4}, {139, 4},       // bare ids without their kind
    {Dlg(32789), 4}, {Cmd(139), 4},  // the wrong kind
};

// The folder of the help pages, fixed at build time by MARVOLET_HELP_SOURCE; the page tests read
// it directly and HelpKeyTest points the program's help folder at it.
QString HelpSourceFolder()
{
    return QStringLiteral(MARVOLET_HELP_SOURCE);
}

// Distinct topics of the table plus the contents topic 4, in ascending order because they pass
// through a std::set; the fourteen rows of topic 6 give one entry.
std::vector<int> AllTopics()
{
    std::set<int> topics{4};
    for (const TopicRow& row : kTopicRows)
        topics.insert(row.nTopic);
    return {topics.begin(), topics.end()};
}

// Only the file name of the shown page, so tests compare names like "46.html" and not folders;
// empty when there is no help window or it is not a QTextBrowser.
QString ShownPage()
{
    auto* browser = qobject_cast<QTextBrowser*>(platform::HelpWindow());
    return browser ? browser->source().fileName() : QString();
}

}  // namespace

// Rows with topic 4 check the fallback: unlisted ids, bare numbers without a kind, and a number
// carrying the wrong kind all give the contents.
TEST(HelpTopics, EachHelpIdGivesTheTopicOfTheTableAndEveryOtherIdTheContents)
{
    for (const TopicRow& row : kTopicRows)
        EXPECT_EQ(CQuorvelObj::HelpTopicFromId(row.nId), row.nTopic) << "help id " << row.nId;
}

TEST(HelpPages, EachTopicHasAUtf8PageWithATitleWhoseLocalLinksResolve)
{
    const QString folder = HelpSourceFolder();
    const QRegularExpression title(QStringLiteral("<title>([^<]+)</title>"));
    const QRegularExpression charset(QStringLiteral("<meta charset=\"utf-8\">"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression link(QStringLiteral("href=\"([^\"]*)\""));
    std::set<QString> linkedFromContents;
    for (int topic : AllTopics()) {
        const QString name = QString::number(topic) + ".html";
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        // A stateless decoder keeps nothing between calls, so hasError after this single decode
        // tells whether the whole file is valid UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        EXPECT_FALSE(decoder.hasError()) << name.toStdString() << " is not UTF-8";
        EXPECT_TRUE(charset.match(text).hasMatch()) << name.toStdString();
        const QRegularExpressionMatch t = title.match(text);
        ASSERT_TRUE(t.hasMatch()) << name.toStdString();
        EXPECT_FALSE(t.captured(1).trimmed().isEmpty()) << name.toStdString();
        bool linksContents = false;
        for (auto it = link.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Web and mail links are not checked; only local targets must exist in the help
            // folder.
            if (target.startsWith("http:") || target.startsWith("https:") || target.startsWith("mailto:"))
                continue;
            // The fragment is dropped, so "16.html#top" is checked as the file 16.html.
            const QString file = target.section('#', 0, 0);
            EXPECT_TRUE(QFile::exists(folder + "/" + file)) << name.toStdString() << " links " << target.toStdString();
            // Records whether this page links back to 4.html; links found on the contents page
            // itself are collected for the reachability check below.
            linksContents = linksContents || file == "4.html";
            if (topic == 4)
                linkedFromContents.insert(file);
        }
        if (topic != 4) {
            EXPECT_TRUE(linksContents) << name.toStdString() << " has no way back to the contents";
        }
    }
    // Each page other than the contents must be the target of some link on 4.html.
    for (int topic : AllTopics()) {
        if (topic != 4) {
            EXPECT_TRUE(linkedFromContents.count(QString::number(topic) + ".html")) << "contents miss " << topic;
        }
    }
}

// The names a page may give in 「」 with a mnemonic: the menus' pop-ups and items, the frames'
// context menus, and the captions, labels, buttons and pages of the program's dialogs.
std::set<QString> ProgramNames(CMainFrame& frame)
{
    // Names are collected as the program shows them, mnemonic included, so a page must spell an
    // item exactly, e.g. 「開く(&O)...」.
    std::set<QString> names;
    // Empty texts are skipped so that a blank label or button adds no name a page could match.
    auto add = [&names](const QString& text) {
        if (!text.isEmpty())
            names.insert(text);
    };
    for (const res::MainPopup& popup : res::MainMenu()) {
        add(QString::fromStdString(popup.caption));
        for (const res::MenuEntry& entry : popup.entries)
            add(QString::fromStdString(entry.caption));
    }
    // The three selection context menus of the frames, read from the resource tables rather than
    // from built QMenus.
    for (int menu : {res::IDR_MENU_FREQ_SELECTION, res::IDR_MENU_TIME_SELECTION, res::IDR_MENU_WAVE_SELECTION})
        for (const platform::MenuItem& item : res::PopupMenuItems(menu))
            add(QString::fromStdString(item.text));
    // The view's object supplies the frame set that CPeakListDlg takes.
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;
    DigitalFilterSettings filter;
    PeakListCopies copies;
    // The dialogs are built only to read their child widgets' texts; the unique_ptrs destroy them
    // when the function returns.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<CLumidorSheet>(41460, &frame, 0));
    dialogs.push_back(std::make_unique<CCorrectDlg>(&frame));
    dialogs.push_back(std::make_unique<CAsciiSaveDlg>(&frame));
    dialogs.push_back(std::make_unique<CWaveletFilterDlg>(&frame));
    dialogs.push_back(std::make_unique<CSelectSoundCardDlg>(&frame));
    dialogs.push_back(std::make_unique<CAboutDlg>(&frame));
    dialogs.push_back(std::make_unique<CDegitalFilterDlg>(filter, &frame));
    dialogs.push_back(std::make_unique<CPeakListDlg>(copies, obj.m_frames, [](int, int) {}, &frame));
    for (const auto& dialog : dialogs) {
        add(dialog->windowTitle());
        for (auto* w : dialog->findChildren<QAbstractButton*>())
            add(w->text());
        for (auto* w : dialog->findChildren<QLabel*>())
            add(w->text());
        for (auto* w : dialog->findChildren<QGroupBox*>())
            add(w->title());
        for (auto* w : dialog->findChildren<QTabWidget*>())
            for (int i = 0; i < w->count(); ++i)
                add(w->tabText(i));
    }
    return names;
}

// m_dir is declared before the seams that use its path, since members are initialised in
// declaration order; the seams send the profile into the temporary folder and message boxes to the
// scripted log while CMainFrame is built.
class HelpNamesTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
};

// Every page says what the program does in its own words: no format string of the program's
// texts ("%.1lf", "%d"), and every menu, command or control it names with its key letter (「開く(&O)...」)
// is one the program has, with a menu named as such (「編集(&E)」 メニュー) one of the menu bar's.
TEST_F(HelpNamesTest, ThePagesHoldNoFormatStringAndNameOnlyTheProgramsMenusAndControls)
{
    CMainFrame frame;
    const std::set<QString> names = ProgramNames(frame);
    std::set<QString> popups;
    for (const res::MainPopup& popup : res::MainMenu())
        popups.insert(QString::fromStdString(popup.caption));
    // Matches printf conversions: "%.1lf" is "%", precision ".1", length "l", conversion "f"; "%d"
    // is the bare form.
    const QRegularExpression format(QStringLiteral("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcsp]"));
    // Group 1 is the text inside 「」; group 2 is set only when the word メニュー follows, marking a
    // menu named as such.
    const QRegularExpression quoted(QStringLiteral("「([^」]*)」(\\s*メニュー)?"));
    const QDir folder(HelpSourceFolder());
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    // A lower bound on the page count so an empty or wrong folder cannot pass with nothing
    // checked.
    ASSERT_GE(pages.size(), 26);
    int named = 0;
    for (const QString& name : pages) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QTextDocument document;
        // The page is read as plain text through QTextDocument, so tags, attributes and entities
        // are not matched; at most 1 MiB is read.
        document.setHtml(QString::fromUtf8(file.read(1 << 20)));
        const QString text = document.toPlainText();
        for (auto it = format.globalMatch(text); it.hasNext();)
            ADD_FAILURE() << name.toStdString() << " holds the format string " << it.next().captured(0).toStdString();
        for (auto it = quoted.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString n = m.captured(1);
            // A name followed by メニュー must be one of the menu bar's pop-ups, not just any control.
            if (!m.captured(2).isEmpty()) {
                EXPECT_TRUE(popups.count(n)) << name.toStdString() << " names the menu " << n.toStdString();
            }
            // Only names with a mnemonic '&' are taken as program names; other quoted text is left
            // alone.
            if (!n.contains('&'))
                continue;
            ++named;
            EXPECT_TRUE(names.count(n)) << name.toStdString() << " names " << n.toStdString()
                                        << ", which the program does not have";
        }
    }
    // Guards the quoted-name regex: if it stopped matching, every page would pass with nothing
    // compared.
    EXPECT_GT(named, 100);
}

// Like HelpNamesTest, plus the help folder pointed at the source pages so F1 opens them; TearDown
// closes the help window so a later test does not start with one shown.
class HelpKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        if (platform::HelpWindow())
            platform::HelpWindow()->close();
    }
    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    platform::ScopedSeam m_helpSeam{platform::SetHelpFolder, HelpSourceFolder().toStdString()};
};

TEST_F(HelpKeyTest, F1ShowsThePageOfTheMainWindowADialogOrTheHighlightedMenuCommand)
{
    CMainFrame frame;
    frame.show();
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;

    // F1 on the view with nothing more specific shows the contents.
    QTest::keyClick(frame.GetActiveView(), Qt::Key_F1);
    EXPECT_EQ(ShownPage(), "4.html");

    // The help command of the controller itself: the settings command's id.
    obj.ShowHelp(98325, 0);
    EXPECT_EQ(ShownPage(), "50.html");
    auto* browser = qobject_cast<QTextBrowser*>(platform::HelpWindow());
    ASSERT_NE(browser, nullptr);
    // A title in Japanese only compares equal if the page was decoded as UTF-8.
    EXPECT_EQ(browser->documentTitle(), QString::fromUtf8("設定"));  // read as UTF-8

    struct DialogRow {
        UINT templateId;  // 0: the dialog carries none
        const char* page;
    };
    // Dlg(139) is topic 52 in the table; Dlg(14) is listed with topic 4; a dialog with no template
    // id falls back to the contents.
    for (const DialogRow& row : {DialogRow{139, "52.html"}, DialogRow{14, "4.html"}, DialogRow{0, "4.html"}}) {
        QDialog dialog(&frame);
        if (row.templateId)
            dialog.setProperty(CHelpKeyFilter::kTemplateIdProperty, row.templateId);
        auto* layout = new QVBoxLayout(&dialog);
        auto* page = new QWidget;  // the field sits in a page inside the dialog
        auto* field = new QLineEdit(page);
        layout->addWidget(page);
        QString shown;
        // The zero-delay timer runs inside exec's loop once the dialog is up; reject ends exec, so
        // the loop cannot hang the test.
        QTimer::singleShot(0, &dialog, [&] {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F1);
            shown = ShownPage();
            dialog.reject();
        });
        dialog.exec();
        EXPECT_EQ(shown, row.page) << "template " << row.templateId;
        // The F1 press must be consumed by the help handling, leaving the focused field empty.
        EXPECT_EQ(field->text(), "");  // the key was not typed into the field
    }

    // Over an open menu: the highlighted command's page; nothing highlighted, the contents.
    QMenu menu(&frame);
    QAction* calibrate = menu.addAction(QString::fromUtf8("校正(&C)..."));
    // Command 32873 maps as Cmd(32873) to topic 46, hence 46.html below.
    calibrate->setProperty(CHelpKeyFilter::kCommandIdProperty, 32873);
    menu.addAction(QStringLiteral("plain"));
    menu.popup(frame.mapToGlobal(QPoint(10, 10)));
    menu.setActiveAction(calibrate);
    // Confirms the menu is the active pop-up, so the key click reaches an open menu.
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    QTest::keyClick(&menu, Qt::Key_F1);
    EXPECT_EQ(ShownPage(), "46.html");
    // With no highlighted action the page falls back to the contents.
    menu.setActiveAction(nullptr);
    QTest::keyClick(&menu, Qt::Key_F1);
    EXPECT_EQ(ShownPage(), "4.html");
    menu.close();

}

TEST_F(HelpKeyTest, InHelpModeTheNextCommandShowsItsPageInsteadOfRunning)
{
    CMainFrame frame;
    frame.show();
    CHelpKeyFilter* filter = frame.HelpFilter();
    ASSERT_NE(filter, nullptr);
    int runs = 0;
    auto* calibrate = new QAction(QString::fromUtf8("校正(&C)..."), &frame);
    calibrate->setProperty(CHelpKeyFilter::kCommandIdProperty, 32873);
    QObject::connect(calibrate, &QAction::triggered, [&] { ++runs; });
    auto* button = new QToolButton(&frame);
    button->setDefaultAction(calibrate);
    button->move(300, 300);
    button->show();
    auto helpShown = [] { return platform::HelpWindow() && platform::HelpWindow()->isVisible(); };

    // Shift+F1, then the calibration button: its page, nothing run, the mode over.
    QTest::keyClick(frame.GetActiveView(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(filter->InHelpMode());
    EXPECT_FALSE(helpShown());
    // Help mode shows the WhatsThis cursor until a choice or Escape ends it.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    // The click is taken by help mode: the action's page opens, triggered is not emitted, and the
    // override cursor is removed.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ShownPage(), "46.html");
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(filter->InHelpMode());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A click elsewhere: the contents.
    platform::HelpWindow()->close();
    filter->StartHelpMode();  // as the tool bar's help button does
    QTest::mouseClick(frame.GetActiveView(), Qt::LeftButton);
    EXPECT_EQ(ShownPage(), "4.html");
    EXPECT_FALSE(filter->InHelpMode());

    // A menu command, by mouse and by the keyboard.
    QMenu menu(&frame);
    menu.addAction(calibrate);
    // Each pass restarts help mode, since the previous choice ended it, and reopens the menu,
    // which the choice closed.
    auto choose = [&](bool byKey) {
        platform::HelpWindow()->close();
        filter->StartHelpMode();
        menu.popup(frame.mapToGlobal(QPoint(10, 10)));
        menu.setActiveAction(calibrate);
        EXPECT_EQ(QApplication::activePopupWidget(), &menu);
        if (byKey)
            QTest::keyClick(&menu, Qt::Key_Return);
        else
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(calibrate).center());
        EXPECT_EQ(ShownPage(), "46.html") << (byKey ? "key" : "mouse");
        EXPECT_FALSE(menu.isVisible());
        EXPECT_FALSE(filter->InHelpMode());
    };
    choose(false);
    choose(true);
    // Neither the mouse nor the Return choice ran the action.
    EXPECT_EQ(runs, 0);

    // Escape ends the mode: the button runs again and no page opens.
    platform::HelpWindow()->close();
    QTest::keyClick(frame.GetActiveView(), Qt::Key_F1, Qt::ShiftModifier);
    // Escape leaves help mode without a page; the next button click triggers normally, so runs
    // goes from 0 to 1.
    QTest::keyClick(frame.GetActiveView(), Qt::Key_Escape);
    EXPECT_FALSE(filter->InHelpMode());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(helpShown());
}

TEST_F(HelpKeyTest, QuittingWithTheHelpWindowOpenEndsTheProgramAndWritesTheSettings)
{
    struct Row {
        const char* name;
        std::function<void(CMainFrame&)> quit;
    };
    const Row rows[] = {
        {"File > Exit", [](CMainFrame& f) { f.RunCommand(res::cmd::ID_APP_EXIT); }},
        {"a quit signal", [](CMainFrame& f) { f.QuitBySignal(); }},
        // A second signal after the window has gone still ends the loop.
        {"a signal after the window closed", [](CMainFrame& f) {
             f.hide();
             f.QuitBySignal();
         }},
    };
    // Each row gets its own run0.ini, run1.ini, … so settings written by an earlier row cannot
    // satisfy this row's check.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string ini = m_dir.filePath(QStringLiteral("run%1.ini").arg(n++)).toStdString();
        platform::ScopedSeam profile(platform::SetProfileFile, ini);
        ASSERT_TRUE(theApp.InitInstance({QStringLiteral("marvolet")}));
        CMainFrame* frame = theApp.MainWindow();
        // A value differing from the default, so finding FreqPlace=7 in the file shows the
        // settings were written at quit.
        theApp.m_pView->m_obj.m_nFreqPlace = 7;
        bool helpShown = false;
        // The zero-delay timer fires only after Run has started the event loop, so the quit
        // happens from inside it with the help window open.
        QTimer::singleShot(0, frame, [&, frame] {
            QTest::keyClick(frame->GetActiveView(), Qt::Key_F1);
            helpShown = platform::HelpWindow() && platform::HelpWindow()->isVisible();
            row.quit(*frame);
        });
        // A loop still running long after the quit is the fault; it is ended from outside.
        QTimer guard;
        guard.setSingleShot(true);
        // If the loop outlives the quit, the guard ends it with 99, and the expectation that Run
        // returns 0 fails instead of the test hanging.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(60000);
        EXPECT_EQ(theApp.Run(), 0);
        // Stopped so the guard cannot end the loop of a later row.
        guard.stop();
        EXPECT_TRUE(helpShown);
        EXPECT_EQ(theApp.MainWindow(), nullptr);
        std::ifstream in(ini);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("FreqPlace=7"), std::string::npos) << text.str();
        // Lets pending close events run before checking that the help window is gone or hidden.
        QApplication::processEvents();
        EXPECT_TRUE(!platform::HelpWindow() || !platform::HelpWindow()->isVisible());
    }
}

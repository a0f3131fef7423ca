// The command table on the real main window: every command's enabled and checked state in each
// run state, the graph-kind rule, the keys, the document's path, recent files, the save question
// on close and drop, the About box and the icons.
#include "MainFrameFixture.h"

#include "app/AboutDlg.h"
#include "app/CommandTable.h"
#include "app/SliderBar.h"
#include "audio/ProgressSink.h"
#include "platform/StringTable.h"
#include "platform/SvgIcon.h"
#include "res/MainMenu.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace mainframe_test;
using namespace res::cmd;

namespace {

// 'E' enabled, 'C' enabled and ticked, '-' grey, '=' grey and ticked.
char StateOf(const QAction* a)
{
    if (a->isEnabled())
        return a->isChecked() ? 'C' : 'E';
    return a->isChecked() ? '=' : '-';
}

class CommandStatesTest : public MainFrameTest {
protected:
    std::string States(const std::vector<UINT>& ids)
    {
        Frame().UpdateCommandStates();
        std::string s;
        for (UINT id : ids) {
            const std::vector<QAction*> actions = Frame().ActionsOf(id);
            if (actions.empty())
                return "no action for " + std::to_string(id);
            // Every action of a command (menus, tool bar, keys) shows the same state.
            for (QAction* a : actions)
                if (a->isEnabled() != actions.front()->isEnabled())
                    return "actions differ for " + std::to_string(id);
            s += StateOf(actions.front());
        }
        return s;
    }
    void Restart()
    {
        CloseWindow();
        OpenWindow();
        AudioSim::SetSource(0, platform::AudioSimSource::MakeTone(1000, 0.3, 2000, 0.3));
    }
};

}  // namespace

TEST_F(CommandStatesTest, EveryCommandFollowsItsRuleInEveryRunState)
{
    const std::vector<UINT> columns = {
        ID_FILE_OPEN, ID_FILE_SAVE_AS, ID_FILE_SAVE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_COPY_PICTURE,
        ID_COPY_BITMAP, ID_PLAY, ID_REWIND, ID_FAST_FORWARD, ID_REPEAT_PLAY, ID_STOP, ID_PAUSE, ID_SOUND_CARD,
        ID_MONITOR, ID_RECORD, ID_CHANNEL1, ID_CHANNEL2, ID_SHOW_TRANSFER, ID_DIGITAL_FILTER,
        // exports, calibration, wavelet filter, peak list
        ID_OPEN_SPECTRUM, ID_SAVE_SPECTRUM, ID_SAVE_ASCII_SPECTRUM, ID_SAVE_DISPLAYED_RANGE,
        ID_SAVE_FILTERED_DATA, ID_CALIBRATE, ID_WAVELET_FILTER, ID_PEAK_LIST};
    const std::string stereo = WriteTone("stereo.wav", 2, 3.0);
    const std::string mono = WriteTone("mono.wav", 1, 3.0);
    struct Row {
        const char* name;
        std::function<void(CQuorvelObj&)> enter;
        const char* cells;
    };
    const auto open = [&](CQuorvelObj& o) { ASSERT_TRUE(o.OpenWave(stereo)); };
    const Row rows[] = {
        //                                                       open..filt      exports..peaks
        {"no file", [](CQuorvelObj&) {},                         "E--EEEE-----EEEECCEE-----E-E"},
        {"L idle", open,                                         "EEEEEEEEEEE-EEEECCEE---EEEEE"},
        {"L drawn", [&](CQuorvelObj& o) { open(o); o.Redraw(); o.m_frames.WaitDrawThread(); },
                                                                 "EEEEEEEEEEE-EEEECCEEEEEEEEEE"},
        {"M", [](CQuorvelObj& o) { o.ToggleMonitor(); },         "------E----E--C-CCEE-------E"},
        {"L then M", [&](CQuorvelObj& o) { open(o); o.ToggleMonitor(); },
                                                                 "------E----E--C-CCEE-------E"},
        {"R", [](CQuorvelObj& o) { ASSERT_TRUE(o.StartRecord()); },
                                                                 "------E----EE--CCCEE-------E"},
        {"R paused", [](CQuorvelObj& o) { ASSERT_TRUE(o.StartRecord()); o.TogglePause(); },
                                                                 "------E----EC--CCCEE-------E"},
        {"P", [&](CQuorvelObj& o) { open(o); o.Play(); },        "------ECEE-EE---CCEE-------E"},
        {"P paused", [&](CQuorvelObj& o) { open(o); o.Play(); o.TogglePause(); },
                                                                 "------ECEE-EC---CCEE-------E"},
        {"Q", [&](CQuorvelObj& o) { open(o); o.RepeatPlayDisplayed(); },
                                                                 "E-----E-EECEE---CCEE-------E"},
        {"L mono", [&](CQuorvelObj& o) { ASSERT_TRUE(o.OpenWave(mono)); },
                                                                 "EEEEEEEEEEE-EEEE=--E---EEEEE"},
    };
    for (const Row& row : rows) {
        Restart();
        row.enter(Obj());
        EXPECT_EQ(States(columns), row.cells) << row.name;
        m_boxes.Answer(IDNO);  // an unsaved recording is not kept
        Obj().Stop();
    }
}

TEST_F(CommandStatesTest, TheGraphKindCommandsKeepThePanesApartAndWithinTheAnalysisLength)
{
    const std::vector<UINT> kinds = {ID_SHOW_WAVE, ID_SHOW_POWER, ID_SHOW_TRANSFER, ID_SHOW_3D, ID_SHOW_TIME_FREQ};
    struct Case {
        const char* name;
        const char* file;
        int layout, selected, kind0, kind1, blockSamples;
        const char* cells;
        int after0, after1;
    };
    const Case cases[] = {
        {"mono: the transfer function goes", "mono.wav", 1, 0, FRAME_TRANS, FRAME_WAVE, 4096, "-C-EE", FRAME_FFT2D, FRAME_WAVE},
        {"both panes waveform", "stereo.wav", 2, 1, FRAME_WAVE, FRAME_WAVE, 4096, "-CEEE", FRAME_WAVE, FRAME_FFT2D},
        {"262144 samples: 3-D falls back", "stereo.wav", 1, 0, FRAME_FFT3D, FRAME_WAVE, 262144, "-CE--", FRAME_FFT2D, FRAME_WAVE},
        {"262144 samples: chart falls back", "stereo.wav", 0, 0, FRAME_MAP, FRAME_FFT2D, 262144, "CEE--", FRAME_WAVE, FRAME_FFT2D},
        {"single layout: any kind", "stereo.wav", 0, 0, FRAME_FFT3D, FRAME_FFT3D, 4096, "EEECE", FRAME_FFT3D, FRAME_FFT3D},
    };
    WriteTone("stereo.wav", 2, 1.0);
    WriteTone("mono.wav", 1, 1.0);
    for (const Case& c : cases) {
        ASSERT_TRUE(Obj().OpenWave(Path(c.file))) << c.name;
        CFrameSet& fs = Obj().m_frames;
        fs.m_nFrameMode = c.layout;
        fs.m_nSelectFrame = c.selected;
        fs.m_nFrameKind[0] = c.kind0;
        fs.m_nFrameKind[1] = c.kind1;
        Obj().m_sizes.m_nBlockSamples = c.blockSamples;
        EXPECT_EQ(States(kinds), c.cells) << c.name;
        EXPECT_EQ(fs.m_nFrameKind[0], c.after0) << c.name;
        EXPECT_EQ(fs.m_nFrameKind[1], c.after1) << c.name;
    }
    // The wavelet layout: all five grey, the check marks as they were.
    Obj().m_sizes.m_nBlockSamples = 4096;
    Obj().m_frames.m_nFrameMode = 1;
    Obj().m_frames.m_nFrameKind[0] = FRAME_FFT2D;
    Obj().m_frames.m_nFrameKind[1] = FRAME_WAVE;
    Obj().m_frames.m_nSelectFrame = 0;
    EXPECT_EQ(States(kinds), "-CEEE");
    Obj().m_frames.m_nFrameMode = 3;
    EXPECT_EQ(States(kinds), "-=---");
}

TEST_F(CommandStatesTest, ACheckableCommandShowsItsStateNotQtsToggle)
{
    QAction* monitor = Action(ID_MONITOR);
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->isCheckable());
    // The layout commands tick by the layout, not by the click.
    QAction* single = MenuAction("表示(&V)", "ｼﾝｸﾞﾙﾌﾚｰﾑ(&I)");
    ASSERT_NE(single, nullptr);
    Obj().m_frames.m_nFrameMode = 2;
    Frame().UpdateCommandStates();
    EXPECT_FALSE(single->isChecked());
    Obj().m_frames.m_nFrameMode = 0;
    Frame().UpdateCommandStates();
    EXPECT_TRUE(single->isChecked());
    single->trigger();  // Qt would untick it; the rule ticks it again
    EXPECT_TRUE(single->isChecked());
    // A grey command's click does nothing: Stop with nothing running.
    EXPECT_FALSE(Frame().RunCommand(ID_STOP));
    EXPECT_FALSE(Frame().RunCommand(ID_OPEN_SPECTRUM));
}

TEST_F(CommandStatesTest, MenusToolBarAndKeysAreTheTablesAndEveryCommandHasARow)
{
    const auto& popups = res::MainMenu();
    ASSERT_EQ(popups.size(), 6u);
    EXPECT_EQ(popups[0].caption, "ﾌｧｲﾙ(&F)");
    EXPECT_EQ(popups[5].caption, "ﾍﾙﾌﾟ(&H)");
    for (const auto& popup : popups)
        for (const auto& entry : popup.entries)
            if (entry.id != 0 && entry.id != res::kRecentFilesSlot) {
                EXPECT_NE(FindCommand(entry.id), nullptr) << entry.caption;
                EXPECT_EQ(entry.caption.find('\t'), std::string::npos) << entry.caption;
            }
    // Both captions of the stop command, one command behind them.
    ASSERT_NE(MenuAction("再生(&P)", "中止(&S)"), nullptr);
    ASSERT_NE(MenuAction("測定(&M)", "停止(&S)"), nullptr);
    EXPECT_EQ(MenuAction("再生(&P)", "中止(&S)")->property("commandId").toUInt(), ID_STOP);
    EXPECT_EQ(MenuAction("測定(&M)", "停止(&S)")->property("commandId").toUInt(), ID_STOP);

    const std::vector<UINT>& bar = res::ToolBarButtons();
    EXPECT_EQ(bar.size(), 41u);
    EXPECT_EQ(std::count(bar.begin(), bar.end(), 0u), 10);
    int buttons = 0;
    for (QAction* a : Frame().ToolBar()->actions())
        buttons += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(buttons, 31);

    // Each key reaches its command.
    for (const res::Accelerator& key : res::Accelerators()) {
        bool found = false;
        for (QAction* a : Frame().actions())
            if (a->shortcut() == QKeySequence(QString::fromLatin1(key.key)))
                found = a->property("commandId").toUInt() == key.id;
        EXPECT_TRUE(found) << key.key;
    }
}

// A command with a key shows the key at the right of its menu item, drawn by the menu, and every
// key belongs to one action of the window only (two would cancel each other out).
TEST_F(CommandStatesTest, EachMenuItemShowsItsKeyAndEveryKeyIsBoundOnce)
{
    const struct {
        const char* popup;
        const char* caption;
        const char* key;  // null: the item has none
    } items[] = {
        {"ﾌｧｲﾙ(&F)", "開く(&O)...", "Ctrl+O"},
        {"ﾌｧｲﾙ(&F)", "印刷(&P)...", "Ctrl+P"},
        {"ﾌｧｲﾙ(&F)", "名前をつけて保存(&A)...", nullptr},
        {"編集(&E)", "ﾋﾟｸﾁｬｰとしてｺﾋﾟｰ(&P)", "Ctrl+C"},
        {"編集(&E)", "WAVE表示範囲をﾌｧｲﾙに保存(&F)...", "Ctrl+F"},
        {"編集(&E)", "ﾋﾞｯﾄﾏｯﾌﾟとしてｺﾋﾟｰ(&B)", nullptr},
    };
    for (const auto& item : items) {
        QAction* action = MenuAction(item.popup, item.caption);
        ASSERT_NE(action, nullptr) << item.caption;
        EXPECT_EQ(action->shortcut(), item.key ? QKeySequence(QString::fromLatin1(item.key)) : QKeySequence())
            << item.caption;
        // The menu as drawn: the right quarter of the item's row holds the key's text, or nothing.
        auto* menu = qobject_cast<QMenu*>(action->parent());
        ASSERT_NE(menu, nullptr);
        menu->adjustSize();
        const QImage picture = menu->grab().toImage();
        const QRect row = menu->actionGeometry(action);
        const QRgb background = picture.pixel(row.right() - 3, row.center().y());
        int inked = 0;
        for (int y = row.top() + 2; y <= row.bottom() - 2; ++y)  // off the menu's frame
            for (int x = row.right() - row.width() / 4; x < row.right() - 2; ++x)
                inked += picture.pixel(x, y) != background ? 1 : 0;
        EXPECT_EQ(inked > 20, item.key != nullptr) << item.caption << ": " << inked << " pixels";
    }
    for (const res::Accelerator& key : res::Accelerators()) {
        int bound = 0;
        for (QAction* action : Frame().findChildren<QAction*>())
            bound += action->shortcut() == QKeySequence(QString::fromLatin1(key.key)) ? 1 : 0;
        EXPECT_EQ(bound, 1) << key.key;
    }
}

TEST_F(CommandStatesTest, TheKeysRunTheirCommands)
{
    Frame().show();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    // Ctrl+O: the chooser (cancelled).
    m_dialogs.CancelFile();
    QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(m_dialogs.fileRequests.size(), 1u);
    // Ctrl+N: the document has no path; the loaded file stays.
    const std::string file = WriteTone("keys.wav", 2, 1.0);
    ASSERT_TRUE(Frame().OpenDocumentFile(file));
    EXPECT_EQ(Frame().windowTitle(), "keys.wav - Quorvel");
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Frame().windowTitle(), "Quorvel");
    EXPECT_EQ(Obj().WavePath(), file);
    // Ctrl+S without a path: Save As (cancelled).
    m_dialogs.CancelFile();
    QTest::keyClick(&Frame(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(m_dialogs.fileRequests.size(), 2u);
    // Ctrl+F: the chooser for the shown range's file (cancelled).
    m_dialogs.CancelFile();
    QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(m_dialogs.fileRequests.size(), 3u);
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(CommandStatesTest, CtrlSNeverSavesOntoTheRecordingFile)
{
    AudioSim::SetSource(0, platform::AudioSimSource::MakeTone(1000, 0.3, 2000, 0.3));
    ASSERT_TRUE(Frame().RunCommand(ID_RECORD));
    EXPECT_EQ(Frame().GetDocument().GetPathName(), Obj().m_strTempWave);
    // While recording: grey.
    Frame().UpdateCommandStates();
    EXPECT_FALSE(Action(ID_FILE_SAVE)->isEnabled());
    EXPECT_FALSE(Frame().RunCommand(ID_FILE_SAVE));
    m_boxes.Answer(IDCANCEL);  // the take stays unsaved
    Frame().RunCommand(ID_STOP);
    ASSERT_EQ(Obj().m_bUnsaved, 1);
    // The unsaved take: Ctrl+S asks for a name and saves there.
    const std::string target = Path("take.wav");
    m_dialogs.AnswerFile(target);
    ASSERT_TRUE(Frame().RunCommand(ID_FILE_SAVE));
    ASSERT_EQ(m_dialogs.fileRequests.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(Obj().m_bUnsaved, 0);
}

TEST_F(CommandStatesTest, CloseAndDropAskAboutAnUnsavedRecordingFirst)
{
    AudioSim::SetSource(0, platform::AudioSimSource::MakeTone(1000, 0.3, 2000, 0.3));
    Frame().show();
    ASSERT_TRUE(Obj().StartRecord());
    m_boxes.Answer(IDCANCEL);  // the take stays unsaved
    Obj().Stop();
    ASSERT_EQ(Obj().m_bUnsaved, 1);
    // Close, Cancel: the window stays.
    m_boxes.Clear();
    m_boxes.Answer(IDCANCEL);
    Frame().close();
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41458));
    // A dropped file: the question, then the open.
    const std::string file = WriteTone("dropped.wav", 2, 1.0);
    m_boxes.Clear();
    m_boxes.Answer(IDNO);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Frame(), &drop);
    EXPECT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(Obj().WavePath(), file);
    EXPECT_EQ(Frame().windowTitle(), "dropped.wav - Quorvel");
}

TEST_F(CommandStatesTest, TheRecentListIsNewestFirstWithoutRepeatsOrTheRecordingOrFailures)
{
    std::vector<std::string> files;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        files.push_back(WriteTone(name, 2, 0.5));
    for (const std::string& f : files)
        ASSERT_TRUE(Frame().OpenDocumentFile(f));
    ASSERT_TRUE(Frame().OpenDocumentFile(files[0]));
    const CRecentFileList& recent = Frame().GetDocument().m_recent;
    EXPECT_EQ(recent.Files(), (std::vector<std::string>{files[0], files[2], files[1]}));
    // The INI form.
    EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), files[0]);
    EXPECT_EQ(GetProfileString("Recent File List", "File3", ""), files[1]);
    EXPECT_EQ(GetProfileString("Recent File List", "File4", ""), "");
    // A recording never enters it.
    AudioSim::SetSource(0, platform::AudioSimSource::MakeTone(1000, 0.3, 2000, 0.3));
    ASSERT_TRUE(Obj().StartRecord());
    m_boxes.Answer(IDNO);
    Obj().Stop();
    EXPECT_EQ(recent.Files().size(), 3u);
    // One that fails to open goes, through its menu item.
    std::filesystem::remove(files[2]);
    m_boxes.Clear();
    QAction* item = nullptr;
    for (QAction* a : Frame().menuBar()->actions().front()->menu()->actions())
        if (a->text().endsWith(QString::fromStdString(files[2])))
            item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "&2 " + QString::fromStdString(files[2]));
    item->trigger();
    EXPECT_EQ(recent.Files(), (std::vector<std::string>{files[0], files[1]}));
    // A new window reads the list back.
    CloseWindow();
    OpenWindow();
    EXPECT_EQ(Frame().GetDocument().m_recent.Files(), (std::vector<std::string>{files[0], files[1]}));
}

// Opening the file that already heads the recent list leaves the profile's file as it was (it
// would otherwise be written anew, a new file renamed over the old); another file rewrites it.
TEST_F(CommandStatesTest, ReopeningTheNewestRecentFileLeavesTheProfileAlone)
{
    const std::string a = WriteTone("a.wav", 2, 0.5), b = WriteTone("b.wav", 2, 0.5);
    ASSERT_TRUE(Frame().OpenDocumentFile(b));
    ASSERT_TRUE(Frame().OpenDocumentFile(a));
    platform::FlushProfile();
    const std::string profile = platform::ProfileFile();
    const auto identity = [&profile] {
        struct stat st{};
        EXPECT_EQ(stat(profile.c_str(), &st), 0);
        return st.st_ino;
    };
    const auto first = identity();
    ASSERT_TRUE(Frame().OpenDocumentFile(a));
    platform::FlushProfile();
    EXPECT_EQ(identity(), first);
    ASSERT_TRUE(Frame().OpenDocumentFile(b));
    platform::FlushProfile();
    EXPECT_NE(identity(), first);
    EXPECT_EQ(Frame().GetDocument().m_recent.Files(), (std::vector<std::string>{b, a}));
}

// A saved range becomes the current file, titled and described in the status line but not entered
// in the recent-file list.
TEST_F(CommandStatesTest, ASavedRangeStaysOutOfTheRecentList)
{
    ScriptedProgressRunner runner;
    platform::ScopedSeam runnerSeam(SetProgressRunner, &runner);
    const std::string file = WriteTone("whole.wav", 2, 1.0);
    ASSERT_TRUE(Frame().OpenDocumentFile(file));
    const CRecentFileList& recent = Frame().GetDocument().m_recent;
    ASSERT_EQ(recent.Files(), std::vector<std::string>{file});
    EXPECT_EQ(Frame().statusBar()->currentMessage().toStdString(), "44100 Hz  16 bit  Stereo  1.00 s");
    Obj().SetSingleLayout();
    Obj().ShowWave();
    Obj().m_frames.WaitDrawThread();
    Obj().m_frames.m_llDispStart = 4000;
    Obj().m_frames.m_llDispEnd = 40000;
    const std::string part = Path("part.wav");
    m_dialogs.AnswerFile(part);
    ASSERT_TRUE(Frame().RunCommand(ID_SAVE_DISPLAYED_RANGE));
    ASSERT_TRUE(std::filesystem::exists(part));
    EXPECT_EQ(Obj().WavePath(), part);
    EXPECT_EQ(Frame().windowTitle(), "part.wav - Quorvel");
    EXPECT_EQ(Frame().statusBar()->currentMessage().toStdString(), "44100 Hz  16 bit  Stereo  0.20 s");  // 36000 bytes
    EXPECT_EQ(recent.Files(), std::vector<std::string>{file});
    EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), file);
    EXPECT_EQ(GetProfileString("Recent File List", "File2", ""), "");
}

// A tool bar button's status tip covers the status line only while the pointer is on it: the
// file's description comes back afterwards, or what the program wrote while the tip showed.
TEST_F(CommandStatesTest, AStatusTipGivesTheStatusLineBack)
{
    ASSERT_TRUE(Frame().OpenDocumentFile(WriteTone("tone.wav", 2, 1.0)));
    const QString described = "44100 Hz  16 bit  Stereo  1.00 s";
    ASSERT_EQ(Frame().statusBar()->currentMessage(), described);
    QAction* button = Frame().ToolBar()->actions().value(0);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->statusTip().isEmpty());
    QWidget* buttonWidget = Frame().ToolBar()->widgetForAction(button);
    ASSERT_NE(buttonWidget, nullptr);
    for (const bool writeDuringTip : {false, true}) {
        SCOPED_TRACE(writeDuringTip ? "the program writes while the tip shows" : "only the tip");
        Frame().statusBar()->showMessage(described);
        button->showStatusText(buttonWidget);
        EXPECT_EQ(Frame().statusBar()->currentMessage().toStdString(), button->statusTip().toStdString());
        if (writeDuringTip)
            Obj().SetStatusText("Position : 0.50 sec");
        QStatusTipEvent leave{QString()};
        QApplication::sendEvent(buttonWidget, &leave);
        EXPECT_EQ(Frame().statusBar()->currentMessage().toStdString(),
                  writeDuringTip ? "Position : 0.50 sec" : described.toStdString());
    }
}

// After Stop the slider shows the position the next play starts from: a running play, a paused
// one and a repeat play, with and without the waveform pane.
TEST_F(CommandStatesTest, AfterStopTheSliderShowsThePosition)
{
    auto* slider = Frame().findChild<CSliderCtrl2*>("positionSlider");
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(Frame().OpenDocumentFile(WriteTone("long.wav", 2, 6.0)));
    enum How { kPlaying, kPaused, kRepeat };
    for (const bool wavePane : {false, true}) {
        for (const How how : {kPlaying, kPaused, kRepeat}) {
            SCOPED_TRACE(::testing::Message() << "pane " << wavePane << ", case " << how);
            Obj().SetSingleLayout();
            if (wavePane)
                Obj().ShowWave();
            else
                Obj().ShowPowerSpectrum();
            QApplication::processEvents();
            if (how == kRepeat)
                Obj().PlayRange(Wave().m_llDataLength / 4, Wave().m_llDataLength / 2);
            else
                ASSERT_TRUE(Frame().RunCommand(ID_PLAY));
            ASSERT_TRUE(Obj().DeviceRunning());
            for (int i = 0; i < 150; ++i) {
                AudioSim::AdvanceFrames(1024);
                AudioSim::RunUntilQuiet();
                QApplication::processEvents();
            }
            if (how == kPaused) {
                ASSERT_TRUE(Frame().RunCommand(ID_PAUSE));
            }
            ASSERT_TRUE(Frame().RunCommand(ID_STOP));
            QApplication::processEvents();
            EXPECT_FALSE(Obj().DeviceRunning());
            EXPECT_NEAR(double(slider->GetPos64()), double(Wave().m_llPosition), double(Wave().m_wfx.nBlockAlign));
            if (Wave().m_bPaused) {
                ASSERT_TRUE(Frame().RunCommand(ID_PAUSE));
            }
            PlayTo(0);
        }
    }
}

TEST_F(CommandStatesTest, TheAboutBoxHandsOnlyItsFixedTargetsToTheLauncher)
{
    CAboutDlg about(&Frame());
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
    EXPECT_EQ(about.m_buildWidth->text(), QString::fromUtf8("64bit版"));
    QTest::mouseClick(about.m_webButton, Qt::LeftButton);
    QTest::mouseClick(about.m_mailButton, Qt::LeftButton);
    EXPECT_EQ(m_launcher.urls,
              (std::vector<std::string>{CAboutDlg::kWebPage, std::string("mailto:") + CAboutDlg::kMailAddress}));
}

TEST(Icons, EveryIconRenders)
{
    for (const std::string& path : res::AllIcons()) {
        const QIcon icon(QString::fromStdString(path));
        ASSERT_FALSE(icon.isNull()) << path;
        const QImage image = icon.pixmap(QSize(16, 15)).toImage();
        ASSERT_FALSE(image.isNull()) << path;
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(painted, 10) << path;
    }
}

// The window takes the program's icon once it has painted (the window system's copy of it is
// drawn at several sizes, which the first picture need not wait for).
TEST_F(CommandStatesTest, TheShownWindowHasTheProgramsIcon)
{
    ShowWindow();
    Settle();
    const QIcon program = platform::SvgIcon(QString::fromStdString(res::ProgramIcon()));
    for (const QSize size : {QSize(16, 16), QSize(64, 64)}) {
        const QImage shown = Frame().windowIcon().pixmap(size).toImage();
        ASSERT_FALSE(shown.isNull()) << size.width();
        EXPECT_EQ(shown, program.pixmap(size).toImage()) << size.width();
    }
}

TEST(Icons, EachIconsPicturesAreThoseOfQtsSvgEngine)
{
    struct Case {
        QSize size;
        QIcon::Mode mode;
    };
    const Case cases[] = {{{16, 15}, QIcon::Normal}, {{16, 15}, QIcon::Disabled}, {{32, 30}, QIcon::Normal},
                          {{32, 30}, QIcon::Active},  {{24, 24}, QIcon::Normal},  {{48, 48}, QIcon::Disabled},
                          {{7, 40}, QIcon::Normal}};
    for (const std::string& path : res::AllIcons()) {
        const QString file = QString::fromStdString(path);
        const QIcon ours = platform::SvgIcon(file);
        const QIcon qts(file);
        for (int pass = 0; pass < 2; ++pass)  // the second from the kept pictures
            for (const Case& c : cases) {
                const QImage a = ours.pixmap(c.size, c.mode).toImage().convertToFormat(QImage::Format_ARGB32);
                const QImage b = qts.pixmap(c.size, c.mode).toImage().convertToFormat(QImage::Format_ARGB32);
                EXPECT_EQ(a.size(), b.size()) << path << " " << c.size.width() << "x" << c.size.height();
                EXPECT_TRUE(a == b) << path << " " << c.size.width() << "x" << c.size.height() << " mode "
                                    << int(c.mode);
            }
        EXPECT_EQ(ours.actualSize(QSize(64, 64)), qts.actualSize(QSize(64, 64))) << path;
    }
    EXPECT_TRUE(platform::SvgIcon(":/icons/no-such-icon.svg").pixmap(QSize(16, 16)).isNull());
}

// At start-up the panes of the file named on the command line are drawn on the drawing thread
// while the window is being shown: the picture is the one a redraw gives, drawn once. Shown at
// another size than it was drawn for, the window draws it anew at that size.
TEST_F(CommandStatesTest, TheFirstPictureDrawnWhileTheWindowShowsIsTheOneARedrawGives)
{
    const std::string file = WriteTone("first.wav", 2, 2.0);
    for (const bool resized : {false, true}) {
        SCOPED_TRACE(resized ? "shown at another size" : "shown at its size");
        Restart();
        Frame().resize(1000, 700);
        ASSERT_TRUE(Frame().OpenDocumentFile(file));
        const int redraws = View()->RedrawsRun();
        const int passes = Set().m_nPasses;
        View()->DrawBeforeShow();
        if (resized)
            Frame().resize(800, 560);
        Frame().show();
        Settle();
        const QImage first = Screen();
        EXPECT_EQ(first.size(), View()->size() * View()->devicePixelRatioF());
        if (resized) {
            EXPECT_GT(View()->RedrawsRun(), redraws);
        } else {
            EXPECT_EQ(View()->RedrawsRun(), redraws);
            EXPECT_EQ(Set().m_nPasses, passes + 1);
        }
        Obj().Redraw();
        Settle();
        EXPECT_TRUE(Screen() == first);
    }
}

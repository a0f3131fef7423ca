/*
 * Builds the main window and routes every command through the command table. The constructor makes
 * the view, then the document, the F1 filter, the menus, the tool bar, the slider bar and the key
 * actions, in that order. The order matters because the key step looks up actions the menus made.
 * MakeAction records each action with its command id in m_actions, and each trigger goes through
 * RunCommand, after which UpdateCommandStates sets every recorded action from the table's rules.
 * The document calls back through DocumentPathChanged and CommandStatesChanged, and closing asks
 * the object before the window emits Closed.
 */
#include "app/MainFrm.h"

#include "app/AboutDlg.h"
#include "app/CommandTable.h"
#include "app/HelpKeyFilter.h"
#include "app/QuorvelView.h"
#include "app/SliderBar.h"
#include "common/CommonFunctions.h"
#include "platform/PopupMenu.h"
#include "platform/Shell.h"
#include "platform/SvgIcon.h"
#include "platform/core/FilePaths.h"
#include "res/MainMenu.h"
#include "ui/CommonUi.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

using namespace res::cmd;

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    // The view comes first: the document and the help filter are both given its m_obj.
    m_view = new CQuorvelView(this);
    // The window system's copy of the icon is drawn at four sizes when the icon is set, work
    // the first picture need not wait for.
    m_view->installEventFilter(this);
    setCentralWidget(m_view);
    m_doc = std::make_unique<CQuorvelDoc>(m_view->m_obj, this);
    m_helpFilter = new CHelpKeyFilter(&m_view->m_obj, this);  // F1, Shift+F1
    BuildMenus();
    BuildToolBar();
    // A line the program writes while a tip shows is the one the tip's end gives back.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        // The tip's own showMessage also emits messageChanged and is ignored; any other text
        // written during a tip replaces the saved line, so a count written while the pointer
        // hovers shows once the tip ends.
        if (!m_strStatusTip.isEmpty() && text != m_strStatusTip)
            m_strStatusLine = text;
    });
    m_sliderBar = new CSliderBar(&m_view->m_obj, this);
    for (UINT id : res::SliderBarButtons()) {
        // Slider bar buttons go through MakeAction like the tool bar's, so ActionsOf finds them
        // and UpdateCommandStates sets them.
        QAction* action = MakeAction(id, res::ToolTip(id), m_sliderBar);
        action->setIcon(platform::SvgIcon(QString::fromStdString(res::IconPath(id))));
        m_sliderBar->addAction(action);
    }
    m_sliderBar->addWidget(&m_sliderBar->Slider());  // the bar's action owns it from here
    addToolBar(Qt::BottomToolBarArea, m_sliderBar);
    m_view->m_obj.SetSliderBar(m_sliderBar);
    // Keys come last: BuildAccelerators reuses the menu action BuildMenus gave a shortcut, so both
    // the menus and m_actions must exist.
    BuildAccelerators();
    // The frames' context menus post their commands here, with the frame they came from.
    platform::SetCommandSink(
        [this](UINT id, platform::MenuOrigin origin) { RunCommand(id, origin.channel, origin.kind); });
    setAcceptDrops(true);
    resize(900, 600);
    setWindowTitle(QString::fromStdString(m_doc->Title()));
    // UpdateCommandStates returns at once until the object reports IsStarted, so this first pass
    // may leave the defaults.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The sink and the object's slider bar pointer are cleared first, so neither keeps a pointer
    // into this window.
    platform::SetCommandSink(nullptr);
    m_view->m_obj.SetSliderBar(nullptr);
}

QAction* CMainFrame::MakeAction(UINT id, const std::string& caption, QObject* owner)
{
    auto* action = new QAction(QString::fromStdString(caption), owner);
    // This property is what CHelpKeyFilter reads for F1 and help mode on the item.
    action->setProperty(CHelpKeyFilter::kCommandIdProperty, id);
    const CommandRow* row = FindCommand(id);
    // Only commands the table marks checkable get a check mark; an id missing from the table gets
    // none.
    action->setCheckable(row && row->checkable);
    action->setStatusTip(QString::fromStdString(res::ToolTip(id)));
    // Triggers pass channel 0 and kind -1, the values for a command that did not come from a
    // frame's context menu.
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    // One id can have several actions (menu item, tool button, key), so m_actions is a list of
    // pairs rather than a map.
    m_actions.emplace_back(id, action);
    return action;
}

void CMainFrame::BuildMenus()
{
    for (const res::MainPopup& popup : res::MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromStdString(popup.caption));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
        // The first popup is taken as the file menu, where RebuildRecentFiles inserts the recent
        // files.
        if (!m_fileMenu)
            m_fileMenu = menu;
        for (const res::MenuEntry& entry : popup.entries) {
            // Id 0 is a plain separator; kRecentFilesSlot is also a separator, kept as the anchor
            // the recent files go before.
            if (entry.id == 0)
                menu->addSeparator();
            else if (entry.id == res::kRecentFilesSlot)
                m_recentSlot = menu->addSeparator();
            else
                menu->addAction(MakeAction(entry.id, entry.caption, menu));
        }
    }
    // A command with a key shows it at the right of its menu item: the item's action carries
    // the key, and BuildAccelerators makes no second one (two actions with one key would
    // cancel each other out).
    for (const res::Accelerator& key : res::Accelerators()) {
        // Only the first action owned by a menu takes the key; tool bar and slider bar actions of
        // the same id stay keyless.
        for (QAction* action : ActionsOf(key.id))
            if (qobject_cast<QMenu*>(action->parent())) {
                action->setShortcut(QKeySequence(QString::fromLatin1(key.key)));
                // WindowShortcut lets the key work anywhere in this window with the menu closed.
                action->setShortcutContext(Qt::WindowShortcut);
                break;
            }
    }
    RebuildRecentFiles();
}

void CMainFrame::BuildToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (UINT id : res::ToolBarButtons()) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = MakeAction(id, res::ToolTip(id), m_toolBar);
        action->setIcon(platform::SvgIcon(QString::fromStdString(res::IconPath(id))));
        action->setToolTip(QString::fromStdString(res::ToolTip(id)));
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::BuildAccelerators()
{
    for (const res::Accelerator& key : res::Accelerators()) {
        // A menu item's action takes its key in the window too (and in no second action).
        QAction* action = nullptr;
        for (QAction* candidate : ActionsOf(key.id))
            if (!candidate->shortcut().isEmpty())
                action = candidate;
        if (action) {
            // The menu's action is added to the window as well, and no second action is made for
            // the key.
            addAction(action);
            continue;
        }
        // A key with no menu item gets its own captionless action owned by the window; being in
        // m_actions, it is greyed by the table's rule like the rest.
        action = MakeAction(key.id, "", this);
        action->setCheckable(false);
        action->setShortcut(QKeySequence(QString::fromLatin1(key.key)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

void CMainFrame::RebuildRecentFiles()
{
    // The old entries are not in m_actions, so deleting them leaves no stale pointer there.
    for (QAction* action : m_recentActions) {
        m_fileMenu->removeAction(action);
        delete action;
    }
    m_recentActions.clear();
    const std::vector<std::string>& files = m_doc->m_recent.Files();
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = files[i];
        // Entries number from 1 with a mnemonic: the third file shows as &3 followed by its path.
        const QString caption = QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(path));
        auto* action = new QAction(caption, m_fileMenu);
        // The third entry carries ID_FILE_MRU_FIRST + 2 as its help command id.
        action->setProperty(CHelpKeyFilter::kCommandIdProperty, UINT(ID_FILE_MRU_FIRST + i));
        // path is captured by value, so each entry opens the file it was built for.
        connect(action, &QAction::triggered, this, [this, path] { OpenDocumentFile(path); });
        m_fileMenu->insertAction(m_recentSlot, action);
        m_recentActions.push_back(action);
    }
}

std::vector<QAction*> CMainFrame::ActionsOf(UINT id) const
{
    std::vector<QAction*> found;
    for (const auto& [actionId, action] : m_actions)
        if (actionId == id)
            found.push_back(action);
    return found;
}

BOOL CMainFrame::RunCommand(UINT id, int channel, int kind)
{
    CommandContext ctx{*this, m_view->m_obj, channel, kind};
    const BOOL ran = ::RunCommand(ctx, id);
    // The states are refreshed whether the command ran or was refused.
    UpdateCommandStates();
    return ran;
}

void CMainFrame::UpdateCommandStates()
{
    CQuorvelObj& obj = m_view->m_obj;
    if (!obj.IsStarted())
        return;
    // These fixes run before any rule is asked, as QueryCommandState leaves the panes as they are.
    obj.FixChannelsForMono();
    obj.NormalizePaneKinds();
    for (const auto& [id, action] : m_actions) {
        CommandState state = QueryCommandState(obj, id);
        // While the window itself is hidden, every child reads as not visible, so the bars' ticks
        // are kept on instead.
        if (id == ID_VIEW_TOOLBAR)
            state.checked = m_toolBar->isVisible() || !isVisible();
        else if (id == ID_VIEW_STATUS_BAR)
            state.checked = statusBar()->isVisible() || !isVisible();
        action->setEnabled(state.enabled);
        // keepCheck leaves the mark as it was, whether set by a click or by an earlier pass.
        if (action->isCheckable() && !state.keepCheck)
            action->setChecked(state.checked);
    }
    // The recent-file entries are not in m_actions; they follow the Open command's enabled state.
    const bool canOpen = QueryCommandState(obj, ID_FILE_OPEN).enabled;
    for (QAction* action : m_recentActions)
        action->setEnabled(canOpen);
}

void CMainFrame::OnFileOpen() { m_view->m_obj.FileOpen(); }

void CMainFrame::OnFileNew()
{
    // A cancelled save question leaves the name; otherwise the path is cleared, with nothing added
    // to the recent list.
    if (m_doc->SaveModified())
        m_doc->SetPathName("", FALSE);
}

void CMainFrame::OnFileSave()
{
    CQuorvelObj& obj = m_view->m_obj;
    const std::string path = m_doc->GetPathName();  // a copy: the save renames the document
    // While recording, the document names the temporary recording file; saving onto that name goes
    // to Save As, as a nameless document does.
    const bool recording = !obj.m_strTempWave.empty() && platform::IsSameFile(path, obj.m_strTempWave);
    if (path.empty() || recording) {
        obj.FileSaveAs();
        return;
    }
    // The document's file is the one shown: it is on disk as it stands.
    if (platform::IsSameFile(path, obj.WavePath()))
        return;
    m_doc->OnSaveDocument(path);
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::StartContextHelp() { m_helpFilter->StartHelpMode(); }

void CMainFrame::ToggleToolBar() { m_toolBar->setVisible(!m_toolBar->isVisible()); }

void CMainFrame::ToggleStatusBar() { statusBar()->setVisible(!statusBar()->isVisible()); }

BOOL CMainFrame::OpenDocumentFile(const std::string& path)
{
    // The save question comes first; cancelling returns FALSE with the current file untouched.
    if (!m_doc->SaveModified())
        return FALSE;
    const BOOL opened = m_doc->OnOpenDocument(path);
    UpdateCommandStates();
    return opened;
}

void CMainFrame::DocumentPathChanged(BOOL bOpened)
{
    setWindowTitle(QString::fromStdString(m_doc->Title()));
    RebuildRecentFiles();
    // Only an opened file with a name gets a new description; a rename or a cleared path leaves
    // the status line as it was.
    if (bOpened && !m_doc->GetPathName().empty()) {
        // An opened file: what the audio window found in its header.
        const CWaveWnd& wave = m_view->m_obj.m_wave;
        // Reset first, so fields not copied below take their defaults rather than the previous
        // file's values.
        m_waveInfo = WaveFileInfo{};
        m_waveInfo.wfx = wave.m_wfx;
        m_waveInfo.llDataOffset = wave.m_llDataOffset;
        m_waveInfo.llDataLength = wave.m_llDataLength;
        m_waveInfo.bHasTime = wave.m_bHasTimeStamp;
        m_waveInfo.tStart = wave.m_tStart;
        m_waveInfo.bRf64 = wave.m_bRf64;
        const WAVEFORMATEX& w = m_waveInfo.wfx;
        // Seconds are data bytes over average bytes per second, 0 when the rate is 0; at 44100 Hz,
        // 16 bit stereo that is 176400 bytes/s, so 1764000 bytes read 10.00 s.
        const double seconds =
            w.nAvgBytesPerSec ? double(m_waveInfo.llDataLength) / double(w.nAvgBytesPerSec) : 0.0;
        const std::string text =
            FormatC("%u Hz  %u bit  %s  %.2f s%s", unsigned(w.nSamplesPerSec), unsigned(w.wBitsPerSample),
                    w.nChannels == 2 ? "Stereo" : "Mono", seconds, m_waveInfo.bRf64 ? "  RF64" : "");
        statusBar()->showMessage(QString::fromStdString(text));
    }
    UpdateCommandStates();
}

void CMainFrame::QuitBySignal()
{
    // The flag makes closeEvent skip the save question.
    m_bSignalQuit = true;
    // A window that is not shown emits Closed directly, so the program still ends.
    if (isVisible())
        close();
    else
        emit Closed();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CQuorvelObj& obj = m_view->m_obj;
    if (m_bSignalQuit) {
        // Devices stop and the close is accepted without asking.
        obj.StopForQuit();
        event->accept();
        emit Closed();
        return;
    }
    // A refused close keeps the window; the states are refreshed because the devices may have
    // stopped before the question.
    if (!obj.OnClose()) {
        event->ignore();
        UpdateCommandStates();
        return;
    }
    event->accept();
    emit Closed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying at least one local file are accepted.
    if (!platform::DroppedLocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() != QEvent::StatusTip)
        return QMainWindow::event(event);
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty()) {
        // The first tip saves the line beneath it; a tip that replaces another tip keeps the line
        // already saved.
        if (m_strStatusTip.isEmpty())
            m_strStatusLine = statusBar()->currentMessage();
        m_strStatusTip = tip;
        statusBar()->showMessage(tip);
    } else if (!m_strStatusTip.isEmpty()) {
        m_strStatusTip.clear();
        statusBar()->showMessage(m_strStatusLine);
    }
    // Returning true keeps QMainWindow from handling the tip itself.
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Paint) {
        // Removing the filter at the first paint makes this run once; the zero-delay timer sets
        // the icon after the paint has finished.
        m_view->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            setWindowIcon(platform::SvgIcon(QString::fromStdString(res::ProgramIcon())));
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = platform::DroppedLocalFiles(event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    // Only the first dropped file is opened; any others in the same drop are ignored.
    OpenDocumentFile(files.front());
}

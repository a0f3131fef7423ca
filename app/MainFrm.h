// The main window: the menus, the tool bar, the position slider bar and the status bar around
// the view; every command goes through the command table, whose rules set the actions' enabled
// and checked states. The title names the document's file; files dropped on the window open
// after the save question.
#pragma once

#include "app/QuorvelDoc.h"
#include "app/QuorvelObj.h"
#include "audio/core/WaveFile.h"
#include "common/WinTypes.h"

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class CHelpKeyFilter;
class CQuorvelView;
class CSliderBar;
class QAction;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow, public CQuorvelDoc::IListener {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQuorvelView* GetActiveView() const { return m_view; }
    CQuorvelDoc& GetDocument() { return *m_doc; }
    // F1 and context-help mode (the tool bar's help button starts it).
    CHelpKeyFilter* HelpFilter() const { return m_helpFilter; }
    QToolBar* ToolBar() const { return m_toolBar; }
    CSliderBar* SliderBar() const { return m_sliderBar; }

    // Runs a command through the table (a context menu's with the channel and the kind of its
    // frame; kind -1: the frame set's context frame), then refreshes every command's state.
    // FALSE when the command is grey or has no operation yet.
    BOOL RunCommand(UINT id, int channel = 0, int kind = -1);
    // Every action's enabled and checked state from the table's rules; the pane kinds are made
    // consistent first.
    void UpdateCommandStates();
    // Every action (menus, tool bars, keys) that gives id.
    std::vector<QAction*> ActionsOf(UINT id) const;

    // Handlers of the commands that belong to the window and the document.
    void OnFileOpen();
    void OnFileNew();
    // Ctrl+S: onto the document's path; Save As when there is none or it is the recording file.
    void OnFileSave();
    void OnAppAbout();
    void StartContextHelp();
    void ToggleToolBar();
    void ToggleStatusBar();
    // Opens a file of the recent list (or dropped, or named on the command line): the save
    // question first. FALSE when it was not opened.
    BOOL OpenDocumentFile(const std::string& path);

    // Ends the program for a signal: the devices stop and a recording is finalised, unasked.
    // A window already closed only asks again for the end of the program.
    void QuitBySignal();

signals:
    // The window was closed for good (the save question answered): the program ends, whatever
    // other windows, such as the help window, are still open.
    void Closed();

public:
    // The document's path (empty: none) and what the header of an opened file says.
    const std::string& WavePath() const { return m_doc->GetPathName(); }
    const WaveFileInfo& WaveInfo() const { return m_waveInfo; }

protected:
    // The close button: the devices stop, then the save question (Cancel keeps the window).
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A status tip (a menu item or tool bar button under the pointer) shows over the status line
    // and, when it ends, gives the line back: the file's description or the last count.
    bool event(QEvent* event) override;
    // The view's first paint: the program's icon is given to the window once it has painted.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DocumentPathChanged(BOOL bOpened) override;
    void CommandStatesChanged() override { UpdateCommandStates(); }
    QAction* MakeAction(UINT id, const std::string& caption, QObject* owner);
    void BuildMenus();
    void BuildToolBar();
    void BuildAccelerators();
    void RebuildRecentFiles();

    CQuorvelView* m_view = nullptr;
    std::unique_ptr<CQuorvelDoc> m_doc;
    CHelpKeyFilter* m_helpFilter = nullptr;
    QToolBar* m_toolBar = nullptr;
    CSliderBar* m_sliderBar = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentSlot = nullptr;  // the recent files go before it
    std::vector<QAction*> m_recentActions;
    std::vector<std::pair<UINT, QAction*>> m_actions;
    WaveFileInfo m_waveInfo;
    QString m_strStatusLine;  // what the status line said before a tip covered it
    QString m_strStatusTip;   // the tip shown now; empty when none
    bool m_bSignalQuit = false;
};

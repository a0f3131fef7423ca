// The main window: title, status bar, the view as its central widget, and dropped files.
#pragma once

#include "app/QuorvelObj.h"
#include "audio/core/WaveFile.h"
#include "common/WinTypes.h"

#include <QMainWindow>
#include <string>

class CHelpKeyFilter;
class CQuorvelView;

class CMainFrame : public QMainWindow, public CQuorvelObj::IDocument {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQuorvelView* GetActiveView() const { return m_view; }
    // F1 and context-help mode (the tool bar's help button starts it).
    CHelpKeyFilter* HelpFilter() const { return m_helpFilter; }

    // The document's path (the controller sets it): the title names the file; for an opened
    // file the status bar shows its format and length.
    void SetPathName(const std::string& path, BOOL bAddToMRU) override;
    // Ends the program for a signal: the devices stop and a recording is finalised, unasked.
    void QuitBySignal();
    // The document's path (empty: none) and what the header of an opened file says.
    const std::string& WavePath() const { return m_strWavePath; }
    const WaveFileInfo& WaveInfo() const { return m_waveInfo; }

protected:
    // The close button: the devices stop, then the save question (Cancel keeps the window).
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The print and picture-copy keys, until the command table binds them.
    void BindPrintKeys();
    void OnFilePrint();
    void OnCopyPicture();

    CQuorvelView* m_view = nullptr;
    CHelpKeyFilter* m_helpFilter = nullptr;
    std::string m_strWavePath;
    WaveFileInfo m_waveInfo;
    bool m_bSignalQuit = false;
};

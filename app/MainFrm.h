// The main window: title, status bar, the view as its central widget, and dropped files.
#pragma once

#include "audio/core/WaveFile.h"
#include "common/WinTypes.h"

#include <QMainWindow>
#include <string>

class CHelpKeyFilter;
class CQuorvelView;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQuorvelView* GetActiveView() const { return m_view; }
    // F1 and context-help mode (the tool bar's help button starts it).
    CHelpKeyFilter* HelpFilter() const { return m_helpFilter; }

    // Opens a WAV or RF64 file: only the extension "wav" (any case) is taken, and the header must
    // pass the file checks; a refused file shows its message and leaves the current file as it
    // was. On success the title names the file and the status bar shows its format and length.
    BOOL OpenWaveFile(const std::string& path);
    // The file that is open (empty: none) and what its header says.
    const std::string& WavePath() const { return m_strWavePath; }
    const WaveFileInfo& WaveInfo() const { return m_waveInfo; }

protected:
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
};

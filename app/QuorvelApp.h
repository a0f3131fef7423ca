// The application: start-up (the main window, the file named on the command line) and the end,
// around the QApplication that main() makes. theApp is the one object. The idle turn is the
// controller's own: while a device runs, CQuorvelObj::UpdateIdleHook installs the event loop's
// idle handler that calls CQuorvelObj::OnIdle.
#pragma once

#include "common/WinTypes.h"

#include <QStringList>
#include <memory>

class CMainFrame;
class CQuorvelDoc;
class CQuorvelView;

class CQuorvelApp {
public:
    // Makes the main window, opens the one file the command line names, then shows the window.
    // FALSE when the controller could not start or the named file could not be opened (after
    // its message); the program then ends.
    BOOL InitInstance(const QStringList& arguments);
    // Closes the main window's objects (the settings are written by then).
    int ExitInstance();

    CMainFrame* MainWindow() const { return m_pMainWnd.get(); }
    CQuorvelView* m_pView = nullptr;
    CQuorvelDoc* m_pDoc = nullptr;

private:
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

extern CQuorvelApp theApp;

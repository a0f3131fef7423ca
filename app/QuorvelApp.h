// The application: start-up (the main window, the file named on the command line) and the end,
// around the QApplication that main() makes. theApp is the one object. The idle turn is the
// controller's own: while a device runs, CQuorvelObj::UpdateIdleHook installs the event loop's
// idle handler that calls CQuorvelObj::OnIdle.
#pragma once

#include "common/WinTypes.h"

#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CQuorvelDoc;
class CQuorvelView;

class CQuorvelApp {
public:
    // Makes the main window, opens the one file the command line names, then shows the window.
    // FALSE when the controller could not start or the named file could not be opened (after
    // its message); the program then ends.
    // The arguments are the command line's own bytes: a file name that is not UTF-8 opens too.
    BOOL InitInstance(const std::vector<std::string>& arguments);
    BOOL InitInstance(const QStringList& arguments);
    // Runs the event loop until the main window is closed for good (its Closed), then
    // ExitInstance: the loop's result.
    int Run();
    // Closes the help window and the main window's objects, which write the settings, and
    // flushes the profile to its file.
    int ExitInstance();

    CMainFrame* MainWindow() const { return m_pMainWnd.get(); }
    CQuorvelView* m_pView = nullptr;
    CQuorvelDoc* m_pDoc = nullptr;

private:
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

extern CQuorvelApp theApp;

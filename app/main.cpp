#include "app/MainFrm.h"
#include "app/QuitSignals.h"
#include "app/QuorvelApp.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "res/Strings.h"

#include <QApplication>

int main(int argc, char** argv)
{
    app::InstallQuitSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvolet"));
    res::RegisterStrings();
    platform::SetMessageBoxCaption("Marvolet");
    platform::EnsureDesktopEntry(QCoreApplication::applicationFilePath().toStdString());

    int result = 1;
    if (theApp.InitInstance(QCoreApplication::arguments())) {
        CMainFrame* frame = theApp.MainWindow();
        app::ConnectQuitSignals([frame] { frame->QuitBySignal(); });
        result = theApp.Run();
    } else {
        theApp.ExitInstance();
    }
    return result;
}

#include "app/MainFrm.h"
#include "app/QuitSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    app::InstallQuitSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvolet"));
    CMainFrame frame;
    app::ConnectQuitSignals([&frame] { frame.close(); });
    frame.show();
    return application.exec();
}

#include "app/MainFrm.h"
#include "app/QuitSignals.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "res/Strings.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    app::InstallQuitSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvolet"));
    res::RegisterStrings();
    platform::SetMessageBoxCaption("Marvolet");
    platform::EnsureDesktopEntry(QCoreApplication::applicationFilePath().toStdString());

    CMainFrame frame;
    app::ConnectQuitSignals([&frame] { frame.close(); });
    frame.show();
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith('-')) {
            frame.OpenWaveFile(args[i].toStdString());
            break;
        }
    }
    return application.exec();
}

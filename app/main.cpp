#include "app/MainFrm.h"
#include "app/QuitSignals.h"
#include "app/QuorvelView.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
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

    int result = 0;
    {
        CMainFrame frame;
        // A controller that could not start has said why; the program ends.
        if (!frame.GetActiveView()->m_obj.IsStarted())
            return 1;
        app::ConnectQuitSignals([&frame] { frame.QuitBySignal(); });
        frame.show();
        const QStringList args = QCoreApplication::arguments();
        for (int i = 1; i < args.size(); ++i) {
            if (!args[i].startsWith('-')) {
                frame.GetActiveView()->m_obj.OpenWave(args[i].toStdString());
                break;
            }
        }
        result = application.exec();
    }
    // The view's controller and its settings holder have written their settings by now.
    platform::FlushProfile();
    return result;
}

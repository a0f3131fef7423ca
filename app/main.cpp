#include "app/MainFrm.h"
#include "app/QuitSignals.h"
#include "app/QuorvelApp.h"
#include "platform/AppStyle.h"
#include "platform/AudioDevice.h"
#include "platform/AudioSim.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/QtTranslation.h"
#include "platform/Shell.h"
#include "res/MainMenu.h"
#include "res/Strings.h"

#include <QApplication>

int main(int argc, char** argv)
{
    app::InstallQuitSignals();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvolet"));
    platform::InstallAppStyle();
    platform::InstallQtTranslation();
    res::RegisterStrings();
    platform::SetMessageBoxCaption("Marvolet");
    platform::EnsureDesktopEntry(QCoreApplication::applicationFilePath().toStdString());
    platform::EnsureDesktopIcon(res::ProgramIcon());

    // Without a sound card the simulated one keeps real time and records a known signal; it
    // must be set before any device opens.
    if (platform::AudioBackend() == platform::AudioBackendKind::Simulated)
        platform::AudioSim::StartForProgram();

    // From here on a quit signal ends the program whatever it is doing: a shown main window
    // closes as by its close button (a running recording is finalised, no question), and a box
    // or dialog that waits (at start-up or later) is ended with every event loop.
    app::ConnectQuitSignals([] {
        CMainFrame* frame = theApp.MainWindow();
        const bool shown = frame && frame->isVisible();
        if (shown)
            frame->QuitBySignal();
        if (!shown || QApplication::activeModalWidget())
            app::EndEventLoops();
    });

    // The event loop runs until the main window is closed for good; ExitInstance, on every way
    // out, closes the help window and writes the settings.
    int result = 1;
    if (theApp.InitInstance(QCoreApplication::arguments())) {
        if (!platform::QuitRequested())
            return theApp.Run();
        result = 0;
    }
    theApp.ExitInstance();
    return result;
}

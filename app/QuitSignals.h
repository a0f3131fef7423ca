// Ends the program cleanly on SIGTERM, SIGINT and SIGHUP (a session logout, kill, Ctrl+C in a
// terminal): the signal is turned into a call on the event loop, which closes the main window
// the same way as the close button.
#pragma once

#include <functional>

namespace app {

// Catches the signals from now on; call first in main, before anything slow, so that a signal
// that arrives during start-up is kept until the event loop runs.
void InstallQuitSignals();
// Runs onSignal on the event loop for each caught signal (after the application exists); call
// it as soon as the application exists, so that a signal that comes while a start-up box waits
// is handled inside that box's event loop.
void ConnectQuitSignals(std::function<void()> onSignal);
// Ends every running event loop, the open boxes and dialogs included, and from now on lets no
// box or file chooser wait for a person: the program ends on a signal in whatever state it is.
void EndEventLoops();

}  // namespace app

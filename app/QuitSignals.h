// Ends the program cleanly on SIGTERM, SIGINT and SIGHUP (a session logout, kill, Ctrl+C in a
// terminal): the signal is turned into a call on the event loop, which closes the main window
// the same way as the close button.
#pragma once

#include <functional>

namespace app {

// Catches the signals from now on; call first in main, before anything slow, so that a signal
// that arrives during start-up is kept until the event loop runs.
void InstallQuitSignals();
// Runs onSignal on the event loop for each caught signal (after the application exists).
void ConnectQuitSignals(std::function<void()> onSignal);

}  // namespace app

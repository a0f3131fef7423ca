// Event-loop services: the idle hook, messages posted to an object, the wait that keeps handling
// events, and timers. All of it runs on the user-interface thread unless stated otherwise.
#pragma once

#include "common/WinTypes.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace platform {

// Waits ms milliseconds on the monotonic clock (Clock()) while handling every event that arrives:
// device notices, paints, input, posted messages. Blocks in the event loop for the remaining time
// (no busy loop) and ends on time whatever the wall clock does. ms <= 0 only handles pending events.
// Any handler can run inside the wait; call it only where that re-entry is harmless.
void WaitKeepingEvents(int64 ms);
// Makes every running WaitKeepingEvents look at the clock again at once (a manual clock moved).
// Safe from any thread.
void WakeWaits();

// The program is ending on a quit signal: the production message boxes and file choosers no
// longer wait for a person but answer at once as if closed (Cancel), so that every event loop
// can unwind. Set once, never cleared.
void SetQuitRequested();
bool QuitRequested();

// The idle hook: handler runs each time the event queue runs empty (just before the loop would
// block) while enabled. A handler that itself runs an event loop is not entered again.
// SetIdleHandler returns the handler it replaced.
std::function<void()> SetIdleHandler(std::function<void()> handler);
void SetIdleEnabled(bool enabled);
bool IdleEnabled();

// A message posted to an object, delivered later by the event loop in posting order.
class MessageEvent : public QEvent {
public:
    MessageEvent(UINT message, std::uintptr_t wParam, std::intptr_t lParam);
    static QEvent::Type EventType();
    UINT message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// Queues the message for target; safe from any thread. FALSE when target is null.
BOOL PostMessage(QObject* target, UINT message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// An object that hands every posted message to a handler.
class MessageReceiver : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(UINT message, std::uintptr_t wParam, std::intptr_t lParam)>;
    explicit MessageReceiver(Handler handler, QObject* parent = nullptr);
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    bool event(QEvent* e) override;

private:
    Handler m_handler;
};

// A repeating timer that calls a function (a window timer).
class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    void Start(int intervalMs, std::function<void()> onTimeout);
    void Stop();
    bool IsActive() const;

private:
    QTimer m_timer;
    std::function<void()> m_onTimeout;
};

}  // namespace platform

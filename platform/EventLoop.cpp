/*
 * Builds the waiting, idle, message, timer and quit-flag services on Qt's event loop.
 * WaitKeepingEvents runs nested QEventLoops and lists each one in g_waitLoops under g_waitLock, so
 * that WakeWaits can quit them all and make each wait recheck the clock. The idle hook connects
 * RunIdle to the dispatcher's aboutToBlock signal. Posted messages travel as MessageEvent, one
 * registered event type, to a MessageReceiver's handler.
 */
#include "platform/EventLoop.h"

#include "platform/Clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Guards g_waitLoops. The list holds every wait loop currently in exec, with nested waits appended
// after outer ones.
std::mutex g_waitLock;
std::vector<QEventLoop*> g_waitLoops;

void QuitWaitLoops()
{
    std::lock_guard<std::mutex> lock(g_waitLock);
    for (QEventLoop* loop : g_waitLoops)
        loop->quit();
}

}  // namespace

void WaitKeepingEvents(int64 ms)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No event loop to keep alive: a plain sleep.
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // The end time is fixed once. A negative ms counts as 0, so only the processEvents call runs.
    const int64 end = Clock().MonotonicMs() + std::max<int64>(ms, 0);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (;;) {
        const int64 remaining = end - Clock().MonotonicMs();
        if (remaining <= 0)
            break;
        // Each round uses a fresh loop. When a wake quits it early, the remaining time is
        // recomputed from Clock. For example, for a 500 ms wait woken 100 ms in after a manual
        // clock jumped 300 ms ahead, remaining is 100.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // QTimer takes an int, so long waits are capped at INT_MAX and continue in later rounds.
        timer.start(int(std::min<int64>(remaining, INT_MAX)));
        {
            std::lock_guard<std::mutex> lock(g_waitLock);
            g_waitLoops.push_back(&loop);
        }
        loop.exec();
        std::lock_guard<std::mutex> lock(g_waitLock);
        // Nested waits push and erase their own entries, so this loop's entry is found by pointer
        // rather than assumed to be last.
        g_waitLoops.erase(std::find(g_waitLoops.begin(), g_waitLoops.end(), &loop));
    }
}

void WakeWaits()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // On the application's thread the loops are quit at once. From any other thread the call is
    // queued to the application object.
    if (QThread::currentThread() == app->thread())
        QuitWaitLoops();
    else
        QMetaObject::invokeMethod(app, [] { QuitWaitLoops(); }, Qt::QueuedConnection);
}

// ---- idle hook

namespace {

std::function<void()> g_idleHandler;
bool g_idleEnabled = false;
bool g_inIdle = false;
QMetaObject::Connection g_idleConnection;
QPointer<QAbstractEventDispatcher> g_idleDispatcher;

void RunIdle()
{
    // g_inIdle blocks a second entry when the handler runs an event loop that blocks again.
    if (!g_idleEnabled || g_inIdle || !g_idleHandler)
        return;
    g_inIdle = true;
    // Running a copy means that replacing g_idleHandler during the call does not destroy the
    // running function.
    std::function<void()> handler = g_idleHandler;  // the handler may replace itself
    handler();
    g_inIdle = false;
}

void Connect()
{
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()
                                                                          ? QCoreApplication::instance()->thread()
                                                                          : nullptr);
    // Does nothing when there is no dispatcher yet or when this dispatcher is already connected.
    // Otherwise the old connection is dropped and a new one is made.
    if (!d || (g_idleConnection && g_idleDispatcher == d))
        return;
    QObject::disconnect(g_idleConnection);
    g_idleConnection = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, &RunIdle);
    g_idleDispatcher = d;
}

}  // namespace

std::function<void()> SetIdleHandler(std::function<void()> handler)
{
    return std::exchange(g_idleHandler, std::move(handler));
}

void SetIdleEnabled(bool enabled)
{
    g_idleEnabled = enabled;
    if (enabled) {
        Connect();
    } else {
        QObject::disconnect(g_idleConnection);
        g_idleConnection = {};
    }
}

bool IdleEnabled()
{
    return g_idleEnabled;
}

// ---- posted messages

MessageEvent::MessageEvent(UINT msg, std::uintptr_t w, std::intptr_t l)
    : QEvent(EventType()), message(msg), wParam(w), lParam(l)
{
}

QEvent::Type MessageEvent::EventType()
{
    // Registered on the first call only; later calls return the same type.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

BOOL PostMessage(QObject* target, UINT message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!target)
        return FALSE;
    // postEvent takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam));
    return TRUE;
}

MessageReceiver::MessageReceiver(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler))
{
}

bool MessageReceiver::event(QEvent* e)
{
    if (e->type() == MessageEvent::EventType()) {
        auto* m = static_cast<MessageEvent*>(e);
        if (m_handler)
            m_handler(m->message, m->wParam, m->lParam);
        // Message events are consumed here even when no handler is set.
        return true;
    }
    return QObject::event(e);
}

// ---- timers

Timer::Timer()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onTimeout)
            m_onTimeout();
    });
}

Timer::~Timer() = default;

void Timer::Start(int intervalMs, std::function<void()> onTimeout)
{
    m_onTimeout = std::move(onTimeout);
    // A negative interval is clamped to 0.
    m_timer.start(std::max(intervalMs, 0));
}

void Timer::Stop()
{
    m_timer.stop();
}

bool Timer::IsActive() const
{
    return m_timer.isActive();
}

namespace {
// The flag is atomic, so any thread may set it or read it.
std::atomic<bool> g_quitRequested{false};
}  // namespace

void SetQuitRequested() { g_quitRequested = true; }
bool QuitRequested() { return g_quitRequested; }

}  // namespace platform

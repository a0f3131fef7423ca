// The drawing thread of a view: at most one exists at a time, a new one starts only after the
// previous one has been joined, and its object is released when joined. Owned and driven by the
// user-interface thread; the drawing function must never wait for that thread (it asks for
// repaints with ScreenSurface::RequestRepaint instead).
#pragma once

#include "common/WinTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

class DrawThread {
public:
    DrawThread() = default;
    ~DrawThread();  // joins a thread that still exists
    DrawThread(const DrawThread&) = delete;
    DrawThread& operator=(const DrawThread&) = delete;

    // Joins the previous thread (without a time limit), then runs fn on a new thread.
    void Start(std::function<void()> fn);
    // TRUE while the drawing function of the current thread has not returned (a zero wait).
    BOOL IsRunning() const;
    // TRUE while a thread object exists that has not been joined.
    BOOL Exists() const { return m_thread ? TRUE : FALSE; }
    // Joins the thread without a time limit and releases it; nothing when none exists.
    // Start and Wait are for the user-interface thread only.
    void Wait();

private:
    std::unique_ptr<std::thread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_running;
};

}  // namespace platform

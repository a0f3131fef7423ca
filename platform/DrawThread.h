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
    // Stops the program with a message naming member when the drawing function still runs on
    // another thread. For the top of every member that changes what a drawing pass reads; use
    // it through MARVOLET_ASSERT_NOT_DRAWING, which is compiled only into checked builds.
    void AssertNotDrawing(const char* member) const;

private:
    std::unique_ptr<std::thread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_running;
};

}  // namespace platform

// Checked builds are every build but Release (MARVOLET_DEBUG_CHECKS, set by CMake) and any
// build without NDEBUG.
#if defined(MARVOLET_DEBUG_CHECKS) || !defined(NDEBUG)
#define MARVOLET_ASSERT_NOT_DRAWING(drawThread) (drawThread).AssertNotDrawing(__func__)
#else
#define MARVOLET_ASSERT_NOT_DRAWING(drawThread) ((void)0)
#endif

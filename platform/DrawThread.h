// The drawing thread of a view: one thread for the life of the object that waits for work and
// runs one drawing pass at a time. A new pass is handed over only after the previous one has
// ended and been waited for, so at most one pass exists at a time. Keeping the thread keeps what
// it caches per thread (font engines, glyphs) and spares a thread's stack per pass. Owned and
// driven by the user-interface thread; the drawing function must never wait for that thread (it
// asks for repaints with ScreenSurface::RequestRepaint instead).
#pragma once

#include "common/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class DrawThread {
public:
    DrawThread() = default;
    ~DrawThread();  // waits for a pass that still runs, then ends the thread
    DrawThread(const DrawThread&) = delete;
    DrawThread& operator=(const DrawThread&) = delete;

    // Waits for the previous pass (without a time limit), then runs fn on the drawing thread
    // (started on first use).
    void Start(std::function<void()> fn);
    // TRUE while the drawing function of the current pass has not returned (a zero wait).
    BOOL IsRunning() const;
    // TRUE while a pass has been handed over and not yet waited for.
    BOOL Exists() const { return m_handed ? TRUE : FALSE; }
    // Waits without a time limit for the current pass to end and releases it; nothing when none
    // exists or when called by the drawing function itself. Start and Wait are for the
    // user-interface thread only.
    void Wait();
    // Stops the program with a message naming member when the drawing function still runs on
    // another thread. For the top of every member that changes what a drawing pass reads; use
    // it through MARVOLET_ASSERT_NOT_DRAWING, which is compiled only into checked builds.
    void AssertNotDrawing(const char* member) const;

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_passEnded;
    std::function<void()> m_work;  // the pass to run; guarded by m_mutex
    bool m_hasWork = false;        // guarded by m_mutex
    bool m_stop = false;           // guarded by m_mutex
    std::atomic<bool> m_running{false};
    bool m_handed = false;  // user-interface thread only
    std::thread m_thread;
};

}  // namespace platform

// Checked builds are every build but Release (MARVOLET_DEBUG_CHECKS, set by CMake) and any
// build without NDEBUG.
#if defined(MARVOLET_DEBUG_CHECKS) || !defined(NDEBUG)
#define MARVOLET_ASSERT_NOT_DRAWING(drawThread) (drawThread).AssertNotDrawing(__func__)
#else
#define MARVOLET_ASSERT_NOT_DRAWING(drawThread) ((void)0)
#endif

#include "platform/DrawThread.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The drawing thread whose function runs on this thread (null on every other thread). Set by the
// thread itself, so the check below never reads m_thread while Start is still storing it.
thread_local const DrawThread* t_drawing = nullptr;

}  // namespace

DrawThread::~DrawThread() { Wait(); }

void DrawThread::Start(std::function<void()> fn)
{
    Wait();
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_running = running;
    m_thread = std::make_unique<std::thread>([this, fn = std::move(fn), running] {
        t_drawing = this;
        if (fn)
            fn();
        t_drawing = nullptr;
        running->store(false);
    });
}

BOOL DrawThread::IsRunning() const
{
    return (m_running && m_running->load()) ? TRUE : FALSE;
}

void DrawThread::AssertNotDrawing(const char* member) const
{
    if (t_drawing == this || !IsRunning())
        return;
    std::fprintf(stderr, "%s changes what the drawing pass reads while the drawing thread runs; "
                         "wait for it first (WaitDrawThread)\n", member);
    std::abort();
}

void DrawThread::Wait()
{
    if (!m_thread || m_thread->get_id() == std::this_thread::get_id())
        return;
    if (m_thread->joinable())
        m_thread->join();
    m_thread.reset();
    m_running.reset();
}

}  // namespace platform

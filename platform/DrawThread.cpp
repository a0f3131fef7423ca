#include "platform/DrawThread.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

DrawThread::~DrawThread() { Wait(); }

void DrawThread::Start(std::function<void()> fn)
{
    Wait();
    auto running = std::make_shared<std::atomic<bool>>(true);
    m_running = running;
    m_thread = std::make_unique<std::thread>([fn = std::move(fn), running] {
        if (fn)
            fn();
        running->store(false);
    });
}

BOOL DrawThread::IsRunning() const
{
    return (m_running && m_running->load()) ? TRUE : FALSE;
}

void DrawThread::AssertNotDrawing(const char* member) const
{
    if (!IsRunning() || (m_thread && m_thread->get_id() == std::this_thread::get_id()))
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

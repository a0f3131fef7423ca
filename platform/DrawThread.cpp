#include "platform/DrawThread.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>

namespace platform {

namespace {

// The drawing thread whose loop runs on this thread (null on every other thread). Set by the
// thread itself, so the check below never reads m_thread while Start is still storing it.
thread_local const DrawThread* t_drawing = nullptr;

}  // namespace

DrawThread::~DrawThread()
{
    Wait();
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_workReady.notify_one();
    m_thread.join();
}

void DrawThread::Start(std::function<void()> fn)
{
    Wait();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work = std::move(fn);
        m_hasWork = true;
        m_running.store(true);
    }
    m_handed = true;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Loop(); });
    m_workReady.notify_one();
}

void DrawThread::Loop()
{
    t_drawing = this;
    // Named so that a look at the process's threads (top -H, the measuring scripts) tells the
    // drawing thread from the sound library's threads.
    pthread_setname_np(pthread_self(), "marvolet-draw");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [this] { return m_hasWork || m_stop; });
        if (!m_hasWork)
            break;  // stopped with nothing left to draw
        std::function<void()> work = std::move(m_work);
        m_work = nullptr;
        lock.unlock();
        if (work)
            work();
        work = nullptr;  // what the pass captured goes before the pass counts as ended
        lock.lock();
        m_hasWork = false;
        m_running.store(false);
        m_passEnded.notify_all();
    }
    t_drawing = nullptr;
}

BOOL DrawThread::IsRunning() const { return m_running.load() ? TRUE : FALSE; }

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
    if (t_drawing == this)
        return;  // the pass itself cannot wait for its own end
    if (!m_handed)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_passEnded.wait(lock, [this] { return !m_hasWork; });
    m_handed = false;
}

}  // namespace platform

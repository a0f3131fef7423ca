/*
 * Supplies the process-wide clock: either a SystemClock read from std::chrono, or a ManualClock
 * that moves only through Advance and SetWallMs, which both wake waits. Code reads the installed
 * clock through an atomic pointer.
 */
#include "platform/Clock.h"

#include "platform/EventLoop.h"

#include <chrono>

namespace platform {

namespace {
SystemClock g_systemClock;
std::atomic<IClock*> g_clock{&g_systemClock};
}  // namespace

int64 SystemClock::MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64 SystemClock::WallMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void ManualClock::Advance(int64 ms)
{
    m_mono += ms;
    m_wall += ms;
    WakeWaits();
}

void ManualClock::SetWallMs(int64 ms)
{
    m_wall = ms;
    WakeWaits();
}

IClock& Clock()
{
    return *g_clock.load();
}

IClock* SetClock(IClock* clock)
{
    // Null puts the system clock back, so the pointer is never null.
    return g_clock.exchange(clock ? clock : &g_systemClock);
}

}  // namespace platform

// The clocks: a monotonic millisecond clock for waits and elapsed times, and the wall clock for
// time stamps. Code reads them through Clock() so that tests can drive time by hand.
#pragma once

#include "common/WinTypes.h"

#include <atomic>

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds from an arbitrary origin; never goes back, unaffected by setting the system time.
    virtual int64 MonotonicMs() = 0;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual int64 WallMs() = 0;
};

// The system's clocks (std::chrono::steady_clock and system_clock).
class SystemClock : public IClock {
public:
    int64 MonotonicMs() override;
    int64 WallMs() override;
};

// A clock that moves only when told. Advance() also wakes any running WaitKeepingEvents so that it
// looks at the new time at once. Safe to read from any thread.
class ManualClock : public IClock {
public:
    explicit ManualClock(int64 monotonicMs = 0, int64 wallMs = 0) : m_mono(monotonicMs), m_wall(wallMs) {}
    int64 MonotonicMs() override { return m_mono.load(); }
    int64 WallMs() override { return m_wall.load(); }
    // Moves both clocks forward by ms.
    void Advance(int64 ms);
    // Sets the wall clock alone (as when the user sets the system time).
    void SetWallMs(int64 ms);

private:
    std::atomic<int64> m_mono;
    std::atomic<int64> m_wall;
};

// The clock in use; SetClock(nullptr) returns to the system clock. The caller keeps ownership;
// SetClock returns the clock it replaced (for platform::ScopedSeam).
IClock& Clock();
IClock* SetClock(IClock* clock);

}  // namespace platform

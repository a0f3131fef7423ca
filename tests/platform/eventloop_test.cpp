/*
 * Tests the platform event loop: a wait that keeps dispatching posted messages and ends on the
 * monotonic time of the clock installed through a seam, an idle handler switched on and off,
 * posted messages delivered later in posting order, and repeating timers. Each test drives Qt
 * event loops directly, so queued work runs only when some loop turns. ScopedSeam installs a fake
 * for the scope of one test.
 */
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/core/ScopedSeam.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr UINT kMsgData = 0x8001;

TEST(Wait, HandlesEventsQueuedDuringTheWaitAndEndsOnTheFakedClock)
{
    // Monotonic time starts at 1000, so the 500 ms wait below ends at 1500, while the wall time
    // starts far away from that.
    platform::ManualClock clock(1000, 9'999'999'000);
    platform::ScopedSeam clockSeam(platform::SetClock, &clock);
    std::vector<UINT> handled;
    platform::MessageReceiver receiver([&](UINT m, std::uintptr_t w, std::intptr_t) {
        handled.push_back(m + UINT(w));
        // The first two messages post the next one (w = 1, then 2). The third advances time to
        // 1499, one short of the end, so the wait has to keep going until the timer fires.
        if (handled.size() < 3)
            platform::PostMessage(&receiver, kMsgData, handled.size());  // queued while waiting
        else
            clock.Advance(499);  // not yet done
    });
    platform::PostMessage(&receiver, kMsgData, 0);
    // Moves time past the end a little later; the wall clock jumps back meanwhile.
    QTimer::singleShot(20, [&] {
        clock.SetWallMs(0);
        clock.Advance(1);
    });
    platform::WaitKeepingEvents(500);
    // 1000 + 499 + 1: the wait ended on monotonic time even though the wall time was set back to
    // 0.
    EXPECT_EQ(clock.MonotonicMs(), 1500);
    EXPECT_EQ(handled, (std::vector<UINT>{kMsgData, kMsgData + 1, kMsgData + 2}));
}

TEST(Wait, RealClockWaitLastsAtLeastTheDuration)
{
    const int64 t0 = platform::Clock().MonotonicMs();
    platform::WaitKeepingEvents(30);
    EXPECT_GE(platform::Clock().MonotonicMs() - t0, 30);
    platform::WaitKeepingEvents(0);  // returns at once
}

TEST(Idle, RunsWhenTheQueueEmptiesAndIsNotReentered)
{
    int calls = 0;
    int depth = 0;
    int maxDepth = 0;
    // The handler spins its own loop for 5 ms. If idle handling were entered again from that
    // nested loop, depth would reach 2.
    platform::ScopedSeam idle(platform::SetIdleHandler, [&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        QEventLoop nested;  // a handler that runs an event loop of its own
        QTimer::singleShot(5, &nested, &QEventLoop::quit);
        nested.exec();
        --depth;
    });
    platform::SetIdleEnabled(true);
    QEventLoop loop;
    QTimer::singleShot(40, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(calls, 1);
    EXPECT_EQ(maxDepth, 1);

    // Once idle handling is disabled, 20 ms of an otherwise empty loop must not call the handler
    // again.
    platform::SetIdleEnabled(false);
    const int before = calls;
    QEventLoop quiet;
    QTimer::singleShot(20, &quiet, &QEventLoop::quit);
    quiet.exec();
    EXPECT_EQ(calls, before);
}

TEST(Messages, ArriveInPostingOrderWithTheirParameters)
{
    std::vector<std::intptr_t> got;
    platform::MessageReceiver receiver([&](UINT, std::uintptr_t, std::intptr_t l) { got.push_back(l); });
    for (std::intptr_t i = -2; i <= 2; ++i)
        EXPECT_TRUE(platform::PostMessage(&receiver, 1, 0, i));
    // Posting to no receiver fails instead of queuing anything.
    EXPECT_FALSE(platform::PostMessage(nullptr, 1));
    EXPECT_TRUE(got.empty());  // never delivered inside the post
    QCoreApplication::processEvents();
    EXPECT_EQ(got, (std::vector<std::intptr_t>{-2, -1, 0, 1, 2}));
}

TEST(Timers, RepeatUntilStopped)
{
    platform::Timer timer;
    int ticks = 0;
    QEventLoop loop;
    // A 1 ms repeating interval; the callback stops the timer from inside itself on the third tick
    // and ends the loop there.
    timer.Start(1, [&] {
        if (++ticks == 3) {
            timer.Stop();
            loop.quit();
        }
    });
    EXPECT_TRUE(timer.IsActive());
    loop.exec();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.IsActive());
}

}  // namespace

// The screen surface's drawing lock and repaint requests, and the drawing-thread rules.
#include "platform/DC.h"
#include "platform/DrawThread.h"
#include "platform/ScreenSurface.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

TEST(DrawThread, OneAtATimeEachStartingAfterThePreviousWasJoined)
{
    platform::DrawThread t;
    EXPECT_FALSE(t.Exists());
    std::atomic<int> finished{0};
    int seenBySecond = -1;
    t.Start([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = 1;
    });
    EXPECT_TRUE(t.Exists());
    t.Start([&] { seenBySecond = finished.load(); });
    t.Wait();
    EXPECT_EQ(seenBySecond, 1);
    EXPECT_FALSE(t.Exists());
    EXPECT_FALSE(t.IsRunning());
}

TEST(DrawThread, EveryPassRunsOnTheOneThreadThatKeepsItsPerThreadState)
{
    // What a thread caches for itself (Qt's font engines) must survive from pass to pass.
    static thread_local int passesOnThisThread = 0;
    platform::DrawThread t;
    std::thread::id first;
    std::vector<int> seen;
    for (int pass = 0; pass < 5; ++pass) {
        t.Start([&] {
            seen.push_back(++passesOnThisThread);
            if (seen.size() == 1)
                first = std::this_thread::get_id();
            else
                EXPECT_EQ(std::this_thread::get_id(), first);
        });
        t.Wait();
        EXPECT_FALSE(t.Exists());
        EXPECT_FALSE(t.IsRunning());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_NE(first, std::this_thread::get_id());
}

TEST(DrawThread, APassRunsUntilWaitedForAndWhatItCapturedGoesWithIt)
{
    platform::DrawThread t;
    std::mutex gate;
    std::unique_lock<std::mutex> hold(gate);
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    t.Start([&gate, token] { std::lock_guard<std::mutex> pass(gate); });
    token.reset();
    EXPECT_TRUE(t.IsRunning());  // held at the gate
    EXPECT_TRUE(t.Exists());
    hold.unlock();
    t.Wait();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(watch.expired());
    // A thread that waits for its own pass does not wait.
    t.Start([&t] { t.Wait(); });
    t.Wait();
    EXPECT_FALSE(t.Exists());
}

TEST(ScreenSurface, DrawingThreadDrawsUnderTheLockAndAsksForARepaintWithoutBlocking)
{
    PaintCounter owner;
    owner.resize(64, 48);
    owner.show();
    QApplication::processEvents();
    auto surface = std::make_shared<platform::ScreenSurface>(&owner);
    surface->Resize(owner.size(), 1.0);
    const int paintsBefore = owner.paints;

    platform::DrawThread t;
    {
        // The user-interface thread holds the lock: the pass waits for it, then draws.
        platform::DrawLocker lock(surface->DrawLock());
        t.Start([surface] {
            platform::DrawLocker pass(surface->DrawLock());  // a whole drawing pass
            CDC dc;
            dc.CreateWindowDC(surface);
            CPen pen(PS_SOLID, 0, 0x0000FF);
            dc.SelectObject(&pen);
            for (int y = 0; y < 48; ++y) {
                dc.MoveTo(0, y);
                dc.LineTo(64, y);
            }
        });
        // Recursive: drawing on this thread while holding the lock works.
        CDC cursor;
        cursor.CreateWindowDC(surface);
        cursor.FillSolidRect(0, 0, 1, 1, 0x00FF00);
        EXPECT_EQ(surface->Image().pixel(0, 0), qRgb(0, 255, 0));
    }
    t.Wait();  // joining while the thread asks for repaints must not deadlock
    EXPECT_EQ(surface->Image().pixel(63, 47), qRgb(255, 0, 0));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GT(owner.paints, paintsBefore);

    // After the owner detaches nothing is requested any more.
    surface->DetachOwner();
    const int paints = owner.paints;
    CDC dc;
    dc.CreateWindowDC(surface);
    dc.FillSolidRect(0, 0, 4, 4, 0);
    QApplication::processEvents();
    EXPECT_EQ(owner.paints, paints);
}

// A repaint copies the exposed part of the picture, scaled to the logical size, leaves what
// lies outside it alone and paints white only where the picture does not reach.
TEST(ScreenSurface, PaintCopiesTheExposedPartAndWhitensOnlyWhatThePictureMisses)
{
    struct Case {
        const char* name;
        QSize logical;
        double dpr;
        QRect exposed;
    };
    const Case cases[] = {
        {"part", {80, 60}, 1.0, {10, 5, 30, 20}},
        {"whole", {80, 60}, 1.0, {0, 0, 80, 60}},
        {"past the picture", {50, 40}, 1.0, {30, 20, 50, 40}},
        {"scaled", {40, 30}, 2.0, {4, 6, 20, 14}},
    };
    const QRgb untouched = qRgb(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScreenSurface surface;
        surface.Resize(c.logical, c.dpr);
        {
            platform::DrawLocker lock(surface.DrawLock());
            QImage& img = surface.Image();
            // Every device pixel tells where it lies.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgb(x, y, 200));
        }
        QImage screen(100, 80, QImage::Format_RGB32);
        screen.fill(untouched);
        {
            QPainter painter(&screen);
            surface.Paint(painter, c.exposed);
        }
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                const QRgb got = screen.pixel(x, y);
                QRgb want = untouched;
                if (c.exposed.contains(x, y)) {
                    const bool covered = x < c.logical.width() && y < c.logical.height();
                    // A logical pixel shows the first device pixel under it.
                    const int dx = int(x * c.dpr), dy = int(y * c.dpr);
                    want = covered ? qRgb(dx, dy, 200) : qRgb(255, 255, 255);
                }
                ASSERT_EQ(got, want) << "at " << x << "," << y;
            }
        }
    }
}

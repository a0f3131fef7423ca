// The screen surface's drawing lock and repaint requests, and the drawing-thread rules.
#include "platform/DC.h"
#include "platform/DrawThread.h"
#include "platform/ScreenSurface.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>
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

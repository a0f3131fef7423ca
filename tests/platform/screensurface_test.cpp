// The screen surface's drawing lock and repaint requests, and the drawing-thread rules.
#include "platform/DC.h"
#include "platform/DrawThread.h"
#include "platform/ScreenSurface.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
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

// A resize keeps the old picture at the top left and makes the new parts white, from a small
// surface to one of several megabytes and back; a copy of the image taken before keeps its
// pixels after the surface has moved on and is gone.
TEST(ScreenSurface, AResizeKeepsThePictureWhitensTheRestAndACopyOutlivesTheSurface)
{
    struct Case {
        QSize from, to;
        double dpr;
    };
    const Case cases[] = {
        {{60, 40}, {900, 499}, 1.0},    // the program's first window, past a megabyte
        {{900, 499}, {1300, 1000}, 1.0},
        {{1300, 1000}, {70, 30}, 1.0},
        {{640, 480}, {700, 500}, 2.0},  // scaled: 1400 x 1000 device pixels
    };
    const auto mark = [](int x, int y) { return qRgb(x & 0xFF, y & 0xFF, 77); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.width() << " x " << c.from.height() << " to " << c.to.width()
                                        << " x " << c.to.height() << " at " << c.dpr);
        QImage before;
        QImage after;
        {
            platform::ScreenSurface surface;
            surface.Resize(c.from, c.dpr);
            platform::DrawLocker lock(surface.DrawLock());
            QImage& img = surface.Image();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, mark(x, y));
            before = img;
            surface.Resize(c.to, c.dpr);
            after = surface.Image();
            ASSERT_EQ(after.size(), c.to * c.dpr);
        }
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const bool old = x < before.width() && y < before.height();
                ASSERT_EQ(after.pixel(x, y), old ? mark(x, y) : qRgb(255, 255, 255)) << "at " << x << "," << y;
            }
        }
        for (int y = 0; y < before.height(); y += 7)
            for (int x = 0; x < before.width(); x += 5)
                ASSERT_EQ(before.pixel(x, y), mark(x, y)) << "copy at " << x << "," << y;
    }
}

// A repaint copies the exposed part of the picture, scaled to the logical size, leaves what
// lies outside it alone and paints white only where the picture does not reach.
TEST(ScreenSurface, PaintCopiesTheExposedPartAndWhitensOnlyWhatThePictureMisses)
{
    struct Case {
        const char* name;
        QSize logical;
        double dpr;
        QRegion exposed;
    };
    const Case cases[] = {
        {"part", {80, 60}, 1.0, QRect(10, 5, 30, 20)},
        {"whole", {80, 60}, 1.0, QRect(0, 0, 80, 60)},
        {"past the picture", {50, 40}, 1.0, QRect(30, 20, 50, 40)},
        {"scaled", {40, 30}, 2.0, QRect(4, 6, 20, 14)},
        {"parts apart, one past the picture", {50, 40}, 1.0, QRegion(2, 3, 10, 8) + QRegion(30, 20, 40, 30)},
        {"parts apart, scaled", {40, 30}, 2.0, QRegion(1, 1, 9, 7) + QRegion(20, 12, 15, 10)},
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
                if (c.exposed.contains(QPoint(x, y))) {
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

namespace {

// A window that, like the screen, keeps what it was last shown and paints only the parts its
// paint events name: after the repaints it holds exactly what the asked-for parts let through.
class PartialScreen : public QWidget {
public:
    std::shared_ptr<platform::ScreenSurface> surface;
    QImage screen;
    QRegion painted;  // everything painted since the last Clear

    void Clear() { painted = QRegion(); }
    // Sized, given a surface of its size and shown.
    void Show(int width, int height)
    {
        resize(width, height);
        surface = std::make_shared<platform::ScreenSurface>(this);
        surface->Resize(size(), 1.0);
        show();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (screen.size() != size()) {
            screen = QImage(size(), QImage::Format_RGB32);
            screen.fill(qRgb(9, 9, 9));
        }
        QPainter p(&screen);
        surface->Paint(p, event->region());
        painted += event->region();
    }
};

// Lets the window take the repaints asked for.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

}  // namespace

// Parts drawn while repaints are held reach the window together once the last hold ends, a
// repaint asked for before the hold included; nothing is shown half way.
TEST(ScreenSurface, HeldRepaintsShowEverythingDrawnMeanwhileAtOnceWhenTheHoldEnds)
{
    PartialScreen window;
    window.Show(80, 40);
    window.surface->RequestRepaint();
    Settle();
    CDC dc;
    dc.CreateWindowDC(window.surface);
    const struct {
        const char* name;
        bool askedBefore;  // a part drawn and asked for before the hold begins
        int holds;
    } cases[] = {{"one hold", false, 1}, {"asked for before", true, 1}, {"nested", false, 2}};
    COLORREF colour = 0x102030;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.Clear();
        if (c.askedBefore)
            dc.FillSolidRect(0, 30, 80, 10, colour += 0x111111);
        for (int i = 0; i < c.holds; ++i)
            window.surface->HoldRepaints();
        dc.FillSolidRect(0, 0, 40, 30, colour += 0x111111);
        Settle();
        dc.FillSolidRect(40, 0, 40, 30, colour += 0x111111);
        for (int i = 0; i < c.holds; ++i) {
            Settle();
            EXPECT_TRUE(window.painted.isEmpty()) << "shown while held";
            window.surface->ReleaseRepaints();
        }
        Settle();
        EXPECT_TRUE(window.painted.contains(QRect(0, 0, 80, c.askedBefore ? 40 : 30)));
        ASSERT_EQ(window.screen, window.surface->Image());
    }
}

// Each kind of drawing asks for a repaint of what it changed and not of the whole window: the
// window repainted only there shows the same picture as one repainted whole.
TEST(ScreenSurface, ARepaintOfTheChangedPartsShowsWhatAWholeRepaintShows)
{
    struct Case {
        const char* name;
        std::function<void(CDC&, CDC&)> draw;  // window DC, a memory DC with a picture
    };
    CFont italic;
    LOGFONTW lf{};
    lf.lfHeight = -22;
    lf.lfItalic = 1;
    lf.lfWeight = 700;
    italic.CreateFontIndirect(&lf);
    CPen wide(PS_SOLID, 7, 0x0000FF);
    CPen thin(PS_SOLID, 0, 0xFF0000);
    CBrush brush(0x00FF00);
    const Case cases[] = {
        {"thin line", [&](CDC& dc, CDC&) { dc.SelectObject(&thin); dc.MoveTo(20, 30); dc.LineTo(90, 55); }},
        {"wide line", [&](CDC& dc, CDC&) { dc.SelectObject(&wide); dc.MoveTo(30, 20); dc.LineTo(31, 70); }},
        {"line far outside", [&](CDC& dc, CDC&) {
             dc.SelectObject(&wide);
             dc.MoveTo(-2000000000, 40);
             dc.LineTo(2000000000, 41);
         }},
        {"inverting polyline", [&](CDC& dc, CDC&) {
             const POINT pts[] = {{10, 10}, {60, 70}, {110, 15}, {115, 80}};
             dc.SelectObject(&wide);
             dc.SetROP2(R2_XORPEN);
             dc.Polyline(pts, 4);
         }},
        {"polygon", [&](CDC& dc, CDC&) {
             const POINT pts[] = {{40, 10}, {100, 40}, {50, 80}};
             dc.SelectObject(&wide);
             dc.SelectObject(&brush);
             dc.Polygon(pts, 3);
         }},
        {"rectangle", [&](CDC& dc, CDC&) {
             dc.SelectObject(&wide);
             dc.SelectObject(&brush);
             dc.Rectangle(70, 60, 20, 25);
         }},
        {"fill", [&](CDC& dc, CDC&) { dc.FillSolidRect(5, 50, 40, 30, 0x123456); }},
        {"opaque italic text", [&](CDC& dc, CDC&) {
             dc.SelectObject(&italic);
             dc.SetBkColor(0x00FFFF);
             dc.TextOut(30, 30, "Wf/j");
         }},
        {"transparent text, right aligned", [&](CDC& dc, CDC&) {
             dc.SelectObject(&italic);
             dc.SetBkMode(TRANSPARENT);
             dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
             dc.TextOut(100, 60, "f\xE6\xB8\xAC\xE5\xAE\x9A");
         }},
        {"copy from a memory picture", [&](CDC& dc, CDC& mem) { dc.BitBlt(15, 25, 50, 30, &mem, 3, 4, SRCCOPY); }},
        {"stretched copy", [&](CDC& dc, CDC& mem) { dc.StretchBlt(60, 10, 50, 60, &mem, 0, 0, 20, 20, SRCCOPY); }},
        {"scroll", [&](CDC& dc, CDC&) {
             const RECT part{20, 10, 100, 70};
             dc.ScrollDC(-6, 4, &part, &part, nullptr, nullptr);
         }},
        {"drawn in place on a part and copied back", [&](CDC& dc, CDC& mem) {
             CDC onSurface;
             onSurface.CreateCompatibleDC(&dc);
             CBitmap part;
             part.CreateSurfacePart(&dc, RECT{25, 15, 95, 75});
             CBitmap* old = onSurface.SelectObject(&part);
             onSurface.FillSolidRect(0, 0, 120, 90, 0x345678);
             onSurface.BitBlt(30, 20, 40, 40, &mem, 0, 0, SRCCOPY);
             dc.BitBlt(25, 15, 70, 60, &onSurface, 25, 15, SRCCOPY);
             onSurface.SelectObject(old);
         }},
        {"clipped", [&](CDC& dc, CDC&) {
             dc.IntersectClipRect(40, 20, 80, 60);
             dc.SelectObject(&wide);
             dc.MoveTo(0, 0);
             dc.LineTo(119, 89);
             dc.FillSolidRect(0, 50, 120, 5, 0x654321);
             dc.SelectObject(&italic);
             dc.TextOut(35, 25, "Wide");
             dc.SelectClipRgn(nullptr);
         }},
    };
    PartialScreen window;
    window.Show(120, 90);
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap picture;
    picture.CreateCompatibleBitmap(&mem, 40, 40);
    mem.SelectObject(&picture);
    for (int y = 0; y < 40; ++y)
        mem.FillSolidRect(0, y, 40, 1, RGB(6 * y, 255 - 6 * y, 90));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // A picture in which every pixel differs from its neighbours, shown whole.
            platform::DrawLocker lock(window.surface->DrawLock());
            QImage& img = window.surface->Image();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, qRgb(2 * x, 2 * y, (x * 7 + y * 13) & 255));
        }
        window.surface->RequestRepaint();
        QApplication::processEvents();
        QApplication::processEvents();
        ASSERT_EQ(window.screen, window.surface->Image());
        window.Clear();

        CDC dc;
        dc.CreateWindowDC(window.surface);
        c.draw(dc, mem);
        QApplication::processEvents();
        QApplication::processEvents();
        const QImage& want = window.surface->Image();
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                ASSERT_EQ(window.screen.pixel(x, y), want.pixel(x, y)) << "at " << x << "," << y;
        // Only a part was asked for.
        const QRect box = window.painted.boundingRect();
        EXPECT_LT(box.width() * box.height(), 120 * 90) << box.x() << "," << box.y() << " "
                                                        << box.width() << "x" << box.height();
    }
}

// A pass that draws parts apart (panes, the cells of a strip) asks only for those parts: the
// window gets each of them, and what lies between them and was not drawn is not copied again.
// However many parts a pass draws, the repaint names at most a few rectangles that still cover
// them all.
TEST(ScreenSurface, APassThatDrewPartsApartCopiesThemAndNotWhatLiesBetween)
{
    struct Part {
        int x, y, w, h;
    };
    struct Case {
        const char* name;
        std::vector<Part> drawn;
        std::vector<Part> untouched;  // inside the parts' bounding box, never drawn
    };
    std::vector<Part> cells;  // a strip of small cells and one pane far below it
    for (int i = 0; i < 3 * platform::ScreenSurface::kMaxDirtyParts; ++i)
        cells.push_back({4 + 6 * i, 2, 4, 6});
    cells.push_back({0, 60, 160, 40});
    const Case cases[] = {
        {"two panes side by side and a header cell", {{0, 20, 80, 80}, {80, 20, 80, 80}, {100, 0, 30, 10}},
         {{0, 0, 90, 20}, {140, 0, 20, 20}}},
        {"a pane inside an earlier one", {{10, 10, 100, 60}, {20, 20, 10, 10}, {140, 90, 20, 10}},
         {{120, 0, 40, 80}, {0, 80, 130, 20}}},
        {"more cells than rectangles", cells, {{0, 10, 160, 48}}},
    };
    PartialScreen window;
    window.Show(160, 100);
    CDC dc;
    dc.CreateWindowDC(window.surface);
    COLORREF colour = 0x203040;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.surface->RequestRepaint();
        Settle();
        window.Clear();
        {
            platform::RepaintHold hold(window.surface.get());
            platform::DrawLocker pass(window.surface->DrawLock());
            for (const Part& p : c.drawn)
                dc.FillSolidRect(p.x, p.y, p.w, p.h, colour += 0x0A0B0C);
            EXPECT_LE(window.surface->PendingRepaint().rectCount(), platform::ScreenSurface::kMaxDirtyParts);
        }
        Settle();
        for (const Part& p : c.drawn)
            EXPECT_TRUE(window.painted.contains(QRect(p.x, p.y, p.w, p.h))) << p.x << "," << p.y;
        for (const Part& p : c.untouched)
            EXPECT_FALSE(window.painted.intersects(QRect(p.x, p.y, p.w, p.h))) << p.x << "," << p.y;
        ASSERT_EQ(window.screen, window.surface->Image());
    }
}

// The copy into a window's backing store, which holds the picture it was last given: pass after
// pass, each changing a few pixels or many, the parts the repaint names equal the surface's and
// the rest of the image is left as it was; a repaint of everything then shows the surface whole.
TEST(ScreenSurface, PaintIntoGivesTheBackingStoreTheSurfaceWhereTheRepaintNamesIt)
{
    platform::ScreenSurface surface;
    surface.Resize(QSize(203, 90), 1.0);
    const QPoint at(17, 9);  // the view's place in the window
    struct Pass {
        const char* what;
        std::function<void(QImage&)> change;
        QRegion repaint;  // surface coordinates
    };
    const Pass passes[] = {
        {"the first picture, shown whole",
         [](QImage& img) {
             for (int y = 0; y < img.height(); ++y)
                 for (int x = 0; x < img.width(); ++x)
                     img.setPixel(x, y, qRgb(x, y, (x * 5 + y * 3) & 255));
         },
         QRegion(0, 0, 203, 90)},
        {"single pixels at the ends of rows and of 64-byte pieces",
         [](QImage& img) {
             for (int x : {0, 15, 16, 31, 32, 100, 201, 202})
                 img.setPixel(x, 40, qRgb(255, 0, x));
         },
         QRegion(0, 32, 203, 16)},
        {"a trace of columns, repainted in bands of rows with their columns",
         [](QImage& img) {
             for (int x = 20; x < 180; ++x)
                 for (int y = 30 + (x * 7) % 25; y < 40 + (x * 11) % 30; ++y)
                     img.setPixel(x, y, qRgb(0, 255, 0));
         },
         QRegion(20, 16, 160, 16) + QRegion(20, 32, 160, 16) + QRegion(20, 48, 160, 16) + QRegion(20, 64, 160, 16)},
        {"nothing changed in the part repainted", [](QImage&) {}, QRegion(3, 3, 150, 70)},
        {"a change outside the repaint, shown later", [](QImage& img) { img.setPixel(190, 85, qRgb(1, 2, 3)); },
         QRegion(0, 0, 50, 50)},
        {"everything repainted",
         [](QImage& img) {
             for (int y = 0; y < img.height(); y += 3)
                 for (int x = y % 7; x < img.width(); x += 5)
                     img.setPixel(x, y, qRgb(y, 0, 255 - x));
         },
         QRegion(0, 0, 203, 90)},
    };
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        QImage store(240, 110, format);
        store.fill(qRgb(9, 9, 9));
        for (const Pass& p : passes) {
            SCOPED_TRACE(p.what);
            QImage before = store.copy();
            {
                platform::DrawLocker lock(surface.DrawLock());
                p.change(surface.Image());
            }
            ASSERT_TRUE(surface.PaintInto(store, at, p.repaint));
            const QImage& want = surface.Image();
            for (int y = 0; y < store.height(); ++y)
                for (int x = 0; x < store.width(); ++x) {
                    const QPoint s(x - at.x(), y - at.y());
                    const QRgb expected = p.repaint.contains(s) ? want.pixel(s) : before.pixel(x, y);
                    ASSERT_EQ(store.pixel(x, y), expected) << "at " << x << "," << y;
                }
        }
        EXPECT_EQ(store.copy(QRect(at, surface.Size())).convertToFormat(QImage::Format_RGB32), surface.Image());
    }
}

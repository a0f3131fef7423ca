// Pixel checks of the raster device context on a bitmap, and the other DC kinds.
#include "platform/DC.h"
#include "platform/DCRaster.h"
#include "platform/RecordingDC.h"
#include "platform/ScreenSurface.h"
#include "tests/support/DCCanvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using platform::ColorRefToQRgb;
using testsupport::Canvas;
using testsupport::FillBox;
using testsupport::Prepare;

// COLORREF keeps red in its low byte, while QRgb keeps blue there. The conversions are checked in
// both directions, and then through a fill to show that the DC converts when it draws and writes
// opaque pixels.
TEST(DCColour, ColorRefLowByteIsRedBothWays)
{
    // 0x0000FF has 0xFF in the low byte, which is red as a COLORREF, so it becomes qRgb(255, 0,
    // 0). 0xFF0000 mirrors it to blue.
    EXPECT_EQ(ColorRefToQRgb(0x0000FF), qRgb(255, 0, 0));
    EXPECT_EQ(ColorRefToQRgb(0xFF0000), qRgb(0, 0, 255));
    EXPECT_EQ(platform::QRgbToColorRef(qRgb(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56));
    // Green sits in the middle byte in both layouts, so Qt::green maps to 0x00FF00 unchanged.
    EXPECT_EQ(platform::QColorToColorRef(QColor(Qt::green)), 0x00FF00u);

    Canvas c(4, 4);
    c.dc.FillSolidRect(0, 0, 4, 4, 0x0000FF);
    EXPECT_EQ(QColor(c.img().pixel(2, 2)), QColor(Qt::red));
    // Drawing leaves the alpha at 255, so a later raw pixel compare with 0xFF-prefixed values
    // holds.
    EXPECT_EQ(qAlpha(c.img().pixel(2, 2)), 255);
}

// The copy runs past the destination's right edge, so this checks exact pixels, clipping, copies
// that overlap within one bitmap, and a window DC as the target.
TEST(DCBlit, BitBltCopiesExactlyAndClips)
{
    Canvas src(20, 20);
    // Every pixel outside the copied area is expected to stay 0xFFFFFFFF, opaque white.
    Canvas dst(30, 30, false);
    // The destination spans x 25 to 35, but the bitmap is only 30 wide, so only columns 25..29
    // receive pixels. BitBlt still reports success.
    EXPECT_TRUE(dst.dc.BitBlt(25, 4, 10, 8, &src.dc, 3, 5, SRCCOPY));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // There is no x < 35 bound because the bitmap itself ends at column 29.
            const bool in = x >= 25 && y >= 4 && y < 12;
            // The source for destination (x, y) is (x - 25 + 3, y - 4 + 5) = (x - 22, y + 1). For
            // example, (25, 4) reads source (3, 5).
            ASSERT_EQ(dst.img().pixel(x, y),
                      in ? src.img().pixel(x - 22, y + 1) : 0xFFFFFFFFu)
                << x << "," << y;
        }

    // Overlapping copy inside one bitmap reads the source as it was.
    Canvas same(20, 20);
    // A copy taken before the blit lets the check compare against the pixels as they were, not as
    // the overlapping copy leaves them.
    const QImage before = same.img().copy();
    // Source (0,0)-(12,12) and destination (2,3)-(14,15) overlap. The result must equal the
    // original shifted by (2, 3), so no row or column may be read after it has already been
    // overwritten.
    same.dc.BitBlt(2, 3, 12, 12, &same.dc, 0, 0, SRCCOPY);
    for (int y = 3; y < 15; ++y)
        for (int x = 2; x < 14; ++x)
            ASSERT_EQ(same.img().pixel(x, y), before.pixel(x - 2, y - 3));

    // Into a window DC.
    auto surface = std::make_shared<platform::ScreenSurface>();
    // At scale 1.0 the surface's pixels match the 16 x 16 logical size. The kinds test shows that
    // scale 2.0 doubles them.
    surface->Resize(QSize(16, 16), 1.0);
    CDC win;
    win.CreateWindowDC(surface);
    win.BitBlt(0, 0, 16, 16, &src.dc, 0, 0, SRCCOPY);
    // The surface image is read directly, showing the window DC wrote into the surface it was
    // created on.
    EXPECT_EQ(surface->Image().pixel(7, 9), src.img().pixel(7, 9));
}

// A memory DC with a part of a window's surface selected draws the part in place: the surface
// shows what drawing into a bitmap of the window's size and copying the part back shows, and
// nothing outside the part changes.
TEST(DCSurfacePart, DrawsInPlaceWhatABitmapCopiedBackShows)
{
    // The wide pen is 5 pixels of red (0x0000FF). The thin pen has width 0 and is blue (0xFF0000).
    CPen wide(PS_SOLID, 5, 0x0000FF);
    CPen thin(PS_SOLID, 0, 0xFF0000);
    CBrush brush(0x00FF00);
    // This canvas only serves as a foreign source for the "copies and scroll" case.
    Canvas picture(30, 30);
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;  // at the window's coordinates
    } cases[] = {
        {"thin polyline", [&](CDC& dc) {
             dc.SelectObject(&thin);
             // The first point lies left of the part's left edge at 10, so clipping to the part
             // and coordinates outside it both come into play.
             const POINT p[] = {{0, 0}, {70, 50}, {71, 10}, {71, 58}, {30, 59}, {5, 20}};
             dc.Polyline(p, 6);
         }},
        {"wide xor polyline", [&](CDC& dc) {
             dc.SelectObject(&wide);
             // XOR makes the result depend on the pixels beneath, which is why both paths start
             // from the same painted surface.
             dc.SetROP2(R2_XORPEN);
             const POINT p[] = {{12, 40}, {50, 8}, {75, 45}};
             dc.Polyline(p, 3);
         }},
        {"line", [&](CDC& dc) { dc.MoveTo(-5, 12); dc.LineTo(90, 44); }},
        {"rectangle and polygon", [&](CDC& dc) {
             dc.SelectObject(&wide);
             dc.SelectObject(&brush);
             dc.Rectangle(15, 5, 60, 40);
             const POINT p[] = {{40, 2}, {79, 30}, {20, 59}};
             dc.Polygon(p, 3);
         }},
        {"fill and text", [&](CDC& dc) {
             // The second text is right- and bottom-aligned, so its cell ends at the anchor (70,
             // 55) near the surface's corner.
             dc.FillSolidRect(0, 0, 80, 60, 0x223344);
             dc.SetBkColor(0x00FFFF);
             dc.TextOut(14, 12, "Wg 1kHz");
             dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
             dc.TextOut(70, 55, "\xE6\xB8\xAC");
         }},
        {"copies and scroll", [&](CDC& dc) {
             dc.BitBlt(5, 8, 30, 30, &picture.dc, 0, 0, SRCCOPY);
             // The blit and the stretch that follow read this same DC, so they see pixels already
             // changed by the earlier steps.
             dc.BitBlt(40, 20, 30, 25, &dc, 10, 9, SRCCOPY);
             // A 10 x 6 source is doubled to 20 x 12.
             dc.StretchBlt(50, 2, 20, 12, &dc, 12, 10, 10, 6, SRCCOPY);
             const RECT part{12, 6, 70, 50};
             // The scroll rectangle and the clip rectangle are the same part.
             dc.ScrollDC(-4, 3, &part, &part, nullptr, nullptr);
         }},
        {"column spans", [&](CDC& dc) {
             dc.SelectObject(&thin);
             std::vector<int> tops, bottoms;
             for (int i = 0; i < 90; ++i) {  // from left of the part to past its right
                 // For example, i = 0 gives a span of -4..0, and i = 1 gives 3..11. Some spans
                 // start above the surface.
                 tops.push_back((i * 7) % 50 - 4);
                 bottoms.push_back((i * 7) % 50 + (i % 5) * 4);
             }
             // The first column is at x -2, left of both the part and the surface.
             dc.ColumnSpans(-2, tops.data(), bottoms.data(), int(tops.size()));
         }},
        {"clipped", [&](CDC& dc) {
             // The clip is removed at the end of the case, so drawing after it in the same DC
             // would be unclipped again.
             dc.IntersectClipRect(20, 12, 60, 40);
             dc.SelectObject(&thin);
             const POINT p[] = {{0, 59}, {79, 0}};
             dc.Polyline(p, 2);
             dc.FillSolidRect(0, 30, 80, 4, 0x654321);
             dc.SelectClipRgn(nullptr);
         }},
    };
    // The part is 70 x 54 (80 - 10 by 60 - 6). These are the sizes both copy-backs below use.
    const RECT part{10, 6, 80, 60};  // reaching the surface's right and bottom edges
    // Each surface gets the same deterministic pattern, written under its draw lock, so XOR,
    // self-copies and scrolls read identical pixels on both paths.
    const auto paint = [](const std::shared_ptr<platform::ScreenSurface>& surface) {
        platform::DrawLocker lock(surface->DrawLock());
        QImage& img = surface->Image();
        // For example, (10, 6) gets qRgb(30, 24, 148), since (70 + 78) & 255 = 148.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(3 * x, 4 * y, (x * 7 + y * 13) & 255));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through a bitmap of the window's size.
        auto viaBitmap = std::make_shared<platform::ScreenSurface>();
        viaBitmap->Resize(QSize(80, 60), 1.0);
        paint(viaBitmap);
        CDC win;
        win.CreateWindowDC(viaBitmap);
        CDC mem;
        mem.CreateCompatibleDC(&win);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&mem, 80, 60);
        mem.SelectObject(&bitmap);
        // The bitmap first takes the window's pixels, so operations that read the destination
        // behave as they would in place.
        mem.BitBlt(0, 0, 80, 60, &win, 0, 0, SRCCOPY);  // what the window shows beneath
        c.draw(mem);
        // Only the part is copied back, matching what the in-place path shows.
        win.BitBlt(part.left, part.top, 70, 54, &mem, part.left, part.top, SRCCOPY);

        // In place.
        auto inPlace = std::make_shared<platform::ScreenSurface>();
        inPlace->Resize(QSize(80, 60), 1.0);
        paint(inPlace);
        // This snapshot lets the check below prove that drawing reached the surface before any
        // copy-back.
        const QImage before = inPlace->Image().copy();
        CDC win2;
        win2.CreateWindowDC(inPlace);
        CDC mem2;
        mem2.CreateCompatibleDC(&win2);
        CBitmap onSurface;
        // The bitmap refers to the part of the window's surface rather than holding pixels of its
        // own.
        ASSERT_TRUE(onSurface.CreateSurfacePart(&win2, part));
        CBitmap* old = mem2.SelectObject(&onSurface);
        // The DC's previous bitmap must come back, so it can be restored at 178 before the part is
        // deleted.
        ASSERT_NE(old, nullptr);
        // The device reports the whole surface, 80 x 60, not the part's 70 x 54. Drawing therefore
        // uses window coordinates.
        EXPECT_EQ(mem2.GetDeviceCaps(HORZRES), 80);
        EXPECT_EQ(mem2.GetDeviceCaps(VERTRES), 60);
        c.draw(mem2);
        EXPECT_FALSE(inPlace->Image() == before) << "drawn on the surface itself";
        // Copying the part back onto the same place must leave the in-place result unchanged, so
        // both paths end with the same call.
        win2.BitBlt(part.left, part.top, 70, 54, &mem2, part.left, part.top, SRCCOPY);
        mem2.SelectObject(old);
        onSurface.DeleteObject();

        const QImage& want = viaBitmap->Image();
        const QImage& got = inPlace->Image();
        // The whole surface is compared, which also proves that nothing outside the part changed.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << "at " << x << "," << y;
    }
}

// Only a part lying wholly inside a window DC's surface is accepted, and the surface's draw lock
// stays held for as long as a DC has the part selected.
TEST(DCSurfacePart, OnlyAWholePartOfAWindowAndItHoldsTheDrawingLock)
{
    auto surface = std::make_shared<platform::ScreenSurface>();
    surface->Resize(QSize(50, 40), 1.0);
    CDC win;
    win.CreateWindowDC(surface);
    Canvas memory(50, 40);
    CBitmap part;
    // Each rectangle is refused: right 51 exceeds width 50, bottom 41 exceeds height 40, left is
    // -1, the fourth is empty, and the fifth has right before left.
    for (const RECT& rc : {RECT{0, 0, 51, 40}, RECT{0, 0, 50, 41}, RECT{-1, 0, 20, 20},
                           RECT{10, 10, 10, 20}, RECT{30, 10, 20, 20}}) {
        EXPECT_FALSE(part.CreateSurfacePart(&win, rc)) << rc.left << "," << rc.top << "," << rc.right;
        // A refused call leaves the bitmap uncreated, so the next attempt starts fresh.
        EXPECT_FALSE(part.IsCreated());
    }
    // A memory DC has no window surface to take a part of, and a null DC is refused as well.
    EXPECT_FALSE(part.CreateSurfacePart(&memory.dc, RECT{0, 0, 10, 10}));
    EXPECT_FALSE(part.CreateSurfacePart(nullptr, RECT{0, 0, 10, 10}));

    // The probe runs on its own thread, so it reports whether some other thread holds the lock. It
    // unlocks again whenever it got the lock, leaving the state as it was.
    const auto lockedElsewhere = [&] {
        bool locked = true;
        std::thread other([&] {
            if (surface->DrawLock().try_lock()) {
                locked = false;
                surface->DrawLock().unlock();
            }
        });
        other.join();
        return locked;
    };
    // Before any part exists, the surface is free.
    EXPECT_FALSE(lockedElsewhere());
    ASSERT_TRUE(part.CreateSurfacePart(&win, RECT{0, 0, 50, 40}));
    EXPECT_EQ(part.GetSize().cx, 50);
    CDC mem;
    mem.CreateCompatibleDC(&win);
    CBitmap* old = mem.SelectObject(&part);
    // Deleting the bitmap while it is selected does not release the lock, because the DC still
    // draws through it.
    part.DeleteObject();
    EXPECT_TRUE(lockedElsewhere()) << "the DC still draws on the surface";
    mem.SelectObject(old);
    // Selecting the old bitmap back releases the lock.
    EXPECT_FALSE(lockedElsewhere());
}

TEST(DCBlit, StretchBltScalesARasterSourceOntoRasterAndPrinterTargets)
{
    Canvas src(10, 6);
    // Twice the size onto a bitmap: each source pixel becomes a 2 x 2 block.
    Canvas dst(30, 20, false);
    // A 10 x 6 source stretched to 20 x 12 at (4, 3) scales both axes by exactly 2.
    EXPECT_TRUE(dst.dc.StretchBlt(4, 3, 20, 12, &src.dc, 0, 0, 10, 6, SRCCOPY));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in = x >= 4 && x < 24 && y >= 3 && y < 15;
            // For example, destination (5, 4) reads source ((5-4)/2, (4-3)/2) = (0, 0), and (6, 3)
            // reads (1, 0).
            ASSERT_EQ(dst.img().pixel(x, y), in ? src.img().pixel((x - 4) / 2, (y - 3) / 2) : 0xFFFFFFFFu)
                << x << "," << y;
        }
    // Refused: another raster operation, a source that is not raster, negative sizes.
    CPictureDC picture;
    ASSERT_TRUE(picture.Create());
    // BLACKNESS is refused even though it needs no source pixels. Only SRCCOPY is accepted here.
    EXPECT_FALSE(dst.dc.StretchBlt(0, 0, 4, 4, &src.dc, 0, 0, 2, 2, BLACKNESS));
    EXPECT_FALSE(dst.dc.StretchBlt(0, 0, 4, 4, &picture, 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(dst.dc.StretchBlt(0, 0, -4, 4, &src.dc, 0, 0, 2, 2, SRCCOPY));

    // Onto a printer: a one-colour source fills exactly the destination rectangle.
    Canvas solid(8, 8, false);
    // RGB(0, 0, 255) is blue, which reads back from the page as 0xFF0000FF.
    solid.dc.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 255));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("stretch.pdf"));
    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The printer DC draws through this painter onto a plain image, so the pixels where the
    // picture lands can be inspected.
    QPainter painter(&page);
    // A printer DC over an image painter shows where the picture lands.
    ASSERT_TRUE(printer.isValid());
    CDC onImage;
    ASSERT_TRUE(onImage.CreatePrinterDC(&painter, &printer));
    // The 8 x 8 source at (50, 20) sized 100 x 60 should cover exactly x 50..149 and y 20..79.
    EXPECT_TRUE(onImage.StretchBlt(50, 20, 100, 60, &solid.dc, 0, 0, 8, 8, SRCCOPY));
    painter.end();
    // These probes sit just outside each edge (x 49, x 150, y 80) and just inside the corners of
    // the covered rectangle.
    EXPECT_EQ(page.pixel(49, 50), 0xFFFFFFFFu);
    EXPECT_EQ(page.pixel(50, 50), 0xFF0000FFu);
    EXPECT_EQ(page.pixel(149, 79), 0xFF0000FFu);
    EXPECT_EQ(page.pixel(150, 50), 0xFFFFFFFFu);
    EXPECT_EQ(page.pixel(100, 80), 0xFFFFFFFFu);
}

TEST(DCScroll, OverlappingMovesOfEitherSignLeaveTheUncoveredStrip)
{
    struct Case {
        int dx, dy;
    };
    // The cases cover each sign on each axis, plus one diagonal move.
    for (const Case k : {Case{-3, 0}, Case{4, 0}, Case{0, -5}, Case{0, 2}, Case{2, -3}}) {
        Canvas c(40, 30);
        const QImage before = c.img().copy();
        const RECT area{5, 4, 35, 26};
        RECT update{};
        // Update receives the strip the move leaves uncovered. Its pixels keep their old values
        // rather than being cleared.
        EXPECT_TRUE(c.dc.ScrollDC(k.dx, k.dy, &area, &area, nullptr, &update));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inArea = x >= 5 && x < 35 && y >= 4 && y < 26;
                const int sx = x - k.dx, sy = y - k.dy;
                const bool fromArea = sx >= 5 && sx < 35 && sy >= 4 && sy < 26;
                // A pixel inside the area takes the value from (x - dx, y - dy) only if that
                // source is also inside the area. For example, with dx = -3, x = 33 reads x = 36,
                // which is outside, so it keeps its own pixel.
                const QRgb want = inArea && fromArea ? before.pixel(sx, sy) : before.pixel(x, y);
                ASSERT_EQ(c.img().pixel(x, y), want) << k.dx << "," << k.dy << " at " << x << "," << y;
            }
        // Moving left by 3 uncovers columns 32..34, which gives the half-open strip [32, 4, 35,
        // 26].
        if (k.dx == -3) {
            EXPECT_EQ(update.left, 32);
            EXPECT_EQ(update.right, 35);
            EXPECT_EQ(update.top, 4);
            EXPECT_EQ(update.bottom, 26);
        }
    }
}

TEST(DCState, SettersReturnPreviousValuesAndStatePersistsAcrossBitmapSwaps)
{
    CDC dc;
    // A null reference DC still yields a working memory DC with the default state checked below.
    dc.CreateCompatibleDC(nullptr);
    EXPECT_EQ(dc.GetTextColor(), 0x000000u);
    EXPECT_EQ(dc.GetBkColor(), 0xFFFFFFu);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.SetTextColor(0x112233), 0x000000u);
    EXPECT_EQ(dc.SetTextColor(0x445566), 0x112233u);
    EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
    // An unknown mode returns 0 instead of a previous value.
    EXPECT_EQ(dc.SetBkMode(99), 0);
    EXPECT_EQ(dc.SetROP2(R2_NOT), R2_COPYPEN);
    // The ROP2 case also checks that the refused value left R2_NOT in place.
    EXPECT_EQ(dc.SetROP2(0), 0);
    EXPECT_EQ(dc.GetROP2(), R2_NOT);

    CPen pen(PS_SOLID, 2, 0xFF);
    // Even a fresh DC returns a non-null previous pen, which is selected back at 318.
    CPen* oldPen = dc.SelectObject(&pen);
    ASSERT_NE(oldPen, nullptr);
    EXPECT_EQ(dc.SelectObject(oldPen), &pen);
    dc.SelectObject(&pen);

    CBitmap a, b;
    a.CreateCompatibleBitmap(&dc, 8, 8);
    b.CreateCompatibleBitmap(&dc, 8, 8);
    // The DC's initial bitmap is kept so it can be reselected at 332, leaving the DC with no
    // bitmap.
    CBitmap* rest = dc.SelectObject(&a);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(dc.SelectObject(&b), &a);
    dc.SetROP2(R2_COPYPEN);
    dc.MoveTo(0, 3);
    dc.LineTo(8, 3);  // 2-pixel red pen, still selected after the swap
    // A 2-pixel pen drawn along y 3 covers pixel (4, 3), and it is red because 0xFF is red in a
    // COLORREF.
    EXPECT_EQ(b.GetImage()->pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(dc.GetTextColor(), 0x445566u);
    EXPECT_EQ(dc.SelectObject(rest), &b);
    dc.MoveTo(0, 0);
    EXPECT_TRUE(dc.LineTo(8, 8));  // no bitmap: nothing to draw into, no failure

    // A pen destroyed while selected leaves the DC drawing with its copy.
    {
        // The pen is destroyed at the end of this block while it is still selected.
        CPen temp(PS_SOLID, 0, 0x00FF00);
        dc.SelectObject(&temp);
    }
    dc.SelectObject(&a);
    dc.MoveTo(0, 1);
    dc.LineTo(8, 1);
    // The green pixel shows that drawing used the DC's own copy of the destroyed pen.
    EXPECT_EQ(a.GetImage()->pixel(3, 1), qRgb(0, 255, 0));
}

TEST(DCKinds, WindowPrinterPictureAndMemoryReportTheirDevices)
{
    auto surface = std::make_shared<platform::ScreenSurface>();
    // At scale 2.0 a 100 x 50 surface holds 200 x 100 pixels, and LOGPIXELS reports 192, which is
    // 96 times 2.
    surface->Resize(QSize(100, 50), 2.0);
    EXPECT_EQ(surface->Size(), QSize(200, 100));
    CDC win;
    ASSERT_TRUE(win.CreateWindowDC(surface));
    EXPECT_EQ(win.GetDeviceCaps(LOGPIXELSY), 192);
    EXPECT_EQ(win.GetDeviceCaps(HORZRES), 200);
    EXPECT_FALSE(win.IsPrinting());
    CDC mem;
    // The memory DC takes its resolution from the window DC it is compatible with.
    mem.CreateCompatibleDC(&win);
    EXPECT_EQ(mem.GetDeviceCaps(LOGPIXELSX), 192);
    TEXTMETRIC tm;
    EXPECT_TRUE(mem.GetTextMetrics(&tm));
    EXPECT_GT(tm.tmAveCharWidth, 0);

    // Each DC for a message starts from the defaults; drawing reaches the surface.
    win.SetTextColor(0xFF);
    CDC again;
    again.CreateWindowDC(surface);
    EXPECT_EQ(again.GetTextColor(), 0u);
    // A 10 x 10 fill covers pixels 0..9, so (9, 9) is red and (10, 10) stays white.
    again.FillSolidRect(0, 0, 10, 10, 0x0000FF);
    {
        platform::DrawLocker lock(surface->DrawLock());
        EXPECT_EQ(surface->Image().pixel(9, 9), qRgb(255, 0, 0));
        EXPECT_EQ(surface->Image().pixel(10, 10), qRgb(255, 255, 255));
    }
    // Widening to 120 logical units makes the surface 240 pixels wide. The new column 230 is white
    // while the old pixels stay in place.
    surface->Resize(QSize(120, 50), 2.0);  // the picture stays at the top left
    EXPECT_EQ(surface->Image().pixel(9, 9), qRgb(255, 0, 0));
    EXPECT_EQ(surface->Image().pixel(230, 5), qRgb(255, 255, 255));

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("p.pdf"));
    QPainter painter(&printer);
    CDC prn;
    ASSERT_TRUE(prn.CreatePrinterDC(&painter, &printer));
    EXPECT_TRUE(prn.IsPrinting());
    EXPECT_TRUE(prn.HasAttribDC());
    EXPECT_EQ(prn.GetDeviceCaps(LOGPIXELSY), printer.resolution());
    EXPECT_TRUE(prn.GetTextMetrics(&tm));
    EXPECT_TRUE(prn.Rectangle(100, 100, 2000, 1000));
    EXPECT_TRUE(prn.TextOut(200, 200, "印刷"));
    // A printer has no pixels to move, so scrolling is refused.
    EXPECT_FALSE(prn.ScrollDC(1, 0, nullptr, nullptr));
    // Ending the painter finishes the PDF before the temporary directory goes away.
    painter.end();

    CPictureDC pic;
    ASSERT_TRUE(pic.Create());
    EXPECT_FALSE(pic.HasAttribDC());
    // It measures its fonts on the SVG it records into, and has a resolution only when given one.
    EXPECT_TRUE(pic.GetTextMetrics(&tm));
    EXPECT_GT(tm.tmHeight, 0);
    // A picture reports a resolution of 0 until one is set, and a negative one is refused.
    EXPECT_EQ(pic.GetDeviceCaps(LOGPIXELSY), 0);
    EXPECT_FALSE(pic.SetReferenceResolution(-1));
    EXPECT_TRUE(pic.SetReferenceResolution(150));
    EXPECT_EQ(pic.GetDeviceCaps(LOGPIXELSX), 150);
    EXPECT_EQ(pic.GetDeviceCaps(LOGPIXELSY), 150);
    // Setting a resolution gives no horizontal size and no attribute DC.
    EXPECT_EQ(pic.GetDeviceCaps(HORZRES), 0);
    EXPECT_FALSE(pic.HasAttribDC());
    EXPECT_FALSE(prn.SetReferenceResolution(150));  // only a picture has one
    CPen pen(PS_SOLID, 0, 0x0000FF);
    pic.SelectObject(&pen);
    pic.MoveTo(0, 0);
    // The SVG's size is expected to match this line's far end, 1600 x 800 units, which come out as
    // 160 x 80 mm, or 10 units per millimetre.
    pic.LineTo(1600, 800);
    pic.TextOut(10, 10, "周波数");
    const QByteArray svg = pic.Close();
    EXPECT_TRUE(svg.contains("width=\"160mm\"")) << svg.left(400).toStdString();
    EXPECT_TRUE(svg.contains("height=\"80mm\""));
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 1600 800\""));
}

// Every primitive must change some pixels, all of them inside the clip. The same drawing with the
// clip removed must reach outside it.
TEST(DCClip, EveryPrimitiveStaysInsideTheClipUntilItIsRemoved)
{
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;
    } cases[] = {
        {"line", [](CDC& dc) { dc.MoveTo(-5, 12); dc.LineTo(60, 14); }},
        {"polyline", [](CDC& dc) { const POINT p[3] = {{0, 0}, {39, 29}, {0, 29}}; dc.Polyline(p, 3); }},
        {"polygon", [](CDC& dc) { FillBox(dc, 2, 2, 38, 28, 0x00FF00); }},
        {"rectangle", [](CDC& dc) { dc.Rectangle(1, 1, 39, 29); }},
        {"fill", [](CDC& dc) { dc.FillSolidRect(0, 0, 40, 30, 0x0000FF); }},
        {"text", [](CDC& dc) { dc.TextOut(0, 5, "WWWWWWWW"); }},
        {"scroll", [](CDC& dc) { dc.ScrollDC(3, 2, nullptr, nullptr); }},
        {"blit", [](CDC& dc) { dc.BitBlt(0, 0, 40, 30, &dc, 4, 3, SRCCOPY); }},
    };
    const RECT clip{10, 8, 25, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        const QImage before = canvas.img().copy();
        // A single rectangle clip is reported as SIMPLEREGION.
        EXPECT_EQ(canvas.dc.IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom),
                  SIMPLEREGION);
        c.draw(canvas.dc);
        const auto changed = canvas.Changed(before);
        // An empty change set would pass the inside check trivially, so each primitive must draw
        // something.
        EXPECT_FALSE(changed.empty());
        for (const auto& [x, y] : changed)
            ASSERT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                << x << "," << y;
        // Without the clip the same drawing reaches outside.
        Canvas free;
        const QImage start = free.img().copy();
        // A 1 x 1 clip that is then removed shows that removal restores the whole bitmap, not
        // merely the last rectangle.
        free.dc.IntersectClipRect(0, 0, 1, 1);
        free.dc.SelectClipRgn(nullptr);
        c.draw(free.dc);
        bool outside = false;
        for (const auto& [x, y] : free.Changed(start))
            outside |= !(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
        EXPECT_TRUE(outside);
    }
    // Clips intersect; a disjoint one leaves nothing to draw.
    Canvas canvas;
    canvas.dc.IntersectClipRect(0, 0, 20, 20);
    // The two clips intersect to [10, 10, 20, 20], and GetClipRect reports that result.
    canvas.dc.IntersectClipRect(10, 10, 30, 30);
    RECT rc;
    ASSERT_TRUE(canvas.dc.GetClipRect(&rc));
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.right, 20);
    // A clip disjoint from the current one leaves an empty region, so the fill that follows
    // changes nothing.
    EXPECT_EQ(canvas.dc.IntersectClipRect(25, 25, 30, 30), NULLREGION);
    const QImage before = canvas.img().copy();
    canvas.dc.FillSolidRect(0, 0, 40, 30, 0x0000FF);
    EXPECT_TRUE(canvas.Changed(before).empty());
    // The recording DC logs the clip in effect.
    CRecordingDC rec;
    rec.IntersectClipRect(1, 2, 30, 40);
    rec.SelectClipRgn(nullptr);
    // Each clip change is logged as its own line, and removal is logged as "clip none".
    EXPECT_EQ(rec.Dump(), "clip [1,2,30,40]\nclip none\n");
}

TEST(RecordingDC, LogsPrimitivesWithTheirStateAndBehavesLikeItsKind)
{
    CRecordingDC dc;
    CPen pen(PS_SOLID, 2, 0x0000FF);
    dc.SelectObject(&pen);
    dc.SetROP2(R2_NOT);
    dc.MoveTo(1, 2);
    dc.LineTo(5, 2);
    dc.SetROP2(R2_COPYPEN);
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.SetTextColor(0x00FFFF);
    dc.SetBkColor(0x202020);
    dc.TextOut(50, 60, "Ch1");
    const RECT area{0, 0, 100, 40};
    dc.ScrollDC(-3, 0, &area, &area);
    dc.FillSolidRect(97, 0, 3, 40, 0xFFFFFF);
    // Only primitives are logged, each with the state in effect when it was drawn. MoveTo and the
    // setters add no lines. rop 6 is R2_NOT, and align 10 is TA_RIGHT (2) plus TA_BOTTOM (8).
    EXPECT_EQ(dc.Dump(),
              "line (1,2)-(5,2) pen 0x0000ff w2 rop 6\n"
              "text (50,60) \"Ch1\" align 10 fg 0x00ffff opaque 0x202020 font  -12\n"
              "scroll [0,0,100,40] by (-3,0)\n"
              "fill [97,0,100,40] 0xffffff\n");
    // The current position follows the last LineTo to x 5.
    EXPECT_EQ(dc.GetCurrentPosition().x, 5);
    TEXTMETRIC tm;
    EXPECT_TRUE(dc.GetTextMetrics(&tm));
    // Without a kind, the recording DC reports 96 dots per inch.
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);

    // A printer kind takes its resolution from the constructor, and a picture kind has no
    // attribute DC.
    CRecordingDC printer(platform::DCKind::Printer, 600);
    EXPECT_TRUE(printer.IsPrinting());
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
    CRecordingDC picture(platform::DCKind::Picture);
    EXPECT_FALSE(picture.HasAttribDC());
    EXPECT_TRUE(picture.GetTextMetrics(&tm));
}

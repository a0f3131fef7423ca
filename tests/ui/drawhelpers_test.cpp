/*
 * Pixel tests for the drawing helpers on memory DCs. A patterned canvas is drawn on, and the set
 * of changed pixels is compared with an inclusive box. This shows which corners and end points
 * each helper covers, that XOR drawing undoes itself, and that the DC's selected objects are put
 * back.
 */
#include "ui/DrawHelpers.h"
#include "platform/DC.h"

#include <QImage>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

// A memory DC with a patterned bitmap selected.
struct Canvas {
    CDC dc;
    CBitmap bmp;
    // Every pattern pixel has blue 0x40, so drawing in red or white changes each pixel it touches.
    // At the default size the channels stay below 256 (23 × 9 = 207, 19 × 11 = 209).
    Canvas(int w = 24, int h = 20)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img().setPixel(x, y, qRgb(x * 9, y * 11, 0x40));
    }
    QImage& img() { return *bmp.GetImage(); }
    std::set<std::pair<int, int>> Changed(const QImage& before)
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < img().height(); ++y)
            for (int x = 0; x < img().width(); ++x)
                if (img().pixel(x, y) != before.pixel(x, y))
                    out.insert({x, y});
        return out;
    }
};

// All pixels from (l, t) to (r, b), both corners included.
std::set<std::pair<int, int>> Box(int l, int t, int r, int b)
{
    std::set<std::pair<int, int>> out;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            out.insert({x, y});
    return out;
}

TEST(DrawHelpers, FillBoxCoversBothCornersWhateverTheirOrder)
{
    // The same two corners given in all four orders must fill the same box.
    const int corners[][4] = {{3, 4, 10, 8}, {10, 4, 3, 8}, {3, 8, 10, 4}, {10, 8, 3, 4}};
    for (const auto& c : corners) {
        Canvas canvas;
        const QImage before = canvas.img().copy();
        FillBox(&canvas.dc, c[0], c[1], c[2], c[3], RGB(255, 0, 0));
        EXPECT_EQ(canvas.Changed(before), Box(3, 4, 10, 8)) << c[0] << "," << c[1];
        // The far corner (10, 8) is filled too, unlike the end pixel of a line.
        EXPECT_EQ(canvas.img().pixel(10, 8), qRgb(255, 0, 0));
    }
    // Drawn twice with the XOR mix, a box leaves nothing behind.
    Canvas canvas;
    const QImage before = canvas.img().copy();
    canvas.dc.SetROP2(R2_XORPEN);
    FillBox(&canvas.dc, 2, 2, 9, 7, RGB(0x5A, 0xA5, 0xFF));
    EXPECT_EQ(canvas.Changed(before), Box(2, 2, 9, 7));
    FillBox(&canvas.dc, 2, 2, 9, 7, RGB(0x5A, 0xA5, 0xFF));
    EXPECT_TRUE(canvas.Changed(before).empty());
}

TEST(DrawHelpers, FillPolygonRectOnASquareEqualsFillBoxAndRestoresTheObjects)
{
    Canvas a, b;
    FillBox(&a.dc, 5, 5, 12, 12, RGB(0, 128, 255));
    const POINT square[4] = {{5, 5}, {12, 5}, {12, 12}, {5, 12}};
    // A different pen and brush are selected first, to show the helper draws in its own colour and
    // selects these again afterwards.
    CPen pen(PS_SOLID, 0, RGB(1, 2, 3));
    CBrush brush(RGB(4, 5, 6));
    b.dc.SelectObject(&pen);
    b.dc.SelectObject(&brush);
    FillPolygonRect(&b.dc, square, RGB(0, 128, 255));
    EXPECT_EQ(a.img(), b.img());
    EXPECT_EQ(b.dc.GetCurrentPen(), &pen);
    EXPECT_EQ(b.dc.GetCurrentBrush(), &brush);
}

TEST(DrawHelpers, DrawLineLeavesOutTheEndPixel)
{
    Canvas canvas;
    CPen pen(PS_SOLID, 0, RGB(255, 255, 255));
    canvas.dc.SelectObject(&pen);
    const QImage before = canvas.img().copy();
    EXPECT_TRUE(DrawLine(&canvas.dc, 2, 5, 9, 5));
    // The line from x 2 to 9 colours x 2 to 8; the end pixel (9, 5) stays as it was.
    EXPECT_EQ(canvas.Changed(before), Box(2, 5, 8, 5));
    const QImage mid = canvas.img().copy();
    EXPECT_TRUE(DrawLine(&canvas.dc, 4, 10, 4, 14));
    // Vertically the same holds: y 10 to 13, leaving out (4, 14).
    EXPECT_EQ(canvas.Changed(mid), Box(4, 10, 4, 13));
}

}  // namespace

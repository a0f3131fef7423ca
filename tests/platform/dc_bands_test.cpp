// Drawing in bands of rows (CDC::BeginBands): every scene gives the pixels of the same scene
// drawn one primitive after the other, and what reads the pixels meanwhile sees them drawn.
#include "platform/DC.h"
#include "platform/DCRaster.h"
#include "platform/Font.h"
#include "tests/support/DCCanvas.h"

#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using testsupport::Canvas;

namespace {

constexpr int kW = 230, kH = 170;  // bands of rows of 32: six, the last one short

// A box with a grid, margins around it and a label beside it, as a plot's backdrop.
void Backdrop(CDC& dc, int penWidth = 0)
{
    CPen pen(PS_SOLID, penWidth, 0x202020);
    CBrush brush(0xF0E0D0);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(20, 10, 210, 150);
    dc.SelectObject(oldBrush);
    dc.FillSolidRect(0, 0, kW, 10, 0x00C0C0);
    dc.FillSolidRect(0, 150, kW, kH - 150, 0x00C0C0);
    dc.FillSolidRect(0, 10, 20, 140, 0x00C0C0);
    CPen grid(PS_DOT, 0, 0x909090);
    dc.SelectObject(&grid);
    for (int x = 40; x < 210; x += 30) {
        dc.MoveTo(x, 11);
        dc.LineTo(x, 149);
    }
    for (int y = 30; y < 150; y += 25) {
        dc.MoveTo(209, y);  // right to left: the end pixel at the left
        dc.LineTo(21, y);
    }
    dc.MoveTo(15, 40);  // a tick out of the box into it
    dc.LineTo(25, 40);
    dc.SetTextAlign(TA_BASELINE | TA_RIGHT);
    dc.TextOut(19, 60, "-40");
    dc.SelectObject(oldPen);
}

// Three curves up and down the same columns, over each other, crossing every band.
void Curves(CDC& dc)
{
    std::vector<POINT> pts;
    std::vector<int> counts;
    for (int c = 0; c < 3; ++c) {
        const size_t start = pts.size();
        for (int x = 22; x < 208; ++x) {
            const int y = 12 + (x * (7 + c * 5) + c * 40) % 137;
            pts.push_back(POINT{x, y});
            pts.push_back(POINT{x, 148 - (y * 3) % 130});
        }
        counts.push_back(int(pts.size() - start));
    }
    CPen a(PS_SOLID, 0, 0x0000FF), b(PS_SOLID, 1, 0x00FF00), c(PS_SOLID, 0, 0xFF0000);
    CPen* pens[] = {&a, &b, &c};
    dc.PolylineRuns(pts.data(), counts.data(), pens, 3, true);
}

struct Scene {
    const char* name;
    std::function<void(CDC&)> draw;
};

std::vector<Scene> Scenes()
{
    return {
        {"backdrop and curves, marks and a title",
         [](CDC& dc) {
             Backdrop(dc);
             Curves(dc);
             CPen mark(PS_SOLID, 4, 0x00FFFF);  // wide: drawn at once, over what is kept
             CPen* old = dc.SelectObject(&mark);
             dc.MoveTo(100, 60);
             dc.LineTo(100, 71);
             dc.SelectObject(old);
             dc.SetTextAlign(TA_BOTTOM | TA_LEFT);
             dc.TextOut(20, 10, "Ch1 Overall");
         }},
        {"bars over bars, a wide outline and some outside the bitmap",
         [](CDC& dc) {
             Backdrop(dc, 2);
             CBrush brush(0xF0E0D0);
             CBrush* oldBrush = dc.SelectObject(&brush);
             for (int k = 0; k < 3; ++k) {
                 CPen pen(PS_SOLID, k == 1 ? 3 : 0, 0x101080 + 0x300000 * k);
                 CPen* old = dc.SelectObject(&pen);
                 for (int x = 22 + 3 * k; x < 230; x += 17)
                     dc.Rectangle(x + 1, 20 + (x * 13 + 40 * k) % 120, x + 15, 150);
                 dc.Rectangle(-30, 140, 10, 200);
                 dc.SelectObject(old);
             }
             dc.SelectObject(oldBrush);
         }},
        {"spans, then what is never kept between kept drawing",
         [](CDC& dc) {
             Backdrop(dc);
             std::vector<int> tops, bottoms;
             for (int i = 0; i < 180; ++i) {
                 tops.push_back(15 + (i * 11) % 120);
                 bottoms.push_back(tops.back() + (i % 3 == 0 ? -1 : (i * 5) % 40));
             }
             CPen pen(PS_SOLID, 0, 0x4080C0);
             CPen* old = dc.SelectObject(&pen);
             dc.ColumnSpans(25, tops.data(), bottoms.data(), int(tops.size()));
             dc.SetROP2(R2_XORPEN);
             dc.MoveTo(30, 20);
             dc.LineTo(200, 140);
             dc.SetROP2(R2_COPYPEN);
             dc.MoveTo(200, 20);  // slanted
             dc.LineTo(30, 140);
             const POINT tri[3] = {{60, 30}, {150, 60}, {90, 130}};
             dc.Polygon(tri, 3);
             dc.MoveTo(25, 100);
             dc.LineTo(205, 100);
             dc.SelectObject(old);
             Curves(dc);
         }},
        {"a clip and a damage recorder set on the way",
         [](CDC& dc) {
             Backdrop(dc);
             dc.IntersectClipRect(50, 40, 120, 90);
             Curves(dc);
             dc.SelectClipRgn(nullptr);
             platform::DamageBands damage;
             damage.Reset(QRect(0, 0, kW, kH));
             dc.SetDamageRecorder(&damage);
             dc.FillSolidRect(60, 60, 30, 30, 0x123456);
             dc.SetDamageRecorder(nullptr);
             Curves(dc);
         }},
    };
}

int Differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace

TEST(DCBands, EveryScenesPixelsAreThoseOfItsPrimitivesDrawnInTurn)
{
    for (const Scene& scene : Scenes()) {
        SCOPED_TRACE(scene.name);
        Canvas one(kW, kH), banded(kW, kH);
        scene.draw(one.dc);
        banded.dc.BeginBands();
        scene.draw(banded.dc);
        banded.dc.EndBands();
        EXPECT_EQ(Differing(one.img(), banded.img()), 0);
    }
}

TEST(DCBands, WhatReadsThePixelsOrTakesTheBitmapAwaySeesTheDrawingSoFar)
{
    // A copy from the DC, another bitmap selected, the DC deleted: each finds the kept drawing
    // written, into the bitmap it was drawn for.
    for (int reader = 0; reader < 3; ++reader) {
        SCOPED_TRACE(reader);
        Canvas one(kW, kH), banded(kW, kH), copyOne(kW, kH), copyBanded(kW, kH);
        Backdrop(one.dc);
        Curves(one.dc);
        banded.dc.BeginBands();
        Backdrop(banded.dc);
        Curves(banded.dc);
        if (reader == 0) {
            copyOne.dc.BitBlt(0, 0, kW, kH, &one.dc, 0, 0, SRCCOPY);
            copyBanded.dc.BitBlt(0, 0, kW, kH, &banded.dc, 0, 0, SRCCOPY);
            EXPECT_EQ(Differing(copyOne.img(), copyBanded.img()), 0);
        } else if (reader == 1) {
            CBitmap other;
            ASSERT_TRUE(other.CreateCompatibleBitmap(&banded.dc, kW, kH));
            banded.dc.SelectObject(&other);
            banded.dc.FillSolidRect(0, 0, kW, kH, 0x000000);
            banded.dc.SelectObject(&banded.bmp);
        } else {
            banded.dc.DeleteDC();
        }
        EXPECT_EQ(Differing(one.img(), banded.img()), 0);
    }
}

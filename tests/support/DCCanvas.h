#pragma once

// The memory-DC canvas of the device context's pixel tests.

#include "platform/DC.h"
#include "platform/DCRaster.h"

#include <QImage>
#include <set>
#include <utility>

namespace testsupport {

// A memory DC with a w x h bitmap selected, filled with a pattern so that every mix mode shows.
struct Canvas {
    CDC dc;
    CBitmap bmp;
    Canvas(int w = 40, int h = 30, bool pattern = true)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img().setPixel(x, y, pattern ? qRgb(x * 6, y * 8, (x * y) & 0xFF) : 0xFFFFFFFF);
    }
    QImage& img() { return *bmp.GetImage(); }
    COLORREF at(int x, int y) { return platform::QRgbToColorRef(img().pixel(x, y)); }
    // Pixels that differ from before.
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

// Both canvases of a comparison with the pen and mix mode selected and, for clipped 1 and 2, a
// clip of the same size whose origin is at the canvas's corner or moved into it.
inline void Prepare(Canvas& a, Canvas& b, CPen* pen, int rop, int clipped)
{
    for (Canvas* c : {&a, &b}) {
        c->dc.SelectObject(pen);
        c->dc.SetROP2(rop);
        if (clipped) {
            const RECT clip{clipped == 1 ? 0 : 3, clipped == 1 ? 0 : 2, 31, 22};
            c->dc.IntersectClipRect(&clip);
        }
    }
}

inline void FillBox(CDC& dc, int x1, int y1, int x2, int y2, COLORREF c)
{
    CBrush brush(c);
    CPen pen(PS_SOLID, 0, c);
    CBrush* ob = dc.SelectObject(&brush);
    CPen* op = dc.SelectObject(&pen);
    const POINT p[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    dc.Polygon(p, 5);
    dc.SelectObject(ob);
    dc.SelectObject(op);
}

}  // namespace testsupport

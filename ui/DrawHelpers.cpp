#include "ui/DrawHelpers.h"

#include "platform/DC.h"

BOOL DrawLine(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    return dc->LineTo(x2, y2);
}

namespace {

// A closed polygon filled with a solid brush and outlined with a one-pixel pen of the same colour,
// so that it covers its right and bottom edges too. The previous brush and pen are put back.
void FillClosed(CDC* dc, const POINT* points, int count, COLORREF color)
{
    CBrush brush(color);
    CPen pen(PS_SOLID, 0, color);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->Polygon(points, count);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

}  // namespace

void FillBox(CDC* dc, int x1, int y1, int x2, int y2, COLORREF color)
{
    const POINT p[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    FillClosed(dc, p, 5, color);
}

void FillPolygonRect(CDC* dc, const POINT* corners, COLORREF color)
{
    const POINT p[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
    FillClosed(dc, p, 5, color);
}

COLORREF InkOnPaper(COLORREF color)
{
    const double r = GetRValue(color) / 255.0, g = GetGValue(color) / 255.0, b = GetBValue(color) / 255.0;
    const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    if (luminance <= 0.5)
        return color;
    // A third of the colour keeps its hue and reads clearly on white.
    const auto dark = [](int c) { return c / 3; };
    return RGB(dark(GetRValue(color)), dark(GetGValue(color)), dark(GetBValue(color)));
}

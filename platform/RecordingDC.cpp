/*
 * Each overridden primitive of CRecordingDC builds a DCRecord through Base, which takes a snapshot
 * of the current pen, brush, mix mode, text attributes and selected font. It then fills in the
 * primitive's geometry and appends the record to m_records, drawing nothing. ToString turns one
 * record into a line of text using the Hex, Pt and Rc helpers, and Dump joins those lines. Clip
 * calls run through CDC first, so the recorded rectangle is the clip that results.
 */
#include "platform/RecordingDC.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Hex(COLORREF c)
{
    char b[16];
    // Only the low 24 bits are printed, so 0x010000ff prints as "0x0000ff".
    std::snprintf(b, sizeof b, "0x%06x", unsigned(c & 0xFFFFFF));
    return b;
}

std::string Pt(const POINT& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::string Rc(const RECT& r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

}  // namespace

std::string DCRecord::ToString() const
{
    // Pen, brush and rop are appended only to the shapes that use them. Fill, text, bitblt and
    // scroll lines leave them out.
    const std::string pen = " pen " + Hex(penColor) + " w" + std::to_string(penWidth) +
                            (penStyle == PS_NULL ? " null" : "");
    const std::string brush = brushNull ? " brush null" : " brush " + Hex(brushColor);
    const std::string mix = " rop " + std::to_string(rop);
    std::string pts;
    for (size_t i = 0; i < points.size(); ++i)
        pts += (i ? "-" : "") + Pt(points[i]);
    switch (op) {
    case Op::Line: return "line " + pts + pen + mix;
    case Op::Polyline: return "polyline " + pts + pen + mix;
    case Op::Polygon: return "polygon " + pts + pen + brush + mix;
    case Op::Rectangle: return "rectangle " + Rc(rect) + pen + brush + mix;
    case Op::FillRect: return "fill " + Rc(rect) + " " + Hex(brushColor);
    case Op::Text:
        return "text " + pts + " \"" + text + "\" align " + std::to_string(align) + " fg " +
               Hex(textColor) + (bkMode == OPAQUE ? " opaque " + Hex(bkColor) : " transparent") +
               " font " + fontFace + " " + std::to_string(fontHeight);
    case Op::BitBlt:
        return "bitblt " + Rc(rect) + " from " + Pt(POINT{dx, dy});
    case Op::Scroll:
        return "scroll " + Rc(rect) + " by " + Pt(POINT{dx, dy});
    case Op::Clip:
        // A clip with either a positive width or a positive height prints as a rectangle. Any
        // other clip, such as the empty one recorded when no clip is in effect, prints as "clip
        // none".
        return rect.right > rect.left || rect.bottom > rect.top ? "clip " + Rc(rect) : "clip none";
    }
    return std::string();
}

CRecordingDC::CRecordingDC(platform::DCKind kind, int dpi) { InitStateOnly(kind, dpi); }

std::string CRecordingDC::Dump() const
{
    std::string out;
    for (const DCRecord& r : m_records)
        out += r.ToString() + "\n";
    return out;
}

// Font face and height stay empty and 0 when no font is selected or its LOGFONT cannot be read.
DCRecord CRecordingDC::Base(DCRecord::Op op) const
{
    DCRecord r;
    r.op = op;
    r.penColor = Pen().color;
    r.penWidth = Pen().width;
    r.penStyle = Pen().style;
    r.brushColor = Brush().color;
    r.brushNull = Brush().null;
    r.rop = GetROP2();
    r.align = GetTextAlign();
    r.textColor = GetTextColor();
    r.bkColor = GetBkColor();
    r.bkMode = GetBkMode();
    LOGFONTW lf;
    if (GetCurrentFont() && GetCurrentFont()->GetLogFont(&lf)) {
        r.fontFace = GetFaceName(lf);
        r.fontHeight = lf.lfHeight;
    }
    return r;
}

BOOL CRecordingDC::LineTo(int x, int y)
{
    DCRecord r = Base(DCRecord::Op::Line);
    r.points = {GetCurrentPosition(), POINT{x, y}};
    m_records.push_back(std::move(r));
    // The current position moves to the end point, so consecutive LineTo calls record a connected
    // chain: (0,0)-(4,0), then (4,0)-(4,3).
    MoveTo(x, y);
    return TRUE;
}

BOOL CRecordingDC::Polyline(const POINT* points, int count)
{
    // Fewer than two points, or a null array, records nothing and returns FALSE.
    if (!points || count < 2)
        return FALSE;
    DCRecord r = Base(DCRecord::Op::Polyline);
    r.points.assign(points, points + count);
    m_records.push_back(std::move(r));
    return TRUE;
}

BOOL CRecordingDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    DCRecord r = Base(DCRecord::Op::Polygon);
    r.points.assign(points, points + count);
    m_records.push_back(std::move(r));
    return TRUE;
}

BOOL CRecordingDC::Rectangle(int l, int t, int rr, int b)
{
    DCRecord r = Base(DCRecord::Op::Rectangle);
    // Corners are normalised, so Rectangle(5,5,1,1) records [1,1,5,5].
    r.rect = RECT{std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
    m_records.push_back(std::move(r));
    return TRUE;
}

void CRecordingDC::FillRect(const RECT* rc, CBrush* brush)
{
    // A missing rectangle or an uncreated or null brush records nothing. Otherwise this class's
    // own FillSolidRect is called directly, so the fill is recorded once, with the brush's colour.
    if (!rc || !brush || !brush->IsCreated() || brush->IsNull())
        return;
    CRecordingDC::FillSolidRect(rc, brush->Color());
}

void CRecordingDC::FillSolidRect(const RECT* rc, COLORREF color)
{
    if (!rc)
        return;
    DCRecord r = Base(DCRecord::Op::FillRect);
    r.rect = *rc;
    // The fill colour overrides the snapshot's brush. The fill line shows only this colour, not
    // the pen.
    r.brushColor = color & 0xFFFFFF;
    r.brushNull = false;
    m_records.push_back(std::move(r));
}

BOOL CRecordingDC::TextOut(int x, int y, const std::string& text)
{
    DCRecord r = Base(DCRecord::Op::Text);
    r.points = {POINT{x, y}};
    r.text = text;
    m_records.push_back(std::move(r));
    return TRUE;
}

// Only the destination rectangle and the source origin are kept; the source DC and raster
// operation are not recorded.
BOOL CRecordingDC::BitBlt(int x, int y, int width, int height, CDC*, int xSrc, int ySrc, DWORD)
{
    DCRecord r = Base(DCRecord::Op::BitBlt);
    r.rect = RECT{x, y, x + width, y + height};
    r.dx = xSrc;
    r.dy = ySrc;
    m_records.push_back(std::move(r));
    return TRUE;
}

BOOL CRecordingDC::ScrollDC(int dx, int dy, const RECT* scroll, const RECT* clip, void*,
                            RECT* update)
{
    DCRecord r = Base(DCRecord::Op::Scroll);
    // Without a scroll rectangle the record keeps an empty rect.
    if (scroll)
        r.rect = *scroll;
    (void)clip;
    r.dx = dx;
    r.dy = dy;
    m_records.push_back(std::move(r));
    // Nothing is drawn, so the update rectangle reported back is empty.
    if (update)
        *update = RECT{};
    return TRUE;
}

int CRecordingDC::IntersectClipRect(int l, int t, int r, int b)
{
    // The base call comes first, so GetClipRect reports the clip after the intersection.
    const int result = CDC::IntersectClipRect(l, t, r, b);
    DCRecord rec = Base(DCRecord::Op::Clip);
    GetClipRect(&rec.rect);
    m_records.push_back(rec);
    return result;
}

int CRecordingDC::SelectClipRgn(const void* region)
{
    const int result = CDC::SelectClipRgn(region);
    DCRecord rec = Base(DCRecord::Op::Clip);
    // When GetClipRect reports no clip, the empty rect prints as "clip none".
    if (!GetClipRect(&rec.rect))
        rec.rect = RECT{0, 0, 0, 0};
    m_records.push_back(rec);
    return result;
}

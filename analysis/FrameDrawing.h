// Small drawing aids the graph frames share: label boxes that must not overlap, bounded tick
// loops and a pen selected for a scope.
#pragma once

#include "analysis/WaveFrame.h"
#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace framedraw {

// Label boxes overlap when they share pixels; boxes that only touch do not.
inline bool BoxesIntersect(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The last label box drawn on an axis (none at first).
struct LastBox {
    bool valid = false;
    RECT box;
    // TRUE, and box becomes the last one, when it does not overlap the last one.
    bool Take(const RECT& next)
    {
        if (valid && BoxesIntersect(box, next))
            return false;
        box = next;
        valid = true;
        return true;
    }
};

// The labels of one axis. Each box is the text's own cell in the font selected (so that a
// proportional or a wide face never runs one label into the next) with a gap of half a blank
// on each side; a label that would cross the bounds horizontally is moved back inside as far
// as it still covers its own tick, and one that still overlaps a box already taken (a label
// or a reserved unit) is left out.
class AxisLabels {
public:
    // With keep, the labels go into the list of the margins of a pane's kept backdrop.
    AxisLabels(CDC* dc, const RECT& bounds, CPlotBackdrop* keep = nullptr) : m_dc(dc), m_bounds(bounds), m_keep(keep)
    {
        const RECT blank = dc->GetTextBox(0, 0, " ");
        m_gap = std::max<int>(1, (blank.right - blank.left) / 2);
    }
    // The box text would take at (x, y) with the DC's alignment, gap included.
    RECT BoxOf(int x, int y, const std::string& text) const
    {
        RECT box = m_dc->GetTextBox(x, y, text);
        box.left -= m_gap;
        box.right += m_gap;
        return box;
    }
    // Later labels stay off box (the unit's, written by the caller).
    void Reserve(const RECT& box) { m_taken.push_back(box); }
    // Writes text at (x, y), moved into the bounds when needed; TRUE when written.
    bool Write(int x, int y, const std::string& text)
    {
        RECT box = BoxOf(x, y, text);
        int dx = 0;
        if (m_bounds.right > m_bounds.left) {  // an empty rectangle bounds nothing
            if (box.right > m_bounds.right)
                dx = m_bounds.right - box.right;
            if (box.left + dx < m_bounds.left)
                dx = m_bounds.left - box.left;
        }
        if (dx != 0) {
            // Only as far as the text still stands over its tick.
            if (box.left + dx > x || box.right + dx < x)
                return false;
            box.left += dx;
            box.right += dx;
        }
        for (const RECT& taken : m_taken)
            if (BoxesIntersect(taken, box))
                return false;
        m_taken.push_back(box);
        if (!m_keep || !m_keep->MarginText(m_dc, x + dx, y, text))
            m_dc->TextOut(x + dx, y, text);
        return true;
    }

private:
    CDC* m_dc;
    RECT m_bounds;
    CPlotBackdrop* m_keep = nullptr;
    int m_gap = 1;
    std::vector<RECT> m_taken;
};

// Calls f(v) for v = first, first + step, ... while more(v), at most kMaxTicks times; nothing
// for a step that is not a positive finite number, and the loop ends when adding the step no
// longer changes v.
template <class More, class F>
void ForEachTick(double first, double step, More&& more, F&& f)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return;
    double v = first;
    for (int n = 0; n < kMaxTicks && more(v); ++n) {
        f(v);
        const double next = v + step;
        if (next == v)
            break;
        v = next;
    }
}

// The pen the axes draw with, selected for the scope.
class ScopedPen {
public:
    ScopedPen(CDC* dc, int width, COLORREF colour) : m_dc(dc), m_pen(PS_SOLID, width, colour)
    {
        m_old = dc->SelectObject(&m_pen);
    }
    ~ScopedPen()
    {
        if (m_old)
            m_dc->SelectObject(m_old);
    }
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    CDC* m_dc;
    CPen m_pen;
    CPen* m_old = nullptr;
};

// Drawing confined to a rectangle for the scope; the clip in effect before comes back.
class ClipTo {
public:
    ClipTo(CDC* dc, const RECT& rect) : m_dc(dc)
    {
        m_hadClip = dc->GetClipRect(&m_outer);
        dc->IntersectClipRect(&rect);
    }
    ~ClipTo()
    {
        m_dc->SelectClipRgn(nullptr);
        if (m_hadClip)
            m_dc->IntersectClipRect(&m_outer);
    }
    ClipTo(const ClipTo&) = delete;
    ClipTo& operator=(const ClipTo&) = delete;

private:
    CDC* m_dc;
    RECT m_outer;
    BOOL m_hadClip = FALSE;
};

// The pixels dc->Polygon(points, then (last x, floorY) and (first x, floorY)) fills with a solid
// brush of colour and no pen, for points of growing x at or above floorY (the area under a
// curve): a pixel whose centre lies strictly below the curve and above the floor, from the first
// point's column up to the last point's (which it leaves out), a centre on a rising piece inside
// and on a falling one outside. On pixels in copy mode they go to the DC as one column span per
// pixel column; anything else gets the polygon.
inline void FillUnderCurve(CDC* dc, const POINT* pts, int n, int floorY, COLORREF colour)
{
    bool spans = n >= 2 && dc->GetROP2() == R2_COPYPEN && !dc->IsPrinting() &&
                 (dc->GetKind() == platform::DCKind::Memory || dc->GetKind() == platform::DCKind::Window);
    for (int i = 0; spans && i + 1 < n; ++i)
        spans = pts[i].x < pts[i + 1].x && pts[i].y <= floorY && pts[i + 1].y <= floorY &&
                pts[i + 1].x - pts[0].x <= (1 << 20);
    if (!spans) {
        if (n < 1)
            return;
        std::vector<POINT> area(pts, pts + n);
        area.push_back(POINT{pts[n - 1].x, floorY});
        area.push_back(POINT{pts[0].x, floorY});
        CBrush fill(colour);
        CPen none(PS_NULL, 0, 0);
        CBrush* oldBrush = dc->SelectObject(&fill);
        CPen* oldPen = dc->SelectObject(&none);
        dc->Polygon(area.data(), int(area.size()));
        if (oldPen)
            dc->SelectObject(oldPen);
        if (oldBrush)
            dc->SelectObject(oldBrush);
        return;
    }
    const int x0 = pts[0].x, columns = pts[n - 1].x - x0;
    thread_local std::vector<int> tops, bottoms;
    tops.resize(size_t(columns));
    bottoms.assign(size_t(columns), floorY - 1);
    for (int i = 0; i + 1 < n; ++i) {
        const POINT p = pts[i], q = pts[i + 1];
        const int lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
        for (int x = p.x; x < q.x; ++x) {
            int top = p.y;  // a level piece: the rows whose centres lie below it
            if (p.y != q.y) {
                // The first row of lo..hi whose centre (x + 0.5, y + 0.5) lies under the piece,
                // found by the crossing of the piece with the row, as the polygon finds it; from
                // hi on every row does.
                const double centre = x + 0.5;
                auto under = [&](int y) {
                    const double yc = y + 0.5;
                    const double xs = p.x + (yc - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y);
                    return q.y < p.y ? xs <= centre : centre < xs;
                };
                const double c = p.y + (centre - p.x) * double(q.y - p.y) / double(q.x - p.x);
                int y = int(std::clamp(std::ceil(c - 0.5), double(lo), double(hi)));
                while (y > lo && under(y - 1))
                    --y;
                while (y < hi && !under(y))
                    ++y;
                top = y;
            }
            tops[size_t(x - x0)] = top;
        }
    }
    CPen pen(PS_SOLID, 0, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->ColumnSpans(x0, tops.data(), bottoms.data(), columns);
    if (old)
        dc->SelectObject(old);
}

// A pass of a frame drawn on a window's surface through a part of the surface the size of the
// frame. A window DC asks for a repaint of what each primitive wrote, and a pass of the 3-D
// picture or the time-frequency chart writes thousands of pieces; through the part, what the
// pass changed is gathered in bands of rows and asked for at the end, the bands of the same
// columns one below the other as one rectangle. The part's DC starts from the target's state
// and hands its texts' colours, background mode, alignment and mix mode back at the end. Any
// other target (a printer, a picture, a memory bitmap, a window DC with a clip) is drawn on as
// it is.
class InPlacePass {
public:
    InPlacePass(CDC* target, const RECT& frame) : m_target(target)
    {
        RECT clip;
        platform::ScreenSurface* surface = target->GetSurface();
        if (!surface || target->IsPrinting() || target->GetKind() != platform::DCKind::Window ||
            target->GetClipRect(&clip) || !m_part.CreateSurfacePart(target, frame))
            return;
        m_dc.CreateCompatibleDC(target);
        m_oldBitmap = m_dc.SelectObject(&m_part);
        if (!m_oldBitmap) {
            m_part.DeleteObject();
            return;
        }
        if (target->GetCurrentFont())
            m_dc.SelectObject(target->GetCurrentFont());
        if (target->GetCurrentPen())
            m_dc.SelectObject(target->GetCurrentPen());
        if (target->GetCurrentBrush())
            m_dc.SelectObject(target->GetCurrentBrush());
        m_dc.SetTextColor(target->GetTextColor());
        m_dc.SetBkColor(target->GetBkColor());
        m_dc.SetBkMode(target->GetBkMode());
        m_dc.SetTextAlign(target->GetTextAlign());
        m_dc.SetROP2(target->GetROP2());
        m_dc.MoveTo(target->GetCurrentPosition());
        m_damage.Reset(QRect(QPoint(frame.left, frame.top), QPoint(frame.right - 1, frame.bottom - 1)));
        m_dc.SetDamageRecorder(&m_damage);
        m_surface = surface;
    }
    ~InPlacePass()
    {
        if (!m_surface)
            return;
        m_dc.SetDamageRecorder(nullptr);
        m_target->SetTextColor(m_dc.GetTextColor());
        m_target->SetBkColor(m_dc.GetBkColor());
        m_target->SetBkMode(m_dc.GetBkMode());
        m_target->SetTextAlign(m_dc.GetTextAlign());
        m_target->SetROP2(m_dc.GetROP2());
        m_dc.SelectObject(m_oldBitmap);
        m_part.DeleteObject();  // lets go of the surface and its lock
        std::vector<QRect> bands;
        m_damage.AppendRects(bands);
        std::vector<QRect> parts;
        for (const QRect& b : bands) {
            if (!parts.empty() && parts.back().left() == b.left() && parts.back().right() == b.right() &&
                parts.back().bottom() + 1 == b.top())
                parts.back().setBottom(b.bottom());
            else
                parts.push_back(b);
        }
        for (const QRect& part : parts)
            m_surface->RequestRepaint(part);
    }
    InPlacePass(const InPlacePass&) = delete;
    InPlacePass& operator=(const InPlacePass&) = delete;

    // Where the pass draws.
    CDC* Dc() { return m_surface ? &m_dc : m_target; }

private:
    CDC* m_target;
    CBitmap m_part;
    CDC m_dc;
    CBitmap* m_oldBitmap = nullptr;
    platform::DamageBands m_damage;
    platform::ScreenSurface* m_surface = nullptr;
};

}  // namespace framedraw

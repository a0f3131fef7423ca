// Small drawing aids the graph frames share: label boxes that must not overlap, bounded tick
// loops and a pen selected for a scope.
#pragma once

#include "analysis/WaveFrame.h"
#include "platform/DC.h"

#include <algorithm>
#include <cmath>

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

}  // namespace framedraw

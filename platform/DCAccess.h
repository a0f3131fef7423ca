#pragma once

// What the device context's own files share: the image a raster DC draws into, and the
// rectangle helpers of its primitives. Only DC*.cpp include it.

#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <optional>

namespace platform::dcdetail {

inline RECT Normalized(int l, int t, int r, int b)
{
    return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

inline QRect ToQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

inline bool Inverting(int rop) { return rop == R2_NOT || rop == R2_XORPEN || rop == R2_NOTXORPEN; }

}  // namespace platform::dcdetail

// The image a raster DC draws into, with the surface's drawing lock held while it exists; asks
// the view for a repaint afterwards when the surface was drawn on.
class CDC::RasterAccess {
public:
    // With clipped, the image is the part inside the DC's clip rectangle, and coordinates are
    // passed through At() first; reading a source ignores the clip.
    explicit RasterAccess(const CDC& dc, bool clipped = true) : m_dc(dc)
    {
        if (dc.m_kind == platform::DCKind::Window && dc.m_surface) {
            m_lock.emplace(dc.m_surface->DrawLock());
            m_img = &dc.m_surface->Image();
        } else if (dc.m_kind == platform::DCKind::Memory && dc.m_bitmapImage) {
            m_img = dc.m_bitmapImage.get();
            // A part of a surface starts at its place on the surface.
            m_dx = dc.m_bitmapOrigin.x;
            m_dy = dc.m_bitmapOrigin.y;
        }
        if (m_img && m_img->isNull())
            m_img = nullptr;
        if (m_img && clipped && dc.m_hasClip) {
            const RECT& c = dc.m_clip;
            const QRect part = QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1))
                                   .intersected(m_img->rect().translated(m_dx, m_dy));
            if (part.isEmpty() || c.right <= c.left || c.bottom <= c.top) {
                m_img = nullptr;
                return;
            }
            m_full = m_img;
            const qsizetype bpl = m_img->bytesPerLine();
            uchar* origin = m_img->bits() + (part.top() - m_dy) * bpl + (part.left() - m_dx) * 4;
            m_view = QImage(origin, part.width(), part.height(), bpl, m_img->format());
            m_img = &m_view;
            m_dx = part.left();
            m_dy = part.top();
        }
    }
    POINT At(POINT p) const { return POINT{p.x - m_dx, p.y - m_dy}; }
    QRect At(const QRect& r) const { return r.translated(-m_dx, -m_dy); }
    int Dx() const { return m_dx; }
    int Dy() const { return m_dy; }
    ~RasterAccess()
    {
        if (m_img && !m_changed.isEmpty() && m_dc.m_kind == platform::DCKind::Window) {
            m_dc.m_surface->NoteWrite(m_changed);
            m_dc.m_surface->RequestRepaint(m_changed);
        }
    }
    QImage* Image() { return m_img; }
    // The pixels inside part (coordinates of Image()) may have changed; the repaint asks for
    // no more than that part of the surface.
    void Changed(const QRect& part)
    {
        if (!m_img)
            return;
        const QRect changed = part.intersected(m_img->rect()).translated(m_dx, m_dy);
        m_changed |= changed;
        if (m_dc.m_damage)
            m_dc.m_damage->Add(changed);
    }
    // The whole image may have changed.
    void Changed() { Changed(m_img ? m_img->rect() : QRect()); }

private:
    const CDC& m_dc;
    std::optional<platform::DrawLocker> m_lock;
    QImage* m_img = nullptr;
    QImage* m_full = nullptr;
    QImage m_view;
    int m_dx = 0, m_dy = 0;
    QRect m_changed;  // surface coordinates
};

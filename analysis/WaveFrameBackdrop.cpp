// The kept backdrop of a pane drawn in place: the plot box and its grid lines gathered, compared
// with the last pass's, restored or drawn, and what the pass draws over it recorded.
#include "analysis/WaveFrame.h"

#include "platform/ScreenSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The pixels of a RECT (right and bottom excluded).
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

std::int64_t Area(const QRect& r) { return std::int64_t(r.width()) * r.height(); }

}  // namespace

void CPlotBackdrop::Open(CDC* dc, platform::ScreenSurface* surface, const RECT& frame)
{
    m_dc = dc;
    m_surface = surface;
    m_flushed = false;
    m_reused = false;
    m_ops.clear();
    m_frame = frame;
    m_plot = QRect();
    m_markBefore = m_kept && surface ? surface->WriteMark(ToQRect(m_keptOps.front().rc)) : 0;
}

bool CPlotBackdrop::Box(CDC* dc, const RECT& plot)
{
    if (!Gathering(dc))
        return false;
    const CPen* pen = dc->GetCurrentPen();
    const CBrush* brush = dc->GetCurrentBrush();
    // Only a box that covers every pixel of itself with copies, inside the frame, and drawn
    // first can be kept.
    const bool keepable = m_ops.empty() && pen && brush && dc->GetROP2() == R2_COPYPEN &&
                          pen->Style() != PS_NULL && pen->Width() <= 1 && !brush->IsNull() &&
                          plot.left >= m_frame.left && plot.top >= m_frame.top &&
                          plot.right <= m_frame.right && plot.bottom <= m_frame.bottom &&
                          plot.left < plot.right && plot.top < plot.bottom;
    if (!keepable) {
        Flush(dc);
        m_dc = nullptr;  // nothing is kept from this pass
        m_kept = false;
        return false;
    }
    Op op;
    op.box = true;
    op.rc = plot;
    op.penStyle = pen->Style();
    op.penWidth = pen->Width();
    op.pen = pen->Color();
    op.brush = brush->Color();
    op.brushNull = false;
    m_ops.push_back(op);
    m_plot = ToQRect(plot);
    return true;
}

bool CPlotBackdrop::Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    if (!Gathering(dc) || m_ops.empty())
        return false;
    const CPen* pen = dc->GetCurrentPen();
    const bool thin = pen && pen->Style() != PS_NULL && pen->Width() <= 1 && dc->GetROP2() == R2_COPYPEN;
    // The pixels of a thin level or upright line: from its start up to its end, the end left out.
    QRect pixels;
    if (thin && x1 == x2 && y1 != y2)
        pixels = QRect(QPoint(x1, y1 < y2 ? y1 : y2 + 1), QPoint(x1, y1 < y2 ? y2 - 1 : y1));
    else if (thin && y1 == y2 && x1 != x2)
        pixels = QRect(QPoint(x1 < x2 ? x1 : x2 + 1, y1), QPoint(x1 < x2 ? x2 - 1 : x1, y1));
    const bool inside = !pixels.isEmpty() && m_plot.contains(pixels);
    if (!inside) {
        // Drawn at once: over the box only once the box is there. A line beside the box (the
        // last tick on its right edge) waits for nothing.
        const int m = (pen ? std::max(1, pen->Width()) : 1) / 2 + 2;
        const QRect reach = !pixels.isEmpty() ? pixels
                                              : QRect(QPoint(std::min(x1, x2) - m, std::min(y1, y2) - m),
                                                      QPoint(std::max(x1, x2) + m, std::max(y1, y2) + m));
        if (reach.intersects(m_plot))
            Flush(dc);
        return false;
    }
    Op op;
    op.rc = RECT{x1, y1, x2, y2};
    op.penStyle = pen->Style();
    op.penWidth = pen->Width();
    op.pen = pen->Color();
    m_ops.push_back(op);
    dc->MoveTo(x2, y2);
    return true;
}

void CPlotBackdrop::DrawOps(CDC* dc) const
{
    const POINT cp = dc->GetCurrentPosition();
    for (const Op& op : m_ops) {
        CPen pen(op.penStyle, op.penWidth, op.pen);
        CPen* oldPen = dc->SelectObject(&pen);
        if (op.box) {
            CBrush brush(op.brush);
            CBrush* oldBrush = dc->SelectObject(&brush);
            dc->Rectangle(&op.rc);
            if (oldBrush)
                dc->SelectObject(oldBrush);
        } else {
            dc->MoveTo(op.rc.left, op.rc.top);
            dc->LineTo(op.rc.right, op.rc.bottom);
        }
        if (oldPen)
            dc->SelectObject(oldPen);
    }
    dc->MoveTo(cp);
}

void CPlotBackdrop::Flush(CDC* dc)
{
    if (!Gathering(dc))
        return;
    m_flushed = true;
    m_reused = false;
    CBitmap* bitmap = dc->GetCurrentBitmap();
    QImage* part = bitmap ? bitmap->GetImage() : nullptr;
    const QRect frame = ToQRect(m_frame);
    if (m_ops.empty() || !part || !m_surface || part->size() != frame.size() ||
        part->format() != QImage::Format_RGB32) {
        DrawOps(dc);
        m_dc = nullptr;
        m_kept = false;
        return;
    }
    const QSize surfaceSize = m_surface->Size();
    const QRect local = m_plot.translated(-frame.topLeft());  // the box in the part
    const bool same = m_kept && m_ops == m_keptOps && std::memcmp(&m_frame, &m_keptFrame, sizeof m_frame) == 0 &&
                      surfaceSize == m_keptSurfaceSize && m_markBefore == m_keptMark &&
                      m_pixels.size() == m_plot.size();
    std::vector<QRect> parts;
    std::int64_t drawnOver = 0;
    if (same) {
        m_damage.AppendRects(parts);
        for (const QRect& r : parts)
            drawnOver += Area(r.intersected(m_plot));
    }
    if (same && 2 * drawnOver > Area(m_plot)) {
        // The last pass drew over most of the box: drawing the same backdrop again writes each
        // pixel once, where a copy back would read and write it. The kept pixels stay valid.
        DrawOps(dc);
        m_restored.Reset(QRect());
    } else if (same) {
        // The surface holds the backdrop but where the last pass drew: that is put back.
        m_restored = m_damage;
        const qsizetype bpl = part->bytesPerLine();
        for (const QRect& r : parts) {
            const QRect in = r.intersected(m_plot);
            for (int y = in.top(); y <= in.bottom(); ++y)
                std::memcpy(part->bits() + qsizetype(y - frame.top()) * bpl + qsizetype(in.left() - frame.left()) * 4,
                            m_pixels.constScanLine(y - m_plot.top()) + qsizetype(in.left() - m_plot.left()) * 4,
                            size_t(in.width()) * 4);
        }
        m_reused = true;
    } else {
        DrawOps(dc);
        m_pixels = part->copy(local);
        m_keptOps = m_ops;
        m_keptFrame = m_frame;
        m_keptSurfaceSize = surfaceSize;
        m_kept = !m_pixels.isNull();
        m_restored.Reset(QRect());
    }
    m_damage.Reset(m_plot);
    m_oldRecorder = dc->SetDamageRecorder(&m_damage);
}

bool CPlotBackdrop::Close(CDC* dc, std::vector<QRect>& repaint)
{
    if (!m_dc || m_dc != dc)
        return false;
    Flush(dc);
    if (!m_dc)
        return false;  // the flush gave up
    m_dc = nullptr;
    dc->SetDamageRecorder(m_oldRecorder);
    m_oldRecorder = nullptr;
    if (!m_kept)
        return false;
    // The margins, drawn whole every pass.
    const QRect f = ToQRect(m_frame);
    const QRect& p = m_plot;
    const QRect margins[] = {QRect(QPoint(f.left(), f.top()), QPoint(f.right(), p.top() - 1)),
                             QRect(QPoint(f.left(), p.bottom() + 1), QPoint(f.right(), f.bottom())),
                             QRect(QPoint(f.left(), p.top()), QPoint(p.left() - 1, p.bottom())),
                             QRect(QPoint(p.right() + 1, p.top()), QPoint(f.right(), p.bottom()))};
    for (const QRect& m : margins)
        if (!m.isEmpty())
            repaint.push_back(m);
    if (!m_reused) {
        repaint.push_back(p);
    } else {
        // What was put back and what was drawn, band by band; neighbouring bands of about the
        // same columns go as one.
        platform::DamageBands changed = m_damage;
        std::vector<QRect> bands;
        m_restored.AppendRects(bands);
        for (const QRect& r : bands)
            changed.Add(r);
        bands.clear();
        changed.AppendRects(bands);
        const size_t first = repaint.size();
        for (const QRect& r : bands) {
            if (repaint.size() > first) {
                QRect& last = repaint.back();
                const QRect joined = last | r;
                if (last.bottom() + 1 == r.top() && Area(joined) - Area(last) - Area(r) <= (Area(last) + Area(r)) / 4) {
                    last = joined;
                    continue;
                }
            }
            repaint.push_back(r);
        }
    }
    m_keptMark = m_surface->WriteMark(m_plot);
    return true;
}

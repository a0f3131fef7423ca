// The kept backdrop of a pane drawn in place: the plot box and its grid lines gathered, compared
// with the last pass's, restored or drawn, and what the pass draws over it recorded.
#include "analysis/WaveFrame.h"

#include "platform/ScreenSurface.h"
#include "platform/core/RowCopy.h"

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
    m_same = false;
    m_ops.clear();
    m_frame = frame;
    m_plot = QRect();
    m_markBefore = m_kept && surface ? surface->WriteMark(ToQRect(m_keptOps.front().rc)) : 0;
    m_recording = false;
    m_marginsOpen = false;
    m_marginsKept = false;
    m_marginsForeign = false;
    m_marginOps.clear();
    m_marginRedraw.clear();
    m_frameMarkBefore = m_marginsValid && surface ? surface->WriteMark(ToQRect(frame)) : 0;
}

void CPlotBackdrop::OpenOnce(CDC* dc, const RECT& frame)
{
    Open(dc, nullptr, frame);
    if (m_stillSurface)
        m_frameMarkBefore = m_stillFrameMarkBefore;  // read before the pass's part was made
}

bool CPlotBackdrop::FlushUnder(CDC* dc, const POINT* points, const int* counts, CPen* const* pens, int runs,
                               const CDC::SpanRun* spans, int spanCount)
{
    if (!Gathering(dc) || m_surface || m_ops.empty() || !m_ops.front().box)
        return false;
    // Each of them as the calls the list stands for would draw it: thin solid pens only.
    thread_local std::vector<CDC::BoxPart> parts;
    parts.clear();
    for (const Op& op : m_ops) {
        if (op.penStyle != PS_SOLID || op.penWidth > 1 || (op.box && op.brushNull))
            return false;
        parts.push_back(CDC::BoxPart{op.rc, op.pen, op.brush, !op.box});
    }
    m_flushed = true;
    m_dc = nullptr;
    m_kept = false;
    // Margins kept from the last pass on a surface in place: cleared and drawn again where
    // they changed, before anything else is drawn.
    ResolveMargins(dc);
    m_marginsValid = false;  // until EndStill
    // On a surface in place, what the last such pass left there may stand: the list is written
    // again only where that pass drew over it.
    platform::DamageBands* const recorder = dc->SetDamageRecorder(nullptr);
    platform::DamageBands* const before = m_recording ? m_oldRecorder : recorder;
    m_recording = false;
    m_oldRecorder = nullptr;
    const bool still = m_stillSurface && !before;
    const bool reuse = still && m_still.valid && m_ops == m_still.ops &&
                       std::memcmp(&m_frame, &m_still.frame, sizeof m_frame) == 0 &&
                       m_stillSurface->Size() == m_still.surfaceSize && m_stillMarkBefore == m_still.mark;
    m_still.valid = false;  // until this pass ends
    m_stillReused = reuse;
    thread_local std::vector<QRect> staleBands;
    thread_local std::vector<RECT> stale;
    staleBands.clear();
    stale.clear();
    if (reuse)
        m_still.drawn.AppendRects(staleBands);
    const QRect box = ToQRect(m_ops.front().rc);
    for (const QRect& band : staleBands) {
        const QRect r = band.intersected(box);
        if (!r.isEmpty())
            stale.push_back(RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    // What the curves write, and from now on whatever the pass draws into the frame.
    if (still)
        m_stillDrawn.Reset(ToQRect(m_frame));
    dc->BoxUnderCurves(parts.data(), int(parts.size()), points, counts, pens, runs, spans, spanCount,
                       stale.data(), reuse ? int(stale.size()) : -1, still ? &m_stillDrawn : nullptr);
    if (!still) {
        dc->SetDamageRecorder(before);
        return true;
    }
    dc->SetDamageRecorder(&m_stillDrawn);
    m_stillPass = true;
    m_stillDC = dc;
    m_still.ops = m_ops;
    m_still.frame = m_frame;
    m_still.surfaceSize = m_stillSurface->Size();
    return true;
}

void CPlotBackdrop::ArmStill(platform::ScreenSurface* surface, const RECT& frame)
{
    m_stillSurface = surface;
    m_stillPass = false;
    m_stillDC = nullptr;
    m_stillMarkBefore =
        surface && m_still.valid && !m_still.ops.empty() ? surface->WriteMark(ToQRect(m_still.ops.front().rc)) : 0;
    m_stillFrameMarkBefore = surface && m_marginsValid ? surface->WriteMark(ToQRect(frame)) : 0;
}

void CPlotBackdrop::EndStill(CDC* dc)
{
    if (m_stillPass && m_stillDC == dc && m_stillSurface) {
        dc->SetDamageRecorder(nullptr);
        std::swap(m_still.drawn, m_stillDrawn);
        m_still.mark = m_stillSurface->WriteMark(ToQRect(m_still.ops.front().rc));
        m_still.valid = true;
        KeepMargins(m_still.drawn);
        m_keptFrame = m_frame;
        m_keptSurfaceSize = m_stillSurface->Size();
        m_marginsValid = m_marginsOpen && !m_marginsForeign;
        m_keptFrameMark = m_stillSurface->WriteMark(ToQRect(m_frame));
    }
    m_stillSurface = nullptr;
    m_stillPass = false;
    m_stillDC = nullptr;
}

bool CPlotBackdrop::Rect(CDC* dc, int l, int t, int r, int b)
{
    if (!Gathering(dc) || m_surface || m_ops.empty())
        return false;
    const CPen* pen = dc->GetCurrentPen();
    const CBrush* brush = dc->GetCurrentBrush();
    if (!pen || !brush || pen->Style() != PS_SOLID || pen->Width() > 1 || brush->IsNull() ||
        dc->GetROP2() != R2_COPYPEN)
        return false;
    Op op;
    op.box = true;
    op.rc = RECT{l, t, r, b};
    op.penStyle = pen->Style();
    op.penWidth = pen->Width();
    op.pen = pen->Color();
    op.brush = brush->Color();
    m_ops.push_back(op);
    return true;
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
    if (!m_surface && FlushUnder(dc, nullptr, nullptr, nullptr, 0))
        return;  // a pass that keeps nothing: the list in one go
    m_flushed = true;
    m_reused = false;
    m_same = false;
    ResolveMargins(dc);
    CBitmap* bitmap = dc->GetCurrentBitmap();
    QImage* part = bitmap ? bitmap->GetImage() : nullptr;
    const QRect frame = ToQRect(m_frame);
    if (m_ops.empty() || !part || !m_surface || part->size() != frame.size() ||
        part->format() != QImage::Format_RGB32) {
        DrawOps(dc);
        if (m_recording)
            dc->SetDamageRecorder(m_oldRecorder);
        m_recording = false;
        m_dc = nullptr;
        m_kept = false;
        m_marginsValid = false;
        return;
    }
    const QSize surfaceSize = m_surface->Size();
    const QRect local = m_plot.translated(-frame.topLeft());  // the box in the part
    const bool same = m_kept && m_ops == m_keptOps && std::memcmp(&m_frame, &m_keptFrame, sizeof m_frame) == 0 &&
                      surfaceSize == m_keptSurfaceSize && m_markBefore == m_keptMark &&
                      m_pixels.size() == m_plot.size();
    std::vector<QRect> parts;
    if (same)
        m_damage.AppendRects(parts);
    m_same = same;
    if (same) {
        // The surface holds the backdrop but where the last pass drew: that is put back, row by
        // row from the kept copy's few kinds of rows (ShareRows), which stay in the cache, so
        // that each pixel costs about its write, however much of the box the last pass reached.
        m_restored = m_damage;
        const qsizetype bpl = part->bytesPerLine();
        // The last row of a band fetches the first row of the next.
        platform::RowCopiesAhead rows;
        for (const QRect& r : parts) {
            const QRect in = r.intersected(m_plot);
            for (int y = in.top(); y <= in.bottom(); ++y)
                rows.Copy(part->bits() + qsizetype(y - frame.top()) * bpl + qsizetype(in.left() - frame.left()) * 4,
                          m_pixels.constScanLine(m_rowFrom[size_t(y - m_plot.top())]) +
                              qsizetype(in.left() - m_plot.left()) * 4,
                          size_t(in.width()) * 4);
        }
        rows.Finish();
        m_reused = true;
    } else {
        DrawOps(dc);
        m_pixels = part->copy(local);
        ShareRows();
        m_keptOps = m_ops;
        m_keptFrame = m_frame;
        m_keptSurfaceSize = surfaceSize;
        m_kept = !m_pixels.isNull();
        m_restored.Reset(QRect());
    }
    // The whole frame: what the pass draws into the margins from now on is known to the next.
    m_damage.Reset(frame);
    platform::DamageBands* before = dc->SetDamageRecorder(&m_damage);
    if (!m_recording)
        m_oldRecorder = before;
    m_recording = true;
}

void CPlotBackdrop::ShareRows()
{
    // Rows are compared with the few kinds found so far; a box with more kinds than that keeps
    // the rest as they are.
    constexpr std::size_t kMaxKinds = 32;
    const int h = m_pixels.height();
    const std::size_t bytes = std::size_t(std::max(0, m_pixels.width())) * 4;
    m_rowFrom.assign(std::size_t(std::max(0, h)), 0);
    std::vector<int> kinds;
    for (int y = 0; y < h; ++y) {
        const uchar* row = m_pixels.constScanLine(y);
        int from = y;
        for (int k : kinds)
            if (std::memcmp(m_pixels.constScanLine(k), row, bytes) == 0) {
                from = k;
                break;
            }
        if (from == y && kinds.size() < kMaxKinds)
            kinds.push_back(y);
        m_rowFrom[std::size_t(y)] = from;
    }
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
    m_recording = false;
    if (!m_kept) {
        m_marginsValid = false;
        return false;
    }
    const QRect& p = m_plot;
    const std::vector<QRect> margins = KeepMargins(m_damage);
    if (m_marginsKept) {
        // Only what was cleared and drawn again, and what was drawn after the Flush.
        repaint.insert(repaint.end(), m_marginRedraw.begin(), m_marginRedraw.end());
        repaint.insert(repaint.end(), m_lateDamage.begin(), m_lateDamage.end());
    } else {
        repaint.insert(repaint.end(), margins.begin(), margins.end());
    }
    if (!m_same) {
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
    m_keptFrameMark = m_surface->WriteMark(ToQRect(m_frame));
    return true;
}

// --- the margins -------------------------------------------------------------------------------

std::vector<QRect> CPlotBackdrop::KeepMargins(const platform::DamageBands& drawn)
{
    // What this pass drew into the margins after its Flush, which the next pass clears.
    const std::vector<QRect> margins = MarginBands();
    std::vector<QRect> late;
    drawn.AppendRects(late);
    m_lateDamage.clear();
    for (const QRect& r : late)
        for (const QRect& m : margins)
            if (r.intersects(m))
                m_lateDamage.push_back(r.intersected(m));
    m_keptMarginOps.swap(m_marginOps);
    m_marginOps.clear();
    m_keptPlot = m_plot;
    m_keptMarginFill = m_marginFill;
    m_marginsValid = m_marginsOpen && !m_marginsForeign;
    return margins;
}

bool CPlotBackdrop::MarginOp::Same(const MarginOp& o) const
{
    return text == o.text && x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && align == o.align &&
           color == o.color && bkColor == o.bkColor && bkMode == o.bkMode && penStyle == o.penStyle &&
           chars == o.chars && std::memcmp(&font, &o.font, sizeof font) == 0;
}

std::vector<QRect> CPlotBackdrop::MarginBands() const
{
    std::vector<QRect> bands;
    const QRect f = ToQRect(m_frame);
    const QRect& p = m_plot;
    const QRect all[] = {QRect(QPoint(f.left(), f.top()), QPoint(f.right(), p.top() - 1)),
                         QRect(QPoint(f.left(), p.bottom() + 1), QPoint(f.right(), f.bottom())),
                         QRect(QPoint(f.left(), p.top()), QPoint(p.left() - 1, p.bottom())),
                         QRect(QPoint(p.right() + 1, p.top()), QPoint(f.right(), p.bottom()))};
    for (const QRect& m : all)
        if (!m.isEmpty())
            bands.push_back(m);
    return bands;
}

bool CPlotBackdrop::Margins(CDC* dc, COLORREF fill)
{
    // On the surface of a kept backdrop, or of a pass that keeps none drawn in place.
    platform::ScreenSurface* const surface = m_surface ? m_surface : m_stillSurface;
    if (!Gathering(dc) || m_ops.empty() || m_marginsOpen || !surface)
        return false;
    m_marginsOpen = true;
    m_marginFill = fill;
    // Anything but the list drawn into the margins before the Flush is seen there.
    m_preDamage.Reset(ToQRect(m_frame));
    m_oldRecorder = dc->SetDamageRecorder(&m_preDamage);
    m_recording = true;
    m_marginsKept = m_marginsValid && std::memcmp(&m_frame, &m_keptFrame, sizeof m_frame) == 0 &&
                    m_plot == m_keptPlot && surface->Size() == m_keptSurfaceSize && fill == m_keptMarginFill &&
                    m_frameMarkBefore == m_keptFrameMark;
    if (!m_marginsKept) {
        platform::DamageBands* recorder = dc->SetDamageRecorder(nullptr);
        for (const QRect& m : MarginBands())
            dc->FillSolidRect(m.left(), m.top(), m.width(), m.height(), fill);
        dc->SetDamageRecorder(recorder);
    }
    return true;
}

void CPlotBackdrop::TakeMarginOp(CDC* dc, MarginOp&& op)
{
    if (!m_marginsKept) {
        // Drawn as it comes, as by a fresh pass, and kept in the list for the next.
        platform::DamageBands* recorder = dc->SetDamageRecorder(nullptr);
        DrawMarginOp(dc, op);
        dc->SetDamageRecorder(recorder);
    }
    m_marginOps.push_back(std::move(op));
}

bool CPlotBackdrop::MarginText(CDC* dc, int x, int y, const std::string& text)
{
    if (!m_marginsOpen || !Gathering(dc) || text.empty())
        return false;
    const CFont* font = dc->GetCurrentFont();
    MarginOp op;
    if (!font || font->GetLogFont(&op.font) == 0)
        return false;
    op.text = true;
    op.x1 = op.x2 = x;
    op.y1 = op.y2 = y;
    op.chars = text;
    op.align = dc->GetTextAlign();
    op.color = dc->GetTextColor();
    op.bkColor = dc->GetBkColor();
    op.bkMode = dc->GetBkMode();
    const std::size_t i = m_marginOps.size();
    if (i < m_keptMarginOps.size() && m_keptMarginOps[i].Same(op)) {
        op.box = m_keptMarginOps[i].box;
    } else {
        // The cell, and for glyphs that reach past it the cell's height around it.
        const RECT b = dc->GetTextBox(x, y, text);
        const int h = std::max(0, int(b.bottom - b.top));
        op.box = QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)).adjusted(-h, -h, h, h);
    }
    TakeMarginOp(dc, std::move(op));
    return true;
}

bool CPlotBackdrop::MarginLine(CDC* dc, int x1, int y1, int x2, int y2)
{
    if (!m_marginsOpen || !Gathering(dc))
        return false;
    const CPen* pen = dc->GetCurrentPen();
    if (!pen || pen->Style() == PS_NULL || pen->Width() > 1 || dc->GetROP2() != R2_COPYPEN)
        return false;
    QRect pixels;
    if (x1 == x2 && y1 != y2)
        pixels = QRect(QPoint(x1, y1 < y2 ? y1 : y2 + 1), QPoint(x1, y1 < y2 ? y2 - 1 : y1));
    else if (y1 == y2 && x1 != x2)
        pixels = QRect(QPoint(x1 < x2 ? x1 : x2 + 1, y1), QPoint(x1 < x2 ? x2 - 1 : x1, y1));
    if (pixels.isEmpty() || pixels.intersects(m_plot))
        return false;
    MarginOp op;
    op.text = false;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.color = pen->Color();
    op.penStyle = pen->Style();
    op.box = pixels;
    TakeMarginOp(dc, std::move(op));
    dc->MoveTo(x2, y2);
    return true;
}

void CPlotBackdrop::DrawMarginOp(CDC* dc, const MarginOp& op)
{
    if (!op.text) {
        CPen pen(op.penStyle, 0, op.color);
        CPen* oldPen = dc->SelectObject(&pen);
        const int rop = dc->SetROP2(R2_COPYPEN);
        const POINT cp = dc->GetCurrentPosition();
        dc->MoveTo(op.x1, op.y1);
        dc->LineTo(op.x2, op.y2);
        dc->MoveTo(cp);
        dc->SetROP2(rop);
        if (oldPen)
            dc->SelectObject(oldPen);
        return;
    }
    // The font it was drawn with: mostly the one selected still, else one made once.
    CFont* font = nullptr;
    LOGFONTW current;
    const CFont* selected = dc->GetCurrentFont();
    if (!selected || selected->GetLogFont(&current) == 0 || std::memcmp(&current, &op.font, sizeof current) != 0) {
        for (const auto& f : m_fonts) {
            LOGFONTW lf;
            if (f->GetLogFont(&lf) && std::memcmp(&lf, &op.font, sizeof lf) == 0) {
                font = f.get();
                break;
            }
        }
        if (!font) {
            auto made = std::make_unique<CFont>();
            if (!made->CreateFontIndirect(&op.font))
                return;
            if (m_fonts.size() >= 8)
                m_fonts.erase(m_fonts.begin());
            m_fonts.push_back(std::move(made));
            font = m_fonts.back().get();
        }
    }
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    const UINT align = dc->SetTextAlign(op.align);
    const COLORREF color = dc->SetTextColor(op.color);
    const COLORREF bk = dc->SetBkColor(op.bkColor);
    const int mode = dc->SetBkMode(op.bkMode);
    dc->TextOut(op.x1, op.y1, op.chars);
    dc->SetBkMode(mode);
    dc->SetBkColor(bk);
    dc->SetTextColor(color);
    dc->SetTextAlign(align);
    if (font && oldFont)
        dc->SelectObject(oldFont);
}

void CPlotBackdrop::ResolveMargins(CDC* dc)
{
    if (!m_marginsOpen)
        return;
    const std::vector<QRect> margins = MarginBands();
    std::vector<QRect> written;
    m_preDamage.AppendRects(written);
    for (const QRect& r : written)
        for (const QRect& m : margins)
            if (r.intersects(m))
                m_marginsForeign = true;
    if (!m_marginsKept)
        return;
    // The surface holds the margins of the last pass: where an item differs from the last
    // pass's, and where the last pass drew after its Flush, they are cleared and every item
    // that may reach there is drawn again (clipped there, in order); elsewhere they stand.
    std::vector<QRect> parts = m_lateDamage;
    const std::size_t n = std::max(m_marginOps.size(), m_keptMarginOps.size());
    for (std::size_t i = 0; i < n; ++i) {
        const bool had = i < m_keptMarginOps.size(), has = i < m_marginOps.size();
        if (had && has && m_keptMarginOps[i].Same(m_marginOps[i]))
            continue;
        if (had)
            parts.push_back(m_keptMarginOps[i].box);
        if (has)
            parts.push_back(m_marginOps[i].box);
    }
    // Overlapping parts join, so that no pixel is drawn twice.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < parts.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                if (parts[i].intersects(parts[j])) {
                    parts[i] |= parts[j];
                    parts.erase(parts.begin() + std::ptrdiff_t(j));
                    joined = true;
                    break;
                }
    }
    platform::DamageBands* recorder = dc->SetDamageRecorder(nullptr);
    RECT clip;
    const BOOL clipped = dc->GetClipRect(&clip);
    for (const QRect& part : parts)
        for (const QRect& m : margins) {
            const QRect q = part.intersected(m);
            if (q.isEmpty())
                continue;
            m_marginRedraw.push_back(q);
            dc->IntersectClipRect(q.left(), q.top(), q.right() + 1, q.bottom() + 1);
            dc->FillSolidRect(q.left(), q.top(), q.width(), q.height(), m_marginFill);
            for (const MarginOp& op : m_marginOps)
                if (op.box.intersects(q))
                    DrawMarginOp(dc, op);
            dc->SelectClipRgn(nullptr);
            if (clipped)
                dc->IntersectClipRect(&clip);
        }
    dc->SetDamageRecorder(recorder);
}

// The time-frequency chart: layout, the full picture (from the waterfall's re-analysis or its
// slice store), the live picture that fills and then scrolls, the columns as vertical runs of
// colour, the repeat-play line, overlay markers and the pointer.
#include "analysis/FFTMapFrame.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameContext.h"
#include "common/Saturate.h"
#include "res/Menus.h"
#include "ui/DrawHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws the time-frequency chart as a flat waterfall. DrawMapLayout gives the floor no depth
// offset, so time runs left to right, frequency runs bottom to top, and the inherited conversions
// work on a rectangle. Draw picks one of three paths: a full redraw in run mode 0, only the moving
// play line during repeat play, or the live picture, which fills columns from the left and then
// scrolls the plot left. Each column becomes vertical runs of one colour, merged per pixel row
// from cached bin rows and flushed in one call where possible. The pointer slots reuse the
// waterfall's selection fields with an upright box.
int Trunc(double v) { return SaturateToInt(v); }

// Gives the time span of the current zoom level, used to format the labels; it is 10 without a
// context.
double ZoomSpan(const IFrameContext* ctx)
{
    return ctx ? ctx->WaveRange(std::clamp(ctx->ZoomDepth(), 0, FRAME_ZOOM_LEVELS - 1)) : 10.0;
}

}  // namespace

// Clears the column state that ScrollAndLabel carries from one column to the next.
void CFFTMapFrame::Init(IFrameContext* context)
{
    CFFT3DFrame::Init(context);
    m_nFrameClass = FRAME_CLASS_MAP;
    m_nFrameKind = FRAME_MAP;
    m_nScrollSinceLabel = 0;
    m_bColumnDrawn = 0;
    m_nLastColumnX = m_nLastColumnNo = 0;
}

// --- the pass --------------------------------------------------------------------------------------

BOOL CFFTMapFrame::Draw(CDC* target, CDC*)
{
    SetSliceBins();
    PrepareAxis();
    const ForgetWaiting forget{*this};
    framedraw::InPlacePass inPlace(target, m_rcFrame);
    CDC* dc = inPlace.Dc();
    const framedraw::ClipTo clip(dc, m_rcFrame);
    if (m_nRunMode == 0)
        return Redraw(dc);
    if (AudioState().bRepeatPlay) {
        DrawMapPlayLine(dc);
        return TRUE;
    }
    return DrawMapLive(dc);
}

// The background wipes the play line, cross-hair and shape, so their flags are cleared; otherwise
// the next R2_NOT draw would try to erase marks that are gone. Nothing is drawn without room, a
// loaded file or a waterfall source, and the axes go on after the columns.
BOOL CFFTMapFrame::Redraw(CDC* dc)
{
    DrawBackground(dc);
    m_bPlayLineOn = 0;
    m_bCrossDrawn = 0;
    m_bSelShapeOn = 0;
    if (!DrawMapLayout(dc, m_fYMax, m_fYMin) || !AudioState().bFileLoaded || !WaterfallSource())
        return FALSE;
    const BOOL result = DrawAllColumns(dc);
    DrawTimeAxis(dc, m_nFloorLeft, m_nFloorBack, m_nFloorRight, m_nFloorFront);
    DrawFreqAxis(dc, m_nFloorRight, m_nFloorBack, m_nFloorRight, m_nFloorFront, 3);
    return result;
}

// Margins are 15 character widths left, 10 right, one line on top, and two lines plus 3 pixels
// below. With 8-pixel characters in a frame 0..800 wide, the plot runs from 120 to 720. A frame
// too small fails. The floor fields describe this rectangle with m_nDepthDx 0.
BOOL CFFTMapFrame::DrawMapLayout(CDC* dc, double max, double min)
{
    m_nLabelEnd = 0;
    m_rcPlot = m_rcFrame;
    const bool printing = dc->IsPrinting();
    if (!printing)
        dc->FillSolidRect(&m_rcFrame, m_crWindow);
    const int w = m_nCharWidth, h = m_nCharHeight;
    const int left = m_rcFrame.left + 15 * w, right = m_rcFrame.right - 10 * w;
    const int top = m_rcFrame.top + h, bottom = m_rcFrame.bottom - 2 * h - 3;
    if (right < left || bottom < top)
        return FALSE;
    m_nFloorLeft = left;
    m_nFloorRight = right;
    m_nFloorBack = top;
    m_nFloorFront = bottom;
    m_nDepthDx = 0;
    m_nBoxX[0] = m_nBoxX[2] = left;
    m_nBoxX[1] = m_nBoxX[3] = right;
    m_nBoxY[0] = m_nBoxY[2] = top;
    m_nBoxY[1] = m_nBoxY[3] = bottom;
    {
        CPen pen(PS_SOLID, 0, printing ? 0x000000 : m_crFrame);
        CBrush brush(printing ? 0xFFFFFF : m_crPlot);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->Rectangle(left, top, right, bottom);
        if (oldBrush)
            dc->SelectObject(oldBrush);
        if (oldPen)
            dc->SelectObject(oldPen);
    }
    DrawFreqAxis(dc, right, top, right, bottom, 1);
    DrawColorScale(dc, top, bottom, max, min, TRUE);
    dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
    dc->TextOut(left, top, "Ch" + std::to_string(m_nChannel == 1 ? 2 : 1));
    return TRUE;
}

// Restarts the column state, draws every stored slice, and sets m_bDrawn, which Track requires.
BOOL CFFTMapFrame::DrawAllColumns(CDC* dc)
{
    if (!m_pData)
        return FALSE;
    m_nSliceNo = 0;
    m_nScrollSinceLabel = 0;
    m_bColumnDrawn = 0;
    m_dScrollFracX = 0.0;
    DrawSlicesFromFile(dc);
    m_bDrawn = 1;
    if (InOverlayMode())
        DrawMarkers(dc);
    return TRUE;
}

void CFFTMapFrame::DrawStoredSlice(CDC* dc, const float* levels, int k, int)
{
    DrawColumn(dc, k, ShownLevels(levels), m_fYMax, m_fYMin);
}

BOOL CFFTMapFrame::DrawMapLive(CDC* dc)
{
    // Once the plot is full, waiting columns are scrolled in together: one move of the
    // picture for all of them (unless a column still owes the label of the filling).
    const int n = m_nSliceCount > 0 ? m_nSliceCount : 1;
    // Batching needs waiting columns, no pending full redraw, data and a full plot. In a running
    // mode it is skipped while the last label ends more than 15 characters short of the right
    // edge, so that a single column can place the next label. The waiting levels lie
    // m_nWaitingPoints floats apart, and the current slice comes last.
    if (m_nWaiting > 0 && !m_bFullRedraw && m_pData && m_nSliceNo >= n &&
        !(m_nLabelEnd < m_nFloorRight - 15 * m_nCharWidth && RunMode() != 0)) {
        const int count = m_nWaiting + 1;
        std::vector<const float*> levels(static_cast<size_t>(count));
        for (int k = 0; k + 1 < count; ++k)
            levels[size_t(k)] = m_pWaiting + size_t(k) * size_t(m_nWaitingPoints);
        levels[size_t(count) - 1] = m_pData;
        DrawScrolledColumns(dc, levels.data(), m_pWaitingTicks, count);
        m_nWaiting = 0;
        return TRUE;
    }
    return ForEachLiveTurn([&](const float* levels) { return DrawMapLiveTurn(dc, levels); });
}

// A pending full redraw only clears and lays out the plot and restarts the column count; this
// turn's levels are not drawn.
BOOL CFFTMapFrame::DrawMapLiveTurn(CDC* dc, const float* levels)
{
    if (m_bFullRedraw) {
        DrawBackground(dc);
        m_nSliceNo = 0;
        m_nScrollSinceLabel = 0;
        m_bColumnDrawn = 0;
        m_dScrollFracX = 0.0;
        if (!DrawMapLayout(dc, m_fYMax, m_fYMin))
            return FALSE;
        m_bFullRedraw = 0;
        return TRUE;
    }
    DrawColumn(dc, m_nSliceNo, levels, m_fYMax, m_fYMin);
    ++m_nSliceNo;
    return TRUE;
}

// --- columns ---------------------------------------------------------------------------------------

int CFFTMapFrame::LabelY() const
{
    return m_nFloorFront + (ShowsClockTime() ? m_nCharHeight / 2 : 4);
}

void CFFTMapFrame::DrawColumn(CDC* dc, int i, const float* levels, double max, double min)
{
    if (!m_pData || !levels)
        return;
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    int x0 = 0, x1 = 0;
    ScrollAndLabel(dc, i, &x0, &x1);
    DrawColumnLevels(dc, levels, x0, x1, m_nFloorBack, m_nFloorFront, max, min);
    // In a running mode, a time label goes at the column's right edge when the last label ended
    // before that edge and 15 characters of room remain. The next label may start only after this
    // text plus 10 characters, so x1 200 with 8 characters of 7 pixels gives 326.
    if (RunMode() == 0 || !(m_nLabelEnd < x1) || !(m_nLabelEnd < m_nFloorRight - 15 * m_nCharWidth))
        return;
    std::string text;
    FormatTimeLabel(text, GetSliceTime(), 0.0, ZoomSpan(m_pContext), 0);
    CPen pen(PS_SOLID, 0, LineColor(dc));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, m_nFloorFront);
    dc->LineTo(x1, m_nFloorFront + 4);
    if (old)
        dc->SelectObject(old);
    dc->TextOut(x1, LabelY(), text);
    m_nLabelEnd = x1 + int(text.size() + 10) * m_nCharWidth;
}

// While filling (i below n), column i spans from the previous column's right edge, or from L for
// the first, to L + (R - L)(i + 1)/n rounded. With L 100, R 700 and n 300, column 0 spans
// 100..102. Once the plot is full, it scrolls left by the next shift and the new column takes the
// freed strip at the right.
void CFFTMapFrame::ScrollAndLabel(CDC* dc, int i, int* x0, int* x1)
{
    const int n = m_nSliceCount > 0 ? m_nSliceCount : 1;
    const int L = m_nFloorLeft, R = m_nFloorRight;
    if (i < n) {
        *x0 = m_bColumnDrawn ? m_nLastColumnX : L;
        *x1 = Trunc(L + double(R - L) * (i + 1) / n + 0.5);
        m_nLastColumnX = *x1;
        m_nLastColumnNo = i;
        return;
    }
    const int s = NextColumnShift(i);
    const RECT area = ColumnScrollArea();
    if (s > 0)
        dc->ScrollDC(-s, 0, &area, &area);
    FillAndLabelScrolledStrip(dc, s);
    *x0 = R - s;
    *x1 = R;
}

// The step is one slice's width times the number of slices since the last drawn one, so skipped
// indexes still move the picture. Below half a pixel per slice, the fraction is carried: with 100
// pixels and 400 slices each step is 0.25, and every fourth step gives a 1-pixel shift. The result
// stays within 0..R - L.
int CFFTMapFrame::NextColumnShift(int i)
{
    const int n = m_nSliceCount > 0 ? m_nSliceCount : 1;
    const int L = m_nFloorLeft, R = m_nFloorRight;
    // Narrow columns carry the fraction of a pixel on, so that the picture keeps moving.
    const double step = double(R - L) * (double(i) - m_nLastColumnNo) / n;
    int s;
    if (double(R - L) / n < 0.5) {
        m_dScrollFracX += step;
        s = Trunc(m_dScrollFracX);
        m_dScrollFracX -= s;
    } else {
        s = Trunc(step + 0.5);
    }
    m_nLastColumnNo = i;
    return std::clamp(s, 0, std::max(0, R - L));
}

// Covers the floor plus the label strip under it, so labels and ticks scroll with the columns. The
// strip is one line plus 3 pixels, with half a line more for clock times.
RECT CFFTMapFrame::ColumnScrollArea() const
{
    const int h = m_nCharHeight;
    return RECT{m_nFloorLeft, m_nFloorBack, m_nFloorRight,
                m_nFloorFront + h + 3 + (ShowsClockTime() ? h / 2 : 0)};
}

// Fills the strip freed by a scroll of s pixels and adds s to the count since the last label.
// After more than 15 character widths, a new label is written ending at the right edge, with its
// tick at the label's start.
void CFFTMapFrame::FillAndLabelScrolledStrip(CDC* dc, int s)
{
    const int R = m_nFloorRight;
    const RECT area = ColumnScrollArea();
    if (s > 0)
        dc->FillSolidRect(R - s, area.top, s, area.bottom - area.top,
                          dc->IsPrinting() ? 0xFFFFFF : m_crWindow);
    m_nScrollSinceLabel += s;
    if (m_nScrollSinceLabel > 15 * m_nCharWidth) {
        std::string text;
        FormatTimeLabel(text, GetSliceTime(), 0.0, ZoomSpan(m_pContext), 0);
        dc->SetTextAlign(TA_RIGHT | TA_TOP);
        dc->TextOut(R, LabelY(), text);
        dc->SetTextAlign(TA_LEFT | TA_TOP);
        CPen pen(PS_SOLID, 0, LineColor(dc));
        CPen* old = dc->SelectObject(&pen);
        const int tick = R - m_nCharWidth * int(text.size());
        dc->MoveTo(tick, m_nFloorFront);
        dc->LineTo(tick, m_nFloorFront + 4);
        if (old)
            dc->SelectObject(old);
        m_nScrollSinceLabel = 0;
    }
}

void CFFTMapFrame::DrawScrolledColumns(CDC* dc, const float* const* levels, const int* ticks, int count)
{
    // What column k draws moves on with the scrolls of the columns after it, and what would
    // leave the plot falls out: scrolled once by all of them, column k is drawn where the later
    // scrolls would take it, clipped to the part of the area that keeps it.
    std::vector<int> shifts(static_cast<size_t>(std::max(0, count)));
    int total = 0;
    for (int k = 0; k < count; ++k) {
        // The shifts are taken in column order, so NextColumnShift's carried state advances
        // exactly as it would for single columns.
        shifts[size_t(k)] = NextColumnShift(m_nSliceNo + k);
        total += shifts[size_t(k)];
    }
    const RECT area = ColumnScrollArea();
    if (total > 0)
        dc->ScrollDC(-total, 0, &area, &area);
    const int R = m_nFloorRight;
    // after holds the sum of the shifts still to come. With shifts 2, 3 and 1 (total 6), the
    // columns land at R-6..R-4, R-4..R-1 and R-1..R.
    int after = total;
    for (int k = 0; k < count; ++k) {
        const int s = shifts[size_t(k)];
        after -= s;
        // Every column but the last, which is the current slice, takes its tick from ticks.
        m_bSliceTickSet = ticks && k + 1 < count;
        m_nSliceTick = m_bSliceTickSet ? ticks[k] : 0;
        dc->SetTextAlign(TA_LEFT | TA_TOP);
        {
            const framedraw::ClipTo clip(dc, RECT{area.left, area.top, area.right - after, area.bottom});
            // The right edge is moved for this column, so the strip fill and its label are placed
            // where the column lands; the edge is restored right after.
            m_nFloorRight = R - after;
            FillAndLabelScrolledStrip(dc, s);
            DrawColumnLevels(dc, levels[k], R - after - s, R - after, m_nFloorBack, m_nFloorFront,
                             m_fYMax, m_fYMin);
            m_nFloorRight = R;
        }
        ++m_nSliceNo;
    }
    m_bSliceTickSet = false;
}

void CFFTMapFrame::DrawColumnLevels(CDC* dc, const float* levels, int x0, int x1, int top,
                                    int bottom, double max, double min)
{
    // Band edges are octave fractions: they stand on the logarithmic axes only.
    if (m_nBandMode != 0 && m_nXAxis != 0)
        DrawBandColumn(dc, levels, x0, x1, top, bottom, max, min);
    else
        DrawBinColumn(dc, levels, x0, x1, top, bottom, max, min);
}

// Maps each bin's axis value to a pixel row, from the first value at bottom to the last at top.
// With top 20, bottom 220 and values 0..100, value 25 lands on row 170. Equal end values are
// widened by one each way so the scale stays finite.
void CFFTMapFrame::PrepareRows(int top, int bottom)
{
    const int count = m_nLast - m_nFirst + 1;
    if (int(m_axis.size()) != count)
        PrepareAxis();
    // The rows hang on the axis values alone: those of the last pass are kept while its axis
    // comes back the same (comparing it costs less than making them again).
    if (m_nRowsFirst == m_nFirst && m_nRowsTop == top && m_nRowsBottom == bottom &&
        m_rowsAxis.size() == m_axis.size() &&
        std::memcmp(m_rowsAxis.data(), m_axis.data(), m_axis.size() * sizeof(double)) == 0)
        return;
    double u0 = m_axis.front(), u1 = m_axis.back();
    if (u0 == u1) {
        u0 -= 1.0;
        u1 += 1.0;
    }
    const double k = double(top - bottom) / (u1 - u0);
    m_rows.resize(size_t(count));
    for (int j = 0; j < count; ++j)
        m_rows[size_t(j)] = Trunc(bottom + (m_axis[size_t(j)] - u0) * k + 0.5);
    m_rowsAxis = m_axis;
    m_nRowsFirst = m_nFirst;
    m_nRowsTop = top;
    m_nRowsBottom = bottom;
}

void CFFTMapFrame::FillRun(int x0, int ya, int x1, int yb, double level)
{
    const RECT rc{std::min(x0, x1), std::min(ya, yb), std::max(x0, x1), std::max(ya, yb)};
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return;  // a fill of nothing
    m_runRects.push_back(rc);
    m_runColors.push_back(LevelToColor(level));
}

void CFFTMapFrame::FlushRuns(CDC* dc)
{
    const size_t count = m_runRects.size();
    // The column goes out as one FillRows call when there is more than one run, the context writes
    // pixels, every run shares the same left and right, and the runs together cover each row from
    // the lowest top to the highest bottom. A later run overwrites rows it shares with an earlier
    // one. Otherwise each run is filled as its own rectangle.
    bool rows = count > 1 && dc->WritesPixels();
    int lo = 0, hi = 0;
    if (rows) {
        // Every run of a column spans the same columns.
        lo = m_runRects[0].top;
        hi = m_runRects[0].bottom;
        for (const RECT& rc : m_runRects) {
            lo = std::min(lo, int(rc.top));
            hi = std::max(hi, int(rc.bottom));
            rows = rows && rc.left == m_runRects[0].left && rc.right == m_runRects[0].right;
        }
    }
    if (rows) {
        m_rowColors.assign(size_t(hi - lo), 0);
        m_rowSet.assign(size_t(hi - lo), 0);
        for (size_t i = 0; i < count; ++i) {
            const RECT& rc = m_runRects[i];
            std::fill(m_rowColors.begin() + (rc.top - lo), m_rowColors.begin() + (rc.bottom - lo),
                      m_runColors[i]);
            std::fill(m_rowSet.begin() + (rc.top - lo), m_rowSet.begin() + (rc.bottom - lo), 1);
        }
        rows = std::find(m_rowSet.begin(), m_rowSet.end(), 0) == m_rowSet.end();
    }
    if (rows) {
        const RECT& rc = m_runRects[0];
        dc->FillRows(rc.left, lo, rc.right - rc.left, m_rowColors.data(), hi - lo);
    } else {
        for (size_t i = 0; i < count; ++i)
            dc->FillSolidRect(&m_runRects[i], m_runColors[i]);
    }
    m_runRects.clear();
    m_runColors.clear();
}

// Rows fall as bins rise. Bins on one row merge and keep the highest clamped level. Each row
// change fills from the previous row to the new one, so rows 220, 220, 218 fill 220..218 with the
// higher of the first two levels. The last run reaches top, and the clamp accepts max and min in
// either order.
void CFFTMapFrame::DrawBinColumn(CDC* dc, const float* levels, int x0, int x1, int top,
                                 int bottom, double max, double min)
{
    if (m_nLast < m_nFirst || x1 <= x0)
        return;
    PrepareRows(top, bottom);
    auto clamp = [&](float v) { return std::clamp(double(v), std::min(min, max), std::max(min, max)); };
    int prevY = m_rows[0];
    double run = clamp(levels[m_nFirst]);
    for (int bin = m_nFirst + 1; bin <= m_nLast; ++bin) {
        const int y = m_rows[size_t(bin - m_nFirst)];
        const double v = clamp(levels[bin]);
        if (y != prevY) {
            FillRun(x0, prevY, x1, y, run);
            run = v;
            prevY = y;
        } else {
            run = std::max(run, v);
        }
    }
    if (prevY != top)
        FillRun(x0, prevY, x1, top, run);
    FlushRuns(dc);
    m_bColumnDrawn = 1;
}

// Band edges come from NextBandEdge, starting above the first axis value. A band keeps its highest
// level until a bin passes its upper edge. The band is then filled up to that edge's row, and
// bands with no bin of their own repeat its level while their edges keep rising. The next edge is
// taken from that bin's value.
void CFFTMapFrame::DrawBandColumn(CDC* dc, const float* levels, int x0, int x1, int top,
                                  int bottom, double max, double min)
{
    if (m_nLast < m_nFirst || x1 <= x0)
        return;
    PrepareRows(top, bottom);
    auto clamp = [&](double v) { return std::clamp(v, std::min(min, max), std::max(min, max)); };
    double u0 = m_axis.front(), u1 = m_axis.back();
    if (u0 == u1) {
        u0 -= 1.0;
        u1 += 1.0;
    }
    const double k = double(top - bottom) / (u1 - u0);
    auto rowOf = [&](double e) {
        const int y = Trunc(bottom + (e - u0) * k + 0.5);
        return std::clamp(y, std::min(top, bottom), std::max(top, bottom));
    };
    double e = NextBandEdge(m_axis.front(), m_nBandMode, 1);
    double run = levels[m_nFirst];
    int lowerY = bottom;
    bool closedByLast = false;
    for (int bin = m_nFirst; bin <= m_nLast; ++bin) {
        const double u = m_axis[size_t(bin - m_nFirst)];
        closedByLast = false;
        if (u > e) {
            const double level = clamp(run);
            FillRun(x0, lowerY, x1, rowOf(e), level);
            lowerY = rowOf(e);
            // Bands without a bin of their own repeat the band below.
            for (int guard = 0; guard < kWaterfallBandSlots; ++guard) {
                const double next = NextBandEdge(e, m_nBandMode, 1);
                if (!(u > next) || next <= e)
                    break;
                FillRun(x0, lowerY, x1, rowOf(next), level);
                lowerY = rowOf(next);
                e = next;
            }
            e = NextBandEdge(u, m_nBandMode, 1);
            run = levels[bin];
            closedByLast = true;
        } else {
            run = std::max(run, double(levels[bin]));
        }
    }
    if (!closedByLast)
        FillRun(x0, lowerY, x1, top, clamp(run));
    FlushRuns(dc);
    m_bColumnDrawn = 1;
}

// --- play line and markers -------------------------------------------------------------------------

void CFFTMapFrame::DrawMapPlayLine(CDC* dc)
{
    // t scales the floor width: with L 100, R 700, t 0.5 gives x 400.
    MovePlayLine(dc, [this](double t, POINT* ends) {
        const int x = Trunc(m_nFloorLeft + t * (m_nFloorRight - m_nFloorLeft) + 0.5);
        ends[0] = POINT{x, m_nFloorBack};
        ends[1] = POINT{x, m_nFloorFront};
    });
}

void CFFTMapFrame::DrawMarkers(CDC* dc)
{
    const int L = m_nFloorLeft, R = m_nFloorRight;
    // Markers sit 2 pixels right of their time, and those whose time falls outside the floor are
    // dropped.
    DrawMarkerLines(dc, [&](double t, POINT* ends) {
        const int x = Trunc(L + t * (R - L) + 0.5);
        if (x < L || x > R)
            return false;
        ends[0] = POINT{x + 2, m_nFloorBack};
        ends[1] = POINT{x + 2, m_nFloorFront};
        return true;
    });
}

// --- pointer ---------------------------------------------------------------------------------------

BOOL CFFTMapFrame::HitTestPlot(POINT* point, int mode) const
{
    // A press or a double click counts only inside the plot. Other modes clamp the point into the
    // plot. They return TRUE only when x, tested before the clamp, was at or right of the colour
    // bar's right edge.
    const int L = m_nFloorLeft, R = m_nFloorRight, T = m_nFloorBack, B = m_nFloorFront;
    if (mode == 1 || mode == 5)
        return point->x >= L && point->x <= R && point->y >= T && point->y <= B;
    const bool right = point->x >= m_rcColorBar.right;
    point->x = std::clamp(int(point->x), L, std::max(L, R));
    point->y = std::clamp(int(point->y), T, std::max(T, B));
    return right;
}

void CFFTMapFrame::DrawMapSelection(CDC* dc, int x, int y, int mode)
{
    // Uses the waterfall's R2_NOT and XOR scheme with an upright box; the old box is erased using
    // the previous cross-hair as its far corner. A second cross through the press point is drawn
    // on the press and drawn again on the release, which removes it.
    const int L = m_nFloorLeft, R = m_nFloorRight, T = m_nFloorBack, B = m_nFloorFront;
    CPen pen(PS_SOLID, 0, m_crCursor);
    CPen* old = dc->SelectObject(&pen);
    dc->SetROP2(R2_NOT);
    auto cross = [&](int cx, int cy) {
        DrawLine(dc, cx, T, cx, B);
        DrawLine(dc, L, cy, R, cy);
    };
    if (m_bCrossDrawn)
        cross(m_nCrossX, m_nCrossY);
    cross(x, y);
    if (mode != 0 || m_bDragging) {
        dc->SetROP2(R2_XORPEN);
        if (mode == 1) {
            m_bSelShapeOn = 0;
        } else if (m_bSelShapeOn) {
            FillBox(dc, m_ptDragStart.x, m_ptDragStart.y, m_nCrossX, m_nCrossY, m_crCursor);
            m_bSelShapeOn = 0;
        }
        if (mode == 0) {
            FillBox(dc, m_ptDragStart.x, m_ptDragStart.y, x, y, m_crCursor);
            m_bSelShapeOn = 1;
        }
        // The cross-hair through the press point stands from the press to the release.
        if (mode == 1 || mode == 2) {
            dc->SetROP2(R2_NOT);
            cross(m_ptDragStart.x, m_ptDragStart.y);
        }
    }
    dc->SetROP2(R2_COPYPEN);
    if (old)
        dc->SelectObject(old);
    m_nCrossX = x;
    m_nCrossY = y;
    m_bCrossDrawn = 1;
}

// A release (mode 2) outside a drag is refused. Frequency is read from the bottom edge upward. A
// press sets the selection start and the drag flag, and every other mode sets the selection end.
BOOL CFFTMapFrame::Track(CDC* dc, UINT, POINT* point, int mode)
{
    if (!point)
        return FALSE;
    if (TrackColorScale(dc, *point, mode))
        return FALSE;
    double time = 0;
    {
        platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);  // shape, fields and readout change together
        if ((mode == 2 && !m_bDragging) || !m_bDrawn || !HitTestPlot(point, mode))
            return FALSE;
        time = PointToTime(point->x, m_nFloorLeft, m_nFloorRight);
        const double freq = PointToFreq(point->y, m_nFloorFront, m_nFloorBack);
        DrawCursorText(dc, freq, time, 2);
        if (mode == 1) {
            m_fSelFrom = float(freq);
            m_fSelTimeFrom = float(time);
            m_ptDragStart = *point;
            m_bDragging = 1;
        } else {
            m_fSelTo = float(freq);
            m_fSelTimeTo = float(time);
            m_ptDragEnd = *point;
        }
        DrawMapSelection(dc, point->x, point->y, mode);
    }
    // Outside the lock: the analysis joins a drawing thread that may be waiting for it.
    if (mode == 5 && m_pContext && m_pContext->PointerOwner())
        m_pContext->PointerOwner()->AnalyzeAtTime(time);
    return TRUE;
}

BOOL CFFTMapFrame::OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    m_pView = view ? view : m_pView;
    if (!Track(dc, flags, &point, 1))
        return FALSE;
    m_bDragging = 1;
    return TRUE;
}

BOOL CFFTMapFrame::OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    m_pView = view ? view : m_pView;
    // Mode 0 first moves to the release point. Without a drag, mode 2 is still tried, and Track
    // refuses it. The menu opens only when both coordinates changed. Mode 2 then erases the box,
    // and if it fails after a menu, every pane is asked to redraw.
    Track(dc, flags, &point, 0);
    if (!m_bDragging) {
        Track(dc, flags, &point, 2);
        return FALSE;
    }
    const bool moved = point.x != m_ptDragStart.x && point.y != m_ptDragStart.y;
    if (moved) {
        m_ptDragEnd = point;
        ShowPopupMenu(res::IDR_MENU_TIME_SELECTION, point, view);
    }
    if (Track(dc, flags, &point, 2)) {
        m_bDragging = 0;
        return TRUE;
    }
    if (moved)
        RedrawPane(-1);
    m_bDragging = 0;
    return FALSE;
}

BOOL CFFTMapFrame::OnRButtonUp(CDC*, UINT, POINT, QWidget* view)
{
    m_pView = view ? view : m_pView;
    // A right click here only zooms back, and the slot returns TRUE either way.
    if (!ZoomBack())
        return TRUE;
    m_bFullRedraw = 1;
    RedrawPane(-1);
    return TRUE;
}

void CFFTMapFrame::DrawCursorAt(CDC* dc, double freq, double time)
{
    if (RunMode() != 0 || !m_bDrawn)
        return;
    platform::DrawLocker guard(m_pContext ? &m_pContext->DrawLock() : nullptr);
    // The cross-hair stands one pixel inside the left edge on the frequency's row; mode 0 draws a
    // box only while a drag runs.
    DrawMapSelection(dc, m_nFloorLeft + 1, FreqToPoint(freq, m_nFloorFront, m_nFloorBack), 0);
    DrawCursorText(dc, freq, time, 2);
}

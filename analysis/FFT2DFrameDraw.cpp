// The spectrum frame's picture: axes, curves, octave-band bars, overlays, peak marks and title.
#include "analysis/FFT2DFrame.h"
#include "analysis/FontRecord.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameSetSupport.h"
#include "common/LevelHelpers.h"
#include "common/Saturate.h"
#include "ui/DrawHelpers.h"

#include <algorithm>
#include <cmath>

using namespace framedraw;

// Paints through DrawBuffered with DrawGraph as the painter. Clearing the cursor flags first keeps
// a later inverting update from inverting a cross that the new picture does not contain.
BOOL CFFT2DFrame::Draw(CDC* target, CDC* memDC)
{
    m_bCrossDrawn = 0;  // a fresh picture holds no cursor
    m_bHarmonicDrawn = 0;
    return DrawBuffered(target, memDC, [this](CDC* dc) { return DrawGraph(dc); }, true);
}

BOOL CFFT2DFrame::DrawGraph(CDC* dc)
{
    // A pass that keeps no backdrop still gathers the box and its grid on a raster target, so
    // that the curves of the log axis go out with them: each pixel of the box written once.
    const bool once = dc->WritesPixels() && dc->GetROP2() == R2_COPYPEN && OpenBackdropOnce(dc);
    const BOOL result = DrawGraphBody(dc, once);
    if (once)
        FlushBackdrop(dc);  // when nothing took the box
    return result;
}

// The order is background, plot box, axes, the choice about the gathered box, curves, cursor, and
// then title. When the plot area fails or there is no spectrum, it returns FALSE before m_bDrawn
// is set.
BOOL CFFT2DFrame::DrawGraphBody(CDC* dc, bool once)
{
    // The plot box's own fill covers the frame inside it: the background goes around it.
    DrawBackground(dc, FALSE);
    const BOOL plot = DrawPlotArea(dc, 1);
    FillOutsidePlot(dc);
    if (!plot)
        return FALSE;
    DrawAxes(dc, IndexToFreq(m_nFirst), IndexToFreq(m_nLast));
    // The spectra take the gathered box with them (DrawSpectra); overlays draw it first.
    IFrameContext* ctx = m_pContext;
    // under keeps the box gathered so DrawSpectra can write it together with the curves. In
    // overlay mode, or with no spectrum, the box is written out here.
    const bool under = once && !(ctx && ctx->OverlayMode()) && m_pData;
    if (!under)
        FlushBackdrop(dc);
    if (!m_pData)
        return FALSE;

    double max = m_fYMax, min = m_fYMin;
    // Equal limits would divide by zero, so they are widened by 1 each way. For example, limits 0
    // and 0 become -1 to 1.
    if (max == min) {
        max += 1.0;
        min -= 1.0;
    }
    // The scale is negative because rows grow downward. With top 10, bottom 210, max 0 and min
    // -100, the scale is -2 and the offset 10, so level 0 maps to row 10 and level -100 to row
    // 210.
    m_dYScale = (m_rcPlot.top - m_rcPlot.bottom) / (max - min);
    m_dYOffset = m_rcPlot.bottom - min * m_dYScale;
    if (!std::isfinite(m_dYScale) || !std::isfinite(m_dYOffset) || m_dYScale == 0.0) {
        // Limits that leave no usable span: every level maps to the plot's bottom.
        m_dYScale = std::nan("");
        m_dYOffset = std::nan("");
    }

    if (ctx && ctx->OverlayMode()) {
        // The cursor follows the selected slot, so its mapping is the one kept.
        const int selected = ctx->SelOverlay();
        int first = m_nFirst, last = m_nLast;
        double xScale = m_dXScale, xOffset = m_dXOffset;
        bool kept = false;
        // Each DrawOverlays call sets the shown bins and x mapping for its own slot. The mapping
        // of the selected slot, if in use, is saved and restored after the loop so that Track and
        // DrawCursor convert pixels on that slot's axis. Otherwise the mapping left by the last
        // slot drawn stays.
        for (int i = 0; i < FRAME_OVERLAYS; ++i) {
            DrawOverlays(dc, &ctx->Overlays()[i], i);
            if (i == selected && ctx->Overlays()[i].bInUse[m_nChannel == 1 ? 1 : 0]) {
                first = m_nFirst;
                last = m_nLast;
                xScale = m_dXScale;
                xOffset = m_dXOffset;
                kept = true;
            }
        }
        if (kept) {
            m_nFirst = first;
            m_nLast = last;
            m_dXScale = xScale;
            m_dXOffset = xOffset;
        }
    } else {
        DrawSpectra(dc);
        FlushBackdrop(dc);  // when the spectra did not take it
    }
    // From here Track accepts mouse points.
    m_bDrawn = 1;
    // The cursor is painted into the fresh picture without inverting, and only with a nonzero run
    // mode. The drag state doubles as the selection state.
    if (m_nRunMode != 0) {
        DrawCursor(dc, FALSE, m_bDragging);
        if (m_bDragging == 1)
            m_bDragging = 2;
    }
    // Printing, or a missing font record, writes the title in black.
    dc->SetTextColor(dc->IsPrinting() || !m_pFont ? 0x000000 : m_pFont->color);
    WriteTitle(dc, Title());
    return TRUE;
}

// Transfer frames are titled amplitude characteristic for channel 0 and phase characteristic
// otherwise. Channel numbers shown are 1-based. For other frames the position is turned into
// seconds through the byte rate; for example, 88200 at 176400 bytes per second reads Time
// 0.500sec. A zero byte rate or overlay mode leaves only the channel.
std::string CFFT2DFrame::Title() const
{
    const int ch = m_nChannel + 1;
    if (m_nFrameKind == FRAME_TRANS)
        return m_nChannel == 0 ? "振幅特性" : "位相特性";
    if (m_nRunMode != 0)
        return frameset::FormatC("Ch%d Overall:%5.1f", ch, m_fOverall);
    const IFrameContext* ctx = m_pContext;
    if ((ctx && ctx->OverlayMode()) || m_wfx.nAvgBytesPerSec == 0)
        return frameset::FormatC("Ch%d", ch);
    const double seconds = double(ctx ? ctx->AnalysisPos() : 0) / m_wfx.nAvgBytesPerSec;
    return frameset::FormatC("Ch%d Overall:%5.1f  Time %.3lfsec", ch, m_fOverall, seconds);
}

// The labels span the given frequency range; the result is always TRUE.
BOOL CFFT2DFrame::DrawAxes(CDC* dc, double fLow, double fHigh)
{
    DrawFreqLabels(dc, fLow, fHigh);
    DrawYAxis(dc, m_rcPlot.left, m_rcPlot.right, m_rcPlot.top, m_rcPlot.bottom, 1);
    return TRUE;
}

// Draws the frame's own spectrum, with the peak hold and the average (the average only once it is
// ready) drawn before it, so the main curve lies on top. A log axis gives either octave-band bars
// or column envelopes. A linear axis tries the gathered-box spans first and falls back to
// polylines. Peak marks follow, except for bars.
void CFFT2DFrame::DrawSpectra(CDC* dc)
{
    const BinRule rule = Reference(TRUE);
    SetShownBins(rule);
    const RECT& p = m_rcPlot;
    const bool hold = m_bShowPeakHold && m_pData2;
    const bool average = m_bShowAverage && m_bAverageReady && m_pData3;
    if (LogAxis()) {
        const double g = AxisOf(rule, m_nFirst);
        const double h = AxisOf(rule, m_nLast);
        MapX(g, h);
        // When the shown range is a single point, the curve starts one axis unit to its left.
        const double x0 = g == h ? g - 1.0 : g;
        if (m_nBandMode != 0) {
            if (hold)
                DrawBandBars(dc, m_pData2, rule, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset,
                             p.left, p.top, p.right, p.bottom, m_crTrace2);
            if (average)
                DrawBandBars(dc, m_pData3, rule, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset,
                             p.left, p.top, p.right, p.bottom, m_crTrace3);
            DrawBandBars(dc, m_pData, rule, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset, p.left,
                         p.top, p.right, p.bottom, m_crTrace);
            return;  // no peak marks on bars; the bars gathered with the box go out with it
        }
        auto curve = [&](const float* v, COLORREF c) {
            DrawCurve(dc, v, rule, x0, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset, p.left, p.top,
                      p.right, p.bottom, TRUE, 1, c);
        };
        // The hold and the average follow the spectrum up and down the same columns: the
        // curves go out together, each pixel written once in the colour of the last over it.
        m_bJoinCurves = true;
        m_points.clear();
        m_curveCounts.clear();
        if (hold)
            curve(m_pData2, m_crTrace2);
        if (average)
            curve(m_pData3, m_crTrace3);
        curve(m_pData, m_crTrace);
        m_bJoinCurves = false;
        // m_bJoinCurves must be set before the curve calls and cleared after them, so DrawCurve
        // appends points rather than drawing. DrawJoinedCurves then writes them all at once.
        DrawJoinedCurves(dc);
        FlushBackdrop(dc);  // when there were no curves
    } else {
        MapX(m_nFirst, m_nLast);
        const float* series[3];
        COLORREF colours[3];
        int n = 0;
        if (hold) {
            series[n] = m_pData2;
            colours[n++] = m_crTrace2;
        }
        if (average) {
            series[n] = m_pData3;
            colours[n++] = m_crTrace3;
        }
        series[n] = m_pData;
        colours[n++] = m_crTrace;
        // On false, the box is written first so the polylines land on top of it.
        if (!SpansUnderBox(dc, series, colours, n, rule.count)) {
            FlushBackdrop(dc);
            for (int k = 0; k < n; ++k)
                DrawPolylineOf(dc, series[k], rule.count, m_dXScale, m_dXOffset, m_dYScale,
                               m_dYOffset, p.top, p.bottom, colours[k], 0);
        }
    }
    DrawPeakMarkers(dc, m_pData, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset, p.top, p.bottom);
}

bool CFFT2DFrame::SpansUnderBox(CDC* dc, const float* const* series, const COLORREF* colours, int n,
                                int count)
{
    // DrawPolylineOf's column spans (a raster target in copy mode: the box is gathered), all of
    // them or none.
    const int first = std::max(m_nFirst, 0);
    const int last = std::min(m_nLast, count - 1);
    const double xScale = m_dXScale, xOffset = m_dXOffset;
    // The spans need the box still gathered, a pixel-writing copy-mode target, at most three
    // series (the size of runs), a non-empty bin range, a finite offset, and fewer than one pixel
    // per bin (scale between 0 and 1).
    if (!Backdrop().Gathering(dc) || !dc->WritesPixels() || dc->GetROP2() != R2_COPYPEN || n > 3 || count <= 0 || first > last || !(xScale > 0.0 && xScale < 1.0) ||
        !std::isfinite(xOffset))
        return false;
    const RECT& p = m_rcPlot;
    const int rowLo = std::min(p.top, p.bottom), rowHi = std::max(p.top, p.bottom);
    CDC::SpanRun runs[3];
    POINT end{0, 0};
    for (int k = 0; k < n; ++k) {
        int x = 0;
        // Span arrays for each series are kept in m_underTops and m_underBottoms across passes.
        // Any series that yields no spans aborts the whole attempt.
        if (!series[k] || !ColumnSpansFor(series[k], count, first, last, xScale, xOffset, m_dYScale, m_dYOffset,
                                          rowLo, rowHi, p.bottom, m_underTops[k], m_underBottoms[k], &x, &end))
            return false;
        runs[k] = CDC::SpanRun{x, m_underTops[k].data(), m_underBottoms[k].data(), int(m_underTops[k].size()),
                               colours[k]};
    }
    if (!FlushBackdropUnder(dc, nullptr, nullptr, nullptr, 0, runs, n))
        return false;
    // The pen position is left at the end point that ColumnSpansFor reported.
    dc->MoveTo(end);
    return true;
}

// Draws a series as a min/max envelope. Bins sharing a pixel column form a run, and each column
// gets the run's high and low points, so there are at most two points per column however many bins
// there are. Style 1 gives a polyline, or points joined into m_points. Style 2 gives a polygon
// closed along bottom+2. Style 3 gives segments with a pen from PenForLevel.
void CFFT2DFrame::DrawCurve(CDC* dc, const float* values, const BinRule& rule, double x0,
                            double xScale, double xOffset, double yScale, double yOffset, int left,
                            int top, int right, int bottom, BOOL logAxis, int style,
                            COLORREF colour)
{
    const int first = std::max(m_nFirst, 0);
    const int last = std::min(m_nLast, rule.count - 1);
    if (!values || first > last)
        return;
    const int lo = std::min(left, right), hi = std::max(left, right);
    // Columns stay within [left, right]: at most two points per column.
    auto column = [&](double c) {
        return std::clamp(PixelFromDouble(c * xScale + xOffset, lo), lo, hi);
    };
    auto py = [&](float v) {
        return std::clamp(PixelFromDouble(v * yScale + yOffset, bottom), std::min(top, bottom),
                          std::max(top, bottom));
    };
    int x = std::max(column(x0), m_rcPlot.left);
    ColumnRuns& c = m_columnRuns;
    const int tooFew = m_nPoints < 2 ? 1 : 0;
    // The runs depend only on the bin range and x mapping, not on the values. They are cached in
    // m_columnRuns and rebuilt only when one of these inputs changes, so curves drawn over the
    // same range and mapping share them.
    if (c.count != rule.count || c.rate != rule.rate || c.xAxis != m_nXAxis || c.tooFew != tooFew ||
        c.logAxis != logAxis || c.first != first || c.last != last || c.xScale != xScale ||
        c.xOffset != xOffset || c.lo != lo || c.hi != hi || c.start != x) {
        const double* cached = logAxis ? CachedAxis(rule) : nullptr;
        auto coord = [&](int i) {
            return cached ? cached[i] : logAxis ? AxisOf(rule, i) : double(i);
        };
        c.count = -1;  // unusable while being filled
        c.runs.clear();
        // Each run is a column and the first bin in it. The first run takes the start column x.
        // For example, bins 10 to 13 with x 5 and columns 5, 6 and 6 for bins 11 to 13 give runs
        // (5,10) and (6,12).
        c.runs.emplace_back(x, first);
        for (int i = first + 1; i <= last; ++i) {
            const int xi = column(coord(i));
            if (xi != c.runs.back().first)
                c.runs.emplace_back(xi, i);
        }
        c.count = rule.count;
        c.rate = rule.rate;
        c.xAxis = m_nXAxis;
        c.tooFew = tooFew;
        c.logAxis = logAxis;
        c.first = first;
        c.last = last;
        c.xScale = xScale;
        c.xOffset = xOffset;
        c.lo = lo;
        c.hi = hi;
        c.start = x;
    }

    // Joined curves add their points after those of the curves before them.
    const bool join = m_bJoinCurves && style == 1;
    if (!join)
        m_points.clear();
    const size_t start = m_points.size();
    // The reserve leaves room for two points per column, plus the polygon's corners and some
    // slack.
    m_points.reserve(start + size_t(2 * (hi - lo) + 10));
    CPen pen;
    CPen* old = nullptr;
    // selected tracks the pen last put in the context, so style 3 reselects only when
    // PenForLevel's pen changes.
    CPen* selected = &m_penWhite;
    if (!join) {
        pen.CreatePen(PS_SOLID, 0, colour);
        old = dc->SelectObject(&m_penWhite);
    }
    float high = values[first], low = high;
    dc->MoveTo(x, py(high));
    if (style == 2) {
        // The polygon starts at the bottom-right and bottom-left corners two pixels below the
        // bottom, so the envelope closes along the bottom.
        m_points.push_back(POINT{right, bottom + 2});
        m_points.push_back(POINT{left, bottom + 2});
    }
    auto append = [&](int px, float v, float level) {
        const POINT pt{px, py(v)};
        m_points.push_back(pt);
        if (style == 3) {
            CPen* want = PenForLevel(level);
            if (want != selected) {
                dc->SelectObject(want);
                selected = want;
            }
            dc->LineTo(pt);
        }
    };
    // The high point comes first, then the low one when it differs; both use the column's high as
    // their level.
    auto close = [&] {
        append(x, high, high);
        if (high != low)
            append(x, low, high);
    };
    const size_t runs = c.runs.size();
    for (size_t r = 0; r < runs; ++r) {
        const int begin = c.runs[r].second;
        // The last run ends after the last bin.
        const int end = r + 1 < runs ? c.runs[r + 1].second : last + 1;
        x = c.runs[r].first;
        RangeExtremes(values, begin, end - 1, &high, &low);
        close();
    }
    // A joined curve records only its point count and a pen in its colour. m_curvePens only grows,
    // so pens are reused across passes.
    if (join) {
        m_curveCounts.push_back(int(m_points.size() - start));
        if (m_curvePens.size() < m_curveCounts.size())
            m_curvePens.resize(m_curveCounts.size());
        m_curvePens[m_curveCounts.size() - 1].CreatePen(PS_SOLID, 0, colour);
        return;
    }
    // Style 3 already drew its segments while appending.
    if (style != 3) {
        dc->SelectObject(&pen);
        if (style == 2)
            dc->Polygon(m_points.data(), int(m_points.size()));
        else
            dc->Polyline(m_points.data(), int(m_points.size()));
    }
    if (old)
        dc->SelectObject(old);
}

// Passes a pen for each curve in the order the curves were joined. If writing them with the
// gathered box fails, the box is written first and the curves are drawn as polyline runs over it.
void CFFT2DFrame::DrawJoinedCurves(CDC* dc)
{
    if (m_curveCounts.empty())
        return;
    m_curvePenList.clear();
    for (size_t i = 0; i < m_curveCounts.size(); ++i)
        m_curvePenList.push_back(&m_curvePens[i]);
    if (FlushBackdropUnder(dc, m_points.data(), m_curveCounts.data(), m_curvePenList.data(),
                           int(m_curveCounts.size())))
        return;
    FlushBackdrop(dc);
    dc->PolylineRuns(m_points.data(), m_curveCounts.data(), m_curvePenList.data(),
                     int(m_curveCounts.size()), true);
}

// Draws band bars on a log axis for band modes 1 to 3, with NextBandEdge giving each band's upper
// edge. Each bar's height is the highest value in its band. Bars are filled down to the bottom
// with the plot colour (white when printing) and outlined in the given colour.
void CFFT2DFrame::DrawBandBars(CDC* dc, const float* values, const BinRule& rule, double xScale,
                               double xOffset, double yScale, double yOffset, int left, int top,
                               int right, int bottom, COLORREF colour)
{
    (void)left;
    const int first = std::max(m_nFirst, 0);
    const int last = std::min(m_nLast, rule.count - 1);
    if (!LogAxis() || !values || first > last || m_nBandMode < 1 || m_nBandMode > 3)
        return;
    auto pixel = [&](double c) { return PixelFromDouble(c * xScale + xOffset, m_rcPlot.left); };
    auto py = [&](float v) {
        return std::clamp(PixelFromDouble(v * yScale + yOffset, bottom), std::min(top, bottom),
                          std::max(top, bottom));
    };
    ScopedPen pen(dc, 0, colour);
    CBrush brush(dc->IsPrinting() ? 0xFFFFFF : m_crPlot);
    CBrush* oldBrush = dc->SelectObject(&brush);

    const int mode = m_nBandMode;
    const double* cached = CachedAxis(rule);
    auto coord = [&](int i) { return cached ? cached[i] : AxisOf(rule, i); };
    const double c0 = coord(first);
    double edge = NextBandEdge(c0, mode, 1);
    int x = pixel(c0);
    float level = values[first];
    bool closed = false;
    for (int i = first; i <= last; ++i) {
        const double c = coord(i);
        // Bins at or below the current edge belong to the open band.
        if (!(c > edge)) {
            // The band's bins up to the next edge folded at once (as level = max(level, v)).
            int end = i + 1;
            while (end <= last && !(coord(end) > edge))
                ++end;
            float high = level, low = level;
            ColumnExtremes(values + i, end - i, &high, &low);
            level = high;
            i = end - 1;
            continue;
        }
        // A bin past the edge closes the band. Its bar runs from the previous bar's end to the
        // edge's pixel, clipped to the right edge, and is drawn one pixel inside on each side.
        int r = std::min(right, pixel(edge));
        const int y = py(level);
        BackdropRectangle(dc, x + 1, y, r - 1, bottom);
        x = r;
        const double next = NextBandEdge(c, mode, 1);
        double e2 = NextBandEdge(edge, mode, 1);
        // Bands without a bin of their own keep the height of the band before them.
        for (int n = 0; n < kTwelfthOctaveBandCapacity && e2 < next; ++n) {
            r = std::min(right, pixel(e2));
            BackdropRectangle(dc, x + 1, y, r - 1, bottom);
            x = r;
            e2 = NextBandEdge(e2, mode, 1);
        }
        edge = next;
        // The bin that crossed the edge begins the next band's level.
        level = values[i];
        closed = true;
    }
    // The band still open after the last bin gets a bar to the right edge, unless the loop already
    // reached that edge.
    if (!(closed && x == right))
        BackdropRectangle(dc, x + 1, py(level), right - 1, bottom);
    if (oldBrush)
        dc->SelectObject(oldBrush);
}

// Skips slots that are unused for this channel or have fewer than 2 bins. After drawing, it writes
// the slot's name right of the plot, one text row per slot index.
void CFFT2DFrame::DrawOverlays(CDC* dc, OverlaySpectrum* slot, int slotIndex)
{
    const int ch = m_nChannel == 1 ? 1 : 0;
    if (!slot || !slot->bInUse[ch] || !slot->pData[ch] || slot->nCount < 2)
        return;
    float* data = slot->pData[ch];
    {
        ScopedPen pen(dc, 0, slot->color);
        // The slot's data is converted in place to the frame's current dB or linear scale, using
        // this channel's reference. The flag is updated so the conversion happens once per switch.
        if (slot->bDB[ch] != m_bDB) {
            const double ref = m_dDBRef[ch];
            for (int i = 0; i < slot->nCount; ++i)
                data[i] = float(m_bDB ? ToDecibel(data[i], ref) : FromDecibel(data[i], ref));
            slot->bDB[ch] = m_bDB;
        }
        // The slot's own bin count and sample rate decide the shown bins and the x mapping.
        const BinRule rule{slot->nCount, double(slot->nSampleRate)};
        SetShownBins(rule);
        const RECT& p = m_rcPlot;
        if (LogAxis()) {
            const double g = AxisOf(rule, m_nFirst);
            const double h = AxisOf(rule, m_nLast);
            MapX(g, h);
            if (m_nBandMode != 0)
                DrawBandBars(dc, data, rule, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset, p.left,
                             p.top, p.right, p.bottom, slot->color);
            else
                DrawCurve(dc, data, rule, g == h ? g - 1.0 : g, m_dXScale, m_dXOffset, m_dYScale,
                          m_dYOffset, p.left, p.top, p.right, p.bottom, TRUE, 1, slot->color);
        } else {
            MapX(m_nFirst, m_nLast);
            DrawPolylineOf(dc, data, slot->nCount, m_dXScale, m_dXOffset, m_dYScale, m_dYOffset,
                           p.top, p.bottom, slot->color, 0);
        }
    }
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    const COLORREF oldText = dc->SetTextColor(slot->color);
    dc->TextOut(m_rcPlot.right + m_nCharWidth, m_rcPlot.top + slotIndex * m_nCharHeight, slot->name);
    dc->SetTextColor(oldText);
}

// Draws a tick 10 pixels tall at each stored peak when the peak option is on. Levels are converted
// to dB with the channel's reference when the frame shows dB, and y is clamped to the plot. Ticks
// on or beyond the left and right edges are skipped.
void CFFT2DFrame::DrawPeakMarkers(CDC* dc, const float*, double xScale, double xOffset,
                                  double yScale, double yOffset, int top, int bottom)
{
    if (!m_nPeakOption || !m_pPeaks)
        return;
    // On white paper the screen's cursor colour may vanish.
    ScopedPen pen(dc, 4, dc->IsPrinting() ? InkOnPaper(m_crCursor) : m_crCursor);
    const double ref = m_dDBRef[m_nChannel == 1 ? 1 : 0];
    for (int k = 0; k < m_nPeakCount; ++k) {
        const PeakEntry& e = m_pPeaks[k];
        const double c = LogAxis() ? IndexToAxis(e.bin) : double(e.bin);
        const int x = PixelFromDouble(c * xScale + xOffset, m_rcPlot.left);
        const double level = m_bDB ? ToDecibel(e.level, ref) : double(e.level);
        const int y = std::clamp(SaturateToInt(level * yScale + yOffset, bottom),
                                 std::min(top, bottom), std::max(top, bottom));
        if (m_rcPlot.left < x && x < m_rcPlot.right)
            DrawLine(dc, x, y - 5, x, y + 5);
    }
}

// The drawing operations every graph frame shares: background, plot box, the min/max polyline,
// tick steps, label formats, and the time and y axes.
#include "analysis/FontRecord.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameSetSupport.h"
#include "analysis/WaveFrame.h"
#include "common/LocalTime.h"
#include "common/PixelColumns.h"
#include "common/Saturate.h"
#include "ui/DrawHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// v rounded to the nearest integer, held inside the range of int64 (NaN gives 0).
int64 RoundToInt64(double v)
{
    if (!(v == v))
        return 0;
    return int64(std::llround(std::clamp(v, -9.0e18, 9.0e18)));
}

// 10^n by repeated squaring, inverted for negative n.
double PowerOfTen(int n)
{
    double result = 1.0;
    double base = 10.0;
    for (unsigned e = unsigned(n < 0 ? -n : n); e; e >>= 1) {
        if (e & 1u)
            result *= base;
        base *= base;
    }
    return n < 0 ? 1.0 / result : result;
}

}  // namespace

using namespace framedraw;

void CWaveFrame::DrawBackground(CDC* dc, BOOL fillFrame)
{
    const bool printing = dc->IsPrinting();
    dc->SetTextColor(printing || !m_pFont ? 0x000000 : m_pFont->color);
    TEXTMETRIC tm;
    if (dc->GetTextMetrics(&tm)) {
        m_nCharWidth = tm.tmAveCharWidth;
        m_nCharHeight = tm.tmHeight;
    } else {
        m_nCharWidth = 20;
        m_nCharHeight = 50;
    }
    dc->SetBkMode(OPAQUE);
    if (!printing) {
        if (fillFrame)
            dc->FillSolidRect(&m_rcFrame, m_crWindow);
        dc->SetBkColor(m_crWindow);
    }
    m_bReadoutShown = 0;  // the fill took it
    m_strTitle.clear();
}

void CWaveFrame::FillOutsidePlot(CDC* dc)
{
    if (dc->IsPrinting())
        return;
    const RECT& f = m_rcFrame;
    const RECT& p = m_rcPlot;
    if (p.left >= p.right || p.top >= p.bottom || p.left < f.left || p.top < f.top ||
        p.right > f.right || p.bottom > f.bottom) {
        dc->FillSolidRect(&f, m_crWindow);
        return;
    }
    if (m_backdrop.Margins(dc, m_crWindow))
        return;
    const RECT bands[] = {{f.left, f.top, f.right, p.top},
                          {f.left, p.bottom, f.right, f.bottom},
                          {f.left, p.top, p.left, p.bottom},
                          {p.right, p.top, f.right, p.bottom}};
    for (const RECT& band : bands)
        if (band.left < band.right && band.top < band.bottom)
            dc->FillSolidRect(&band, m_crWindow);
}

void CWaveFrame::WriteReadout(CDC* dc, int x, int y, const std::string& text)
{
    if (m_bReadoutShown && !dc->IsPrinting()) {
        const RECT old = m_rcReadout;
        dc->FillSolidRect(&old, m_crWindow);
        // The clearing takes only what the readout wrote: a title it lay over comes back, as
        // the pass wrote it (on the window colour), before the new readout is written.
        if (!m_strTitle.empty()) {
            const UINT align = dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
            if (framedraw::BoxesIntersect(dc->GetTextBox(m_ptTitle.x, m_ptTitle.y, m_strTitle), old)) {
                const COLORREF colour = dc->SetTextColor(m_crTitle);
                const int mode = dc->SetBkMode(OPAQUE);
                const COLORREF back = dc->SetBkColor(m_crWindow);
                dc->TextOut(m_ptTitle.x, m_ptTitle.y, m_strTitle);
                dc->SetBkColor(back);
                dc->SetBkMode(mode);
                dc->SetTextColor(colour);
            }
            dc->SetTextAlign(align);
        }
    }
    dc->TextOut(x, y, text);
    m_rcReadout = dc->GetTextBox(x, y, text);
    m_bReadoutShown = !dc->IsPrinting();
}

void CWaveFrame::WriteTitle(CDC* dc, const std::string& text)
{
    dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
    dc->TextOut(m_rcPlot.left, m_rcPlot.top, text);
    m_strTitle = text;
    m_ptTitle = POINT{m_rcPlot.left, m_rcPlot.top};
    m_crTitle = dc->GetTextColor();
}

BOOL CWaveFrame::DrawPlotArea(CDC* dc, int spectrumFlag)
{
    const int leftChars = (m_nFrameKind == FRAME_FFT3D || m_nFrameKind == FRAME_MAP) ? 15 : 8;
    const int rightChars = (spectrumFlag == 1 && InOverlayMode()) ? 13 : 3;
    m_rcPlot.left = m_rcFrame.left + m_nCharWidth * leftChars;
    m_rcPlot.right = m_rcFrame.right - m_nCharWidth * rightChars;
    m_rcPlot.top = m_rcFrame.top + m_nCharHeight;
    m_rcPlot.bottom = m_rcFrame.bottom - 2 * m_nCharHeight;
    if (m_rcPlot.right <= m_rcPlot.left || m_rcPlot.bottom <= m_rcPlot.top)
        return FALSE;
    dc->SetTextAlign(TA_BOTTOM | TA_LEFT);
    {
        ScopedPen pen(dc, 0, LineColor(dc));
        CBrush brush(dc->IsPrinting() ? 0xFFFFFF : m_crPlot);
        CBrush* oldBrush = dc->SelectObject(&brush);
        if (!m_backdrop.Box(dc, m_rcPlot))
            dc->Rectangle(&m_rcPlot);
        if (oldBrush)
            dc->SelectObject(oldBrush);
    }
    if (m_bAutoScale) {
        float hi = 0.0f, lo = 0.0f;
        FindMinMax(&hi, &lo, spectrumFlag);
        m_fYMax = hi;
        m_fYMin = lo;
    }
    return TRUE;
}

void CWaveFrame::GridLine(CDC* dc, int x1, int y1, int x2, int y2)
{
    if (!m_backdrop.Line(dc, x1, y1, x2, y2) && !m_backdrop.MarginLine(dc, x1, y1, x2, y2))
        DrawLine(dc, x1, y1, x2, y2);
}

void CWaveFrame::MarginText(CDC* dc, int x, int y, const std::string& text)
{
    if (!m_backdrop.MarginText(dc, x, y, text))
        dc->TextOut(x, y, text);
}

void CWaveFrame::DrawPolyline(CDC* dc, const float* values, double xScale, double xOffset,
                              double yScale, double yOffset, int top, int bottom, COLORREF colour,
                              int decimate)
{
    DrawPolylineOf(dc, values, m_nPoints, xScale, xOffset, yScale, yOffset, top, bottom, colour,
                   decimate);
}

void CWaveFrame::DrawPolylineOf(CDC* dc, const float* values, int count, double xScale,
                                double xOffset, double yScale, double yOffset, int top, int bottom,
                                COLORREF colour, int decimate)
{
    if (!values || count <= 0)
        return;
    // Only indexes inside the data are read.
    const int first = std::max(m_nFirst, 0);
    const int last = std::min(m_nLast, count - 1);
    if (first > last)
        return;
    const int left = m_rcPlot.left;
    auto px = [&](int i) { return PixelFromDouble(i * xScale + xOffset, left); };
    const int rowLo = std::min(top, bottom), rowHi = std::max(top, bottom);
    auto py = [&](float v) {
        return std::clamp(PixelFromDouble(v * yScale + yOffset, bottom), rowLo, rowHi);
    };
    // Every value is read, however many fall on one column, so that no peak between two pixels
    // is lost. With many values per column (the waveform of a long window) each column's run of
    // indexes is found from the mapping and scanned as one block.
    (void)decimate;  // every value is read either way
    const bool runs = xScale > 0.0 && xScale < 1.0 && std::isfinite(xScale) &&
                      std::isfinite(xOffset);
    ScopedPen pen(dc, 0, colour);
    // On a raster target in copy mode the column strokes go out as one polyline (the same
    // pixels: each stroke starts where the one before ended, inside the column's run, and the
    // pixels written twice are written with the same colour); elsewhere as lines.
    const bool joined = dc->WritesPixels() && dc->GetROP2() == R2_COPYPEN;
    // With many values a column on such a target the strokes only go down a column or over to
    // the next one, and their pixels go straight into one span per column: the pixels the
    // polyline through the same points draws, written in one go.
    if (runs && joined && ColumnSpansOf(dc, values, count, first, last, xScale, xOffset, yScale, yOffset,
                                        rowLo, rowHi, bottom))
        return;
    CPixelColumnWalk walk(xScale, xOffset);
    std::vector<POINT>& path = m_polyline;
    path.clear();
    auto moveTo = [&](int x, int y) {
        if (!joined)
            dc->MoveTo(x, y);
        else if (path.empty() || path.back().x != x || path.back().y != y)
            path.push_back(POINT{x, y});
    };
    auto lineTo = [&](int x, int y) {
        if (!joined)
            dc->LineTo(x, y);
        else
            path.push_back(POINT{x, y});
    };
    int columnX = px(first);
    float high = values[first];
    float low = high;
    moveTo(columnX, py(high));
    for (int i = first + 1; i <= last; ++i) {
        if (runs) {
            const int end = walk.End(columnX, i, last);
            ColumnExtremes(values + i, end - i, &high, &low);
            i = end;
            if (i > last)
                break;
        }
        const float v = values[i];
        const int x = px(i);
        if (x != columnX) {
            moveTo(columnX, py(high));
            if (high != low)
                lineTo(columnX, py(low));
            lineTo(x, py(v));
            high = low = v;
            columnX = x;
        } else {
            high = std::max(high, v);
            low = std::min(low, v);
        }
    }
    // The last column's own extremes; there and back, as a line leaves out its end pixel.
    if (high != low) {
        moveTo(columnX, py(high));
        lineTo(columnX, py(low));
        lineTo(columnX, py(high));
    }
    if (joined && !path.empty()) {
        if (path.size() > 1)
            dc->Polyline(path.data(), int(path.size()));
        dc->MoveTo(path.back());
    }
}

const CWaveFrame::ColumnEnds& CWaveFrame::ColumnEndsOf(int first, int last, double xScale,
                                                       double xOffset)
{
    ColumnEnds& e = m_columnEnds;
    if (e.first == first && e.last == last && e.xScale == xScale && e.xOffset == xOffset)
        return e;
    e.last = -1;  // unusable while being filled
    e.ends.clear();
    e.apart = false;
    CPixelColumnWalk walk(xScale, xOffset);
    e.column = walk.Column(first);
    for (int c = e.column, i = first + 1;; ++c) {
        const int end = walk.End(c, i, last);
        e.ends.push_back(end);
        if (end > last)
            break;
        if (walk.Column(end) != c + 1) {
            e.apart = true;
            break;
        }
        i = end + 1;
    }
    e.xScale = xScale;
    e.xOffset = xOffset;
    e.first = first;
    e.last = last;
    return e;
}

namespace {

// The larger and the smaller of the n values at v and startHigh / startLow, by the rule
// high = max(high, x), low = min(low, x) (a NaN value changes nothing, a NaN start stays).
// readable: how many values from v on may be read, n or more.
inline void FoldColumn(const float* v, int n, int readable, float startHigh, float startLow, float* high,
                       float* low)
{
#if defined(__SSE2__)
    // Lanes that all start at the same value agree on the result whatever the order, and a value
    // read twice or a lane that keeps its start changes nothing: the last values are read as one
    // block of four, and fewer than four as a block whose other lanes keep the start.
    const __m128 sh = _mm_set1_ps(startHigh), sl = _mm_set1_ps(startLow);
    __m128 hi = sh, lo = sl;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 x = _mm_loadu_ps(v + k);
        hi = _mm_max_ps(x, hi);  // x > hi ? x : hi
        lo = _mm_min_ps(x, lo);  // x < lo ? x : lo
    }
    if (k < n) {
        __m128 xh, xl;
        if (n >= 4) {
            xh = xl = _mm_loadu_ps(v + n - 4);
        } else if (readable >= 4) {
            const __m128 keep = _mm_castsi128_ps(
                _mm_cmpgt_epi32(_mm_set1_epi32(n), _mm_setr_epi32(0, 1, 2, 3)));
            const __m128 x = _mm_and_ps(keep, _mm_loadu_ps(v));
            xh = _mm_or_ps(x, _mm_andnot_ps(keep, sh));
            xl = _mm_or_ps(x, _mm_andnot_ps(keep, sl));
        } else {
            alignas(16) float lanesHigh[4] = {startHigh, startHigh, startHigh, startHigh};
            alignas(16) float lanesLow[4] = {startLow, startLow, startLow, startLow};
            for (int j = 0; j < n; ++j)
                lanesHigh[j] = lanesLow[j] = v[j];
            xh = _mm_load_ps(lanesHigh);
            xl = _mm_load_ps(lanesLow);
        }
        hi = _mm_max_ps(xh, hi);
        lo = _mm_min_ps(xl, lo);
    }
    hi = _mm_max_ps(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(1, 0, 3, 2)), hi);
    lo = _mm_min_ps(_mm_shuffle_ps(lo, lo, _MM_SHUFFLE(1, 0, 3, 2)), lo);
    hi = _mm_max_ps(_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(2, 3, 0, 1)), hi);
    lo = _mm_min_ps(_mm_shuffle_ps(lo, lo, _MM_SHUFFLE(2, 3, 0, 1)), lo);
    *high = _mm_cvtss_f32(hi);
    *low = _mm_cvtss_f32(lo);
#else
    (void)readable;
    float hi = startHigh, lo = startLow;
    for (int j = 0; j < n; ++j) {
        hi = hi < v[j] ? v[j] : hi;
        lo = v[j] < lo ? v[j] : lo;
    }
    *high = hi;
    *low = lo;
#endif
}

}  // namespace

BOOL CWaveFrame::ColumnSpansOf(CDC* dc, const float* values, int count, int first, int last,
                               double xScale, double xOffset, double yScale, double yOffset,
                               int rowLo, int rowHi, int nanRow)
{
    int x = 0;
    POINT at{0, 0};
    if (!ColumnSpansFor(values, count, first, last, xScale, xOffset, yScale, yOffset, rowLo, rowHi, nanRow,
                        m_spanTops, m_spanBottoms, &x, &at))
        return FALSE;
    dc->ColumnSpans(x, m_spanTops.data(), m_spanBottoms.data(), int(m_spanTops.size()));
    dc->MoveTo(at);
    return TRUE;
}

BOOL CWaveFrame::ColumnSpansFor(const float* values, int count, int first, int last, double xScale,
                                double xOffset, double yScale, double yOffset, int rowLo, int rowHi,
                                int nanRow, std::vector<int>& spanTops, std::vector<int>& spanBottoms,
                                int* firstX, POINT* end)
{
    // The strokes, column by column: from the row the column was entered at (yIn) up or down
    // to its high, down or up to its low, and over to the next column's first value, each
    // without its end pixel. In a column the three rows and the rows between them are drawn,
    // and a stroke over to the next column leaves the first ceil(n / 2) of its n steps (as the
    // line rounds them) in this column and the rest in the next, whose rows up to its own first
    // value they join. The last column goes to its high, to its low and back to its high when
    // the two differ, and is not entered otherwise.
    const ColumnEnds& e = ColumnEndsOf(first, last, xScale, xOffset);
    if (e.apart)
        return FALSE;  // a stroke across columns: the polyline draws it
    auto py = [&](float v) {
        return std::clamp(PixelFromDouble(v * yScale + yOffset, nanRow), rowLo, rowHi);
    };
    const int spanFirst = e.column;
    const int columns = int(e.ends.size());
    spanTops.resize(size_t(columns));
    spanBottoms.resize(size_t(columns));
    int* const tops = spanTops.data();
    int* const bottoms = spanBottoms.data();
    const int* const ends = e.ends.data();
    float start = values[first];
    int yIn = py(start);
    int inTop = INT_MAX, inBottom = INT_MIN;  // rows the stroke from the column before left here
    int i = first + 1;
    for (int k = 0; k + 1 < columns; ++k) {
        const int end = ends[k];
        float high, low;
        FoldColumn(values + i, end - i, count - i, start, start, &high, &low);
        const int yHigh = py(high);
        const int yLow = py(low);  // the high's row when the two are equal
        const float next = values[end];
        const int yNext = py(next);
        const int d = yNext - yLow;
        const int n = d < 0 ? -d : d;
        const int step = d < 0 ? -1 : 1;
        const int half = (n + 1) / 2;
        // The stroke's last row in this column (its first when it has fewer than two steps)
        // and the rows it leaves in the next.
        const int stay = n >= 2 ? yLow + step * (half - 1) : yLow;
        const int over = yLow + step * half, until = yNext - step;
        // Pairwise: a list of them went through memory.
        tops[k] = std::min(std::min(std::min(inTop, yIn), std::min(yHigh, yLow)), stay);
        bottoms[k] = std::max(std::max(std::max(inBottom, yIn), std::max(yHigh, yLow)), stay);
        inTop = n >= 2 ? std::min(over, until) : INT_MAX;
        inBottom = n >= 2 ? std::max(over, until) : INT_MIN;
        start = next;
        yIn = yNext;
        i = end + 1;
    }
    // The last column.
    float high, low;
    FoldColumn(values + i, last + 1 - i, last + 1 - i, start, start, &high, &low);
    int t = inTop, b = inBottom;
    POINT at{spanFirst + columns - 1, yIn};  // where the strokes end
    if (high != low) {
        const int yHigh = py(high), yLow = py(low);
        if (yHigh != yLow) {
            t = std::min({t, yIn, yHigh, yLow});
            b = std::max({b, yIn, yHigh, yLow});
        } else if (yIn != yHigh) {  // to the high only, its row left out
            const int toward = yIn < yHigh ? yHigh - 1 : yHigh + 1;
            t = std::min({t, yIn, toward});
            b = std::max({b, yIn, toward});
        }
        at.y = yHigh;
    }
    tops[columns - 1] = t;
    bottoms[columns - 1] = b;
    *firstX = spanFirst;
    *end = at;
    return TRUE;
}

void CWaveFrame::ColumnExtremes(const float* values, int count, float* high, float* low)
{
    FoldColumn(values, count, count, *high, *low, high, low);
}

void CWaveFrame::CalcTickStep(double max, double min, double* step, double* first)
{
    double span = max - min;
    if (!(span > 0.0) || !std::isfinite(span)) {
        *step = 0.0;
        *first = min;
        return;
    }
    int n = 0;
    while (span < 1.0) {
        span *= 10.0;
        --n;
    }
    while (span > 10.0) {
        span /= 10.0;
        ++n;
    }
    const double m = span < 1.3 ? 0.1 : span < 2.4 ? 0.2 : span < 6.0 ? 0.5 : 1.0;
    *step = m * PowerOfTen(n);
    if (!(*step > 0.0) || !std::isfinite(*step)) {
        *step = 0.0;
        *first = min;
        return;
    }
    // The first multiple of the step at or above min, in closed form. Far from zero the
    // quotient may round to the next integer; a multiple one step lower that still reaches min
    // (to a small tolerance) is the one meant.
    double f = std::ceil(min / *step) * *step;
    const double tolerance = *step * 1e-9 + std::fabs(min) * 1e-15;
    for (int i = 0; i < 2 && f - *step >= min - tolerance; ++i)
        f -= *step;
    if (min >= 0.0 && f >= max)
        f = min;
    *first = f;
}

void CWaveFrame::CalcTimeTickStep(double max, double min, double* step, double* first)
{
    CalcTickStep(max, min, step, first);
}

double CWaveFrame::FormatYLabel(double value, std::string& out, double step)
{
    const double s = std::fabs(step);
    const int decimals = s < 1e-5 ? 6 : s < 1e-4 ? 5 : s < 0.001 ? 4 : s < 0.01 ? 3
                         : s < 0.1 ? 2 : s < 1.0 ? 1 : 0;
    out = frameset::FormatFixed(value, decimals) + " ";
    if (out == "-0.0 ")
        out = "0.0 ";
    return value;
}

int CWaveFrame::FormatSeconds(double step)
{
    if (step > 0.5)
        return 1;
    if (step > 0.05)
        return 2;
    if (step > 0.005)
        return 3;
    return 4;
}

int CWaveFrame::TickDecimals(double step)
{
    const double s = std::fabs(step);
    if (!(s > 0.0) || !std::isfinite(s))
        return 0;
    double scaled = s;
    for (int d = 0; d < 6; ++d, scaled *= 10.0)
        if (std::fabs(scaled - std::round(scaled)) <= 1e-6 * scaled)
            return d;
    return 6;
}

std::string& CWaveFrame::FormatTimeLabel(std::string& out, double t, double start, double end,
                                         int withSec, double step) const
{
    const bool tick = step > 0.0 && std::isfinite(step);
    if (!ShowsClockTime()) {
        const int decimals = tick ? std::max(1, TickDecimals(step)) : FormatSeconds(end - start);
        out = frameset::FormatFixed(t, decimals);
        if (withSec)
            out += "sec";
        return out;
    }
    if (tick && step < 1.0) {
        // The tick's clock time with as many decimals of the second as the step needs.
        const int decimals = std::min(3, std::max(1, TickDecimals(step)));
        const double unit = std::pow(10.0, decimals);
        const int64 total = RoundToInt64(t * unit);
        const int64 units = int64(unit);
        int64 clock = m_pContext->TimeStamp() + total / units;
        if (AudioState().bCapturing)
            clock -= SaturateToInt(m_pContext->CaptureMs() / 1000.0);
        int hour = -1, minute = -1, second = -1;
        SplitLocalTime(clock, &hour, &minute, &second);
        char text[80];
        std::snprintf(text, sizeof text, "%d:%02d:%02d.%0*lld   ", hour, minute, second, decimals,
                      static_cast<long long>(total % units));
        out = text;
        return out;
    }
    const int whole = SaturateToInt(t);
    int64 clock = m_pContext->TimeStamp() + whole;
    if (AudioState().bCapturing)
        clock -= SaturateToInt(m_pContext->CaptureMs() / 1000.0);
    int hour = -1, minute = -1, second = -1;
    SplitLocalTime(clock, &hour, &minute, &second);
    char text[64];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", hour, minute, second);
    out = text;
    const double span = end - start;
    if (span < 5.0) {
        const double fraction = t - whole;
        if (span < 0.5)
            std::snprintf(text, sizeof text, ".%02d", SaturateToInt(fraction * 100.0));
        else
            std::snprintf(text, sizeof text, ".%d", SaturateToInt(fraction * 10.0));
        out += text;
    }
    out += "   ";
    return out;
}

BOOL CWaveFrame::DrawTimeAxis(CDC* dc, int left, int top, int right, int bottom)
{
    const double byteRate = ByteRate();
    const AudioWindowState audio = AudioState();
    const IFrameContext* ctx = m_pContext;
    const int64 dispStart = ctx ? ctx->DispStart() : -1;
    const int64 dispEnd = ctx ? ctx->DispEnd() : -1;
    const int64 analysisPos = ctx ? ctx->AnalysisPos() : 0;

    // The shown span in milliseconds: the file window, or the block from the analysis position.
    const bool fileSpan = (ctx ? ctx->RunMode() : 0) != 1 && audio.bFileLoaded;
    double t0, t1;
    if (fileSpan) {
        t0 = double(dispStart) / byteRate * 1000.0;
        t1 = double(dispEnd) / byteRate * 1000.0;
    } else {
        const double rate = SampleRate();
        const double p = double(analysisPos) * 1000.0 / byteRate;
        t0 = m_nFirst * 1000.0 / rate + p;
        t1 = m_nLast * 1000.0 / rate + p;
    }
    if (t0 == t1) {
        t0 -= 1.0;
        t1 += 1.0;
    }
    m_dTimeScale = (right - left) / (t1 - t0);
    m_dTimeOffset = left - m_dTimeScale * t0;

    const bool clock = ShowsClockTime();
    const int labelY = clock ? bottom + m_nCharHeight / 2 : bottom + 1;
    double step = 0.0, first = 0.0;
    CalcTimeTickStep(t1, t0, &step, &first);
    if (!fileSpan)
        first = t0;  // live labels start at the left edge

    dc->SetTextAlign(TA_CENTER | TA_TOP);
    {
        ScopedPen pen(dc, 0, LineColor(dc));
        framedraw::AxisLabels labels(dc, m_rcFrame, &m_backdrop);
        std::string label;
        ForEachTick(first, step, [t1](double t) { return t < t1; }, [&](double t) {
            const int x = PixelFromDouble(t * m_dTimeScale + m_dTimeOffset, left);
            FormatTimeLabel(label, t / 1000.0, t0 / 1000.0, t1 / 1000.0, 0, step / 1000.0);
            if (labels.Write(x, labelY, label))
                GridLine(dc, x, top, x, bottom);
        });
    }

    // The analysed block, and the play position inside the shown window.
    int from = m_nFirst;
    int to = m_nLast;
    if (m_nRunMode != 1 && dispStart < analysisPos && analysisPos < dispEnd) {
        const int x = PixelFromDouble(double(analysisPos) / byteRate * 1000.0 * m_dTimeScale +
                                          m_dTimeOffset,
                                      left);
        if (!audio.bRepeatPlay) {
            FlushBackdrop(dc);  // the play position lies over the box
            ScopedPen pen(dc, 2, m_crCursor);
            DrawLine(dc, x, top, x, bottom);
        }
        from = SaturateToInt(double((analysisPos - dispStart) / BlockAlign()));
        to = SaturateToInt(double(from) + audio.nBlockFrames);
    }
    if (m_pData) {
        const double limit = double(from) + audio.nBlockFrames;
        if (to > limit)
            to = SaturateToInt(limit);
        m_dRms = CalcRms(m_pData, from, to);
    }
    if (!clock)
        MarginText(dc, (left + right) / 2, m_rcFrame.bottom - m_nCharHeight, "sec");
    return TRUE;
}

void CWaveFrame::DrawYAxis(CDC* dc, int left, int right, int top, int bottom, int grid)
{
    double ymax = m_fYMax;
    double ymin = m_fYMin;
    const bool rightSide = m_nFrameClass == FRAME_CLASS_3D && m_nDirection != 0 && m_dSkew > 0.0;
    const bool printing = dc->IsPrinting();
    if (m_nFrameClass == FRAME_CLASS_3D && !printing) {
        const int stripTop = m_nDirection != 0 ? top - m_nCharHeight : top - 1;
        const RECT strip = rightSide ? RECT{right + 1, stripTop, m_rcFrame.right, bottom}
                                     : RECT{m_rcFrame.left, stripTop, left, bottom};
        dc->FillSolidRect(&strip, m_crWindow);
    }
    if (m_fYMax == -1e20f && m_fYMin == 1e20f)
        return;  // no range yet
    if (ymax == ymin) {
        ymax += 1.0;
        ymin -= 1.0;
    }
    const double scale = (top - bottom) / (ymax - ymin);
    const double offset = bottom - scale * ymin;
    double step = 0.0, first = 0.0;
    CalcTickStep(ymax, ymin, &step, &first);

    dc->SetTextAlign(TA_BASELINE | (rightSide ? TA_LEFT : TA_RIGHT));
    ScopedPen pen(dc, 0, LineColor(dc));
    const int textX = rightSide ? right + m_nCharWidth : left;
    framedraw::AxisLabels labels(dc, m_rcFrame, &m_backdrop);
    // Labels on every m-th tick (m of 1, 2, 5, 10, ...) where the ticks stand closer than a
    // label is high, so that a short axis still reads evenly spaced values.
    const RECT cell = dc->GetTextBox(0, 0, "0");
    const double cellHeight = std::max<double>(1.0, cell.bottom - cell.top);
    const double tickPixels = std::fabs(step * scale);
    static constexpr int64 kStrides[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    int64 stride = 1;
    for (int64 m : kStrides) {
        stride = m;
        if (tickPixels * double(m) >= cellHeight)
            break;
    }
    bool firstValue = true;
    std::string label;
    ForEachTick(first, step, [ymax](double v) { return v <= ymax; }, [&](double v) {
        FormatYLabel(v, label, step);
        if (v < ymin || v > ymax)
            return;
        const int y = PixelFromDouble(v * scale + offset, bottom);
        const int64 index = step > 0.0 ? RoundToInt64(v / step) : 0;
        if (index % stride == 0) {
            const int baseline = firstValue ? y : y + m_nCharHeight / 2;
            firstValue = false;
            labels.Write(textX, baseline, label);
        }
        if (grid)
            GridLine(dc, left, y, right, y);
        else if (rightSide)
            DrawLine(dc, right, y, right + m_nCharWidth / 2, y);
        else
            DrawLine(dc, left, y, left - m_nCharWidth / 2, y);
    });
}

#include "analysis/WaveletFrame.h"

#include "analysis/FrameDrawing.h"
#include "analysis/FrameContext.h"
#include "common/Saturate.h"
#include "ui/DrawHelpers.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using framedraw::LastBox;
using framedraw::ScopedPen;

namespace {

// A symmetric range about zero that holds hi and lo, its maximum never below its minimum
// (a strip whose values are all negative still reads +m above -m).
void Symmetric(float hi, float lo, float* max, float* min)
{
    const float m = std::max(std::fabs(hi), std::fabs(lo));
    *max = m;
    *min = -m;
}

bool g_linesOneByOne = false;  // DrawLinesOneByOne

// The runs of points of a strip's lines (or of the grid's), kept for the thread's next strip,
// each run with its pen.
class StripLines {
public:
    void Clear()
    {
        m_points.clear();
        m_counts.clear();
        m_pens.clear();
        m_joined = false;
        m_runStart = 0;
    }
    // The runs that come until the next Clear go into one polyline with pen: each run's first
    // point joins the end of the one before (Start is Add, but for a point the line is at).
    void Join(CPen* pen)
    {
        m_joined = true;
        m_pen = pen;
        m_runStart = m_counts.size();
    }
    void SetPen(CPen* pen)
    {
        m_joined = false;
        m_pen = pen;
    }
    // A new run from p.
    void Start(POINT p)
    {
        if (m_joined && m_counts.size() > m_runStart) {
            const POINT& end = m_points.back();
            if (end.x != p.x || end.y != p.y)
                Add(p);
            return;
        }
        m_points.push_back(p);
        m_counts.push_back(1);
        m_pens.push_back(m_pen);
    }
    // The run goes on to p.
    void Add(POINT p)
    {
        m_points.push_back(p);
        ++m_counts.back();
    }
    void Line(POINT a, POINT b)
    {
        Start(a);
        Add(b);
    }
    // The runs, each in its pen, as a move to each run's first point and lines through the
    // others draw them: on pixels in one call, on a printer or a picture as those lines.
    void Draw(CDC* dc)
    {
        if (m_counts.empty())
            return;
        const platform::DCKind kind = dc->GetKind();
        if ((kind == platform::DCKind::Memory || kind == platform::DCKind::Window) && !g_linesOneByOne) {
            dc->PolylineRuns(m_points.data(), m_counts.data(), m_pens.data(), int(m_counts.size()));
            return;
        }
        const POINT* p = m_points.data();
        for (const int n : m_counts) {
            dc->MoveTo(p[0]);
            for (int i = 1; i < n; ++i)
                dc->LineTo(p[i]);
            p += n;
        }
    }
    const POINT* Points() const { return m_points.data(); }
    const int* Counts() const { return m_counts.data(); }
    CPen* const* Pens() const { return m_pens.data(); }
    int Runs() const { return int(m_counts.size()); }

private:
    std::vector<POINT> m_points;
    std::vector<int> m_counts;
    std::vector<CPen*> m_pens;
    CPen* m_pen = nullptr;
    bool m_joined = false;
    std::size_t m_runStart = 0;  // the first run a joined polyline may go on from
};

StripLines& Lines()
{
    thread_local StripLines lines;
    return lines;
}

// A pass of the strips on pixels, gathered for one call a strip (CDC::BoxUnderCurves): its box
// and grid lines, then its curves over them (the polylines, then the bars as column spans),
// every pixel as the calls one after the other would leave it, each band of rows written while
// it lies in the cache. The strips' pixels lie apart (a curve reaches the row below its box,
// the next strip begins rows further down), so strip after strip is the same picture as all
// boxes, then all grid lines, then all curves. Kept for the thread's next pass.
class StripBatch {
public:
    static constexpr int kStrips = CWaveletFrame::kStrips;
    void Open(int strips)
    {
        m_open = true;
        m_strips = std::clamp(strips, 0, kStrips);
        for (Strip& strip : m_strip) {
            strip.parts.clear();
            strip.lines.Clear();
            strip.tops.clear();
            strip.bottoms.clear();
            strip.spans.clear();
        }
        m_at = 0;
        m_pensUsed = 0;
    }
    bool IsOpen() const { return m_open; }
    // The strip that Lines and Spans gather for.
    void At(int strip) { m_at = std::clamp(strip, 0, kStrips - 1); }
    void Box(int strip, const RECT& rc, COLORREF pen, COLORREF brush)
    {
        Of(strip).parts.push_back(CDC::BoxPart{rc, pen, brush, false});
    }
    void Upright(int strip, int x, int top, int bottom, COLORREF pen)
    {
        Of(strip).parts.push_back(CDC::BoxPart{RECT{x, top, x, bottom}, pen, pen, true});
    }
    // A level line of the current strip from (left, y) up to (right, y), right left out, in
    // colour: drawn with the strip's box and grid, after them, before its curves.
    void Level(int left, int right, int y, COLORREF colour)
    {
        if (left != right)
            m_strip[m_at].parts.push_back(CDC::BoxPart{RECT{left, y, right, y}, colour, colour, true});
    }
    StripLines& Lines() { return m_strip[m_at].lines; }
    // A thin solid pen of colour that lives until the batch is drawn.
    CPen* Pen(COLORREF colour)
    {
        for (std::size_t i = 0; i < m_pensUsed; ++i)
            if (m_pens[i]->Color() == colour)
                return m_pens[i].get();
        if (m_pensUsed == m_pens.size())
            m_pens.push_back(std::make_unique<CPen>());
        CPen* pen = m_pens[m_pensUsed++].get();
        pen->DeleteObject();
        pen->CreatePen(PS_SOLID, 0, colour);
        return pen;
    }
    // Column spans from x on: column x + i covers rows tops[i]..bottoms[i] (filled in through
    // Top and Bottom), none until they are set.
    int Spans(int x, int columns, COLORREF colour)
    {
        Strip& strip = m_strip[m_at];
        const int at = int(strip.tops.size());
        strip.tops.resize(strip.tops.size() + std::size_t(columns), 1);
        strip.bottoms.resize(strip.bottoms.size() + std::size_t(columns), 0);
        strip.spans.push_back(Span{x, at, columns, colour});
        return at;
    }
    int& Top(int at) { return m_strip[m_at].tops[std::size_t(at)]; }
    int& Bottom(int at) { return m_strip[m_at].bottoms[std::size_t(at)]; }
    // Everything gathered, a call a strip; the batch is closed.
    void Draw(CDC* dc)
    {
        m_open = false;
        for (int r = 0; r < m_strips; ++r) {
            Strip& strip = m_strip[r];
            m_runs.clear();
            for (const Span& sp : strip.spans)
                m_runs.push_back(CDC::SpanRun{sp.x, strip.tops.data() + sp.at, strip.bottoms.data() + sp.at,
                                              sp.columns, sp.colour});
            dc->BoxUnderCurves(strip.parts.data(), int(strip.parts.size()), strip.lines.Points(),
                               strip.lines.Counts(), strip.lines.Pens(), strip.lines.Runs(), m_runs.data(),
                               int(m_runs.size()));
        }
    }

private:
    struct Span {
        int x, at, columns;
        COLORREF colour;
    };
    struct Strip {
        std::vector<CDC::BoxPart> parts;
        StripLines lines;
        std::vector<int> tops, bottoms;
        std::vector<Span> spans;
    };
    Strip& Of(int strip) { return m_strip[std::clamp(strip, 0, kStrips - 1)]; }
    bool m_open = false;
    int m_strips = 0;
    int m_at = 0;
    Strip m_strip[kStrips];
    std::vector<CDC::SpanRun> m_runs;
    std::vector<std::unique_ptr<CPen>> m_pens;
    std::size_t m_pensUsed = 0;
};

StripBatch& Batch()
{
    thread_local StripBatch batch;
    return batch;
}

}  // namespace

void CWaveletFrame::DrawLinesOneByOne(bool oneByOne) { g_linesOneByOne = oneByOne; }

void CWaveletFrame::Init(IFrameContext* context)
{
    CWaveFrame::Init(context);
    m_nFrameClass = FRAME_CLASS_WAVELET;
    m_nFrameKind = FRAME_WAVELET;
    std::fill(std::begin(m_fLevelMax), std::end(m_fLevelMax), 0.0f);
    std::fill(std::begin(m_fLevelMin), std::end(m_fLevelMin), 0.0f);
}

int CWaveletFrame::LevelLimit(int rate)
{
    switch (rate) {
    case 11025: return 11;
    case 22050: return 12;
    case 44100:
    case 48000: return 13;
    case 96000: return 14;
    default: return 0;
    }
}

void CWaveletFrame::BandStringIds(int rate, int level, UINT* first, UINT* second)
{
    const bool cd = rate == 11025 || rate == 22050 || rate == 44100;
    int offset = 0;
    if (cd)
        offset = rate == 11025 ? 2 : rate == 22050 ? 1 : 0;
    else
        offset = rate == 48000 ? 2 : rate == 96000 ? 1 : 0;
    const UINT index = UINT(level - 1 + offset);
    *first = (cd ? 41476u : 41516u) + index;
    *second = (cd ? 41496u : 41531u) + index;
}

BOOL CWaveletFrame::Draw(CDC* target, CDC* memDC)
{
    return DrawBuffered(target, memDC, [this](CDC* dc) { return DrawGraph(dc); });
}

BOOL CWaveletFrame::DrawGraph(CDC* dc)
{
    // The strips' own fills cover the frame inside them: DrawStrips fills around them.
    DrawBackground(dc, FALSE);
    // The limits keep every band label inside its string table.
    const int limit = LevelLimit(int(m_wfx.nSamplesPerSec));
    if (limit > 0) {
        m_nLevelTo = std::min(m_nLevelTo, limit);
        m_nLevelFrom = std::min(m_nLevelFrom, limit);
    }
    if (m_nPoints != 0) {
        const int deepest = CFFTEngine::Log2(m_nPoints);
        m_nLevelTo = std::min(m_nLevelTo, deepest);
        m_nLevelFrom = std::min(m_nLevelFrom, deepest);
    }
    dc->SetTextAlign(TA_BOTTOM);
    m_rcPlot.left = m_rcFrame.left + 8 * m_nCharWidth;
    m_rcPlot.right = m_rcFrame.right - 10 * m_nCharWidth;
    m_rcPlot.top = m_rcFrame.top + m_nCharHeight;
    m_rcPlot.bottom = m_rcFrame.bottom - 2 * m_nCharHeight;
    DrawStrips(dc, m_rcPlot.left, m_rcPlot.top, m_rcPlot.right, m_rcPlot.bottom, m_pData,
               m_pData2, 1, 1, TRUE);
    dc->SetTextAlign(TA_BOTTOM);
    dc->TextOut(m_rcPlot.left, m_rcPlot.top, "Ch" + std::to_string(m_nChannel + 1));
    return TRUE;
}

void CWaveletFrame::DrawStrips(CDC* dc, int left, int top, int right, int bottom, float* wave,
                               float* coeffs, int withLimits, int withNames, BOOL fillAround)
{
    const bool printing = dc->IsPrinting();
    if (right < left || bottom < top) {
        if (fillAround && !printing)
            dc->FillSolidRect(&m_rcFrame, m_crWindow);
        return;
    }
    // Levels outside 1..15 have no coefficients and no labels: they are not shown.
    const int from = std::max(m_nLevelFrom, 1);
    const int to = std::min(m_nLevelTo, kStrips - 1);
    const int c = std::max(to - from + 1, 0);
    m_nLevelStrips = c;
    m_rcPlot.left = left;
    m_rcPlot.right = right;

    m_nStripTop[0] = top;
    for (int r = 1; r <= c; ++r) {
        const int y = top + int(double(r) * (bottom - top) / (c + 1));
        m_nStripBottom[r - 1] = y - 2;
        m_nStripTop[r] = y + 2;
    }
    m_nStripBottom[c] = bottom;

    if (fillAround && !printing)
        FillAroundStrips(dc, left, right, c);
    // On pixels the boxes, the grid and the curves go to the DC in one call when the strips are
    // done (the texts lie beside and below them); elsewhere each is drawn as it comes.
    StripBatch& batch = Batch();
    struct DrawAtEnd {
        CDC* dc;
        StripBatch& batch;
        ~DrawAtEnd()
        {
            if (batch.IsOpen())
                batch.Draw(dc);
        }
    } drawAtEnd{dc, batch};
    if (!printing && !g_linesOneByOne && dc->WritesPixels()) {
        batch.Open(c + 1);
        for (int r = 0; r <= c; ++r)
            batch.Box(r, RECT{left, m_nStripTop[r], right, m_nStripBottom[r]}, m_crFrame, m_crPlot);
    } else {
        ScopedPen pen(dc, 0, printing ? 0x000000 : m_crFrame);
        CBrush brush(printing ? 0xFFFFFF : m_crPlot);
        CBrush* oldBrush = dc->SelectObject(&brush);
        for (int r = 0; r <= c; ++r)
            dc->Rectangle(left, m_nStripTop[r], right, m_nStripBottom[r]);
        if (oldBrush)
            dc->SelectObject(oldBrush);
    }
    DrawTimeAxis(dc, left, right, c + 1);
    if (!m_pData)
        return;

    if (m_bAutoScale) {
        CalcStripRanges(&m_fYMax, &m_fYMin, m_fLevelMax, m_fLevelMin, wave, coeffs);
    } else {
        std::fill(std::begin(m_fLevelMax), std::end(m_fLevelMax), float(m_dLevelMax));
        std::fill(std::begin(m_fLevelMin), std::end(m_fLevelMin), float(m_dLevelMin));
    }
    if (withLimits)
        DrawStripLabels(dc, left, right);

    batch.At(0);
    DrawStrip(dc, left, m_nStripTop[0], right, m_nStripBottom[0], wave, m_nPoints, m_fYMax,
              m_fYMin, 0);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    if (withNames) {
        dc->TextOut(right + m_nCharWidth, m_nStripTop[0], "Original");
        dc->TextOut(right + 3 * m_nCharWidth, m_nStripTop[0] + m_nCharHeight, "Wave");
    }
    if (!coeffs)
        return;
    std::string band1, band2;
    const int rate = int(m_wfx.nSamplesPerSec);
    for (int r = 1; r <= c; ++r) {
        const int k = from + r - 1;
        const int s = m_nPoints >> k;
        batch.At(r);
        if (s >= 1)
            DrawStrip(dc, left, m_nStripTop[r], right, m_nStripBottom[r], coeffs + s, s,
                      m_fLevelMax[k - 1], m_fLevelMin[k - 1], 1);
        if (withNames) {
            // A label that is not in the table repeats the previous level's.
            UINT id1 = 0, id2 = 0;
            BandStringIds(rate, k, &id1, &id2);
            LoadString(id1, band1);
            LoadString(id2, band2);
            dc->TextOut(right + m_nCharWidth, m_nStripTop[r], band1);
            dc->TextOut(right + 2 * m_nCharWidth, m_nStripTop[r] + m_nCharHeight, band2);
        }
    }
}

void CWaveletFrame::FillAroundStrips(CDC* dc, int left, int right, int strips)
{
    // The frame less the strips' boxes (each covers left..right - 1 and its rows from its top to
    // its bottom - 1): the rows above, between and below them whole, and beside each strip the
    // columns left and right of it. Strips that do not lie in order inside the frame get the
    // whole frame filled under them.
    const RECT& f = m_rcFrame;
    bool ordered = left >= f.left && right <= f.right && left < right;
    for (int r = 0; r <= strips && ordered; ++r)
        ordered = m_nStripTop[r] < m_nStripBottom[r] && m_nStripTop[r] >= (r == 0 ? f.top : m_nStripBottom[r - 1]) &&
                  m_nStripBottom[r] <= f.bottom;
    if (!ordered) {
        dc->FillSolidRect(&f, m_crWindow);
        return;
    }
    int y = f.top;
    for (int r = 0; r <= strips; ++r) {
        const int t = m_nStripTop[r], b = m_nStripBottom[r];
        if (t > y)
            dc->FillSolidRect(f.left, y, f.right - f.left, t - y, m_crWindow);
        if (left > f.left)
            dc->FillSolidRect(f.left, t, left - f.left, b - t, m_crWindow);
        if (f.right > right)
            dc->FillSolidRect(right, t, f.right - right, b - t, m_crWindow);
        y = b;
    }
    if (f.bottom > y)
        dc->FillSolidRect(f.left, y, f.right - f.left, f.bottom - y, m_crWindow);
}

void CWaveletFrame::CalcStripRanges(float* yMax, float* yMin, float* levelMax, float* levelMin,
                                    float* wave, float* coeffs)
{
    if (wave && m_nPoints > 0) {
        const int first = std::clamp(m_nFirst, 0, m_nPoints - 1);
        const int last = std::clamp(m_nLast, first, m_nPoints - 1);
        float hi = wave[first], lo = wave[first];
        for (int i = first; i <= last; ++i) {
            hi = std::max(hi, wave[i]);
            lo = std::min(lo, wave[i]);
        }
        Symmetric(hi, lo, yMax, yMin);
    }
    if (!coeffs)
        return;
    const int from = std::max(m_nLevelFrom, 1);
    const int to = std::min(m_nLevelTo, kStrips - 1);
    float all[2] = {0.0f, 0.0f};  // the common range: 0 always inside
    for (int k = from; k <= to; ++k) {
        const int s = m_nPoints >> k;
        if (s < 1)
            continue;
        float hi = coeffs[s], lo = coeffs[s];
        for (int i = s; i < 2 * s; ++i) {
            hi = std::max(hi, coeffs[i]);
            lo = std::min(lo, coeffs[i]);
        }
        all[0] = std::max(all[0], hi);
        all[1] = std::min(all[1], lo);
        Symmetric(hi, lo, &levelMax[k - 1], &levelMin[k - 1]);
    }
    if (m_bCommonScale) {
        float h = 0.0f, l = 0.0f;
        Symmetric(all[0], all[1], &h, &l);
        for (int k = from; k <= to; ++k) {
            levelMax[k - 1] = h;
            levelMin[k - 1] = l;
        }
    }
}

void CWaveletFrame::DrawStripLabels(CDC* dc, int left, int)
{
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    auto limit = [](float v) {
        char text[64];
        std::snprintf(text, sizeof text, "%5.0f ", double(v));
        return std::string(text);
    };
    dc->TextOut(left, m_nStripTop[0], limit(m_fYMax));
    dc->TextOut(left, m_nStripBottom[0] - m_nCharHeight, limit(m_fYMin));
    const int from = std::max(m_nLevelFrom, 1);
    for (int r = 1; r <= m_nLevelStrips; ++r) {
        const int k = from + r - 1;
        dc->TextOut(left, m_nStripTop[r] + 2, limit(m_fLevelMax[k - 1]));
        dc->TextOut(left, m_nStripBottom[r] - m_nCharHeight, limit(m_fLevelMin[k - 1]));
    }
}

void CWaveletFrame::DrawStrip(CDC* dc, int left, int top, int right, int bottom, float* v,
                              int count, float yMax, float yMin, int isLevel)
{
    const bool printing = dc->IsPrinting();
    const COLORREF colour = printing ? (isLevel ? 0xFF0000 : 0x0000FF)
                                     : (isLevel ? m_crTrace : m_crTrace2);
    ScopedPen pen(dc, 0, colour);
    StripBatch& batch = Batch();
    double yScale = 0.0, yOffset = 0.0;
    MapRange(yMin, yMax, bottom, top, &yScale, &yOffset);
    if (!isLevel) {
        m_dYScale = yScale;
        m_dYOffset = yOffset;
    }
    auto py = [&](float value) {
        return std::clamp(PixelFromDouble(value * yScale + yOffset, bottom), top, bottom);
    };
    if (m_nPoints < 1 || !v || count < 1)
        return;
    // The shown range mapped onto this strip's array; reads stay inside it.
    const double span = m_nPoints > 1 ? double(m_nPoints - 1) : 1.0;
    const double G = m_nFirst * double(count - 1) / span;
    const double D = m_nLast * double(count - 1) / span;
    auto at = [&](double i) { return v[std::clamp(SaturateToInt(i + 0.5), 0, count - 1)]; };

    // The strip's lines go to the DC in one call, a run of points for each piece that the lines
    // one after another would draw from a move (each line without its end point).
    // In a batch the pieces of a curve go into one polyline (each piece begins in the column
    // the one before ended in, inside the rows that column's piece covers: the same pixels).
    const bool batched = batch.IsOpen();
    StripLines& lines = batched ? batch.Lines() : Lines();
    CPen* const stripPen = batched ? batch.Pen(colour) : dc->GetCurrentPen();
    if (!batched)
        lines.Clear();
    lines.SetPen(stripPen);
    if (!isLevel || m_nGraphMethod != 1) {
        if (D <= 1.0) {
            if (batched) {
                lines.Line(POINT{left, py(v[0])}, POINT{right, py(v[0])});
                dc->MoveTo(right, py(v[0]));
            } else {
                DrawLine(dc, left, py(v[0]), right, py(v[0]));
            }
            return;
        }
        const double xScale = (right - left) / D;
        if (!isLevel) {
            m_dXScale = xScale;
            m_dXOffset = left;
        }
        auto px = [&](double i) { return PixelFromDouble(i * xScale + left, left); };
        if (batched)
            lines.Join(stripPen);
        POINT at0{left, py(v[0])};  // where the last piece ended
        int columnX = left;
        float high = v[0], low = v[0];
        for (double i = G; i <= D; i += 1.0) {
            const float w = at(i);
            const int x = px(i);
            if (x != columnX) {
                lines.Start(POINT{columnX, py(high)});
                if (high != low)
                    lines.Add(POINT{columnX, py(low)});
                at0 = POINT{x, py(w)};
                lines.Add(at0);
                columnX = x;
                high = low = w;
            }
            high = std::max(high, w);
            low = std::min(low, w);
        }
        lines.Start(at0);
        lines.Add(POINT{right, at0.y});
        lines.SetPen(stripPen);
        if (!batched)
            lines.Draw(dc);
        dc->MoveTo(right, at0.y);
        return;
    }

    if (D <= 0.0)
        return;
    const double xScale = (right - left) / D;
    const int zero = py(0.0f);
    // In a batch the zero line goes with the box and the grid (it is drawn over them and under
    // the bars either way).
    if (batched)
        batch.Level(left, right, zero, colour);
    else
        lines.Line(POINT{left, zero}, POINT{right, zero});
    // In a batch the bars are column spans: column x's bars from the zero row to high and to
    // low (each without its end row) cover one run of rows, for they share the zero row.
    const int spans = batched ? batch.Spans(left, right - left + 1, colour) : 0;
    auto bar = [&](int x, int y) {
        if (!batched || x < left) {
            lines.Line(POINT{x, zero}, POINT{x, y});
            return;
        }
        if (y == zero)
            return;
        int& t = batch.Top(spans + x - left);
        int& b = batch.Bottom(spans + x - left);
        const int lo = y < zero ? y + 1 : zero, hi = y < zero ? zero : y - 1;
        if (t > b) {
            t = lo;
            b = hi;
        } else {
            t = std::min(t, lo);
            b = std::max(b, hi);
        }
    };
    int columnX = left;
    float high = v[0], low = v[0];
    bool several = false;
    POINT end{right, zero};  // the end of the last line
    for (double i = G; i <= D; i += 1.0) {
        const float w = at(i);
        const int x = PixelFromDouble((i + 1.0) * xScale + left, right + 1);
        if (x == columnX) {
            high = std::max(high, w);
            low = std::min(low, w);
            several = true;
            continue;
        }
        if (x <= right) {
            if (several) {
                bar(x, py(high));
                end = POINT{x, py(low)};
                bar(x, end.y);
            } else {
                end = POINT{x, py(w)};
                bar(x, end.y);
            }
        }
        columnX = x;
        high = low = w;
        several = false;
    }
    if (!batched)
        lines.Draw(dc);
    dc->MoveTo(end.x, end.y);
}

BOOL CWaveletFrame::DrawTimeAxis(CDC* dc, int left, int right, int strips)
{
    const double rate = SampleRate();
    double t0 = m_nFirst / rate;
    double t1 = m_nLast / rate;
    if (t0 == t1) {
        t1 += 1.0;
        t0 -= 1.0;
    }
    const double p = double(m_pContext ? m_pContext->AnalysisPos() : 0) / ByteRate();
    t0 += p;
    t1 += p;
    strips = std::clamp(strips, 1, kStrips);
    const int y = m_nStripBottom[strips - 1] + 1;
    double step = 0.0, first = 0.0;
    CalcTimeTickStep(t1, t0, &step, &first);

    dc->SetTextAlign(TA_CENTER);
    {
        ScopedPen pen(dc, 0, dc->IsPrinting() ? 0x000000 : m_crFrame);
        const double scale = (right - left) / (t1 - t0);
        framedraw::AxisLabels labels(dc, m_rcFrame);
        std::string label;
        // The grid lines go to the DC in one call after the labels (which lie outside the
        // strips): the same pixels as each drawn after its label.
        StripBatch& batch = Batch();
        StripLines& grid = Lines();
        grid.Clear();
        grid.SetPen(dc->GetCurrentPen());
        framedraw::ForEachTick(t0, step, [t1](double t) { return t < t1; }, [&](double t) {
            const int x = PixelFromDouble(t * scale + left - t0 * scale, left);
            FormatTimeLabel(label, t, t0, t1, 0, step);
            if (!labels.Write(x, y, label))
                return;
            for (int r = 0; r < strips; ++r) {
                if (batch.IsOpen())
                    batch.Upright(r, x, m_nStripTop[r], m_nStripBottom[r], m_crFrame);
                else if (g_linesOneByOne)
                    DrawLine(dc, x, m_nStripTop[r], x, m_nStripBottom[r]);
                else
                    grid.Line(POINT{x, m_nStripTop[r]}, POINT{x, m_nStripBottom[r]});
            }
        });
        grid.Draw(dc);
    }
    if (!ShowsClockTime())
        dc->TextOut((left + right) / 2, y + m_nCharHeight, "sec");
    return TRUE;
}

#include "analysis/WaveletFrame.h"

#include "analysis/FrameDrawing.h"
#include "analysis/FrameContext.h"
#include "common/Saturate.h"
#include "ui/DrawHelpers.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The runs of points of a strip's lines (or of the grid's), kept for the thread's next strip.
class StripLines {
public:
    void Clear()
    {
        m_points.clear();
        m_counts.clear();
    }
    // A new run from p.
    void Start(POINT p)
    {
        m_points.push_back(p);
        m_counts.push_back(1);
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
    // The runs in pen (the DC's), as a move to each run's first point and lines through the
    // others draw them: on pixels in one call, on a printer or a picture as those lines.
    void Draw(CDC* dc, CPen* pen)
    {
        if (m_counts.empty())
            return;
        const platform::DCKind kind = dc->GetKind();
        if ((kind == platform::DCKind::Memory || kind == platform::DCKind::Window) && !g_linesOneByOne) {
            m_pens.assign(m_counts.size(), pen);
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

private:
    std::vector<POINT> m_points;
    std::vector<int> m_counts;
    std::vector<CPen*> m_pens;
};

StripLines& Lines()
{
    thread_local StripLines lines;
    return lines;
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
    {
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
    StripLines& lines = Lines();
    lines.Clear();
    CPen* const stripPen = dc->GetCurrentPen();
    if (!isLevel || m_nGraphMethod != 1) {
        if (D <= 1.0) {
            DrawLine(dc, left, py(v[0]), right, py(v[0]));
            return;
        }
        const double xScale = (right - left) / D;
        if (!isLevel) {
            m_dXScale = xScale;
            m_dXOffset = left;
        }
        auto px = [&](double i) { return PixelFromDouble(i * xScale + left, left); };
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
        lines.Draw(dc, stripPen);
        dc->MoveTo(right, at0.y);
        return;
    }

    if (D <= 0.0)
        return;
    const double xScale = (right - left) / D;
    const int zero = py(0.0f);
    lines.Line(POINT{left, zero}, POINT{right, zero});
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
                lines.Line(POINT{x, zero}, POINT{x, py(high)});
                end = POINT{x, py(low)};
                lines.Line(POINT{x, zero}, end);
            } else {
                end = POINT{x, py(w)};
                lines.Line(POINT{x, zero}, end);
            }
        }
        columnX = x;
        high = low = w;
        several = false;
    }
    lines.Draw(dc, stripPen);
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
        StripLines& grid = Lines();
        grid.Clear();
        framedraw::ForEachTick(t0, step, [t1](double t) { return t < t1; }, [&](double t) {
            const int x = PixelFromDouble(t * scale + left - t0 * scale, left);
            FormatTimeLabel(label, t, t0, t1, 0, step);
            if (!labels.Write(x, y, label))
                return;
            for (int r = 0; r < strips; ++r) {
                if (g_linesOneByOne)
                    DrawLine(dc, x, m_nStripTop[r], x, m_nStripBottom[r]);
                else
                    grid.Line(POINT{x, m_nStripTop[r]}, POINT{x, m_nStripBottom[r]});
            }
        });
        grid.Draw(dc, dc->GetCurrentPen());
    }
    if (!ShowsClockTime())
        dc->TextOut((left + right) / 2, y + m_nCharHeight, "sec");
    return TRUE;
}

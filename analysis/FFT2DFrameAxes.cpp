// The spectrum family's geometry: bins, frequencies, axis coordinates and pixels, the shown
// range, octave-band stepping, frequency labels and the colour ramps.
#include "analysis/FFT2DFrame.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameSetSupport.h"
#include "common/LevelHelpers.h"
#include "common/Saturate.h"
#include "ui/CommonUi.h"
#include "ui/DrawHelpers.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <cmath>

using namespace framedraw;

namespace {

// Each doubling of f adds 39.8631381 × log10(2) ≈ 12 to u, so the axis counts 12 steps per octave;
// 1000 Hz gives 39.8631381 × 3 − 48.3763201 ≈ 71.213.
constexpr double kSemitoneScale = 39.8631381;
constexpr double kSemitoneOffset = 48.3763201;
// NextBandEdge answers with this frequency's coordinate when no band qualifies, and
// DrawFreqLabelsBand clamps its range to it so such an answer ends its loop.
constexpr double kTableEnd = 100000.0;  // Hz: past the last band

// Step d (0..1023) of the four-segment ramp blue - cyan - green - yellow - red.
COLORREF RampStep(int d)
{
    // Each segment spans 256 steps, with k the position inside it; d = 300 falls in the second
    // segment with k = 44, giving RGB(0, 255, 211).
    d = std::clamp(d, 0, 1023);
    const int k = d % 256;
    if (d < 256)
        return RGB(0, k, 255);
    if (d < 512)
        return RGB(0, 255, 255 - k);
    if (d < 768)
        return RGB(k, 255, 0);
    return RGB(255, 255 - k, 0);
}

}  // namespace

CFFT2DFrame::CFFT2DFrame() = default;
CFFT2DFrame::~CFFT2DFrame() = default;

void CFFT2DFrame::Init(IFrameContext* context)
{
    CWaveFrame::Init(context);
    m_nFrameClass = FRAME_CLASS_SPECTRUM;
    m_nFrameKind = FRAME_FFT2D;
    for (int i = 0; i < 64; ++i)
        m_penLevel[i].CreatePen(PS_SOLID, 0, RampColor(i, 63.0, 0.0));
    m_penWhite.CreatePen(PS_SOLID, 0, 0xFFFFFF);
    m_penBlack.CreatePen(PS_SOLID, 0, 0x000000);
    // Mode m goes into slot m − 1, which is how NextBandEdge indexes the tables.
    for (int mode = 1; mode <= 3; ++mode)
        MakeBandTable(mode, &m_bandTables[mode - 1]);
}

void CFFT2DFrame::Exit() { CWaveFrame::Exit(); }

// --- bins, frequencies and coordinates ---------------------------------------------------------

CFFT2DFrame::BinRule CFFT2DFrame::Reference(BOOL followOverlay) const
{
    const IFrameContext* ctx = m_pContext;
    // The overlay's bins are used only when overlay mode is on and the selected slot lies in
    // 0..FRAME_OVERLAYS−1; otherwise the frame's own point count and sample rate apply.
    if (followOverlay && ctx && ctx->OverlayMode() && ctx->SelOverlay() >= 0 &&
        ctx->SelOverlay() < FRAME_OVERLAYS) {
        const OverlaySpectrum& slot = ctx->Overlays()[ctx->SelOverlay()];
        return BinRule{slot.nCount, double(slot.nSampleRate)};
    }
    return BinRule{m_nPoints, double(m_wfx.nSamplesPerSec)};
}

double CFFT2DFrame::FreqToIndex(double f, BOOL followOverlay, int* n) const
{
    const BinRule rule = Reference(followOverlay);
    if (n)
        *n = rule.count;
    double x = FreqToBin(f, rule.count, int(rule.rate));
    // The negated comparison also catches negative results, so negative and NaN both become bin 0.
    if (!(x >= 0.0))
        x = 0.0;  // NaN
    // Only axis mode 1 moves bin 0 to 1 here; other nonzero (logarithmic) modes keep 0.
    if (m_nXAxis == 1 && x == 0.0)
        x = 1.0;  // bin 0 has no place on a logarithmic axis
    return x;
}

double CFFT2DFrame::FreqToIndex(double f, BOOL followOverlay) const
{
    return FreqToIndex(f, followOverlay, nullptr);
}

double CFFT2DFrame::IndexToFreq(double i, BOOL followOverlay) const
{
    const BinRule rule = Reference(followOverlay);
    // Both checks fall back to 2000 Hz. Otherwise, for example, rate 48000, count 1024, i = 512
    // gives 48000 × 512 / 2048 = 12000 Hz.
    if (m_nPoints < 2 || rule.count < 1)
        return 2000.0;
    return rule.rate * i / (2.0 * rule.count);
}

const double* CFFT2DFrame::CachedAxis(const BinRule& rule) const
{
    // There is no cache on the linear axis (coordinates are the bins themselves) or for counts
    // outside 1..262144; callers then get nullptr.
    constexpr int kMaxCached = 262144;
    if (!LogAxis() || rule.count < 1 || rule.count > kMaxCached)
        return nullptr;
    AxisCache& c = m_axisCache;
    // AxisOf switches to 2000 Hz when m_nPoints < 2, so that condition is part of the cache key
    // alongside count, rate and axis mode.
    const int tooFew = m_nPoints < 2 ? 1 : 0;
    if (c.count != rule.count || c.rate != rule.rate || c.xAxis != m_nXAxis || c.tooFew != tooFew) {
        // If resize throws, the cache stays marked stale and the next call refills it instead of
        // returning half-written coordinates.
        c.count = -1;  // unusable while being filled
        c.coordinates.resize(size_t(rule.count));
        for (int i = 0; i < rule.count; ++i)
            c.coordinates[size_t(i)] = AxisOf(rule, i);
        c.count = rule.count;
        c.rate = rule.rate;
        c.xAxis = m_nXAxis;
        c.tooFew = tooFew;
    }
    return c.coordinates.data();
}

double CFFT2DFrame::AxisOf(const BinRule& rule, double i) const
{
    if (!LogAxis())
        return i;
    // Unlike IndexToAxis, this places bins by the given rule rather than Reference and ignores the
    // log10 form; 0 Hz becomes 0.001 Hz so log10 stays finite.
    double f = (m_nPoints < 2 || rule.count < 1) ? 2000.0 : rule.rate * i / (2.0 * rule.count);
    if (f <= 0.0)
        f = 0.001;
    return FreqToSemitone(f);
}

double CFFT2DFrame::IndexToAxis(double i, BOOL log10, BOOL followOverlay) const
{
    if (!LogAxis())
        return i;
    double f = IndexToFreq(i, followOverlay);
    if (f <= 0.0)
        f = 0.001;
    // The decade coordinate, log10(f), is used only with axis mode 1; other log modes use the
    // semitone coordinate.
    if (log10 && m_nXAxis == 1)
        return std::log10(f);
    return FreqToSemitone(f);
}

double CFFT2DFrame::FreqToSemitone(double f)
{
    return kSemitoneScale * std::log10(f) - kSemitoneOffset;
}

double CFFT2DFrame::SemitoneToFreq(double u)
{
    return std::pow(10.0, (u + kSemitoneOffset) / kSemitoneScale);
}

double CFFT2DFrame::NextBandEdge(double u, int bandMode, int direction) const
{
    // Comparisons are made in Hz with a 0.001 Hz tolerance, so an edge equal to f is skipped.
    // Calling again with the returned coordinate therefore steps to the following edge, which the
    // band loops rely on.
    const double f = SemitoneToFreq(u);
    double r = kTableEnd;
    if (bandMode >= 1 && bandMode <= 3) {
        const OctaveBandTable& t = m_bandTables[bandMode - 1];
        if (direction == 1) {
            // Direction 1 scans from the table's start and takes the first lower edge more than
            // 0.001 Hz above f; direction −1 scans from the end for the last one below.
            for (int i = 0; i < t.count; ++i)
                if (f < t.lower[i] - 0.001) {
                    r = t.lower[i];
                    break;
                }
        } else if (direction == -1) {
            for (int i = t.count - 1; i >= 0; --i)
                if (f > t.lower[i] + 0.001) {
                    r = t.lower[i];
                    break;
                }
        } else if (direction == 0) {
            for (int i = 0; i < t.count; ++i)
                if (f < t.centre[i] - 0.001) {
                    r = t.centre[i];
                    break;
                }
        }
    }
    return FreqToSemitone(r);
}

// On the log axis the coordinate is the exact semitone of f, not of the rounded bin, so cursor and
// bin can differ by a fraction of a bin.
void CFFT2DFrame::FreqToAxis(double f, double* coordinate, int* bin) const
{
    *bin = SaturateToInt(FreqToIndex(f) + 0.5);
    *coordinate = LogAxis() ? FreqToSemitone(f) : double(*bin);
}

// Inverts the pixel mapping. On the log axis the pixel becomes a semitone, then a frequency, then
// the nearest bin, and the coordinate is recomputed from that bin so the result snaps to it. A
// zero scale yields coordinate 0 (linear) or 0.01 (log). It always returns TRUE.
BOOL CFFT2DFrame::PointToBin(int x, float* freq, int* bin, float* coordinate) const
{
    if (!LogAxis()) {
        const float c = m_dXScale == 0.0 ? 0.0f : float((x - m_dXOffset) / m_dXScale);
        *bin = SaturateToInt(double(c) + 0.5);
        *coordinate = float(*bin);
    } else {
        const double c = m_dXScale == 0.0 ? 0.01 : (x - m_dXOffset) / m_dXScale;
        const float f = float(SemitoneToFreq(c));
        *bin = SaturateToInt(double(float(FreqToIndex(f))) + 0.5);
        *coordinate = float(IndexToAxis(*bin));
    }
    *freq = float(IndexToFreq(*bin));
    return TRUE;
}

// --- the shown range ---------------------------------------------------------------------------

BOOL CFFT2DFrame::SetRange(float a, float b)
{
    // Either argument order is accepted; the shown bins follow the selected overlay when one is
    // active.
    const int lo = SaturateToInt(a);
    const int hi = SaturateToInt(b);
    m_nFreqLow = std::min(lo, hi);
    m_nFreqHigh = std::max(lo, hi);
    SetShownBins(Reference(TRUE));
    return TRUE;
}

void CFFT2DFrame::SetShownBins(const BinRule& rule)
{
    // Same mapping as FreqToIndex, but without its NaN clamp, and rounded to the nearest bin.
    auto bin = [&](int f) {
        double x = FreqToBin(f, rule.count, int(rule.rate));
        if (m_nXAxis == 1 && x == 0.0)
            x = 1.0;
        return SaturateToInt(x + 0.5);
    };
    m_nFirst = bin(m_nFreqLow);
    m_nLast = bin(m_nFreqHigh);
    if (LogAxis()) {
        if (m_nFirst == 0)
            m_nFirst = 1;
        if (m_nLast == 0)
            m_nLast = 1;
    }
    if (m_nFirst > m_nLast)
        std::swap(m_nFirst, m_nLast);
    // A range that collapses to one bin, for example low = high, shows bins 1..count−1 instead.
    if (m_nFirst == m_nLast) {
        m_nFirst = 1;
        m_nLast = rule.count - 1;
    }
}

void CFFT2DFrame::MapX(double a, double b)
{
    // For example, with plot left 10 and right 510, a = 0 and b = 100 give scale 5 and offset 10,
    // so coordinate 50 lands at pixel 260.
    if (a == b) {
        a -= 1.0;
        b += 1.0;
    }
    m_dXScale = (m_rcPlot.right - m_rcPlot.left) / (b - a);
    m_dXOffset = m_rcPlot.left - m_dXScale * a;
    // A span of zero width after widening, or an infinite one, leaves both values NaN rather than
    // a huge finite mapping.
    if (!std::isfinite(m_dXScale) || !std::isfinite(m_dXOffset)) {
        m_dXScale = std::nan("");
        m_dXOffset = std::nan("");
    }
}

int CFFT2DFrame::PixelX(double coordinate) const
{
    return PixelFromDouble(coordinate * m_dXScale + m_dXOffset, m_rcPlot.left);
}

int CFFT2DFrame::PixelY(double v, int top, int bottom) const
{
    // The clamp bounds are ordered with min and max, so it works whether or not top is above
    // bottom.
    return std::clamp(PixelFromDouble(v * m_dYScale + m_dYOffset, bottom), std::min(top, bottom),
                      std::max(top, bottom));
}

// --- frequency labels --------------------------------------------------------------------------

double CFFT2DFrame::FormatFreqLabel(double* coordinate, int semitone, BOOL pad, double step,
                                    std::string* text) const
{
    double result = *coordinate;
    // On the linear axis the label is the coordinate with one decimal, and the coordinate is
    // returned unchanged.
    if (!LogAxis()) {
        *text = frameset::FormatC("%.1lf", *coordinate);
    } else {
        // semitone selects how *coordinate is read: 1 means a semitone number, anything else a
        // decade exponent (log10 of Hz).
        const double f = semitone == 1 ? SemitoneToFreq(*coordinate) : std::pow(10.0, *coordinate);
        double written = 0.0;
        // Reading the printed text back makes the returned position that of the value actually
        // shown; for example f = 3.2 prints "3", reads back 3 and returns log10(3) ≈ 0.477.
        auto readBack = [&] { written = ParseReal(*text); };
        auto multiple = [&](double unit) { return double(SaturateToInt(f / unit)) * unit; };
        if (f < 0.01) {
            *text = frameset::FormatC("%.3lf", f);
            readBack();
        } else if (f < 0.1) {
            *text = frameset::FormatC("%.2lf", f);
            readBack();
        } else if (f < 1.0) {
            *text = frameset::FormatC("%.1lf", f);
            readBack();
        } else if (f < 10.0) {
            *text = frameset::FormatC("%.0lf", f);
            readBack();
        } else if (f < 100.0) {
            *text = frameset::FormatC("%.0lf", multiple(10.0));
            readBack();
        } else if (f < 1000.0) {
            *text = frameset::FormatC("%.0lf", multiple(100.0));
            readBack();
        } else if (step <= 0.001) {
            *text = frameset::FormatC(step < 5e-5 ? "%.1lf" : "%.0lf", f);
            readBack();
        } else if (step <= 0.01) {
            written = multiple(10.0);
            *text = frameset::FormatC("%2.0lf", written);
        } else if (step <= 0.1) {
            written = multiple(100.0);
            *text = frameset::FormatC("%3.0lf", written);
        } else {
            written = multiple(1000.0);
            *text = frameset::FormatC("%-4.1lfK", written / 1000.0);
        }
        // A written value of 0 or less returns 0.01 instead of taking log10 of it.
        result = written > 0.0 ? std::log10(written) : 0.01;
        if (semitone == 1)
            result = kSemitoneScale * result - kSemitoneOffset;
    }
    if (pad)
        *text = " " + *text + " ";
    return result;
}

void CFFT2DFrame::DrawFreqLabels(CDC* dc, double fLow, double fHigh)
{
    // A band mode takes precedence over the axis type when choosing how to label.
    if (m_nBandMode != 0)
        DrawFreqLabelsBand(dc, fLow, fHigh);
    else if (LogAxis())
        DrawFreqLabelsLog(dc, fLow, fHigh);
    else
        DrawFreqLabelsLinear(dc, fLow, fHigh);
}

namespace {

// What the three label drawings share: the alignment, the pen, the label boxes and the unit.
// The labels stay inside the frame; the unit has its own row below them.
class FreqLabelWriter {
public:
    // grid draws a grid line (the frame's GridLine).
    template <class Grid>
    FreqLabelWriter(CDC* dc, const RECT& plot, const RECT& frame, int charHeight, COLORREF line, Grid&& grid,
                    CPlotBackdrop* keep)
        : m_dc(dc), m_plot(plot), m_ch(charHeight), m_grid(std::forward<Grid>(grid)), m_pen(dc, 0, line),
          m_labels(Centred(dc), Around(frame, plot), keep), m_keep(keep)
    {
    }
    // The "Hz" unit is written last, once every label is placed, centred one character row below
    // the plot; the margin keeper gets the first chance to write it.
    ~FreqLabelWriter()
    {
        const int x = (m_plot.left + m_plot.right) / 2, y = m_plot.bottom + m_ch;
        if (!m_keep->MarginText(m_dc, x, y, "Hz"))
            m_dc->TextOut(x, y, "Hz");
    }
    // Writes text at x unless it overlaps a label written before; TRUE when written.
    bool Label(int x, const std::string& text) { return m_labels.Write(x, m_plot.bottom + 1, text); }
    void Grid(int x) { m_grid(x, m_plot.top, x, m_plot.bottom); }

private:
    // The frame, widened to the plot where the frame has not been placed around it.
    static RECT Around(const RECT& frame, const RECT& plot)
    {
        // A frame with no width has not been placed yet, so the plot's box alone bounds the
        // labels.
        if (frame.right <= frame.left)
            return plot;
        return RECT{std::min(frame.left, plot.left), std::min(frame.top, plot.top),
                    std::max(frame.right, plot.right), std::max(frame.bottom, plot.bottom)};
    }
    static CDC* Centred(CDC* dc)
    {
        // This sets centred, top-aligned text as a side effect while the label boxes are built;
        // the labels and "Hz" depend on it.
        dc->SetTextAlign(TA_CENTER | TA_TOP);
        return dc;
    }
    CDC* m_dc;
    RECT m_plot;
    int m_ch;
    std::function<void(int, int, int, int)> m_grid;
    ScopedPen m_pen;
    framedraw::AxisLabels m_labels;
    CPlotBackdrop* m_keep;
};

// x of v on a local mapping of [a, b] onto [left, right].
int LocalPixel(double v, double a, double b, const RECT& plot)
{
    // A local mapping, independent of m_dXScale. Callers widen a == b beforehand, since an equal
    // pair would divide by zero.
    const double scale = (plot.right - plot.left) / (b - a);
    return PixelFromDouble(v * scale + plot.left - a * scale, plot.left);
}

}  // namespace

void CFFT2DFrame::DrawFreqLabelsLinear(CDC* dc, double fLow, double fHigh)
{
    FreqLabelWriter out(dc, m_rcPlot, m_rcFrame, m_nCharHeight, LineColor(dc),
                        [this, dc](int x1, int y1, int x2, int y2) { GridLine(dc, x1, y1, x2, y2); }, MarginKeeper());
    // fLow and fHigh are linear coordinates here; the grid line is drawn only where the label
    // fits, so each grid line has a label.
    double a = fLow, b = fHigh;
    if (a == b) {
        a -= 1.0;
        b += 1.0;
    }
    double step = 0.0, first = 0.0;
    CalcTickStep(b, a, &step, &first);
    std::string text;
    ForEachTick(first, step, [b](double v) { return v < b; }, [&](double v) {
        FormatFreqLabel(&v, 0, FALSE, step, &text);
        const int x = LocalPixel(v, a, b, m_rcPlot);
        if (out.Label(x, text))
            out.Grid(x);
    });
}

void CFFT2DFrame::DrawFreqLabelsLog(CDC* dc, double fLow, double fHigh)
{
    FreqLabelWriter out(dc, m_rcPlot, m_rcFrame, m_nCharHeight, LineColor(dc),
                        [this, dc](int x1, int y1, int x2, int y2) { GridLine(dc, x1, y1, x2, y2); }, MarginKeeper());
    // A limit of 0 Hz becomes 1 Hz so log10 stays finite. Ticks are placed in decades.
    if (fLow == 0.0)
        fLow = 1.0;
    if (fHigh == 0.0)
        fHigh = 1.0;
    double c = std::log10(fLow), d = std::log10(fHigh);
    if (c == d) {
        c -= 1.0;
        d += 1.0;
    }
    double step = 0.0, first = 0.0;
    CalcTickStep(d, c, &step, &first);
    std::string text;
    ForEachTick(first, step, [d](double m) { return m < d; }, [&](double m) {
        const double t = FormatFreqLabel(&m, 0, FALSE, step, &text);
        // Rounding the label can move it outside the span (for example down below c); such ticks
        // are dropped.
        if (t < c || t > d)
            return;
        const int x = LocalPixel(t, c, d, m_rcPlot);
        if (out.Label(x, text))
            out.Grid(x);
    });
}

void CFFT2DFrame::DrawFreqLabelsBand(CDC* dc, double fLow, double fHigh)
{
    FreqLabelWriter out(dc, m_rcPlot, m_rcFrame, m_nCharHeight, LineColor(dc),
                        [this, dc](int x1, int y1, int x2, int y2) { GridLine(dc, x1, y1, x2, y2); }, MarginKeeper());
    // Clamping to 0..100000 Hz keeps d at or below the table-end coordinate, so the loop stops
    // once the band centres run out.
    auto limit = [](double f) { return std::clamp(f, 0.0, kTableEnd); };
    if (fLow == 0.0)
        fLow = 1.0;
    if (fHigh == 0.0)
        fHigh = 1.0;
    fLow = limit(fLow);
    fHigh = limit(fHigh);
    if (fLow > fHigh)
        std::swap(fLow, fHigh);
    double c = FreqToSemitone(fLow), d = FreqToSemitone(fHigh);
    // Fewer labels over wide spans: 1/12-octave labels thin to 1/3, 1/3 to octaves.
    const int span = SaturateToInt(d - c);
    int mode = m_nBandMode;
    // Mode 2 (1/3 octave) falls back to octaves from 81 semitones (6.75 octaves) up; mode 3 (1/12
    // octave) thins above 20 semitones.
    if (mode == 2 && span >= 81)
        mode = 1;
    else if (mode == 3 && span > 20)
        mode = span < 81 ? 2 : 1;
    if (c == d) {
        c -= 1.0;
        d += 1.0;
    }
    double o = c;
    // Steps through band centres, at most kMaxTicks of them. Unlike the other label drawings, the
    // grid line is drawn even when the label overlaps and is skipped.
    for (int n = 0; n < kMaxTicks && o < d; ++n) {
        o = NextBandEdge(o, mode, 0);
        if (!(o < d))
            break;
        const int x = LocalPixel(o, c, d, m_rcPlot);
        out.Label(x, frameset::FormatC(" %.1lf ", SemitoneToFreq(o)));
        out.Grid(x);
    }
}

// --- colour ramps ------------------------------------------------------------------------------

namespace {

// The ramp colour of v between low and high: white above, black below and for NaN.
COLORREF RampBetween(double v, double high, double low)
{
    // NaN fails both comparisons; the isnan check below then catches it and returns black.
    if (v > high)
        return 0xFFFFFF;
    if (v < low)
        return 0x000000;
    const double d = RampPosition(v, high, low, 1023.0);
    if (std::isnan(d))
        return 0x000000;
    return RampStep(SaturateToInt(d));
}

}  // namespace

COLORREF CFFT2DFrame::RampColor(double v, double high, double low)
{
    // Equal bounds are widened by 1 on each side so the ramp has a span to divide.
    if (high == low) {
        high += 1.0;
        low -= 1.0;
    }
    return RampBetween(v, high, low);
}

COLORREF CFFT2DFrame::LevelToColor(double v) const
{
    if (v > m_dLevelUpper)
        return 0xFFFFFF;
    // This only widens a local copy; PenForLevel instead widens the members themselves.
    const double upper = m_dLevelUpper == m_dLevelLower ? m_dLevelUpper + 1.0 : m_dLevelUpper;
    return RampBetween(v, upper, m_dLevelLower);
}

CPen* CFFT2DFrame::PenForLevel(float v)
{
    // Widening writes to the members, so later LevelToColor calls see the widened bounds.
    if (m_dLevelUpper == m_dLevelLower) {
        m_dLevelUpper += 1.0;
        m_dLevelLower -= 1.0;
    }
    if (v > m_dLevelUpper)
        return &m_penWhite;
    const double e = RampPosition(v, m_dLevelUpper, m_dLevelLower, 63.0);
    // RampPosition is scaled to 63 here, against 1023 in RampBetween, and clamped into the 64 pens
    // made by Init.
    return &m_penLevel[std::clamp(SaturateToInt(e, 0), 0, 63)];
}

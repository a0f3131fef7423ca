// The spectrum frame's picture: where the trace peaks, octave bars, overlays with broken values,
// titles and the transfer-function titles.
#include "FrameTestSupport.h"
#include "analysis/FFT2DFrame.h"
#include "analysis/TransFrame.h"
#include "common/FFTEngine.h"
#include "common/Saturate.h"
#include "platform/ScreenSurface.h"

#include <cmath>
#include <limits>

namespace {

// Used only to build the test sine.
constexpr double kPi = 3.14159265358979323846;

// Every test starts with a fresh frame and m_bDB cleared. The peak-mark test turns m_bDB on for
// itself.
class SpectrumDrawTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        f = Make<CFFT2DFrame>();
        f->m_bDB = 0;
    }
    // A 1 kHz sine of amplitude 100 at 44100 Hz, as 2048 magnitude bins.
    std::vector<float> SineSpectrum()
    {
        std::vector<float> block(4096);
        for (int i = 0; i < 4096; ++i)
            block[i] = float(100.0 * std::sin(2.0 * kPi * 1000.0 * i / 44100.0));
        CFFTEngine fft;
        // At 4096 samples and 44100 Hz, 1 kHz falls at 1000·4096/44100 = 92.88, which is why the
        // peak is expected at bin 93. The spectrum is cut to the count returned.
        const int k = fft.MagnitudeSpectrum(block.data(), 4096, FFT_WINDOW_HANNING, FFT_ZERO_NONE);
        block.resize(size_t(k));
        return block;
    }
    // The records of shapes drawn with the pen colour c.
    static std::vector<DCRecord> InColour(const MetricsDC& dc, DCRecord::Op op, COLORREF c)
    {
        // Filtering by pen colour separates the trace from the plot box, the grid and the cursor.
        std::vector<DCRecord> out;
        for (const DCRecord& r : dc.Of(op))
            if (r.penColor == c)
                out.push_back(r);
        return out;
    }
    static void ExpectInside(const std::vector<DCRecord>& records, const RECT& p)
    {
        // Every point of every record must lie within the plot, edges included.
        for (const DCRecord& r : records)
            for (const POINT& q : r.points) {
                EXPECT_GE(q.x, p.left) << r.ToString();
                EXPECT_LE(q.x, p.right) << r.ToString();
                EXPECT_GE(q.y, p.top) << r.ToString();
                EXPECT_LE(q.y, p.bottom) << r.ToString();
            }
    }
    std::unique_ptr<CFFT2DFrame> f;
};

TEST_F(SpectrumDrawTest, TheTracePeaksAtTheColumnOfTheSinesBin)
{
    std::vector<float> spectrum = SineSpectrum();
    const int n = int(spectrum.size());
    const int peak = int(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin());
    ASSERT_NEAR(peak, 93, 1);
    struct Case {
        int axis;
        float lo, hi;
    } cases[] = {{0, 0, 22050}, {0, 500, 2000}, {1, 20, 20000}, {2, 20, 20000}, {1, 900, 1100},
                 {2, 300, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis * 100000 + c.lo);
        Canvas canvas(900, 500);
        f->SetFrameRect(0, 0, 900, 500);
        f->SetXAxisType(c.axis);
        f->SetData(n, spectrum.data());
        f->SetYRange(100, 0, 0);
        f->SetRange(c.lo, c.hi);
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        const RECT p = f->m_rcPlot;
        // n bins cover 0..22050 Hz, so a frequency maps to hz·2n/44100 bins, rounded.
        auto bin = [&](double hz) { return int(hz * 2 * n / 44100.0 + 0.5); };
        int first = bin(c.lo), last = std::min(bin(c.hi), n - 1);
        // A log axis has no place for bin 0, so the first shown bin becomes 1, as FreqToIndex
        // does.
        if (c.axis != 0 && first == 0)
            first = 1;
        // The semitone of bin i's frequency. 39.8631381·log10 2 is 12 per octave, and 440 Hz comes
        // out as 57, matching FreqToSemitone.
        auto u = [&](double i) { return 39.8631381 * std::log10(44100.0 * i / (2.0 * n)) - 48.3763201; };
        // The expected column interpolates between the first and last shown bins across the plot
        // width. It uses bins on the linear axis and semitones on both log axes.
        const double x = c.axis == 0
                             ? (peak - first) * double(p.right - p.left) / (last - first) + p.left
                             : (u(peak) - u(first)) * (p.right - p.left) / (u(last) - u(first)) + p.left;
        const int expected = int(x + 0.5);
        // Rows are scanned from the top, and the first trace pixel found is the curve's highest
        // point. The break ends the row, and topX ≥ 0 stops the outer loop.
        int topX = -1, topY = 1 << 30;
        for (int y = p.top; y < p.bottom && topX < 0; ++y)
            for (int xx = p.left; xx < p.right; ++xx)
                if (canvas.At(xx, y) == kTrace) {
                    topX = xx;
                    topY = y;
                    break;
                }
        EXPECT_EQ(topX, expected);
        // The peak must stand at least 100 pixels above the bottom, so a flat trace cannot pass.
        EXPECT_LT(topY, p.bottom - 100);
    }
}

TEST_F(SpectrumDrawTest, EightBinsOnALogAxisAllGetTheirColumn)
{
    std::vector<float> v{0, 10, 20, 30, 40, 50, 60, 70};
    f->SetFrameRect(0, 0, 488, 200);  // a 400-pixel plot with 8 x 16 characters
    f->SetXAxisType(1);
    f->SetData(8, v.data());
    // The range reaches far past the data, so the last bin ends up on the plot's right edge.
    f->SetYRange(100, 0, 0);
    f->SetRange(0, 96000);
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    ASSERT_EQ(f->m_rcPlot.right - f->m_rcPlot.left, 400);
    const auto curves = InColour(dc, DCRecord::Op::Polyline, kTrace);
    ASSERT_EQ(curves.size(), 1u);
    std::vector<int> xs;
    for (const POINT& q : curves[0].points)
        xs.push_back(q.x);
    // Bins are 44100/16 Hz wide. Bin 0 is left out on the log axis, and bins 1..7 spread over the
    // 400 pixels from the plot's left at 64.
    auto u = [](int i) { return 39.8631381 * std::log10(44100.0 * i / 16.0) - 48.3763201; };
    std::vector<int> expected;
    for (int i = 1; i <= 7; ++i)
        expected.push_back(int((u(i) - u(1)) * 400.0 / (u(7) - u(1)) + 64 + 0.5));
    EXPECT_EQ(xs, expected);
    EXPECT_EQ(xs.back(), f->m_rcPlot.right);
}

// The curve's bins are placed in their columns once and kept for later passes: after each change
// of the view the kept placing must give the points a frame drawing that view afresh gives.
TEST_F(SpectrumDrawTest, ACurveAfterAChangeOfViewIsTheCurveOfAFreshFrame)
{
    std::vector<float> spectrum = SineSpectrum();
    for (size_t i = 0; i < spectrum.size(); ++i)  // every column's extremes differ
        spectrum[i] += float((i * 7919) % 13);
    const int n = int(spectrum.size());
    struct View {
        int width, axis, count;
        float lo, hi;
    };
    // The frame f keeps its state from case to case, and each case changes one thing. The linear
    // case is followed by log again, so the kept placing must be rebuilt after the axis comes
    // back.
    const View start{900, 1, n, 20, 20000};
    const View cases[] = {
        {900, 1, n, 20, 10000},     // the shown range
        {900, 1, n, 25, 20000},     // only the first bin
        {700, 1, n, 20, 20000},     // the frame's width
        {900, 2, n, 20, 20000},     // the other log axis
        {900, 1, n / 2, 20, 20000}, // the number of bins
        {900, 0, n, 20, 20000},     // linear and back to log in the next case
        {900, 1, n, 20, 20000},
    };
    // Both frames get the same calls in the same order, so only f's history differs.
    auto show = [&](CFFT2DFrame& frame, const View& v) {
        frame.SetFrameRect(0, 0, v.width, 500);
        frame.SetXAxisType(v.axis);
        frame.SetData(v.count, spectrum.data());
        frame.SetYRange(120, 0, 0);
        frame.SetRange(v.lo, v.hi);
    };
    // Trace-coloured polylines and lines are both gathered, because the linear and log axes use
    // different calls.
    auto curve = [&](CFFT2DFrame& frame) {
        MetricsDC dc(8, 16);
        EXPECT_TRUE(frame.Draw(&dc, nullptr));
        std::vector<std::vector<POINT>> out;
        for (DCRecord::Op op : {DCRecord::Op::Polyline, DCRecord::Op::Line})
            for (const DCRecord& r : dc.Of(op))
                if (r.penColor == kTrace)
                    out.push_back(r.points);
        return out;
    };
    show(*f, start);
    ASSERT_FALSE(curve(*f).empty());
    for (const View& v : cases) {
        SCOPED_TRACE(std::to_string(v.width) + " " + std::to_string(v.axis) + " " +
                     std::to_string(v.count) + " " + std::to_string(v.lo));
        show(*f, v);
        // A frame that has drawn nothing before gives the expected curve for the view.
        std::unique_ptr<CFFT2DFrame> fresh = Make<CFFT2DFrame>();
        fresh->m_bDB = 0;
        show(*fresh, v);
        const auto kept = curve(*f), expected = curve(*fresh);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(kept.size(), expected.size());
        // The loop runs to the shorter size, so a size mismatch is reported without reading past
        // either vector.
        for (size_t k = 0; k < std::min(kept.size(), expected.size()); ++k) {
            ASSERT_EQ(kept[k].size(), expected[k].size());
            for (size_t i = 0; i < kept[k].size(); ++i) {
                EXPECT_EQ(kept[k][i].x, expected[k][i].x) << i;
                EXPECT_EQ(kept[k][i].y, expected[k][i].y) << i;
            }
        }
    }
}

// On the log axis the peak hold, the average and the spectrum go out in one call that writes
// each pixel once: the picture must be the one the three curves drawn in turn (hold, average,
// spectrum) and the peak marks over them give, whichever curves are shown, over a wide and a
// narrow range (bins far apart), and with levels reaching past the plot's top and bottom.
TEST_F(SpectrumDrawTest, HoldAverageAndSpectrumOnALogAxisAreTheCurvesDrawnInTurn)
{
    std::vector<float> spectrum = SineSpectrum();
    const int n = int(spectrum.size());
    std::vector<float> hold(spectrum.size()), average(spectrum.size());
    for (int i = 0; i < n; ++i) {
        // Levels in decibels with a per-bin jitter. 1e-3 keeps log10 away from zero. Hold lies
        // 6..10 above the spectrum and average 3 below.
        spectrum[i] = float(20.0 * std::log10(spectrum[i] + 1e-3) + double((i * 7919) % 23));
        hold[i] = spectrum[i] + 6.0f + float((i * 31) % 5);
        average[i] = spectrum[i] - 3.0f;
    }
    PeakEntry peaks[3] = {{93, 80.0f, 1, 0}, {140, 20.0f, 1, 0}, {700, 5.0f, 1, 0}};
    struct Case {
        int hold, average, peaks;
        float lo, hi, yMax, yMin;
    } cases[] = {
        {1, 1, 1, 20, 20000, 120, -40}, {1, 0, 0, 20, 20000, 120, -40},
        {0, 1, 1, 20, 20000, 120, -40}, {1, 1, 0, 900, 1500, 120, -40},
        {1, 1, 1, 20, 20000, 60, 20},   {0, 0, 1, 20, 20000, 60, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hold " << c.hold << " average " << c.average
                                        << " from " << c.lo << " max " << c.yMax);
        auto show = [&](CFFT2DFrame& frame) {
            frame.SetFrameRect(0, 0, 900, 500);
            frame.SetXAxisType(1);
            frame.SetData(n, spectrum.data());
            frame.m_pData2 = hold.data();
            frame.m_pData3 = average.data();
            frame.m_bShowPeakHold = c.hold;
            frame.m_bShowAverage = c.average;
            frame.m_bAverageReady = 1;
            frame.SetPeaks(c.peaks, 3, peaks);
            frame.SetYRange(c.yMax, c.yMin, 0);
            frame.SetRange(c.lo, c.hi);
        };
        Canvas drawn(900, 500), truth(900, 500);
        show(*f);
        ASSERT_TRUE(f->Draw(&drawn.dc, nullptr));
        // The truth: the same frame without its data (background, plot box and axes), then each
        // curve drawn by itself with the mapping the pass used, then the marks.
        std::unique_ptr<CFFT2DFrame> g = Make<CFFT2DFrame>();
        g->m_bDB = 0;
        show(*g);
        g->m_pData = nullptr;
        // Without data Draw returns FALSE but still lays down the parts the truth starts from.
        EXPECT_FALSE(g->Draw(&truth.dc, nullptr));
        const RECT p = f->m_rcPlot;
        // The truth copies f's bin rule, shown bin range and scales, so g draws each curve with
        // exactly f's mapping.
        const CFFT2DFrame::BinRule rule = f->Reference(TRUE);
        g->m_nFirst = f->m_nFirst;
        g->m_nLast = f->m_nLast;
        const double x0 = f->AxisOf(rule, f->m_nFirst);
        auto curve = [&](const float* v, COLORREF colour) {
            g->DrawCurve(&truth.dc, v, rule, x0, f->m_dXScale, f->m_dXOffset, f->m_dYScale,
                         f->m_dYOffset, p.left, p.top, p.right, p.bottom, TRUE, 1, colour);
        };
        // Later curves overwrite earlier ones: hold, then average, then spectrum.
        if (c.hold)
            curve(hold.data(), kTrace2);
        if (c.average)
            curve(average.data(), kTrace3);
        curve(spectrum.data(), kTrace);
        g->DrawPeakMarkers(&truth.dc, spectrum.data(), f->m_dXScale, f->m_dXOffset, f->m_dYScale,
                           f->m_dYOffset, p.top, p.bottom);
        // Below the title, which the truth leaves out.
        int differ = 0, traced = 0;
        for (int y = p.top; y < 500; ++y)
            for (int x = 0; x < 900; ++x) {
                differ += drawn.At(x, y) != truth.At(x, y);
                traced += drawn.At(x, y) == kTrace2 || drawn.At(x, y) == kTrace3;
            }
        EXPECT_EQ(differ, 0);
        if (c.hold || c.average) {
            // More than 200 hold or average pixels must remain visible, so these cases do test the
            // overlap.
            EXPECT_GT(traced, 200);
        }
    }
}

TEST_F(SpectrumDrawTest, ThirdOctaveBarsInTheirColoursWithTheSpectrumOnTop)
{
    std::vector<float> spectrum(512, 10.0f), hold(512, 95.0f), average(512, 50.0f);
    // At 512 bins, bin 1 is 43 Hz and bin 23 is 990.5 Hz.
    spectrum[1] = 80.0f;   // 43 Hz; the 50 and 63 Hz bands hold no bin and keep this height
    spectrum[23] = 90.0f;  // 990 Hz, in the 1 kHz band
    f->SetFrameRect(0, 0, 1100, 500);
    f->SetXAxisType(1);
    f->SetBandMode(2);
    f->SetData(512, spectrum.data());
    f->m_pData2 = hold.data();
    f->m_pData3 = average.data();
    f->m_bShowPeakHold = f->m_bShowAverage = f->m_bAverageReady = 1;
    f->SetYRange(100, 0, 0);
    f->SetRange(20, 20000);
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    const auto rects = dc.Of(DCRecord::Op::Rectangle);
    ASSERT_GT(rects.size(), 3u);
    // The plot box first, then the peak-hold bars, the average bars and the spectrum bars.
    std::vector<COLORREF> order;
    // Runs of equal pen colour after the plot box (record 0) give the order in which the series
    // were drawn.
    for (size_t i = 1; i < rects.size(); ++i)
        if (order.empty() || order.back() != rects[i].penColor)
            order.push_back(rects[i].penColor);
    EXPECT_EQ(order, (std::vector<COLORREF>{kTrace2, kTrace3, kTrace}));
    // Bars are outlined in their series colour and filled with the plot colour.
    for (size_t i = 1; i < rects.size(); ++i)
        EXPECT_EQ(rects[i].brushColor, kPlot);

    const auto bars = InColour(dc, DCRecord::Op::Rectangle, kTrace);
    // The highest bar is the one with the smallest top.
    const auto highest = std::min_element(bars.begin(), bars.end(), [](const DCRecord& a, const DCRecord& b) {
        return a.rect.top < b.rect.top;
    });
    auto pixel = [&](double hz) {
        return int(CFFT2DFrame::FreqToSemitone(hz) * f->m_dXScale + f->m_dXOffset + 0.5);
    };
    // The bar spans its band's edges, inset by one pixel on each side, and rises from the plot
    // bottom. Entry 40 of the table is the 1 kHz band.
    EXPECT_EQ(highest->rect.left, pixel(f->m_bandTables[1].lower[40]) + 1);
    EXPECT_EQ(highest->rect.right, pixel(f->m_bandTables[1].upper[40]) - 1);
    EXPECT_EQ(f->m_bandTables[1].centre[40], 1000.0);
    EXPECT_EQ(highest->rect.bottom, f->m_rcPlot.bottom);
    // The 40 Hz bar and the two empty bands after it stand at the same height.
    EXPECT_EQ(bars[1].rect.top, bars[0].rect.top);
    EXPECT_EQ(bars[2].rect.top, bars[0].rect.top);
    EXPECT_LT(bars[0].rect.top, bars[3].rect.top);
    EXPECT_TRUE(InColour(dc, DCRecord::Op::Line, kCursor).empty());  // no peak marks on bars
}

// The calls a recording DC took, drawn in turn on dc (texts left out).
void Replay(const std::vector<DCRecord>& records, CDC& dc)
{
    // For each record, the pen, brush and raster mode are rebuilt, the call is made, and the
    // previous state is restored. An unknown kind of call fails, so it cannot drop out of the
    // truth unnoticed.
    for (const DCRecord& r : records) {
        CPen pen(r.penStyle, r.penWidth, r.penColor);
        CBrush brush;
        if (r.brushNull)
            brush.CreateNullBrush();
        else
            brush.CreateSolidBrush(r.brushColor);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        // SetROP2 returns the previous mode, which is put back after the call.
        const int rop = dc.SetROP2(r.rop);
        switch (r.op) {
        case DCRecord::Op::Line:
            dc.MoveTo(r.points[0]);
            dc.LineTo(r.points[1]);
            break;
        case DCRecord::Op::Polyline:
            dc.Polyline(r.points.data(), int(r.points.size()));
            break;
        case DCRecord::Op::Polygon:
            dc.Polygon(r.points.data(), int(r.points.size()));
            break;
        case DCRecord::Op::Rectangle:
            dc.Rectangle(&r.rect);
            break;
        case DCRecord::Op::FillRect:
            dc.FillSolidRect(&r.rect, r.brushColor);
            break;
        case DCRecord::Op::Text:
            break;
        default:
            ADD_FAILURE() << "not replayed: " << r.ToString();
        }
        dc.SetROP2(rop);
        // The old objects are selected back before pen and brush are destroyed at the end of the
        // iteration.
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
}

TEST_F(SpectrumDrawTest, APaneDrawnInOneGoIsTheOneItsCallsDrawInTurn)
{
    // On a raster target the pane draws its plot box, grid and curves or bars in one go
    // (CDC::BoxUnderCurves); on a recording DC the same pass makes the calls one by one, which
    // drawn in turn on a bitmap are the truth for every pixel of the box: log axis curves and
    // third-octave bars, the linear axis, with and without hold, average and peak marks, many
    // bins a column and few, on a bitmap and in place on a window's surface.
    const int w = 900, h = 500;
    struct Case {
        int axis, band, series, bins;
        float yMax, yMin;
    } cases[] = {
        {1, 0, 1, 8192, 120, 0}, {1, 0, 0, 8192, 120, 0}, {1, 0, 1, 300, 90, 30}, {0, 0, 1, 8192, 120, 0},
        {0, 0, 0, 8192, 100, 20}, {0, 0, 1, 400, 120, 0},  {1, 2, 1, 8192, 120, 0}, {1, 1, 0, 8192, 120, 0},
        {1, 3, 1, 2048, 110, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " bands " << c.band << " series " << c.series
                                        << " bins " << c.bins);
        std::vector<float> spectrum(size_t(c.bins)), hold(spectrum.size()), average(spectrum.size());
        // A fixed linear congruential sequence adds 0..39.99 dB of noise to a falling slope, so
        // every run draws the same picture.
        unsigned seed = 99;
        for (int i = 0; i < c.bins; ++i) {
            seed = seed * 1103515245u + 12345u;
            spectrum[size_t(i)] = float(60.0 - 25.0 * std::log10(1.0 + i) + double((seed >> 8) % 4000) / 100.0);
            hold[size_t(i)] = spectrum[size_t(i)] + 6.0f;
            average[size_t(i)] = spectrum[size_t(i)] - 3.0f;
        }
        std::vector<PeakEntry> peaks;
        for (int k = 0; k < 6; ++k)
            peaks.push_back(PeakEntry{(k + 1) * c.bins / 8, 1000.0f * float(k + 1), 1, 0});
        auto show = [&](CFFT2DFrame& frame) {
            frame.m_bDB = 1;
            frame.SetFrameRect(0, 0, w, h);
            frame.SetXAxisType(c.axis);
            frame.SetBandMode(c.band);
            frame.SetData(c.bins, spectrum.data());
            if (c.series) {
                frame.m_pData2 = hold.data();
                frame.m_pData3 = average.data();
                frame.m_bShowPeakHold = frame.m_bShowAverage = frame.m_bAverageReady = 1;
                frame.SetPeaks(1, int(peaks.size()), peaks.data());
            }
            frame.SetYRange(c.yMax, c.yMin, 0);
            frame.SetRange(20, 20000);
        };
        std::unique_ptr<CFFT2DFrame> g = Make<CFFT2DFrame>();
        show(*g);
        // The recorded calls, replayed on a bitmap, give the truth that both raster ways must
        // match.
        CRecordingDC calls;
        ASSERT_TRUE(g->Draw(&calls, nullptr));
        Canvas truth(w, h);
        Replay(calls.Records(), truth.dc);
        const RECT p = g->m_rcPlot;
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(way == 0 ? "bitmap" : "in place");
            QImage drawn;
            std::unique_ptr<CFFT2DFrame> d = Make<CFFT2DFrame>();
            show(*d);
            if (way == 0) {
                Canvas canvas(w, h);
                ASSERT_TRUE(d->Draw(&canvas.dc, nullptr));
                drawn = canvas.bitmap.GetImage()->copy();
            } else {
                // The in-place way draws through a window DC and a compatible memory DC on a
                // screen surface. Its image is read under the surface's draw lock.
                auto surface = std::make_shared<platform::ScreenSurface>();
                surface->Resize(QSize(w, h), 1.0);
                CDC target, mem;
                target.CreateWindowDC(surface);
                mem.CreateCompatibleDC(&target);
                ASSERT_TRUE(d->Draw(&target, &mem));
                platform::DrawLocker lock(surface->DrawLock());
                drawn = surface->Image().copy();
            }
            // Both plots must occupy the same rectangle, or the pixel comparison would compare
            // different places.
            ASSERT_EQ(d->m_rcPlot.left, p.left);
            ASSERT_EQ(d->m_rcPlot.top, p.top);
            ASSERT_EQ(d->m_rcPlot.right, p.right);
            ASSERT_EQ(d->m_rcPlot.bottom, p.bottom);
            int differ = 0, traced = 0;
            for (int y = p.top; y < p.bottom; ++y)
                for (int x = p.left; x < p.right; ++x) {
                    const COLORREF got = platform::QRgbToColorRef(drawn.pixel(x, y));
                    differ += got != truth.At(x, y);
                    traced += got == kTrace || got == kTrace2 || got == kTrace3;
                }
            EXPECT_EQ(differ, 0);
            // More than 500 curve or bar pixels in the box, so an empty box cannot match an empty
            // truth.
            EXPECT_GT(traced, 500);
        }
    }
}

TEST_F(SpectrumDrawTest, BarsStandAtTheHighestValueOfTheirBinsAsABinByBinFoldGivesIt)
{
    // The bars' heights against the band walk that folds one bin at a time
    // (level = max(level, v)), with NaN values, signed zeros, a NaN first bin and bands without
    // a bin, in every band mode.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values(2048);
    for (int i = 0; i < 2048; ++i)
        values[size_t(i)] = float((i * 7919) % 97) - 10.0f;
    for (int i = 3; i < 2048; i += 37)
        values[size_t(i)] = nan;
    for (int i = 100; i < 140; ++i)
        values[size_t(i)] = i % 2 ? 0.0f : -0.0f;
    // A NaN first bin starts the first band's level as NaN. std::max(NaN, v) keeps NaN, because
    // NaN < v is false.
    values[0] = nan;
    for (int mode = 1; mode <= 3; ++mode)
        for (const float lo : {20.0f, 300.0f}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " from " << lo);
            std::unique_ptr<CFFT2DFrame> g = Make<CFFT2DFrame>();
            g->SetFrameRect(0, 0, 1100, 500);
            g->SetXAxisType(1);
            g->SetBandMode(mode);
            g->SetData(2048, values.data());
            g->SetYRange(90, -20, 0);
            g->SetRange(lo, 20000);
            CRecordingDC calls;
            ASSERT_TRUE(g->Draw(&calls, nullptr));
            std::vector<RECT> drawn;
            for (const DCRecord& r : calls.Records())
                if (r.op == DCRecord::Op::Rectangle && r.penColor == kTrace)
                    drawn.push_back(r.rect);
            // The walk, one bin at a time.
            const CFFT2DFrame::BinRule rule = g->Reference(TRUE);
            const RECT& p = g->m_rcPlot;
            // The walk stays within both the frame's shown bins and the bin rule's count.
            const int first = std::max(g->m_nFirst, 0), last = std::min(g->m_nLast, rule.count - 1);
            auto pixel = [&](double c) { return PixelFromDouble(c * g->m_dXScale + g->m_dXOffset, p.left); };
            auto py = [&](float v) {
                // Heights are clamped into the plot, so levels above the top or below the bottom
                // stand on its edges.
                return std::clamp(PixelFromDouble(v * g->m_dYScale + g->m_dYOffset, p.bottom), p.top, p.bottom);
            };
            std::vector<RECT> truth;
            auto bar = [&](int l, int t, int r, int b) {
                // Normalising the corners keeps left ≤ right when a band is narrower than two
                // pixels. For x = 10 and r = 11, the bar runs 10..11 instead of 11..10.
                truth.push_back(RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
            };
            // The first band closes at the upper edge of the band holding the first bin, and its
            // bar starts at that bin's column.
            double edge = g->NextBandEdge(g->AxisOf(rule, first), mode, 1);
            int x = pixel(g->AxisOf(rule, first));
            float level = values[size_t(first)];
            bool closed = false;
            for (int i = first; i <= last; ++i) {
                const double c = g->AxisOf(rule, i);
                // A bin past the edge closes the band: its bar runs from x + 1 to the edge's
                // column − 1, at most the plot's right.
                if (c > edge) {
                    int r = std::min(int(p.right), pixel(edge));
                    const int y = py(level);
                    bar(x + 1, y, r - 1, p.bottom);
                    x = r;
                    const double next = g->NextBandEdge(c, mode, 1);
                    double e2 = g->NextBandEdge(edge, mode, 1);
                    // Bands between the closed band and the new bin's band hold no bin and repeat
                    // the closed height. The loop is capped at kTwelfthOctaveBandCapacity
                    // iterations.
                    for (int n = 0; n < kTwelfthOctaveBandCapacity && e2 < next; ++n) {
                        r = std::min(int(p.right), pixel(e2));
                        bar(x + 1, y, r - 1, p.bottom);
                        x = r;
                        e2 = g->NextBandEdge(e2, mode, 1);
                    }
                    edge = next;
                    // The new band starts from this bin's value, NaN included.
                    level = values[size_t(i)];
                    closed = true;
                } else {
                    // The argument order matters: a NaN bin is passed over, a NaN level stays, and
                    // of −0 and +0 the level already held is kept.
                    level = std::max(level, values[size_t(i)]);
                }
            }
            // The open last band closes at the plot's right edge, unless the last closing already
            // ended there.
            if (!(closed && x == p.right))
                bar(x + 1, py(level), p.right - 1, p.bottom);
            ASSERT_EQ(drawn.size(), truth.size());
            ASSERT_GT(truth.size(), 5u);
            for (size_t k = 0; k < truth.size(); ++k) {
                EXPECT_EQ(drawn[k].top, truth[k].top) << k;
                EXPECT_EQ(drawn[k].left, truth[k].left) << k;
                EXPECT_EQ(drawn[k].right, truth[k].right) << k;
                EXPECT_EQ(drawn[k].bottom, truth[k].bottom) << k;
            }
        }
}

TEST_F(SpectrumDrawTest, EveryPixelOfTheFrameIsPaintedAndNoneOutsideIt)
{
    // Two canvases that start with different pixels end the same inside the frame, whatever
    // the frame's place and size (a frame too small for a plot included), and keep their own
    // pixels outside it.
    std::vector<float> spectrum = SineSpectrum();
    // A full frame, an inner one, and one of 50×20 pixels, too small for a plot.
    const RECT frames[] = {{0, 0, 900, 500}, {120, 40, 700, 380}, {10, 10, 60, 30}};
    for (const RECT& r : frames) {
        SCOPED_TRACE(r.left * 1000 + r.right);
        Canvas a(900, 500), b(900, 500);
        const RECT all{0, 0, 900, 500};
        a.dc.FillSolidRect(&all, 0x123456);
        b.dc.FillSolidRect(&all, 0xFEDCBA);
        f->SetFrameRect(r.left, r.top, r.right, r.bottom);
        f->SetXAxisType(1);
        f->SetData(int(spectrum.size()), spectrum.data());
        f->SetYRange(100, 0, 0);
        f->SetRange(20, 20000);
        const BOOL drawn = f->Draw(&a.dc, nullptr);
        // Both draws must report the same result. Otherwise the pixel comparison would compare
        // different outcomes.
        EXPECT_EQ(f->Draw(&b.dc, nullptr), drawn);
        int differing = 0, outside = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 900; ++x) {
                // The frame rectangle is half-open: right and bottom lie outside.
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (in && a.At(x, y) != b.At(x, y))
                    ++differing;
                if (!in && (a.At(x, y) != 0x123456 || b.At(x, y) != 0xFEDCBA))
                    ++outside;
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(SpectrumDrawTest, BrokenOverlayValuesStayInsideThePlot)
{
    const float inf = std::numeric_limits<float>::infinity();
    OverlaySpectrum& slot = m_owner->m_overlays[3];
    std::vector<float> data(512, 20.0f);
    data[5] = std::nanf("");
    data[6] = inf;  // what "1e999" reads as
    data[7] = -inf;
    // Close to the float maximum, so its pixel position would overflow an int.
    data[300] = 3e38f;
    slot.bInUse[0] = 1;
    slot.pData[0] = data.data();
    slot.nCount = 512;
    slot.nSampleRate = 44100;
    slot.color = 0x123456;
    slot.name = "ref";
    m_owner->m_bOverlayMode = 1;
    std::vector<float> own(512, 0.0f);
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        f->SetFrameRect(0, 0, 900, 500);
        f->SetXAxisType(axis);
        f->SetData(512, own.data());
        f->SetYRange(100, 0, 0);
        f->SetRange(0, 22050);
        MetricsDC dc(8, 16);
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        // The linear axis draws overlays as lines and the log axis as polylines, so each axis is
        // searched for its own kind.
        const auto lines = InColour(dc, axis ? DCRecord::Op::Polyline : DCRecord::Op::Line, 0x123456);
        ASSERT_FALSE(lines.empty());
        ExpectInside(lines, f->m_rcPlot);
        const auto texts = dc.Of(DCRecord::Op::Text);
        const auto name = std::find_if(texts.begin(), texts.end(), [](const DCRecord& r) { return r.text == "ref"; });
        ASSERT_NE(name, texts.end());
        EXPECT_EQ(name->points[0].x, f->m_rcPlot.right + 8);
        EXPECT_EQ(name->points[0].y, f->m_rcPlot.top + 3 * 16);  // line 3 although 0..2 are empty
    }
}

TEST_F(SpectrumDrawTest, TheCursorFollowsTheSelectedSlotWhenRatesDiffer)
{
    // The slots disagree in rate and level. The cross must take slot 0's bin rule and its level of
    // 30, not the own data's 0 or slot 1's 60.
    std::vector<float> a(512, 30.0f), b(512, 60.0f), own(512, 0.0f);
    OverlaySpectrum* ov = m_owner->m_overlays;
    ov[0].bInUse[0] = 1;
    ov[0].pData[0] = a.data();
    ov[0].nCount = 512;
    ov[0].nSampleRate = 44100;
    ov[1].bInUse[0] = 1;
    ov[1].pData[0] = b.data();
    ov[1].nCount = 512;
    ov[1].nSampleRate = 22050;
    m_owner->m_bOverlayMode = 1;
    m_owner->m_nSelOverlay = 0;
    for (int axis : {0, 1}) {
        SCOPED_TRACE(axis);
        Canvas canvas(900, 500);
        f->SetFrameRect(0, 0, 900, 500);
        f->SetXAxisType(axis);
        f->SetData(512, own.data());
        f->SetYRange(100, 0, 0);
        f->SetRange(100, 11025);
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        const CFFT2DFrame::BinRule slot0{512, 44100.0};
        // The column of bin 100 under slot 0's rule: 100·44100/1024 ≈ 4306.6 Hz.
        const int x = int(f->AxisOf(slot0, 100) * f->m_dXScale + f->m_dXOffset + 0.5);
        POINT p{x, 200};
        ASSERT_TRUE(f->Track(&canvas.dc, 0, &p, 0));
        EXPECT_EQ(f->m_nCursor, 100);
        EXPECT_NEAR(f->m_fCursorValue, 44100.0 * 100 / 1024, 0.01);
        EXPECT_EQ(f->m_nCrossX, x);
        EXPECT_EQ(f->m_nCrossY, int(30.0 * f->m_dYScale + f->m_dYOffset + 0.5));
    }
}

TEST_F(SpectrumDrawTest, NoCrossWithoutALevelToReadAndAStaleOneIsErased)
{
    std::vector<float> own(512, 50.0f);
    ShowSpectrum(*f, 512, own.data(), 0, 22050);
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    f->SetCursorIndex(&dc, 100);
    // The cross is two lines in the cursor colour.
    ASSERT_EQ(InColour(dc, DCRecord::Op::Line, kCursor).size(), 2u);  // the cross
    const int oldX = f->m_nCrossX;
    dc.Clear();
    f->SetData(64, own.data());  // the FFT size shrank while capturing
    f->SetCursorIndex(&dc, 100);
    auto lines = InColour(dc, DCRecord::Op::Line, kCursor);
    // Drawing the old cross again with R2_NOT inverts those pixels back. The drawn flag is
    // cleared, and bin 100 past 64 bins gets no readout.
    ASSERT_EQ(lines.size(), 2u);  // the old cross once more, which erases it
    EXPECT_EQ(lines[0].points[0].x, oldX);
    EXPECT_EQ(lines[0].rop, R2_NOT);
    EXPECT_EQ(f->m_bCrossDrawn, 0);
    EXPECT_TRUE(dc.Of(DCRecord::Op::Text).empty());

    // A live picture with the cursor past the data draws no cross either.
    f->SetInactive(1);
    dc.Clear();
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    EXPECT_TRUE(InColour(dc, DCRecord::Op::Line, kCursor).empty());

    // Channel 2 in overlay mode whose selected slot holds only channel 1.
    auto g = Make<CFFT2DFrame>();
    // Channel index 1, titled Ch2 elsewhere. Slot 2 below holds channel index 0 only.
    g->m_nChannel = 1;
    std::vector<float> slotData(512, 40.0f);
    m_owner->m_overlays[2].bInUse[0] = 1;
    m_owner->m_overlays[2].pData[0] = slotData.data();
    m_owner->m_overlays[2].nCount = 512;
    m_owner->m_overlays[2].nSampleRate = 44100;
    m_owner->m_bOverlayMode = 1;
    m_owner->m_nSelOverlay = 2;
    ShowSpectrum(*g, 512, own.data(), 0, 22050);
    dc.Clear();
    ASSERT_TRUE(g->Draw(&dc, nullptr));
    POINT p{400, 200};
    g->m_dXScale = 1.0;
    // Track still reports TRUE, but no cross line is drawn.
    EXPECT_TRUE(g->Track(&dc, 0, &p, 0));
    EXPECT_TRUE(InColour(dc, DCRecord::Op::Line, kCursor).empty());
}

TEST_F(SpectrumDrawTest, AColourGradedCurveRunsBlueToRedAndWhiteAbove)
{
    std::vector<float> ramp(121);
    for (int i = 0; i <= 120; ++i)
        ramp[i] = float(i);
    // Bin i holds level i, so with levels 0..100 the pen follows the ramp across the bins.
    f->SetData(121, ramp.data());
    f->m_rcPlot = RECT{0, 0, 1210, 200};
    f->m_nFirst = 0;
    f->m_nLast = 120;
    f->m_dLevelLower = 0.0;
    f->m_dLevelUpper = 100.0;
    MetricsDC dc(8, 16);
    const CFFT2DFrame::BinRule rule{121, 44100.0};
    // With scale 10 and the argument 3, one line per bin is drawn, each in its level's pen.
    f->DrawCurve(&dc, ramp.data(), rule, 0.0, 10.0, 0.0, -1.0, 150.0, 0, 0, 1210, 200, FALSE, 3, kTrace);
    const auto lines = dc.Of(DCRecord::Op::Line);
    ASSERT_EQ(lines.size(), 121u);
    EXPECT_EQ(lines[0].penColor, 0xFF0000u);    // blue at the lower level
    EXPECT_EQ(lines[100].penColor, 0x0000FFu);  // red at the upper level
    EXPECT_EQ(lines[101].penColor, 0xFFFFFFu);  // white above it
    EXPECT_EQ(lines[50].penColor, f->m_penLevel[32].Color());
    for (size_t i = 1; i <= 100; ++i) {
        // The pen steps through the ramp in order.
        const auto index = [&](COLORREF c) {
            // The pen index of a colour, or −1 when no level pen has it.
            for (int k = 0; k < 64; ++k)
                if (f->m_penLevel[k].Color() == c)
                    return k;
            return -1;
        };
        EXPECT_LE(index(lines[i - 1].penColor), index(lines[i].penColor)) << i;
    }
    // This call draws no polyline.
    EXPECT_TRUE(dc.Of(DCRecord::Op::Polyline).empty());
}

TEST_F(SpectrumDrawTest, PeakMarksOnlyInsideThePlotAndInDb)
{
    std::vector<float> spectrum(512, 1.0f);
    // Peaks at bins 0 and 511 test the edges, and 100 and 200 lie inside the plot.
    std::vector<PeakEntry> peaks{{0, 1.0f, 1, 0}, {100, 1.0f, 1, 0}, {200, 0.1f, 2, 1}, {511, 1.0f, 1, 0}};
    f->SetFrameRect(0, 0, 900, 500);
    f->SetData(512, spectrum.data());
    f->SetYRange(100, -100, 0);
    f->SetRange(0, 22050);
    f->SetPeaks(1, int(peaks.size()), peaks.data());
    f->m_bDB = 1;
    f->m_dDBRef[0] = 0.01;  // 1.0 is 40 dB, 0.1 is 20 dB
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    const auto marks = InColour(dc, DCRecord::Op::Line, kCursor);
    ASSERT_EQ(marks.size(), 2u);  // bins 0 and 511 stand on the plot's edges
    for (size_t k = 0; k < 2; ++k) {
        const int bin = k == 0 ? 100 : 200;
        const double db = k == 0 ? 40.0 : 20.0;
        // Marks are four pixels wide and ten tall. x is rounded to the bin's column, and the
        // level's y is truncated, then taken ±5.
        EXPECT_EQ(marks[k].penWidth, 4);
        EXPECT_EQ(marks[k].points[0].x, int(bin * f->m_dXScale + f->m_dXOffset + 0.5));
        const int y = int(db * f->m_dYScale + f->m_dYOffset);
        EXPECT_EQ(marks[k].points[0].y, y - 5);
        EXPECT_EQ(marks[k].points[1].y, y + 5);
    }
    f->SetBandMode(2);
    f->SetXAxisType(1);
    dc.Clear();
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    EXPECT_TRUE(InColour(dc, DCRecord::Op::Line, kCursor).empty());  // none on bars
}

TEST_F(SpectrumDrawTest, OnPaperThePeakMarksStandOutFromWhite)
{
    std::vector<float> spectrum(512, 1.0f);
    std::vector<PeakEntry> peaks{{100, 1.0f, 1, 0}, {200, 0.1f, 2, 1}};
    f->SetFrameRect(0, 0, 900, 500);
    f->SetData(512, spectrum.data());
    f->SetYRange(10, 0, 0);
    f->SetRange(0, 22050);
    f->SetPeaks(1, int(peaks.size()), peaks.data());
    // The relative luminance of a colour: white is 1.
    const auto luminance = [](COLORREF c) {
        // The well-known luminance weights of the sRGB primaries.
        return 0.2126 * GetRValue(c) / 255.0 + 0.7152 * GetGValue(c) / 255.0 + 0.0722 * GetBValue(c) / 255.0;
    };
    ASSERT_GT(luminance(kCursor), 0.9);  // the screen's yellow
    for (platform::DCKind kind : {platform::DCKind::Printer, platform::DCKind::Picture, platform::DCKind::Window}) {
        SCOPED_TRACE(int(kind));
        MetricsDC dc(8, 16, kind);
        ASSERT_TRUE(f->Draw(&dc, nullptr));
        std::vector<DCRecord> marks;
        // Peak marks are picked out from the other lines by their width of 4.
        for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
            if (r.penWidth == 4)
                marks.push_back(r);
        ASSERT_EQ(marks.size(), 2u);
        for (const DCRecord& r : marks) {
            if (kind != platform::DCKind::Printer)
                EXPECT_EQ(r.penColor, kCursor);  // the screen and its picture copy keep theirs
            else
                EXPECT_LE(luminance(r.penColor), 0.5) << r.ToString();
        }
    }
}

TEST_F(SpectrumDrawTest, OverlaysFollowTheLevelUnitInPlace)
{
    OverlaySpectrum& slot = m_owner->m_overlays[0];
    // 20 dB against reference 1 is 10 as a plain level.
    std::vector<float> data(64, 20.0f);  // 20 dB against 1: 10
    slot.bInUse[0] = 1;
    slot.bDB[0] = 1;
    slot.pData[0] = data.data();
    slot.nCount = 64;
    slot.nSampleRate = 44100;
    m_owner->m_bOverlayMode = 1;
    f->m_dDBRef[0] = 1.0;
    f->SetFrameRect(0, 0, 900, 500);
    std::vector<float> own(64, 0.0f);
    f->SetData(64, own.data());
    f->SetYRange(100, 0, 0);
    f->SetRange(0, 22050);
    MetricsDC dc(8, 16);
    f->m_bDB = 0;
    // Drawing in plain levels converts the slot's buffer in place and clears its dB flag. Drawing
    // in dB converts it back and sets the flag again.
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    EXPECT_NEAR(data[63], 10.0f, 1e-4);
    EXPECT_EQ(slot.bDB[0], 0);
    f->m_bDB = 1;
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    EXPECT_NEAR(data[0], 20.0f, 1e-4);
    EXPECT_EQ(slot.bDB[0], 1);
}

class SpectrumTextTest : public SpectrumDrawTest {
protected:
    void SetUp() override
    {
        SpectrumDrawTest::SetUp();
        // The expected titles and readouts use a point. These tests are skipped when CommaLocale()
        // reports no decimal-comma locale.
        if (!CommaLocale())
            GTEST_SKIP() << "no locale with a decimal comma installed";
    }
};

TEST_F(SpectrumTextTest, TitlesByKindAndState)
{
    std::vector<float> own(512, 50.0f);
    auto trans = Make<CTransFrame>();
    struct Case {
        CFFT2DFrame* frame;
        int channel, runMode, overlay;
        DWORD byteRate;
        const char* title;
    } cases[] = {
        {f.get(), 0, 0, 0, 176400, "Ch1 Overall: 12.3  Time 1.500sec"},
        {f.get(), 0, 1, 0, 176400, "Ch1 Overall: 12.3"},
        {f.get(), 0, 0, 1, 176400, "Ch1"},
        {f.get(), 1, 0, 0, 0, "Ch2"},
        {trans.get(), 0, 0, 0, 176400, "振幅特性"},
        {trans.get(), 1, 1, 0, 176400, "位相特性"},
    };
    // 264600 bytes at 176400 bytes per second is the 1.500 s in the first title. The overall value
    // 12.34 is shown as 12.3.
    m_owner->m_llAnalysisPos = 264600;
    for (const Case& c : cases) {
        CFFT2DFrame* fr = c.frame;
        fr->m_nChannel = c.channel;
        fr->SetInactive(c.runMode);
        m_owner->m_bOverlayMode = c.overlay;
        fr->m_wfx.nAvgBytesPerSec = c.byteRate;
        fr->m_fOverall = 12.34f;
        ShowSpectrum(*fr, 512, own.data(), 0, 22050);
        MetricsDC dc(8, 16);
        ASSERT_TRUE(fr->Draw(&dc, nullptr));
        // The title is the last text drawn. It is anchored at the plot's top left and aligned
        // bottom-left, so it stands above the plot.
        const DCRecord title = dc.Of(DCRecord::Op::Text).back();
        EXPECT_EQ(title.text, c.title);
        EXPECT_EQ(title.points[0].x, fr->m_rcPlot.left);
        EXPECT_EQ(title.points[0].y, fr->m_rcPlot.top);
        EXPECT_EQ(title.align, TA_BOTTOM | TA_LEFT);
    }
}

TEST_F(SpectrumTextTest, ReadoutForms)
{
    // 4800 bins at 48 kHz: bin i is 5 i Hz.
    std::vector<float> own(4800, 0.0f), hold(4800, 0.0f), slotData(4800, 0.0f);
    // Bin 200 is 1000 Hz. The selection start of 1500 Hz gives the 500 Hz delta in the dragging
    // cases.
    own[200] = 12.34f;
    hold[200] = 40.0f;
    slotData[200] = 12.34f;
    OverlaySpectrum& slot = m_owner->m_overlays[0];
    slot.bInUse[0] = 1;
    slot.pData[0] = slotData.data();
    slot.nCount = 4800;
    slot.nSampleRate = 48000;
    m_owner->m_nSelOverlay = 0;
    f->m_wfx.nSamplesPerSec = 48000;
    f->SetData(4800, own.data());
    f->m_pData2 = hold.data();
    MapOnePixelPerBin(*f, RECT{0, 0, 1000, 400});
    const std::string b11(11, ' '), b12(12, ' ');
    struct Case {
        int db, hold, dragging, overlay;
        std::string text;
    } cases[] = {
        {1, 0, 0, 0, b11 + "  12.3dB   1000.00Hz"},
        {0, 0, 0, 0, b11 + " 12.3     1000.00Hz"},
        {1, 1, 0, 0, b12 + "PH:  40.0dB     12.3dB    1000.00Hz"},
        {0, 1, 0, 0, b12 + "PH: 40.0    12.3    1000.00Hz"},
        {1, 1, 1, 0, "    Delta 500.00Hz  12.3dB  1000.00Hz"},
        {0, 0, 1, 0, "    Delta 500.00Hz  12.3    1000.00Hz"},
        {1, 1, 0, 1, b11 + "  12.3dB   1000.00Hz"},  // overlay mode: never a peak-hold value
    };
    for (const Case& c : cases) {
        f->m_bDB = c.db;
        f->m_bShowPeakHold = c.hold;
        f->m_bDragging = c.dragging;
        f->m_fSelFrom = 1500.0f;
        m_owner->m_bOverlayMode = c.overlay;
        MetricsDC dc(8, 16);
        f->SetCursorIndex(&dc, 200);
        const auto texts = dc.Of(DCRecord::Op::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].align, TA_RIGHT | TA_BOTTOM);
        // The readout is right-aligned at the plot's right edge, on its top. It is drawn opaque on
        // the window colour, so it covers the previous readout.
        EXPECT_EQ(texts[0].points[0].x, 1000);
        EXPECT_EQ(texts[0].points[0].y, 0);
        EXPECT_EQ(texts[0].bkMode, OPAQUE);
        EXPECT_EQ(texts[0].bkColor, kWindow);
    }
}

}  // namespace

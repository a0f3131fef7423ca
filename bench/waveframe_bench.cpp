// The waveform pane's drawing against a plain reference. A 10-minute 192 kHz 24-bit stereo
// recording that holds signal only around 5 min, shown at the 10 s range there: 1,920,000
// samples per channel, both channels in the single layout on a 1920 x 1080 view. The pane is
// both frames' Draw through the memory DC onto the view's surface; the reference is a min/max
// over every window sample per plot column (four lanes at a time where SSE is there, as a
// compiler leaves a plain float max loop scalar), one vertical line per column, drawn by the
// same memory DC and copied the same way. Goal: pane / reference <= 2. Besides, the curves of one live
// pass's waveform and spectrum panes.
#include "analysis/FrameSet.h"
#include "bench/BenchMain.h"
#include "bench/PairedTiming.h"
#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QSize>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 192000;
constexpr int kWindow = 10 * kRate;  // samples per channel in the 10 s window
constexpr int kWidth = 1920, kHeight = 1080;

struct Pane {
    CFrameSet set;
    std::shared_ptr<platform::ScreenSurface> surface = std::make_shared<platform::ScreenSurface>();
    CDC target;
    CDC mem;
    std::vector<float> data[2];
    CWaveFrame frames[2];

    Pane()
    {
        surface->Resize(QSize(kWidth, kHeight), 1.0);
        target.CreateWindowDC(surface);
        mem.CreateCompatibleDC(&target);
        WAVEFORMATEX fmt;
        fmt.nChannels = 2;
        fmt.wBitsPerSample = 24;
        fmt.nSamplesPerSec = kRate;
        fmt.nBlockAlign = 6;
        fmt.nAvgBytesPerSec = kRate * 6;
        set.m_wfx = fmt;
        // The window from 295 s to 305 s; the signal lies between 299 and 301 s only.
        set.m_llDispStart = int64(295) * kRate * 6;
        set.m_llDispEnd = set.m_llDispStart + int64(kWindow) * 6;
        for (int ch = 0; ch < 2; ++ch) {
            data[ch].assign(kWindow, 0.0f);
            for (int i = 4 * kRate; i < 6 * kRate; ++i)
                data[ch][size_t(i)] = float(80.0 * std::sin(i * 2.0 * 3.14159265 * 1000.0 / kRate) /
                                           (ch + 1));
            CWaveFrame& f = frames[ch];
            f.Init(&set);
            f.m_nChannel = ch;
            f.SetWaveFormat(&fmt);
            f.SetColors(0x808040, 0xC0C0C0, 0x000000, 0x00FF00, 0x0000FF, 0xFF00FF, 0x00FFFF);
            f.SetReadoutFont(&set.m_memFont);
            f.SetYRange(-100.0f, 100.0f, 0);
            f.SetData(kWindow, data[ch].data());
            f.SetRange(0.0f, float(kWindow - 1));
            f.SetFrameRect(0, ch * kHeight / 2, kWidth, (ch + 1) * kHeight / 2);
        }
    }
};

// The highest and lowest of v[from..to), from < to.
void ScanColumn(const float* v, int from, int to, float* hi, float* lo)
{
    int i = from;
#if defined(__SSE2__)
    if (to - from >= 8) {
        __m128 h0 = _mm_loadu_ps(v + i), l0 = h0;
        __m128 h1 = _mm_loadu_ps(v + i + 4), l1 = h1;
        for (i += 8; i + 8 <= to; i += 8) {
            const __m128 a = _mm_loadu_ps(v + i), b = _mm_loadu_ps(v + i + 4);
            h0 = _mm_max_ps(h0, a);
            l0 = _mm_min_ps(l0, a);
            h1 = _mm_max_ps(h1, b);
            l1 = _mm_min_ps(l1, b);
        }
        alignas(16) float hs[4], ls[4];
        _mm_store_ps(hs, _mm_max_ps(h0, h1));
        _mm_store_ps(ls, _mm_min_ps(l0, l1));
        float h = std::max(std::max(hs[0], hs[1]), std::max(hs[2], hs[3]));
        float l = std::min(std::min(ls[0], ls[1]), std::min(ls[2], ls[3]));
        for (; i < to; ++i) {
            h = std::max(h, v[i]);
            l = std::min(l, v[i]);
        }
        *hi = h;
        *lo = l;
        return;
    }
#endif
    float h = v[i], l = v[i];
    for (; i < to; ++i) {
        h = std::max(h, v[i]);
        l = std::min(l, v[i]);
    }
    *hi = h;
    *lo = l;
}

void BM_WavePaneDraw(benchmark::State& state)
{
    Pane pane;
    for (auto _ : state)
        for (CWaveFrame& f : pane.frames)
            benchmark::DoNotOptimize(f.Draw(&pane.target, &pane.mem));
}
BENCHMARK(BM_WavePaneDraw)->Unit(benchmark::kMillisecond);

// Every sample of the window per plot column of the drawn frames, one line per column, drawn in
// a memory DC of its own and copied to the pane's target.
struct Reference {
    Pane& pane;
    CDC mem;
    CBitmap bitmap;
    CPen pen{PS_SOLID, 0, 0x00FF00};
    CBitmap* oldBitmap = nullptr;
    CPen* oldPen = nullptr;

    explicit Reference(Pane& p) : pane(p)
    {
        for (CWaveFrame& f : pane.frames)
            f.Draw(&pane.target, &pane.mem);  // the plot rectangles
        mem.CreateCompatibleDC(&pane.target);
        bitmap.CreateCompatibleBitmap(&pane.target, kWidth, kHeight);
        oldBitmap = mem.SelectObject(&bitmap);
        oldPen = mem.SelectObject(&pen);
    }
    ~Reference()
    {
        mem.SelectObject(oldPen);
        mem.SelectObject(oldBitmap);
    }
    void Run()
    {
        for (CWaveFrame& f : pane.frames) {
            const RECT& p = f.m_rcPlot;
            const int columns = p.right - p.left;
            const double yScale = (p.top - p.bottom) / 200.0;
            const double yOffset = p.bottom + 100.0 * yScale;
            const float* v = f.m_pData;
            for (int c = 0; c < columns; ++c) {
                const int from = int(int64(c) * kWindow / columns);
                const int to = int(int64(c + 1) * kWindow / columns);
                float hi = 0, lo = 0;
                ScanColumn(v, from, to, &hi, &lo);
                mem.MoveTo(p.left + c, int(hi * yScale + yOffset + 0.5));
                mem.LineTo(p.left + c, int(lo * yScale + yOffset + 0.5) + 1);
            }
            const RECT& r = f.m_rcFrame;
            pane.target.BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &mem, r.left,
                               r.top, SRCCOPY);
        }
    }
};

void BM_WavePaneReference(benchmark::State& state)
{
    Pane pane;
    Reference reference(pane);
    for (auto _ : state)
        reference.Run();
}
BENCHMARK(BM_WavePaneReference)->Unit(benchmark::kMillisecond);

// The pane and the reference in pairs (one reference pass, then one pass of the pane, after one
// pair left out as warm-up); the counters are the medians of the pairs: pane_ms, reference_ms,
// ratio (wall) and cpu_ratio (the thread's processor time).
void BM_WavePaneOverReference(benchmark::State& state)
{
    Pane pane;
    Reference reference(pane);
    using Clock = std::chrono::steady_clock;
    std::vector<double> panes, refs, ratios, cpuRatios;
    auto pair = [&](bool keep) {
        const double c0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        reference.Run();
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuSeconds();
        for (CWaveFrame& f : pane.frames)
            benchmark::DoNotOptimize(f.Draw(&pane.target, &pane.mem));
        const auto t2 = Clock::now();
        const double c2 = ThreadCpuSeconds();
        const double ref = std::chrono::duration<double>(t1 - t0).count();
        const double pass = std::chrono::duration<double>(t2 - t1).count();
        if (!keep)
            return pass;
        refs.push_back(ref);
        panes.push_back(pass);
        ratios.push_back(pass / ref);
        cpuRatios.push_back((c2 - c1) / (c1 - c0));
        return pass;
    };
    pair(false);
    for (auto _ : state)
        state.SetIterationTime(pair(true));
    state.counters["pane_ms"] = Median(panes) * 1e3;
    state.counters["reference_ms"] = Median(refs) * 1e3;
    state.counters["ratio"] = Median(ratios);
    state.counters["cpu_ratio"] = Median(cpuRatios);
}
BENCHMARK(BM_WavePaneOverReference)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// One live pass's curves of a pane as the monitor draws them about 30 times a second on a
// 1600 x 1000 view: the waveform of a 4096-sample block over 640 columns (arg: 1000 Hz at -6 dB
// or 440 Hz at -12 dB, the simulated card's tones, at 48 kHz), and the spectrum's three curves
// of 2048 bins (hold, average and spectrum in dB) over the same columns.
struct LiveCurves {
    CFrameSet set;
    CDC dc;
    CBitmap bitmap;
    CWaveFrame frame;
    std::vector<float> values;
    static constexpr int kLeft = 60, kTop = 20, kColumns = 640, kRows = 380;

    LiveCurves()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 1600, 1000);
        dc.SelectObject(&bitmap);
        frame.Init(&set);
        frame.m_rcPlot = RECT{kLeft, kTop, kLeft + kColumns, kTop + kRows};
    }
    void Use(std::vector<float> v)
    {
        values = std::move(v);
        frame.SetData(int(values.size()), values.data());
        frame.SetRange(0.0f, float(values.size() - 1));
    }
    // The curve of values drawn from level hi at the top to lo at the bottom.
    void Draw(const float* v, float hi, float lo, COLORREF colour)
    {
        const double xScale = double(kColumns) / double(values.size() - 1);
        const double yScale = -kRows / double(hi - lo);
        frame.DrawPolyline(&dc, v, xScale, kLeft, yScale, kTop - hi * yScale, kTop, kTop + kRows,
                           colour, 0);
    }
};

void BM_LiveWaveCurve(benchmark::State& state)
{
    LiveCurves live;
    const double freq = state.range(0) ? 440.0 : 1000.0;
    const double amp = std::pow(10.0, (state.range(0) ? -12.0 : -6.0) / 20.0);
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(amp * std::sin(2.0 * 3.14159265358979 * freq * double(i) / 48000.0));
    live.Use(std::move(v));
    for (auto _ : state)
        live.Draw(live.values.data(), 1.0f, -1.0f, 0x00FF00);
}
BENCHMARK(BM_LiveWaveCurve)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LiveSpectrumCurves(benchmark::State& state)
{
    LiveCurves live;
    const int bins = 2048;
    std::vector<float> spectrum(bins), hold(bins), average(bins);
    unsigned noise = 12345u;
    auto uniform = [&] {
        noise = noise * 1664525u + 1013904223u;
        return float(noise >> 8) / float(1u << 24);
    };
    for (int i = 0; i < bins; ++i) {
        // A tone's peak over the floor of a 16-bit block, which varies from bin to bin.
        const double d = (i - 42.7) / 1.5;
        const float peak = float(-6.0 - 20.0 * d * d);
        spectrum[size_t(i)] = std::max(peak, -110.0f + 20.0f * uniform());
        average[size_t(i)] = std::max(peak, -100.0f + 6.0f * uniform());
        hold[size_t(i)] = std::max(peak, -94.0f + 8.0f * uniform());
    }
    live.Use(spectrum);
    for (auto _ : state) {
        live.Draw(hold.data(), 0.0f, -120.0f, 0x0000FF);
        live.Draw(average.data(), 0.0f, -120.0f, 0x00FFFF);
        live.Draw(live.values.data(), 0.0f, -120.0f, 0x00FF00);
    }
}
BENCHMARK(BM_LiveSpectrumCurves)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }

// The waveform pane's drawing against a plain reference. A 10-minute 192 kHz 24-bit stereo
// recording that holds signal only around 5 min, shown at the 10 s range there: 1,920,000
// samples per channel, both channels in the single layout on a 1920 x 1080 view. The pane is
// both frames' Draw through the memory DC onto the view's surface; the reference is a min/max
// over every window sample per plot column, one vertical line per column, drawn by the same
// memory DC and copied the same way. Goal: pane / reference <= 2. Besides, the curves of one live
// pass's waveform and spectrum panes.
#include "analysis/FrameSet.h"
#include "bench/BenchMain.h"
#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QSize>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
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

void BM_WavePaneDraw(benchmark::State& state)
{
    Pane pane;
    for (auto _ : state)
        for (CWaveFrame& f : pane.frames)
            benchmark::DoNotOptimize(f.Draw(&pane.target, &pane.mem));
}
BENCHMARK(BM_WavePaneDraw)->Unit(benchmark::kMillisecond);

// Every sample of the window per plot column of the drawn frames, one line per column.
void BM_WavePaneReference(benchmark::State& state)
{
    Pane pane;
    for (CWaveFrame& f : pane.frames)
        f.Draw(&pane.target, &pane.mem);  // the plot rectangles
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&pane.target, kWidth, kHeight);
    CBitmap* old = pane.mem.SelectObject(&bitmap);
    CPen pen(PS_SOLID, 0, 0x00FF00);
    pane.mem.SelectObject(&pen);
    for (auto _ : state) {
        for (CWaveFrame& f : pane.frames) {
            const RECT& p = f.m_rcPlot;
            const int columns = p.right - p.left;
            const double yScale = (p.top - p.bottom) / 200.0;
            const double yOffset = p.bottom + 100.0 * yScale;
            const float* v = f.m_pData;
            for (int c = 0; c < columns; ++c) {
                const int from = int(int64(c) * kWindow / columns);
                const int to = int(int64(c + 1) * kWindow / columns);
                float hi = v[from], lo = v[from];
                for (int i = from; i < to; ++i) {
                    hi = std::max(hi, v[i]);
                    lo = std::min(lo, v[i]);
                }
                pane.mem.MoveTo(p.left + c, int(hi * yScale + yOffset + 0.5));
                pane.mem.LineTo(p.left + c, int(lo * yScale + yOffset + 0.5) + 1);
            }
            const RECT& r = f.m_rcFrame;
            pane.target.BitBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &pane.mem, r.left,
                               r.top, SRCCOPY);
        }
    }
    pane.mem.SelectObject(old);
}
BENCHMARK(BM_WavePaneReference)->Unit(benchmark::kMillisecond);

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

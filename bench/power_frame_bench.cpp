// Cost of drawing a 32768-bin spectrum pane in a 1920 x 1080 frame through the memory DC into a
// window target, against the analysis that gives those bins (the magnitude spectrum of a
// 65536-sample block) and against the floor of filling and copying the frame's pixels.
// Prints drawing / floor (by wall and by processor time) and drawing / analysis at the end, as
// ratios of medians over the repetitions (--benchmark_repetitions=5). The floor fills the frame
// once and copies it, as every pass must; it leaves out what the pane draws on that fill (the
// plot box, grid, labels, title, curves or bars and peak marks).
#include "analysis/FFT2DFrame.h"
#include "analysis/FrameSet.h"
#include "bench/BenchMain.h"
#include "common/FFTEngine.h"
#include "platform/DC.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBlock = 65536;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> TestBlock()
{
    std::vector<float> block(kBlock);
    unsigned seed = 12345;
    for (int i = 0; i < kBlock; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double noise = double((seed >> 8) & 0xFFFF) / 65536.0 - 0.5;
        block[i] = float(60.0 * std::sin(2 * kPi * 1000.0 * i / 44100.0) +
                         20.0 * std::sin(2 * kPi * 3000.0 * i / 44100.0) + noise);
    }
    return block;
}

// A window target, the memory DC and a started spectrum frame with its 32768 bins in dB.
struct Pane {
    QTemporaryDir dir;
    std::shared_ptr<platform::ScreenSurface> surface = std::make_shared<platform::ScreenSurface>();
    CDC target;
    CDC mem;
    CFrameSet owner;
    CFFT2DFrame frame;
    std::vector<float> spectrum, hold, average;
    std::vector<PeakEntry> peaks;

    Pane(int axis, int bandMode, bool series)
    {
        platform::SetProfileFile(dir.filePath("bench.ini").toStdString());
        surface->Resize(QSize(kWidth, kHeight), 1.0);
        target.CreateWindowDC(surface);
        mem.CreateCompatibleDC(&target);
        owner.m_wfx = MakePcmFormat(44100, 16, 2);
        frame.Init(&owner);
        frame.SetColors(0x808040, 0xC0C0C0, 0, 0x00FF00, 0x0000FF, 0xFF00FF, 0x00FFFF);
        frame.SetReadoutFont(&owner.m_memFont);
        frame.SetWaveFormat(&owner.m_wfx);

        std::vector<float> block = TestBlock();
        CFFTEngine fft;
        const int n = fft.MagnitudeSpectrum(block.data(), kBlock, FFT_WINDOW_HANNING, FFT_ZERO_NONE);
        spectrum.resize(size_t(n));
        hold.resize(size_t(n));
        average.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            spectrum[i] = float(20.0 * std::log10(std::max(block[i], 1e-8f) / 1e-5));
            hold[i] = spectrum[i] + 6.0f;
            average[i] = spectrum[i] - 3.0f;
        }
        for (int k = 0; k < 10; ++k)
            peaks.push_back(PeakEntry{743 + 1486 * k, 1.0f, 1, 0});
        frame.m_bDB = 1;
        frame.SetXAxisType(axis);
        frame.SetBandMode(bandMode);
        frame.SetFrameRect(0, 0, kWidth, kHeight);
        frame.SetData(n, spectrum.data());
        if (series) {
            frame.m_pData2 = hold.data();
            frame.m_pData3 = average.data();
            frame.m_bShowPeakHold = frame.m_bShowAverage = frame.m_bAverageReady = 1;
            frame.SetPeaks(1, int(peaks.size()), peaks.data());
        }
        frame.SetYRange(120, 0, 0);
        frame.SetRange(0, 22050);
    }
    ~Pane() { platform::SetProfileFile(""); }
};

void DrawPane(benchmark::State& s, int axis, int bandMode, bool series)
{
    Pane pane(axis, bandMode, series);
    // Warm-up outside the timing: the first pass makes the frame's kept bitmap (as the floor
    // makes its own before its loop).
    pane.frame.Draw(&pane.target, &pane.mem);
    for (auto _ : s)
        benchmark::DoNotOptimize(pane.frame.Draw(&pane.target, &pane.mem));
}

void BM_DrawLogHoldAveragePeaks(benchmark::State& s) { DrawPane(s, 1, 0, true); }
void BM_DrawLinear(benchmark::State& s) { DrawPane(s, 0, 0, false); }
void BM_DrawThirdOctaveBars(benchmark::State& s) { DrawPane(s, 1, 2, false); }

void BM_MagnitudeSpectrum65536(benchmark::State& s)
{
    const std::vector<float> block = TestBlock();
    std::vector<float> work(kBlock);
    CFFTEngine fft;
    for (auto _ : s) {
        std::copy(block.begin(), block.end(), work.begin());
        benchmark::DoNotOptimize(fft.MagnitudeSpectrum(work.data(), kBlock, FFT_WINDOW_HANNING, FFT_ZERO_NONE));
    }
}

// The floor: fill the frame in a memory bitmap and copy it to the window target.
void BM_FillAndCopyFloor(benchmark::State& s)
{
    auto surface = std::make_shared<platform::ScreenSurface>();
    surface->Resize(QSize(kWidth, kHeight), 1.0);
    CDC target, mem;
    target.CreateWindowDC(surface);
    mem.CreateCompatibleDC(&target);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&target, kWidth, kHeight);
    CBitmap* old = mem.SelectObject(&bitmap);
    const RECT rc{0, 0, kWidth, kHeight};
    for (auto _ : s) {
        mem.FillSolidRect(&rc, 0x808040);
        target.BitBlt(0, 0, kWidth, kHeight, &mem, 0, 0, SRCCOPY);
    }
    mem.SelectObject(old);
}

BENCHMARK(BM_DrawLogHoldAveragePeaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawThirdOctaveBars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagnitudeSpectrum65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillAndCopyFloor)->Unit(benchmark::kMillisecond);

// Keeps the real and processor times of every run (every repetition) to print the ratios of
// their medians after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) {
                const std::string name = r.run_name.function_name;
                wall[name].push_back(r.GetAdjustedRealTime());
                cpu[name].push_back(r.GetAdjustedCPUTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> wall, cpu;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Ratios of medians; the processor time is the benchmark thread's own.
    using Times = std::map<std::string, std::vector<double>>;
    auto ratio = [](const Times& t, const char* a, const char* b) {
        const auto x = t.find(a), y = t.find(b);
        if (x == t.end() || y == t.end())
            return 0.0;
        const double d = RatioReporter::Median(y->second);
        return d > 0.0 ? RatioReporter::Median(x->second) / d : 0.0;
    };
    for (const char* name : {"BM_DrawLogHoldAveragePeaks", "BM_DrawLinear", "BM_DrawThirdOctaveBars"}) {
        if (reporter.wall.find(name) == reporter.wall.end())
            continue;
        std::printf("%-28s drawing/floor %.2f (processor time %.2f)  drawing/analysis %.2f\n",
                    name,
                    ratio(reporter.wall, name, "BM_FillAndCopyFloor"),
                    ratio(reporter.cpu, name, "BM_FillAndCopyFloor"),
                    ratio(reporter.wall, name, "BM_MagnitudeSpectrum65536"));
    }
    return 0;
}

// Cost of drawing a 32768-bin spectrum pane in a 1920 x 1080 frame through the memory DC into a
// window target, against the floor of filling the frame's pixels, and against the
// analysis that gives those bins (the magnitude spectrum of a 65536-sample block).
// Each repetition of a BM_...OverFloor case times a pass of the pane and a floor back to back in
// every iteration (300 pairs after one left out as warm-up) and reports the ratios of its sums
// as counters: ratio by wall time, cpu_ratio by the thread's processor time. At the end it
// prints their medians over the repetitions (--benchmark_repetitions=5) with their range, and
// drawing / analysis as a ratio of medians. The floor fills the frame once on a window target
// of its own, as the pane, which draws on the window's surface in place, fills its background;
// it leaves out what the pane draws on that fill (the plot box, grid, labels, title, curves or
// bars and peak marks). The pane's passes show two analyses in turn, so that every pass draws
// new curves (or bars) under the same axes, as when a file is stepped through. The log case is
// timed also with the curves written as a processor without AVX-512 (or AVX2) writes them.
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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBlock = 65536;
constexpr double kPi = 3.14159265358979323846;

// Two tones over noise; another seed and tone level give the next block of a recording.
std::vector<float> TestBlock(unsigned seed = 12345, double tone = 60.0)
{
    std::vector<float> block(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double noise = double((seed >> 8) & 0xFFFF) / 65536.0 - 0.5;
        block[i] = float(tone * std::sin(2 * kPi * 1000.0 * i / 44100.0) +
                         20.0 * std::sin(2 * kPi * 3000.0 * i / 44100.0) + noise);
    }
    return block;
}

// A window target, the memory DC and a started spectrum frame with its 32768 bins in dB, of
// one of two blocks in turn (Show): a pane redrawn as a file is stepped through, its axes
// the same and its curves (and bars) new.
struct Pane {
    QTemporaryDir dir;
    std::shared_ptr<platform::ScreenSurface> surface = std::make_shared<platform::ScreenSurface>();
    CDC target;
    CDC mem;
    CFrameSet owner;
    CFFT2DFrame frame;
    std::vector<float> spectrum[2], hold[2], average[2];
    std::vector<PeakEntry> peaks;
    int count = 0;
    bool series = false;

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

        CFFTEngine fft;
        for (int b = 0; b < 2; ++b) {
            std::vector<float> block = b == 0 ? TestBlock() : TestBlock(54321, 57.0);
            count = fft.MagnitudeSpectrum(block.data(), kBlock, FFT_WINDOW_HANNING, FFT_ZERO_NONE);
            spectrum[b].resize(size_t(count));
            hold[b].resize(size_t(count));
            average[b].resize(size_t(count));
            for (int i = 0; i < count; ++i) {
                spectrum[b][i] = float(20.0 * std::log10(std::max(block[i], 1e-8f) / 1e-5));
                hold[b][i] = spectrum[b][i] + 6.0f;
                average[b][i] = spectrum[b][i] - 3.0f;
            }
        }
        this->series = series;
        for (int k = 0; k < 10; ++k)
            peaks.push_back(PeakEntry{743 + 1486 * k, 1.0f, 1, 0});
        frame.m_bDB = 1;
        frame.SetXAxisType(axis);
        frame.SetBandMode(bandMode);
        frame.SetFrameRect(0, 0, kWidth, kHeight);
        Show(0);
        if (series) {
            frame.m_bShowPeakHold = frame.m_bShowAverage = frame.m_bAverageReady = 1;
            frame.SetPeaks(1, int(peaks.size()), peaks.data());
        }
        frame.SetYRange(120, 0, 0);
        frame.SetRange(0, 22050);
    }
    void Show(int b)
    {
        frame.SetData(count, spectrum[b].data());
        if (series) {
            frame.m_pData2 = hold[b].data();
            frame.m_pData3 = average[b].data();
        }
    }
    ~Pane() { platform::SetProfileFile(""); }
};

// The floor: fill the frame on a window target of its own.
struct Floor {
    std::shared_ptr<platform::ScreenSurface> surface = std::make_shared<platform::ScreenSurface>();
    CDC target;

    Floor()
    {
        surface->Resize(QSize(kWidth, kHeight), 1.0);
        target.CreateWindowDC(surface);
    }
    void Run()
    {
        const RECT rc{0, 0, kWidth, kHeight};
        target.FillSolidRect(&rc, 0x808040);
    }
};

// The processor time of the calling thread, so that a loaded machine's waits do not count.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Every iteration is one floor and one pass of the pane, back to back, so that both see the
// same load; the iteration's time is the pane's. The counters are those of the repetition:
// ratio (wall) and cpu_ratio (processor time) of the summed pane passes over the summed floors.
void DrawPaneOverFloor(benchmark::State& s, int axis, int bandMode, bool series)
{
    Pane pane(axis, bandMode, series);
    Floor floor;
    // Warm-up outside the timing: the first pass makes the frame's kept bitmap, its bins'
    // columns and texts; the floor's first fill touches its pages.
    floor.Run();
    pane.frame.Draw(&pane.target, &pane.mem);
    using Clock = std::chrono::steady_clock;
    double paneWall = 0, floorWall = 0, paneCpu = 0, floorCpu = 0;
    int shown = 0;
    for (auto _ : s) {
        shown ^= 1;
        pane.Show(shown);
        const double c0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        floor.Run();
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuSeconds();
        benchmark::DoNotOptimize(pane.frame.Draw(&pane.target, &pane.mem));
        const auto t2 = Clock::now();
        const double c2 = ThreadCpuSeconds();
        const double pass = std::chrono::duration<double>(t2 - t1).count();
        s.SetIterationTime(pass);
        paneWall += pass;
        floorWall += std::chrono::duration<double>(t1 - t0).count();
        paneCpu += c2 - c1;
        floorCpu += c1 - c0;
    }
    const double n = double(std::max<benchmark::IterationCount>(s.iterations(), 1));
    s.counters["pane_ms"] = paneWall / n * 1e3;
    s.counters["floor_ms"] = floorWall / n * 1e3;
    s.counters["ratio"] = floorWall > 0 ? paneWall / floorWall : 0.0;
    s.counters["cpu_ratio"] = floorCpu > 0 ? paneCpu / floorCpu : 0.0;
}

void BM_LogHoldAveragePeaksOverFloor(benchmark::State& s) { DrawPaneOverFloor(s, 1, 0, true); }
void BM_LinearOverFloor(benchmark::State& s) { DrawPaneOverFloor(s, 0, 0, false); }
void BM_ThirdOctaveBarsOverFloor(benchmark::State& s) { DrawPaneOverFloor(s, 1, 2, false); }
// The log case with the curves written at most eight (AVX2) or four columns a store, as on a
// processor without AVX-512 or AVX2.
void LogAtMost(benchmark::State& s, int widest)
{
    platform::raster::LimitColumnWrites(widest);
    DrawPaneOverFloor(s, 1, 0, true);
    platform::raster::LimitColumnWrites(16);
}
void BM_LogEightColumnsOverFloor(benchmark::State& s) { LogAtMost(s, 8); }
void BM_LogFourColumnsOverFloor(benchmark::State& s) { LogAtMost(s, 4); }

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

BENCHMARK(BM_LogHoldAveragePeaksOverFloor)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearOverFloor)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirdOctaveBarsOverFloor)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogEightColumnsOverFloor)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogFourColumnsOverFloor)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagnitudeSpectrum65536)->Unit(benchmark::kMillisecond);

// Keeps the counters of every repetition and the pane's and the analysis's times, to print
// the medians after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) {
                Case& c = cases[r.run_name.function_name];
                for (const char* key : {"ratio", "cpu_ratio", "pane_ms"}) {
                    const auto it = r.counters.find(key);
                    if (it != r.counters.end())
                        c[key].push_back(it->second.value);
                }
                c["ms"].push_back(r.GetAdjustedRealTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    using Case = std::map<std::string, std::vector<double>>;
    std::map<std::string, Case> cases;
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
    // Medians over the repetitions of each repetition's paired ratio.
    const auto analysis = reporter.cases.find("BM_MagnitudeSpectrum65536");
    const double analysisMs =
        analysis == reporter.cases.end() ? 0.0 : RatioReporter::Median(analysis->second["ms"]);
    for (const char* name : {"BM_LogHoldAveragePeaksOverFloor", "BM_LinearOverFloor", "BM_ThirdOctaveBarsOverFloor",
                             "BM_LogEightColumnsOverFloor", "BM_LogFourColumnsOverFloor"}) {
        const auto it = reporter.cases.find(name);
        if (it == reporter.cases.end())
            continue;
        RatioReporter::Case& c = it->second;
        const auto range = [&](const char* key) {
            const auto [lo, hi] = std::minmax_element(c[key].begin(), c[key].end());
            return std::make_pair(*lo, *hi);
        };
        const auto wall = range("ratio"), cpu = range("cpu_ratio");
        std::printf("%-32s drawing/floor %.2f (%.2f to %.2f), processor time %.2f (%.2f to %.2f), "
                    "%zu repetitions",
                    name, RatioReporter::Median(c["ratio"]), wall.first, wall.second,
                    RatioReporter::Median(c["cpu_ratio"]), cpu.first, cpu.second, c["ratio"].size());
        if (analysisMs > 0)
            std::printf("; drawing/analysis %.2f", RatioReporter::Median(c["pane_ms"]) / analysisMs);
        std::printf("\n");
    }
    return 0;
}

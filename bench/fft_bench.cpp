// Speed of the spectrum operation against FFTW's single-precision real-to-complex transform
// plus magnitudes, and against the plain single-element implementation, with the ratio per size.
#include "common/FFTEngine.h"
#include "tests/common/FFTReference.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Seeds the generator with n, so each size gets the same uniform samples in [-100, 100) on every
// run and all three benchmarks of one size transform identical input.
std::vector<float> Signal(int n)
{
    std::mt19937 gen(static_cast<unsigned>(n));
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(gen);
    return v;
}

void BM_MagnitudeSpectrum(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<float> input = Signal(n);
    std::vector<float> data(n);
    CFFTEngine engine;
    // Each iteration copies the input into data before the call, as the other two benchmarks do,
    // so the copy is timed equally on every side.
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), data.begin());
        benchmark::DoNotOptimize(engine.MagnitudeSpectrum(data.data(), n, FFT_WINDOW_HANNING, FFT_ZERO_NONE));
        benchmark::ClobberMemory();
    }
}

void BM_Fftw(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<float> input = Signal(n);
    float* in = fftwf_alloc_real(n);
    // A real-to-complex transform of n samples yields n / 2 + 1 complex bins; only the first n / 2
    // get magnitudes below, so the last bin is left out as in the other sides' n / 2 outputs.
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    std::vector<float> mag(n / 2);
    // The plan is made once, outside the timed loop; FFTW_ESTIMATE picks it without trial runs.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), in);
        fftwf_execute(plan);
        for (int k = 0; k < n / 2; ++k) {
            // The magnitude is taken in double and stored as float.
            const double re = out[k][0], im = out[k][1];
            mag[k] = static_cast<float>(std::sqrt(re * re + im * im));
        }
        benchmark::DoNotOptimize(mag.data());
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

void BM_PlainSpectrum(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<float> input = Signal(n);
    std::vector<float> data(n);
    // The tables are built once, before the timed loop.
    fftref::Tables tables;
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), data.begin());
        benchmark::DoNotOptimize(fftref::Spectrum(tables, data.data(), nullptr, n, FFT_WINDOW_HANNING, FFT_ZERO_NONE));
        benchmark::ClobberMemory();
    }
}

// A short warm-up, so that the first size is not timed on a cold processor.
BENCHMARK(BM_MagnitudeSpectrum)->RangeMultiplier(2)->Range(1024, 262144)->MinWarmUpTime(0.1);
BENCHMARK(BM_Fftw)->RangeMultiplier(2)->Range(1024, 262144)->MinWarmUpTime(0.1);
BENCHMARK(BM_PlainSpectrum)->RangeMultiplier(2)->Range(1024, 262144);

// The console report, followed by the time of each against FFTW per size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs, or the median of repeated ones.
            if (run.error_occurred)
                continue;
            std::string name = run.benchmark_name();
            // With repetitions only the median aggregate is kept; for example
            // "BM_Fftw/1024_median" loses its suffix and becomes "BM_Fftw/1024".
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median")
                    continue;
                name = name.substr(0, name.size() - std::string("_median").size());
            }
            // Example: "BM_Fftw/1024/min_warmup_time:0.100" has its slash at 7; the text after it
            // is cut at the next slash to "1024", giving m_times[1024]["BM_Fftw"]. A later run of
            // the same name and size overwrites the entry.
            const auto slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            // The size is the first argument; options such as min_warmup_time follow it.
            std::string size = name.substr(slash + 1);
            size = size.substr(0, size.find('/'));
            m_times[std::stol(size)][name.substr(0, slash)] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%8s %14s %14s %14s %10s %10s\n", "N", "engine", "FFTW r2c+mag", "plain", "engine/FFTW",
                    "plain/FFTW");
        for (const auto& [size, t] : m_times) {
            // A benchmark missing for a size reads as 0, and a ratio is printed as 0 when the FFTW
            // time is 0.
            const auto get = [&](const char* k) { auto it = t.find(k); return it == t.end() ? 0.0 : it->second; };
            const double e = get("BM_MagnitudeSpectrum"), f = get("BM_Fftw"), p = get("BM_PlainSpectrum");
            std::printf("%8ld %14.1f %14.1f %14.1f %10.2f %10.2f\n", size, e, f, p, f > 0 ? e / f : 0.0,
                        f > 0 ? p / f : 0.0);
        }
        std::printf("(times in the unit of the report above)\n");
    }

private:
    // Keyed by size and then by benchmark name; the ordered map makes the table's rows rise with
    // N.
    std::map<long, std::map<std::string, double>> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The reporter takes the place of BENCHMARK_MAIN's default console reporter, so the ratio
    // table follows the usual report.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

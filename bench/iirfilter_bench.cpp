// Throughput of the run-time IIR filter. The live filter runs on both channels of every captured
// buffer: at 192000 Hz that is 384000 samples per second.
#include "common/IIRFilterObj.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<double> Noise(int count)
{
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> dist(-100.0, 100.0);
    std::vector<double> v(static_cast<size_t>(count));
    for (double& x : v)
        x = dist(gen);
    return v;
}

void Run(benchmark::State& state, CIIRFilterObj& f)
{
    const std::vector<double> x = Noise(4096);
    for (auto _ : state) {
        double acc = 0;
        for (double v : x)
            acc += f.Filter(v);
        benchmark::DoNotOptimize(acc);
    }
    if (!f.IsOn())
        state.SkipWithError("filter switched itself off");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
    state.counters["coefs"] = f.GetCoefCount();
    // Multiples of the live load (both channels at 192000 Hz).
    state.counters["x_live_load"] = benchmark::Counter(
        double(state.iterations()) * double(x.size()) / 384000.0, benchmark::Counter::kIsRate);
}

// The longest band-pass that Setup designs (14 poles).
void BM_FilterLongestBandPass(benchmark::State& state)
{
    CIIRFilterObj f;
    if (!f.Setup(14702.7f, 4922.82f, 44100)) {
        state.SkipWithError("design failed");
        return;
    }
    Run(state, f);
}
BENCHMARK(BM_FilterLongestBandPass);

// The longest band-stop that Setup designs (28 poles).
void BM_FilterLongestBandStop(benchmark::State& state)
{
    CIIRFilterObj f;
    if (!f.Setup(20.0676f, 30.1136f, 44100)) {
        state.SkipWithError("design failed");
        return;
    }
    Run(state, f);
}
BENCHMARK(BM_FilterLongestBandStop);

// The largest cascade the designer can produce (20 sections, a band design of order 20).
void BM_FilterTwentySections(benchmark::State& state)
{
    CIIRFilterObj f;
    CIIRSection s[20];
    for (CIIRSection& sec : s) {
        sec.b0 = 0.5;  // unit gain at DC
        sec.b2 = 0.25;
        sec.a1 = -0.5;
        sec.a2 = 0.25;
    }
    f.SetSections(s, 20);
    Run(state, f);
}
BENCHMARK(BM_FilterTwentySections);

void BM_DesignLongestBandStop(benchmark::State& state)
{
    CIIRFilterObj f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.Setup(20.0676f, 30.1136f, 44100));
}
BENCHMARK(BM_DesignLongestBandStop);

}  // namespace

BENCHMARK_MAIN();

// The level meter: the coefficient search the first time a rate and response time are met,
// the cached reset afterwards, and the per-buffer measurement.
#include "app/core/LevelMeter.h"

#include <benchmark/benchmark.h>
#include <vector>

static void BM_CoefficientSearch192k10s(benchmark::State& state)
{
    // One search per run of the program; a distinct rate per iteration keeps the cache out.
    float rate = 192000.0f;
    for (auto _ : state) {
        CLevelMeter meter;
        meter.FindMeterCoefficient(rate, 10.0, 0);
        benchmark::DoNotOptimize(meter.m_fMeterCoef[0]);
        rate += 1.0f;
    }
}
BENCHMARK(BM_CoefficientSearch192k10s)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ResetMetersCached(benchmark::State& state)
{
    const double times[2] = {10.0, 10.0};
    CLevelMeter meter;
    meter.ResetMeters(192000, times);  // searched once
    for (auto _ : state) {
        meter.ResetMeters(192000, times);
        benchmark::DoNotOptimize(meter.m_fMeterCoef[1]);
    }
}
BENCHMARK(BM_ResetMetersCached);

static void BM_ComputeLevelBuffer(benchmark::State& state)
{
    const double times[2] = {1.0, 1.0};
    CLevelMeter meter;
    meter.ResetMeters(44100, times);
    std::vector<float> block(size_t(state.range(0)), 12.5f);
    for (auto _ : state)
        benchmark::DoNotOptimize(meter.ComputeLevel(int(block.size()), block.data(), 0, 0.1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComputeLevelBuffer)->Arg(2048);

BENCHMARK_MAIN();

// The spectrum's levels in dB, as the peak search takes them for every analysed block: four at a
// time (Arg 1) against one ToDecibel call per value (Arg 0), on the same magnitudes.
#include "common/PowerMath.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace {

void BM_LevelsInDecibels(benchmark::State& s)
{
    const int n = int(s.range(1));
    std::vector<float> spectrum(static_cast<std::size_t>(n)), levels(spectrum.size());
    for (int i = 0; i < n; ++i)
        spectrum[std::size_t(i)] = float(1e-3 + 30.0 * std::fabs(std::sin(0.013 * i)) * std::exp(-1e-3 * i));
    spectrum::ForceScalarLevels(s.range(0) == 0);
    for (auto _ : s) {
        spectrum::LevelsInDecibels(spectrum.data(), n, 32768.0, levels.data());
        benchmark::DoNotOptimize(levels.data());
        benchmark::ClobberMemory();
    }
    spectrum::ForceScalarLevels(false);
    s.SetItemsProcessed(int64_t(s.iterations()) * n);
}
BENCHMARK(BM_LevelsInDecibels)->ArgsProduct({{0, 1}, {4096, 65536}});

}  // namespace

BENCHMARK_MAIN();

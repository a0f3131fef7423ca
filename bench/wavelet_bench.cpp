// Forward plus inverse wavelet pyramid over one block, for the shortest filter ("Haar", 2 taps)
// and the longest ("Battle Lemarie", 24 taps), at the file-filtering block length (16384) and
// at 2^20 samples. Items per second are input samples per second.
#include "common/WaveletFilterBank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_WaveletForwardInverse(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    CWaveletFilterBank bank;
    std::vector<float> x(static_cast<std::size_t>(n)), c(x.size()), y(x.size());
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(50.0 * std::sin(0.01 * i) + 10.0 * std::sin(1.3 * i));
    for (auto _ : state) {
        bank.Transform(x.data(), n, TRUE, index, c.data());
        bank.Transform(c.data(), n, FALSE, index, y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    state.SetLabel(CWaveletFilterBank::GetFilterName(index));
}

} // namespace

BENCHMARK(BM_WaveletForwardInverse)
    ->ArgNames({"filter", "n"})
    ->Args({11, 16384})
    ->Args({11, 1 << 20})
    ->Args({0, 16384})
    ->Args({0, 1 << 20})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

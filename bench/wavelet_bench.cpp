// Forward plus inverse wavelet pyramid over one block, for the shortest filter ("Haar", 2 taps)
// and the longest ("Battle Lemarie", 24 taps), at the file-filtering block length (16384) and
// at 2^20 samples. Items per second are input samples per second.
#include "PairedTiming.h"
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

// The forward pyramid of the wavelet layout's live block (8192 samples, the default filter and
// the longest) over the even and odd places apart (stride 1), paired with the same pyramid over
// a strided copy (the one-output loop, the same outputs and taps): the median of the pairs'
// ratios after a warm-up.
void BM_ForwardPyramidPaired(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    constexpr int n = 8192;
    CWaveletFilterBank bank;
    const WaveletFilterPair* pair = bank.GetFilter(index);
    std::vector<float> x(n), strided(2 * std::size_t(n)), a(n), b(2 * std::size_t(n));
    for (int i = 0; i < n; ++i)
        strided[2 * std::size_t(i)] = x[std::size_t(i)] =
            static_cast<float>(50.0 * std::sin(0.01 * i) + 10.0 * std::sin(1.3 * i));
    const auto time = [](auto&& f) {
        const double c0 = ThreadCpuSeconds();
        for (int r = 0; r < 8; ++r)
            f();
        return ThreadCpuSeconds() - c0;
    };
    const auto split = [&] { bank.TransformPyramid(x.data(), 1, n, TRUE, pair, a.data()); };
    const auto loop = [&] { bank.TransformPyramid(strided.data(), 2, n, TRUE, pair, b.data()); };
    time(split);
    time(loop);
    std::vector<double> ratios, splits, loops;
    for (auto _ : state) {
        const double s = time(split), l = time(loop);
        splits.push_back(s / 8);
        loops.push_back(l / 8);
        ratios.push_back(s / l);
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["split_us"] = Median(splits) * 1e6;
    state.counters["loop_us"] = Median(loops) * 1e6;
    state.counters["ratio"] = Median(ratios);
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

BENCHMARK(BM_ForwardPyramidPaired)->Arg(14)->Arg(0)->Iterations(41)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

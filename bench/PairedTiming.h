// What the paired benchmarks (a measured side and its reference in turn) take their figures
// with: the median of the pairs, and the processor time of the calling thread, so that a loaded
// machine's waits do not count.
#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

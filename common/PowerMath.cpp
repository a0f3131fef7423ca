#include "common/PowerMath.h"

#include "common/LevelHelpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#define MARVOLET_DB_X86 1
#include <immintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spectrum {

namespace {

// The most candidates one peak search considers.
constexpr int kMaxCandidates = 1000;

// One exchange pass over entries[0..n) for the positions [0, upto): each position in turn takes
// every later entry that goes before it (mode 1 a higher level, otherwise a lower bin), the one it
// held moving to that entry's place. Returns whether anything moved.
bool ExchangePass(PeakEntry* entries, int n, int upto, int mode)
{
    bool swapped = false;
    for (int i = 0; i < upto && i < n - 1; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const bool before = mode == 1 ? entries[j].level > entries[i].level
                                          : entries[j].bin < entries[i].bin;
            if (before) {
                std::swap(entries[i], entries[j]);
                swapped = true;
            }
        }
    }
    return swapped;
}

}  // namespace

void RunningAverage(float* average, float* spectrum, int n, int depth, int& started, int& index)
{
    float* a = average;
    float* s = spectrum;
    if (!started) {
        std::memcpy(a, s, sizeof(float) * size_t(std::max(n, 0)));
        index = 1;
        started = 1;
        return;
    }
    const int k = std::max(std::min(index + 1, depth), 1);
    const float fk = float(k);
    const float fk1 = float(k - 1);
    for (int i = 0; i < n; ++i) {
        a[i] = (fk1 * a[i] + s[i]) / fk;
        s[i] = a[i];
    }
    index += 1;
}

void MovingAverage(float* const* stores, int storeCount, int depth, float* spectrum, int n,
                   int& started, int& index)
{
    const int m = std::max(std::min(depth, storeCount), 1);
    n = std::max(n, 0);
    float* const* store = stores;
    if (!started) {
        for (int j = 0; j < m; ++j)
            std::memset(store[j], 0, sizeof(float) * size_t(n));
        started = 1;
        index = 0;
    }
    // The slot can lie beyond a depth that was lowered since the last block.
    int slot = index;
    if (slot < 0 || slot >= m)
        slot = 0;
    float* s = spectrum;
    std::memcpy(store[slot], s, sizeof(float) * size_t(n));
    index = slot + 1 < m ? slot + 1 : 0;
    const float fm = float(m);
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < m; ++j)
            sum += store[j][i] / fm;
        s[i] = sum;
    }
}

namespace {

#if MARVOLET_DB_X86
// The vector code below is compiled for AVX2 whatever the rest of the file is built for; it runs
// only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// float(ToDecibel(spectrum[i], reference)) four at a time. The logarithm is worked out here
// (the reduction and polynomial of the classic fdlibm log, well within 2^-50 of the true value)
// instead of by a library call per value; each result is then kept only when every double
// within 2^-40 of it (relative) becomes the same float, so that the library's value, which lies
// that close, gives that float too. A lane that fails the test, or whose value is not a
// positive normal number, takes the library's path: the floats are the same bit for bit.
int LevelsInDecibelsVec(const float* spectrum, int n, double reference, float* values)
{
    const bool divide = reference != 0.0;
    const __m256d ref = _mm256_set1_pd(reference);
    const __m256d lowest = _mm256_set1_pd(DBL_MIN), highest = _mm256_set1_pd(DBL_MAX);
    const __m256i offset = _mm256_set1_epi64x(0x3ff0000000000000LL - 0x3fe6a09e00000000LL);
    const __m256i mantissa = _mm256_set1_epi64x(0x000fffffffffffffLL);
    const __m256i reduced = _mm256_set1_epi64x(0x3fe6a09e00000000LL);
    const __m256i twoTo52 = _mm256_set1_epi64x(0x4330000000000000LL);
    const __m256d exponentBias = _mm256_set1_pd(4503599627370496.0 + 1023.0);  // 2^52 + 1023
    const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0), half = _mm256_set1_pd(0.5);
    const __m256d lg1 = _mm256_set1_pd(6.666666666666735130e-01), lg2 = _mm256_set1_pd(3.999999999940941908e-01),
                  lg3 = _mm256_set1_pd(2.857142874366239149e-01), lg4 = _mm256_set1_pd(2.222219843214978396e-01),
                  lg5 = _mm256_set1_pd(1.818357216161805012e-01), lg6 = _mm256_set1_pd(1.531383769920937332e-01),
                  lg7 = _mm256_set1_pd(1.479819860511658591e-01);
    const __m256d ln2Hi = _mm256_set1_pd(6.93147180369123816490e-01), ln2Lo = _mm256_set1_pd(1.90821492927058770002e-10);
    const __m256d toDecibel = _mm256_set1_pd(20.0 / 2.30258509299404568402);  // 20 / ln 10
    const __m256d margin = _mm256_set1_pd(0x1p-40);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(spectrum + i));
        if (divide)
            r = _mm256_div_pd(r, ref);
        // r = 2^k m with m in [sqrt(1/2), sqrt(2)); f = m - 1
        const __m256i u = _mm256_add_epi64(_mm256_castpd_si256(r), offset);
        const __m256d k = _mm256_sub_pd(
            _mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(u, 52), twoTo52)), exponentBias);
        const __m256d m = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_and_si256(u, mantissa), reduced));
        const __m256d f = _mm256_sub_pd(m, one);
        const __m256d hfsq = _mm256_mul_pd(half, _mm256_mul_pd(f, f));
        const __m256d sv = _mm256_div_pd(f, _mm256_add_pd(two, f));
        const __m256d z = _mm256_mul_pd(sv, sv);
        const __m256d w = _mm256_mul_pd(z, z);
        const __m256d t1 = _mm256_mul_pd(
            w, _mm256_add_pd(lg2, _mm256_mul_pd(w, _mm256_add_pd(lg4, _mm256_mul_pd(w, lg6)))));
        const __m256d t2 = _mm256_mul_pd(
            z, _mm256_add_pd(lg1, _mm256_mul_pd(w, _mm256_add_pd(lg3, _mm256_mul_pd(w, _mm256_add_pd(lg5, _mm256_mul_pd(w, lg7)))))));
        const __m256d rr = _mm256_add_pd(t2, t1);
        // log r = s (hfsq + R) + k ln2_lo - hfsq + f + k ln2_hi
        __m256d lg = _mm256_mul_pd(sv, _mm256_add_pd(hfsq, rr));
        lg = _mm256_add_pd(lg, _mm256_mul_pd(k, ln2Lo));
        lg = _mm256_sub_pd(lg, hfsq);
        lg = _mm256_add_pd(lg, f);
        lg = _mm256_add_pd(lg, _mm256_mul_pd(k, ln2Hi));
        const __m256d a = _mm256_mul_pd(lg, toDecibel);
        const __m256d e = _mm256_mul_pd(_mm256_and_pd(a, absMask), margin);
        const __m128 fa = _mm256_cvtpd_ps(a);
        const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(a, e));
        const __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(a, e));
        const __m256d normal = _mm256_and_pd(_mm256_cmp_pd(r, lowest, _CMP_GE_OQ), _mm256_cmp_pd(r, highest, _CMP_LE_OQ));
        const __m128 same = _mm_and_ps(_mm_cmpeq_ps(lo, fa), _mm_cmpeq_ps(hi, fa));
        const int good = _mm_movemask_ps(same) & _mm256_movemask_pd(normal);
        if (good == 0xF) {
            _mm_storeu_ps(values + i, fa);
            continue;
        }
        alignas(16) float out[4];
        _mm_store_ps(out, fa);
        for (int j = 0; j < 4; ++j)
            if (!(good & (1 << j)))
                out[j] = float(ToDecibel(spectrum[i + j], reference));
        std::memcpy(values + i, out, sizeof out);
    }
    return i;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

bool g_levelsScalar = false;

}  // namespace

void ForceScalarLevels(bool scalar) { g_levelsScalar = scalar; }

void LevelsInDecibels(const float* spectrum, int n, double reference, float* values)
{
    int i = 0;
#if MARVOLET_DB_X86
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !g_levelsScalar && n > 0)
        i = LevelsInDecibelsVec(spectrum, n, reference, values);
#endif
    for (; i < n; ++i)
        values[i] = float(ToDecibel(spectrum[i], reference));
}

int PickBestPeaks(int maxCount, PeakEntry* list, const float* values, int from, int to,
                  float threshold)
{
    // Kept on the stack: a peak list is made for every block.
    int indices[kMaxCandidates];
    const int found = FindPeaks(values, from, to, kMaxCandidates, indices, threshold);
    if (found <= 0)
        return 0;
    PeakEntry candidates[kMaxCandidates];
    bool ordered = true;  // levels that compare with each other (no NaN)
    for (int i = 0; i < found; ++i) {
        candidates[i].bin = indices[i];
        candidates[i].level = values[indices[i]];
        ordered = ordered && candidates[i].level == candidates[i].level;
    }
    const int kept = std::min(found, std::clamp(maxCount, 0, PEAK_LIST_MAX));
    // One exchange pass sorts levels that all compare, and its first kept positions are settled
    // before the rest is touched: only those are worked out. Ties come out as a full sort
    // leaves them.
    if (ordered)
        ExchangePass(candidates, found, kept, 1);
    else
        SortPeaks(candidates, found, 1);
    std::copy(candidates, candidates + kept, list);
    return kept;
}

void SortPeaks(PeakEntry* entries, int n, int mode)
{
    while (ExchangePass(entries, n, n - 1, mode)) {
    }
}

void MarkHarmonics(PeakEntry* entries, int n)
{
    for (int i = 0; i < n; ++i) {
        entries[i].order = 1;
        entries[i].base = i;
    }
    // Lower peaks are visited later, so a peak ends up marked against the lowest one it fits.
    for (int i = n - 2; i >= 0; --i) {
        const int a = entries[i].bin;
        if (a < 5)
            continue;
        for (int k = n - 1; k > i; --k) {
            const int b = entries[k].bin;
            // The order is the nearest whole multiple of the lower peak; the peak is that
            // harmonic only when it lies within the tolerance of that multiple.
            const int j = (2 * b + a) / (2 * a);
            const int t = std::max(b / 20, 2);
            if (j >= 2 && j <= 10 && std::abs(b - j * a) <= t) {
                entries[k].order = j;
                entries[k].base = i;
            }
        }
    }
}

void FinishPeakList(PeakEntry* entries, int n, const float* spectrum)
{
    for (int i = 0; i < n; ++i)
        entries[i].level = spectrum[entries[i].bin];
    SortPeaks(entries, n, 0);
    MarkHarmonics(entries, n);
}

float SumSpectrum(const float* spectrum, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += spectrum[i];
    return sum;
}

void HoldMax(float* hold, const float* spectrum, int n)
{
    const float* s = spectrum;
    for (int i = 0; i < n; ++i)
        if (s[i] > hold[i])
            hold[i] = s[i];
}

void AccumulateAverage(float* sum, float* average, const float* spectrum, int n, int count)
{
    const float* s = spectrum;
    const float fcount = float(count);
    for (int i = 0; i < n; ++i) {
        sum[i] += s[i];
        average[i] = sum[i] / fcount;
    }
}

int TransferAverages(int blocks, int unbounded, int depth)
{
    int k = blocks;
    if (!unbounded)
        k = std::min(k, depth);
    return std::max(k, 1);
}

void AccumulateTransfer(const float* xr, const float* xi, const float* yr, const float* yi, int m,
                        int averages, float* inputPower, float* crossRe, float* crossIm, float* gain,
                        float* phase, double reference)
{
    const float fk = float(averages);
    // H's quotient, 0 where there is no input power.
    auto quotient = [&](int i, float* hr, float* hi) {
        *hr = 0.0f;
        *hi = 0.0f;
        if (inputPower[i] != 0.0f) {
            *hr = crossRe[i] / inputPower[i];
            *hi = crossIm[i] / inputPower[i];
        }
    };
    // The averages and |H| (into gain) first, then the angles and the levels each in a loop of
    // their own: the library's arc tangent per bin, and the levels four at a time where the
    // processor can (LevelsInDecibels, the floats of one ToDecibel call each). Each value is
    // worked out by the same operations in the same order as bin by bin: the same floats.
    int i = 0;
#if defined(__SSE2__)
    // Four bins at a time: the packed operations round as the single ones do.
    const __m128 k = _mm_set1_ps(fk), zero = _mm_setzero_ps();
    for (; i + 4 <= m; i += 4) {
        const __m128 a = _mm_loadu_ps(xr + i), b = _mm_loadu_ps(xi + i);
        const __m128 c = _mm_loadu_ps(yr + i), d = _mm_loadu_ps(yi + i);
        const __m128 power = _mm_add_ps(_mm_mul_ps(c, c), _mm_mul_ps(d, d));
        const __m128 cRe = _mm_add_ps(_mm_mul_ps(a, c), _mm_mul_ps(b, d));
        const __m128 cIm = _mm_sub_ps(_mm_mul_ps(b, c), _mm_mul_ps(a, d));
        __m128 p = _mm_loadu_ps(inputPower + i), re = _mm_loadu_ps(crossRe + i), im = _mm_loadu_ps(crossIm + i);
        p = _mm_add_ps(p, _mm_div_ps(_mm_sub_ps(power, p), k));
        re = _mm_add_ps(re, _mm_div_ps(_mm_sub_ps(cRe, re), k));
        im = _mm_add_ps(im, _mm_div_ps(_mm_sub_ps(cIm, im), k));
        _mm_storeu_ps(inputPower + i, p);
        _mm_storeu_ps(crossRe + i, re);
        _mm_storeu_ps(crossIm + i, im);
        // Lanes without input power give 0 (their quotients, whatever they are, are dropped).
        const __m128 some = _mm_cmpneq_ps(p, zero);
        const __m128 hr = _mm_and_ps(some, _mm_div_ps(re, p)), hi = _mm_and_ps(some, _mm_div_ps(im, p));
        _mm_storeu_ps(gain + i, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(hr, hr), _mm_mul_ps(hi, hi))));
    }
#endif
    for (; i < m; ++i) {
        const float power = yr[i] * yr[i] + yi[i] * yi[i];
        const float cRe = xr[i] * yr[i] + xi[i] * yi[i];
        const float cIm = xi[i] * yr[i] - xr[i] * yi[i];
        inputPower[i] += (power - inputPower[i]) / fk;
        crossRe[i] += (cRe - crossRe[i]) / fk;
        crossIm[i] += (cIm - crossIm[i]) / fk;
        float hr, hi;
        quotient(i, &hr, &hi);
        gain[i] = std::sqrt(hr * hr + hi * hi);
    }
    for (int j = 0; j < m; ++j) {
        float hr, hi;
        quotient(j, &hr, &hi);
        phase[j] = float(double(std::atan2(hi, hr)) * 180.0 / 3.14159265358979);
    }
    LevelsInDecibels(gain, m, reference, gain);
}

}  // namespace spectrum

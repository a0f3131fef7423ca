/*
 * Implements a periodic discrete wavelet transform over a fixed set of filter pairs, and filters
 * that reshape a signal by scaling its wavelet coefficients. The taps are built once into
 * function-static float tables, and the constructor fills each slot of m_filters with a pair of
 * low-pass filters and four shifts. High-pass taps are derived on every level from the other
 * side's low-pass filter. TransformLevel does one analysis or synthesis step with wrap-around
 * indexing, TransformPyramid repeats it over halving or doubling lengths, and RunOnPowerOfTwo
 * zero-extends other lengths before running such a chain. ScratchScope lends one work buffer down
 * the chain, and a failed allocation is caught where it happens, the failing step passing its
 * input through.
 */
#include "common/WaveletFilterBank.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#if defined(__GNUC__) && defined(__x86_64__)
#define MARVOLET_WAVELET_X86 1
#include <immintrin.h>
#endif

namespace {

// The filter tables, computed once in double precision and kept as 32-bit floats.
struct FilterTables {
    // Each array's length is its filter's tap count; MakePair reads those counts from the array
    // types.
    float battleLemarie[24];
    float burtAdelsonH[6];
    float burtAdelsonG[8];
    float coiflet2[6];
    float coiflet4[12];
    float coiflet6[18];
    float daubechies4[4];
    float daubechies6[6];
    float daubechies8[8];
    float daubechies10[10];
    float daubechies12[12];
    float daubechies20[20];
    float haar[2];
    float pseudocoifletH[14];
    float pseudocoifletG[8];
    float spline22H[6];
    float spline24H[10];
    float spline2G[4];  // the linear B-spline, g of 2.2 and 2.4
    float spline3H[4];  // the quadratic B-spline, h of 3.3 and 3.7
    float spline33G[8];
    float spline37G[16];
};

// Stores scale * values[i] as floats.
template <std::size_t N>
void Scaled(float (&dst)[N], double scale, const double (&values)[N])
{
    // The product is formed in double and rounded to float only once.
    for (std::size_t i = 0; i < N; ++i)
        dst[i] = static_cast<float>(scale * values[i]);
}

// Scaling by 1.0 is exact, so each tap is just the double rounded to float.
template <std::size_t N>
void Copied(float (&dst)[N], const double (&values)[N])
{
    Scaled(dst, 1.0, values);
}

// Every integer kernel below is divided by the sum of its entries, so its taps add up to sqrt(2):
// spline22H's -1 + 2 + 6 + 2 - 1 = 8 matches its r2 / 8, and spline37G's entries add up to 16384.
FilterTables BuildTables()
{
    FilterTables t{};
    const double r2 = std::sqrt(2.0);

    // The cubic-spline Battle-Lemarie filter, rounded to three decimals and truncated.
    Scaled(t.battleLemarie, r2,
           {-0.002, -0.003, 0.006, 0.006, -0.013, -0.012, 0.030, 0.023, -0.078, -0.035, 0.307, 0.542,
            0.307, -0.035, -0.078, 0.023, 0.030, -0.012, -0.013, 0.006, 0.006, -0.003, -0.002, 0.0});

    // Burt-Adelson generating kernel (a = 0.6) and its dual.
    Scaled(t.burtAdelsonH, r2 / 20.0, {-1, 5, 12, 5, -1, 0});
    Scaled(t.burtAdelsonG, r2 / 280.0, {0, -3, -15, 73, 170, 73, -15, -3});

    // Coiflets with 2, 4 and 6 vanishing moments.
    Copied(t.coiflet2, {0.038580779, -0.126969129, -0.077161558, 0.607491612, 0.745687544,
                        0.226584271});
    Copied(t.coiflet4, {0.00119457266, -0.0128455795, 0.0248043314, 0.0500235185, -0.155357227,
                        -0.0716382787, 0.570465028, 0.750336289, 0.280611664, -0.00741038332,
                        -0.0146115525, -0.00135879905});
    Copied(t.coiflet6, {-0.00169185107, -0.00348787615, 0.0191911608, 0.021671094, -0.0985072106,
                        -0.0569974259, 0.456787109, 0.789319396, 0.38055712, -0.0704387501,
                        -0.0565141924, 0.0364099629, 0.00876013096, -0.011194759,
                        -0.00192133547, 0.00204138109, 0.000445830403, -0.000216257278});

    // Daubechies' extremal-phase scaling filters, minimum-phase order (h0 first).
    const double r3 = std::sqrt(3.0);
    // (1 + r3) + (3 + r3) + (3 - r3) + (1 - r3) = 8, and 8 / (4 r2) = r2, the same sum as the
    // integer kernels.
    Scaled(t.daubechies4, 1.0 / (4.0 * r2), {1.0 + r3, 3.0 + r3, 3.0 - r3, 1.0 - r3});
    Copied(t.daubechies6, {0.33267055295008263, 0.8068915093110925, 0.45987750211849154,
                           -0.13501102001025458, -0.08544127388202666, 0.03522629188570953});
    Copied(t.daubechies8, {0.2303778133088965, 0.7148465705529157, 0.6308807679298589,
                           -0.027983769416859854, -0.18703481171909309, 0.030841381835560764,
                           0.0328830116668852, -0.010597401785069032});
    Copied(t.daubechies10, {0.16010239797419293, 0.6038292697971896, 0.7243085284377729,
                            0.13842814590132074, -0.24229488706638203, -0.032244869584638375,
                            0.07757149384004572, -0.006241490212798274, -0.012580751999081999,
                            0.0033357252854737712});
    Copied(t.daubechies12, {0.11154074335010947, 0.49462389039845306, 0.7511339080210954,
                            0.31525035170919763, -0.22626469396543983, -0.12976686756726194,
                            0.09750160558732304, 0.027522865530305727, -0.03158203931748603,
                            0.0005538422011614961, 0.004777257510945511,
                            -0.0010773010853084796});
    Copied(t.daubechies20,
           {0.026670057900555554, 0.1881768000776915, 0.5272011889317256, 0.6884590394536035,
            0.2811723436605775, -0.24984642432731538, -0.19594627437737705, 0.12736934033579325,
            0.09305736460357235, -0.07139414716639708, -0.029457536821875813, 0.033212674059341,
            0.0036065535669561697, -0.010733175483330575, 0.001395351747052901,
            0.001992405295185056, -0.0006858566949597116, -0.00011646685512928545,
            9.358867032006959e-05, -1.3264202894521244e-05});

    // Two taps of 1/sqrt(2): one low-pass output is (x0 + x1) / sqrt(2).
    Scaled(t.haar, 1.0 / r2, {1, 1});

    // The (4,4) pseudocoiflet pair.
    Scaled(t.pseudocoifletH, r2 / 512.0,
           {-1, 0, 18, -16, -63, 144, 348, 144, -63, -16, 18, 0, -1, 0});
    Scaled(t.pseudocoifletG, r2 / 32.0, {0, -1, 0, 9, 16, 9, 0, -1});

    // Cohen-Daubechies-Feauveau spline pairs 2.2, 2.4, 3.3 and 3.7.
    Scaled(t.spline22H, r2 / 8.0, {-1, 2, 6, 2, -1, 0});
    Scaled(t.spline24H, r2 / 128.0, {3, -6, -16, 38, 90, 38, -16, -6, 3, 0});
    Scaled(t.spline2G, r2 / 4.0, {0, 1, 2, 1});
    Scaled(t.spline3H, r2 / 8.0, {1, 3, 3, 1});
    Scaled(t.spline33G, r2 / 64.0, {3, -9, -7, 45, 45, -7, -9, 3});
    Scaled(t.spline37G, r2 / 16384.0,
           {35, -105, -195, 865, 363, -3489, -307, 11025, 11025, -307, -3489, 363, 865, -195, -105,
            35});
    return t;
}

// Built on first use; a function-local static is initialised once even with concurrent callers and
// lives until the program exits, so the pointers MakePair stores stay valid.
const FilterTables& Tables()
{
    static const FilterTables tables = BuildTables();
    return tables;
}

// Only the two low-pass filters are stored; TransformLevel derives the high-pass ones per call
// with HighPassTaps (analysis from g, synthesis from h). A shift sets where a filter's window
// starts: output k reads from x[2k - shift] on.
template <std::size_t NH, std::size_t NG>
WaveletFilterPair MakePair(const float (&h)[NH], const float (&g)[NG], int anaLowShift,
                           int anaHighShift, int synLowShift, int synHighShift)
{
    WaveletFilterPair p;
    p.pAnaLow = h;
    p.nAnaLow = static_cast<int>(NH);
    p.pSynLow = g;
    p.nSynLow = static_cast<int>(NG);
    p.nAnaLowShift = anaLowShift;
    p.nAnaHighShift = anaHighShift;
    p.nSynLowShift = synLowShift;
    p.nSynHighShift = synHighShift;
    return p;
}

// Entry i names the filter the constructor puts in m_filters[i].
const char* const kFilterNames[CWaveletFilterBank::kFilterCount] = {
    "Battle Lemarie", "Burt Adelson",  "Coiflet2",     "Coiflet4",        "Coiflet6",
    "Daubechies4",    "Daubechies6",   "Daubechies8",  "Daubechies10",    "Daubechies12",
    "Daubechies20",   "Haar",          "Pseudocieflet44", "Spline22",     "Spline24",
    "Spline33",       "Spline37",
};

// The mathematical modulo, also for negative values.
inline int Wrap(int i, int n)
{
    // % truncates toward zero, so a negative remainder is moved up by n (n > 0): Wrap(-1, 8) = -1
    // + 8 = 7, Wrap(9, 8) = 1.
    const int r = i % n;
    return r < 0 ? r + n : r;
}

inline bool IsPowerOfTwo(int n)
{
    // n > 0 is tested first because a negative int cast to unsigned can have a single bit set:
    // INT_MIN does.
    return n > 0 && std::has_single_bit(static_cast<unsigned>(n));
}

// The largest length whose power-of-two extension still fits in an int.
constexpr int kMaxExtendedLength = 1 << 30;

void CopyValues(const float* in, int n, float* out)
{
    // memmove tolerates overlapping ranges; the same array needs no copy.
    if (n > 0 && in != out)
        std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(float));
}

// Reversed taps with alternating signs, (-1)^(p+1) * taps[L-1-p]: the high-pass filter built
// from the other side's low-pass filter. Negation is exact, so the products are unchanged.
class HighPassTaps {
public:
    // Up to kInline taps live in the object itself, so the tables above (24 taps at most) need no
    // allocation; longer ones go to m_heap, whose resize may throw bad_alloc inside the callers'
    // try blocks.
    HighPassTaps(const float* taps, int count)
    {
        float* dst = count <= kInline ? m_inline : (m_heap.resize(count), m_heap.data());
        for (int p = 0; p < count; ++p) {
            const float v = taps[count - 1 - p];
            // With Haar's {c, c}: p = 0 takes -taps[1] = -c and p = 1 takes +taps[0] = c, the
            // difference filter {-c, c}.
            dst[p] = (p & 1) ? v : -v;
        }
        m_taps = dst;
    }
    const float* data() const { return m_taps; }

private:
    static constexpr int kInline = 64;
    float m_inline[kInline];
    std::vector<float> m_heap;
    const float* m_taps = nullptr;
};

#if MARVOLET_WAVELET_X86
// Where x[2k + m] lies, x split into its even places even[i] = x[2i] and its odd places odd[i] =
// x[2i + 1], for m = j - shift: even[k + m / 2] for even m, odd[k + (m - 1) / 2] for odd m (m
// halved towards minus infinity).
inline const float* SplitPlace(const float* even, const float* odd, int shift, int j, int k)
{
    // f is m / 2 rounded down: m = -1 gives f = -1 and odd[k - 1] = x[2k - 1]; m = -2 gives f = -1
    // and even[k - 1] = x[2k - 2].
    const int m = j - shift;
    const int f = m >= 0 ? m / 2 : -((1 - m) / 2);
    return ((m - 2 * f) != 0 ? odd : even) + (k + f);
}

// AnalysisOutputs' runs sixteen and eight outputs at a time, compiled for AVX2 whatever the rest
// of the file is built for (multiplies and adds apart, as everywhere: the same bits); it runs
// only where the processor has it. The outputs k0.. up to below k1 that it did not reach are
// left to the caller: the first of them is returned.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
// Lane l of a block at k sums output k + l: the load at SplitPlace(..., j, k) + l reads x[2(k + l)
// + j - shift], since even and odd advance one place per output. Two eight-lane accumulators cover
// sixteen outputs.
int AnalysisRunsAvx2(const float* taps, int count, int shift, const float* even, const float* odd, int k0,
                     int k1, float* dst)
{
    int k = k0;
    for (; k + 16 <= k1; k += 16) {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
        for (int j = 0; j < count; ++j) {
            const float* v = SplitPlace(even, odd, shift, j, k);
            const __m256 t = _mm256_set1_ps(taps[j]);
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(t, _mm256_loadu_ps(v)));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(t, _mm256_loadu_ps(v + 8)));
        }
        _mm256_storeu_ps(dst + k, a0);
        _mm256_storeu_ps(dst + k + 8, a1);
    }
    // The eight-wide loop takes what the sixteen-wide one leaves; fewer than eight outputs go back
    // to the caller.
    for (; k + 8 <= k1; k += 8) {
        __m256 a0 = _mm256_setzero_ps();
        for (int j = 0; j < count; ++j)
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_set1_ps(taps[j]),
                                                 _mm256_loadu_ps(SplitPlace(even, odd, shift, j, k))));
        _mm256_storeu_ps(dst + k, a0);
    }
    return k;
}
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// One analysis filter's outputs dst[k] = sum over j of taps[j] * x[2k + j - shift] (indices
// wrapping around n), k = 0..half - 1, each summed from j = 0 up in float as the one-output
// loop does it. even and odd hold x's even and odd places (x[2i] and x[2i + 1], n even): the
// outputs whose taps all lie inside x read them as runs, four and eight outputs at a time, each
// lane summing its own output in the same order (sixteen at a time with AVX2); the others wrap
// around, one at a time.
void AnalysisOutputs(const float* taps, int count, int shift, const float* x, const float* even,
                     const float* odd, int n, float* dst)
{
    const int half = n / 2;
    // One output: inside x it reads x[base + j] directly; near the ends it starts at Wrap(base, n)
    // and resets idx to 0 at n instead of taking a modulo per tap.
    auto one = [&](int k) {
        float a = 0.0f;
        const int base = 2 * k - shift;
        if (base >= 0 && base + count <= n) {
            for (int j = 0; j < count; ++j)
                a += taps[j] * x[base + j];
        } else {
            int idx = Wrap(base, n);
            for (int j = 0; j < count; ++j) {
                a += taps[j] * x[idx];
                if (++idx == n)
                    idx = 0;
            }
        }
        dst[k] = a;
    };
    // Inside: 2k - shift >= 0 and 2k - shift + count <= n.
    const int lo = std::min(half, (std::max(shift, 0) + 1) / 2);
    // A filter too long for n - shift leaves no output inside: hi = lo hands everything to the
    // wrapping loops.
    const int hi = n - count + shift >= 0 ? std::min(half, (n - count + shift) / 2 + 1) : lo;
    int k = 0;
    for (; k < lo; ++k)
        one(k);
#if MARVOLET_WAVELET_X86
    // The processor is checked once, on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        k = AnalysisRunsAvx2(taps, count, shift, even, odd, k, hi, dst);

    const auto source = [&](int j, int k0) { return SplitPlace(even, odd, shift, j, k0); };
    // SSE, present on every x86-64 processor, takes eight then four outputs; a block at k reads
    // places k + f to k + f + 7, inside because every output in it lies below hi.
    for (; k + 8 <= hi; k += 8) {
        __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
        for (int j = 0; j < count; ++j) {
            const __m128 t = _mm_set1_ps(taps[j]);
            const float* v = source(j, k);
            a0 = _mm_add_ps(a0, _mm_mul_ps(t, _mm_loadu_ps(v)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(t, _mm_loadu_ps(v + 4)));
        }
        _mm_storeu_ps(dst + k, a0);
        _mm_storeu_ps(dst + k + 4, a1);
    }
    for (; k + 4 <= hi; k += 4) {
        __m128 a0 = _mm_setzero_ps();
        for (int j = 0; j < count; ++j)
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_set1_ps(taps[j]), _mm_loadu_ps(source(j, k))));
        _mm_storeu_ps(dst + k, a0);
    }
#else
    (void)even;
    (void)odd;
#endif
    // What is left, the wrapping right end and any run shorter than four, goes one at a time.
    for (; k < half; ++k)
        one(k);
}

} // namespace

// Lends the bank a zeroed work buffer of at least n floats for one call, unless a large enough
// one is already lent (inside Transform and FilterBlock); gives it back on leaving.
class CWaveletFilterBank::ScratchScope {
public:
    ScratchScope(CWaveletFilterBank& bank, int n)
        : m_bank(bank), m_pPrev(bank.m_pScratch), m_nPrev(bank.m_nScratch)
    {
        // Reuse lets nested calls share the outermost buffer: RunOnPowerOfTwo, TransformPyramid
        // and each TransformLevel of one chain, where only the first scope allocates.
        if (m_pPrev != nullptr && m_nPrev >= n)
            return;
        // A non-positive n still gets one float, so the lent pointer is not null.
        m_store.assign(static_cast<std::size_t>(n > 0 ? n : 1), 0.0f); // may throw bad_alloc
        bank.m_pScratch = m_store.data();
        bank.m_nScratch = n;
    }
    // Restoring the previous pointer and size, rather than clearing them, hands the outer scope
    // its buffer back, as the scopes nest.
    ~ScratchScope()
    {
        m_bank.m_pScratch = m_pPrev;
        m_bank.m_nScratch = m_nPrev;
    }
    ScratchScope(const ScratchScope&) = delete;
    ScratchScope& operator=(const ScratchScope&) = delete;

private:
    CWaveletFilterBank& m_bank;
    float* m_pPrev;
    int m_nPrev;
    std::vector<float> m_store;
};

// Each Init method fills its slots of m_filters from the shared tables; the first call to Tables()
// builds them.
CWaveletFilterBank::CWaveletFilterBank()
{
    InitBattleLemarie();
    InitBurtAdelson();
    InitCoiflet2();
    InitCoiflet4();
    InitCoiflet6();
    InitDaubechies4();
    InitDaubechies6();
    InitDaubechies8();
    InitDaubechies10();
    InitDaubechies12();
    InitDaubechies20();
    InitHaar();
    InitPseudocieflet44();
    InitSplines();
}

void CWaveletFilterBank::InitBattleLemarie()
{
    const FilterTables& t = Tables();
    // Shift 11 on every side puts tap 11, the largest, against x[2k].
    m_filters[0] = MakePair(t.battleLemarie, t.battleLemarie, 11, 11, 11, 11);
}

void CWaveletFilterBank::InitBurtAdelson()
{
    const FilterTables& t = Tables();
    // h and g differ here, so each filter has its own shift: h's largest tap, index 2, meets x[2k]
    // with shift 2.
    m_filters[1] = MakePair(t.burtAdelsonH, t.burtAdelsonG, 2, 2, 4, 2);
}

void CWaveletFilterBank::InitCoiflet2()
{
    const FilterTables& t = Tables();
    m_filters[2] = MakePair(t.coiflet2, t.coiflet2, 3, 1, 3, 1);
}

void CWaveletFilterBank::InitCoiflet4()
{
    const FilterTables& t = Tables();
    m_filters[3] = MakePair(t.coiflet4, t.coiflet4, 6, 4, 6, 4);
}

void CWaveletFilterBank::InitCoiflet6()
{
    const FilterTables& t = Tables();
    m_filters[4] = MakePair(t.coiflet6, t.coiflet6, 6, 10, 6, 10);
}

void CWaveletFilterBank::InitDaubechies4()
{
    const FilterTables& t = Tables();
    m_filters[5] = MakePair(t.daubechies4, t.daubechies4, 1, 1, 1, 1);
}

void CWaveletFilterBank::InitDaubechies6()
{
    const FilterTables& t = Tables();
    m_filters[6] = MakePair(t.daubechies6, t.daubechies6, 1, 3, 1, 3);
}

void CWaveletFilterBank::InitDaubechies8()
{
    const FilterTables& t = Tables();
    m_filters[7] = MakePair(t.daubechies8, t.daubechies8, 1, 5, 1, 5);
}

void CWaveletFilterBank::InitDaubechies10()
{
    const FilterTables& t = Tables();
    m_filters[8] = MakePair(t.daubechies10, t.daubechies10, 1, 7, 1, 7);
}

void CWaveletFilterBank::InitDaubechies12()
{
    const FilterTables& t = Tables();
    m_filters[9] = MakePair(t.daubechies12, t.daubechies12, 1, 9, 1, 9);
}

void CWaveletFilterBank::InitDaubechies20()
{
    const FilterTables& t = Tables();
    m_filters[10] = MakePair(t.daubechies20, t.daubechies20, 2, 16, 2, 16);
}

void CWaveletFilterBank::InitHaar()
{
    const FilterTables& t = Tables();
    // Shifts 0: output k reads x[2k] and x[2k + 1]. For x = {3, 1}: a = 4 / sqrt(2), d = (1 - 3) /
    // sqrt(2), and synthesis gives back (a - d) / sqrt(2) = 3 and (a + d) / sqrt(2) = 1.
    m_filters[11] = MakePair(t.haar, t.haar, 0, 0, 0, 0);
}

void CWaveletFilterBank::InitPseudocieflet44()
{
    const FilterTables& t = Tables();
    m_filters[12] = MakePair(t.pseudocoifletH, t.pseudocoifletG, 6, 2, 4, 6);
}

void CWaveletFilterBank::InitSplines()
{
    const FilterTables& t = Tables();
    // Slots 13 to 16 in kFilterNames order; 2.2 and 2.4 share spline2G, 3.3 and 3.7 share
    // spline3H.
    const WaveletFilterPair splines[4] = {
        MakePair(t.spline22H, t.spline2G, 2, 0, 2, 2),
        MakePair(t.spline24H, t.spline2G, 4, 0, 2, 4),
        MakePair(t.spline3H, t.spline33G, 1, 3, 3, 1),
        MakePair(t.spline3H, t.spline37G, 1, 7, 7, 1),
    };
    for (int i = 0; i < 4; ++i)
        m_filters[13 + i] = splines[i];
}

const WaveletFilterPair* CWaveletFilterBank::GetFilter(int index) const
{
    // An out-of-range index falls back to kDefaultFilter instead of failing, as GetFilterName
    // does.
    if (index < 0 || index >= kFilterCount)
        index = kDefaultFilter;
    return &m_filters[index];
}

const char* CWaveletFilterBank::GetFilterName(int index)
{
    if (index < 0 || index >= kFilterCount)
        index = kDefaultFilter;
    return kFilterNames[index];
}

void CWaveletFilterBank::TransformLevel(const WaveletFilterPair* pair, int forward,
                                        const float* in, int stride, int n, float* out)
{
    // A null pair means the default filter.
    if (pair == nullptr)
        pair = GetFilter(kDefaultFilter);
    const std::ptrdiff_t st = stride;
    // Lengths 0 and 1 cannot be split into pairs of places; one value passes through.
    if (n < 2) {
        if (n == 1)
            out[0] = in[0];
        return;
    }
    // Results are built in the work buffer and copied to out only at the end, so in and out may be
    // the same array, as TransformPyramid passes them.
    try {
        ScratchScope scope(*this, n);
        float* s = m_pScratch;
        const float* h = pair->pAnaLow;
        const float* g = pair->pSynLow;
        const int lh = pair->nAnaLow;
        const int lg = pair->nSynLow;
        const int half = n / 2;

        // The split path needs unit stride, an even length and at least eight outputs per half;
        // other forward calls take the plain loop, which gives the same sums.
        if (forward && st == 1 && (n & 1) == 0 && half >= 8) {
            // The even and odd places apart, so that the outputs read their inputs as runs.
            const HighPassTaps gh(g, lg);
            // m_split persists across calls and only grows, so later levels and blocks reuse it.
            if (m_split.size() < static_cast<std::size_t>(n))
                m_split.resize(static_cast<std::size_t>(n));  // may throw bad_alloc
            float* even = m_split.data();
            float* odd = even + half;
            for (int i = 0; i < half; ++i) {
                even[i] = in[2 * i];
                odd[i] = in[2 * i + 1];
            }
            // Low-pass outputs fill s[0..half) and high-pass outputs s[half..n): the approximation
            // first, which TransformPyramid transforms again.
            AnalysisOutputs(h, lh, pair->nAnaLowShift, in, even, odd, n, s);
            AnalysisOutputs(gh.data(), lg, pair->nAnaHighShift, in, even, odd, n, s + half);
        } else if (forward) {
            const HighPassTaps gh(g, lg);
            const float* hi = gh.data();
            // Same sums in the same tap order as AnalysisOutputs, with the stride applied to every
            // read of in.
            for (int k = 0; k < half; ++k) {
                // a[k] = sum h[j] x[2k + j - shift]
                float a = 0.0f;
                int base = 2 * k - pair->nAnaLowShift;
                if (base >= 0 && base + lh <= n) {
                    const float* x = in + base * st;
                    for (int j = 0; j < lh; ++j)
                        a += h[j] * x[j * st];
                } else {
                    int idx = Wrap(base, n);
                    for (int j = 0; j < lh; ++j) {
                        a += h[j] * in[idx * st];
                        if (++idx == n)
                            idx = 0;
                    }
                }
                // d[k] = sum (-1)^(p+1) g[Lg-1-p] x[2k + p - shift]
                float d = 0.0f;
                base = 2 * k - pair->nAnaHighShift;
                if (base >= 0 && base + lg <= n) {
                    const float* x = in + base * st;
                    for (int p = 0; p < lg; ++p)
                        d += hi[p] * x[p * st];
                } else {
                    int idx = Wrap(base, n);
                    for (int p = 0; p < lg; ++p) {
                        d += hi[p] * in[idx * st];
                        if (++idx == n)
                            idx = 0;
                    }
                }
                s[k] = a;
                s[half + k] = d;
            }
        } else {
            // Synthesis spreads each pair (a[i], d[i]) back: g times a from 2i minus the low
            // shift, the high-pass from h times d from 2i minus the high shift; overlapping
            // windows add up.
            const HighPassTaps hh(h, lh);
            const float* hi = hh.data();
            // Zeroed here, since a buffer lent from an outer scope holds an earlier level's
            // values.
            std::memset(s, 0, static_cast<std::size_t>(n) * sizeof(float));
            for (int i = 0; i < half; ++i) {
                const float a = in[i * st];
                const float d = in[(half + i) * st];
                int base = 2 * i - pair->nSynLowShift;
                if (base >= 0 && base + lg <= n) {
                    for (int j = 0; j < lg; ++j)
                        s[base + j] += g[j] * a;
                } else {
                    int idx = Wrap(base, n);
                    for (int j = 0; j < lg; ++j) {
                        s[idx] += g[j] * a;
                        if (++idx == n)
                            idx = 0;
                    }
                }
                base = 2 * i - pair->nSynHighShift;
                if (base >= 0 && base + lh <= n) {
                    for (int q = 0; q < lh; ++q)
                        s[base + q] += hi[q] * d;
                } else {
                    int idx = Wrap(base, n);
                    for (int q = 0; q < lh; ++q) {
                        s[idx] += hi[q] * d;
                        if (++idx == n)
                            idx = 0;
                    }
                }
            }
        }
        // An odd length leaves its last place to what the (zeroed) work buffer holds there.
        for (int i = 0; i < n; ++i)
            out[i * st] = s[i];
    } catch (const std::bad_alloc&) {
        // On failure the level is skipped: out gets in unchanged, or stays as it is when both are
        // the same array.
        if (in != out)
            for (int i = 0; i < n; ++i)
                out[i * st] = in[i * st];
    }
}

void CWaveletFilterBank::TransformPyramid(const float* in, int stride, int n, int forward,
                                          const WaveletFilterPair* pair, float* out)
{
    const std::ptrdiff_t st = stride;
    if (n <= 1) {
        if (n == 1)
            out[0] = in[0];
        return;
    }
    try {
        // One buffer of n, lent to every level below.
        ScratchScope scope(*this, n);
        if (forward) {
            TransformLevel(pair, forward, in, stride, n, out);
            // The low half is transformed again and again: n = 16 runs lengths 16, 8, 4 and 2; n =
            // 4 runs 4 and 2.
            int len = n;
            while (len > 3) {
                len /= 2;
                TransformLevel(pair, forward, out, stride, len, out);
            }
        } else {
            if (in != out)
                for (int i = 0; i < n; ++i)
                    out[i * st] = in[i * st];
            // The inverse undoes the levels in the opposite order, 2, 4, 8 and so on up to n, each
            // rebuilding the low half of the next.
            for (int len = 2; len <= n; len *= 2) {
                TransformLevel(pair, forward, out, stride, len, out);
                // Breaking once len passes n / 2 ends after the level of length n without doubling
                // len again, which at n = 2^30 would overflow int.
                if (len > n / 2)
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Reached when this scope's buffer cannot be had; TransformLevel catches its own failures.
        if (in != out)
            for (int i = 0; i < n; ++i)
                out[i * st] = in[i * st];
    }
}

BOOL CWaveletFilterBank::RunOnPowerOfTwo(const float* in, int n, float* out,
                                         const std::function<void(const float*, float*, int)>& chain)
{
    // 0 or 1 values are their own transform.
    if (n <= 1) {
        CopyValues(in, n, out);
        return TRUE;
    }
    try {
        // A power of two runs directly on the caller's arrays.
        if (IsPowerOfTwo(n)) {
            ScratchScope scope(*this, n);
            chain(in, out, n);
            return TRUE;
        }
        // Past 2^30 the next power of two is 2^31, which int cannot hold; this counts as an
        // allocation failure.
        if (n > kMaxExtendedLength)
            throw std::bad_alloc();
        // The chain runs on the block zero-extended to the next power of two, so that an inverse
        // undoes the forward transform; the first n values are kept.
        const int full = static_cast<int>(std::bit_ceil(static_cast<unsigned>(n)));
        // Example n = 12: full = 16, places 12 to 15 start as zeros, and only the first 12 results
        // are written back.
        std::vector<float> block(static_cast<std::size_t>(full), 0.0f);
        std::memcpy(block.data(), in, static_cast<std::size_t>(n) * sizeof(float));
        // Lent for full, the length the chain works on.
        ScratchScope scope(*this, full);
        chain(block.data(), block.data(), full);
        std::memcpy(out, block.data(), static_cast<std::size_t>(n) * sizeof(float));
        return TRUE;
    } catch (const std::bad_alloc&) {
        // FALSE tells the caller out holds the input, not the result.
        CopyValues(in, n, out);
        return FALSE;
    }
}

BOOL CWaveletFilterBank::Transform(const float* in, int n, int forward, int index, float* out)
{
    // The pair is looked up once; the chain is one forward or inverse pyramid of stride 1.
    const WaveletFilterPair* pair = GetFilter(index);
    return RunOnPowerOfTwo(in, n, out, [&](const float* src, float* dst, int len) {
        TransformPyramid(src, 1, len, forward, pair, dst);
    });
}

BOOL CWaveletFilterBank::FilterBlock(const float* in, int n, int index, const double* gains,
                                     int nLevels, float* out)
{
    // Without gains no level is scaled, and the block just goes through a forward and an inverse
    // pyramid.
    if (gains == nullptr)
        nLevels = 0;
    const WaveletFilterPair* pair = GetFilter(index);
    return RunOnPowerOfTwo(in, n, out, [&](const float* src, float* dst, int len) {
        TransformPyramid(src, 1, len, TRUE, pair, dst);
        // Scaling sits between the two pyramids: gains[m] scales level m, whose band ScaleLevel
        // finds from len.
        for (int m = 0; m < nLevels; ++m)
            ScaleLevel(len, dst, gains[m], m);
        TransformPyramid(dst, 1, len, FALSE, pair, dst);
    });
}

BOOL CWaveletFilterBank::FilterBands(const float* in, int n, int index, const double* gains, int nBands,
                                     int nFirstBand, float* out)
{
    const WaveletFilterPair* pair = GetFilter(index);
    return RunOnPowerOfTwo(in, n, out, [&](const float* src, float* dst, int len) {
        TransformPyramid(src, 1, len, TRUE, pair, dst);
        // A band range that does not fit leaves the coefficients as the forward pyramid made them.
        if (gains != nullptr && nBands > 0 && nFirstBand >= 0 && nFirstBand < nBands) {
            const auto scale = [dst](int from, int to, double gain) {
                const float g = static_cast<float>(gain);
                for (int i = from; i < to; ++i)
                    dst[i] *= g;
            };
            // The last band: everything from its level down.
            const int lastLevel = nBands - 1 - nFirstBand;
            // Example len = 16, nBands = 4, nFirstBand = 1: lastLevel = 2 and bottom = 4, so
            // gains[3] scales [0, 4), gains[1] level 0 at [8, 16) and gains[2] level 1 at [4, 8);
            // gains[0] goes unused. A lastLevel of 30 or more stops at bottom 1.
            const int bottom = lastLevel >= 30 ? 1 : std::max(1, len >> lastLevel);
            scale(0, std::min(bottom, len), gains[nBands - 1]);
            for (int band = nFirstBand; band < nBands - 1; ++band) {
                const int level = band - nFirstBand;
                if (level >= 30)
                    break;
                const int hi = len >> level;
                // Holding lo at bottom keeps every band out of the last band's range [0, bottom).
                const int lo = std::max(len >> (level + 1), bottom);
                scale(lo, hi, gains[band]);
            }
        }
        TransformPyramid(dst, 1, len, FALSE, pair, dst);
    });
}

BOOL CWaveletFilterBank::ScaleLevel(int n, float* coeffs, double gain, int level)
{
    // Negative levels and levels past any int length have no band.
    if (coeffs == nullptr || n <= 0 || level < 0 || level >= 30)
        return FALSE;
    // Level m's band is [c, 2c) with c = n >> (m + 1): n = 8 gives [4, 8) for level 0, [2, 4) for
    // 1, [1, 2) for 2, and level 3 has c = 0, so FALSE.
    const int c = n >> (level + 1);
    if (c == 0)
        return FALSE;
    // Level 12 starts at 0, so it also scales every coarser coefficient below its band, down to
    // the final approximation at index 0.
    const int begin = level == 12 ? 0 : c;
    const float g = static_cast<float>(gain);
    for (int i = begin; i < 2 * c; ++i)
        coeffs[i] = coeffs[i] * g;
    return TRUE;
}

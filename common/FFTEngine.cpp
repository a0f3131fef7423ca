#include "common/FFTEngine.h"

#include "common/FFTEngineDetail.h"

#include <cmath>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MARVOLET_FFT_X86 1
#include <immintrin.h>
#endif

// How the transform is laid out
// -----------------------------
// The butterflies are those of a radix-2 decimation-in-time transform with natural-order input:
// stage spans b = N/2, N/4, ..., 1; the groups of a stage (2b elements from s = 2b*g) all use
// one twiddle, whose table index follows a bit-reversed counter over N/2 entries. Group g of
// every stage therefore uses the g-th twiddle of one sequence, kept as m_groupCos/m_groupSin.
//
// Every element sees exactly the single-precision operations of the plain loop, in the same
// order; only the order in which independent butterflies are visited differs:
// - two successive stages are done in one pass over four elements (j, j+b/2, j+b, j+3b/2);
// - groups larger than kBlock elements are done stage by stage over the whole array, smaller
//   ones one block at a time while the block stays in the first-level cache;
// - the butterflies of one group are done eight at a time in vector registers;
// - the last three stages (spans 4, 2, 1) are done on two 8-element chunks at once, the data
//   shuffled between the stages; their results stay in the shuffled order inside each
//   16-element block (TailPosition);
// - the final bit reversal is a read-out: the half spectrum by 8x8 transposes of that layout
//   (HalfSpectrumVec), the full transform and short lengths through m_binPos;
// - the spectrum operations skip the lower half of the last stage, which only feeds the upper
//   half of the bins, and never read the zero imaginary parts of their input.
// Scaling by 2/N is a multiplication by the exact power of two 1/(N/2), which rounds exactly as
// the division does.

namespace {

constexpr double kTwoPi = 6.28318530717958;  // used as written for every table and window
constexpr int kBlock = 4096;                  // elements per first-level-cache block

bool g_forceScalar = false;

bool UseVectorPath()
{
#if MARVOLET_FFT_X86
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !g_forceScalar;
#else
    return false;
#endif
}

double WindowWeight(int type, int k, double theta, int n)
{
    switch (type) {
    case FFT_WINDOW_HANNING: return 0.5 + 0.5 * std::cos(k * theta);
    case FFT_WINDOW_HAMMING: return 0.54 + 0.46 * std::cos(k * theta);
    case FFT_WINDOW_BLACKMAN: return 0.42 + 0.5 * std::cos(k * theta) + 0.08 * std::cos(2 * k * theta);
    default: return 1.0 - k * (2.0 / n);  // triangle
    }
}

bool IsWeightedWindow(int type) { return type >= FFT_WINDOW_HANNING && type <= FFT_WINDOW_TRIANGLE; }

int BitReverse(int v, int bits)
{
    int r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

// Position of butterfly-array element i in the layout the last three stages leave behind.
int TailPosition(int i)
{
    const int chunk = i >> 3;
    const int q = i & 7;
    static const int kEvenSlot[4] = {0, 2, 1, 3};  // positions 0, 2, 4, 6 -> slots 0, 2, 1, 3
    return 16 * (chunk >> 1) + 8 * (q & 1) + 4 * (chunk & 1) + kEvenSlot[q >> 1];
}

float* Aligned(std::vector<float>& v, std::size_t n)
{
    if (v.size() < n + 16)
        v.resize(n + 16);
    auto p = reinterpret_cast<std::uintptr_t>(v.data());
    return reinterpret_cast<float*>((p + 63) & ~std::uintptr_t(63));
}

inline void Butterfly(float& xr, float& xi, float& yr, float& yi, float c, float sn)
{
    const float tr = yr * c - yi * sn;
    const float ti = yr * sn + yi * c;
    yr = xr - tr;
    yi = xi - ti;
    xr = xr + tr;
    xi = xi + ti;
}

// ---- plain single-element passes ----

// One stage of span b over the groups [g0, g1).
void StageScalar(float* re, float* im, int b, int g0, int g1, const float* gc, const float* gs)
{
    for (int g = g0; g < g1; ++g) {
        const float c = gc[g];
        const float sn = gs[g];
        const int s = 2 * b * g;
        for (int j = s; j < s + b; ++j)
            Butterfly(re[j], im[j], re[j + b], im[j + b], c, sn);
    }
}

// Spans 4, 2 and 1 on the 16-element blocks [p0, p1), written in the tail layout.
void TailScalar(float* re, float* im, int p0, int p1, const float* gc, const float* gs)
{
    for (int p = p0; p < p1; ++p) {
        float xr[16], xi[16];
        std::memcpy(xr, re + 16 * p, sizeof xr);
        std::memcpy(xi, im + 16 * p, sizeof xi);
        for (int b = 4; b >= 1; b /= 2) {
            const int groups = 8 / b;  // groups of span b inside the block
            for (int lg = 0; lg < groups; ++lg) {
                const int g = p * groups + lg;
                for (int j = 2 * b * lg; j < 2 * b * lg + b; ++j)
                    Butterfly(xr[j], xi[j], xr[j + b], xi[j + b], gc[g], gs[g]);
            }
        }
        for (int i = 0; i < 16; ++i) {
            const int pos = TailPosition(i);  // block-relative, as the block starts at 16p
            re[16 * p + pos] = xr[i];
            im[16 * p + pos] = xi[i];
        }
    }
}

#if MARVOLET_FFT_X86
// The vector code below is compiled for AVX2 whatever the rest of the file is built for; it runs
// only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

inline void ButterflyV(__m256& xr, __m256& xi, __m256& yr, __m256& yi, __m256 c, __m256 sn)
{
    const __m256 tr = _mm256_sub_ps(_mm256_mul_ps(yr, c), _mm256_mul_ps(yi, sn));
    const __m256 ti = _mm256_add_ps(_mm256_mul_ps(yr, sn), _mm256_mul_ps(yi, c));
    yr = _mm256_sub_ps(xr, tr);
    yi = _mm256_sub_ps(xi, ti);
    xr = _mm256_add_ps(xr, tr);
    xi = _mm256_add_ps(xi, ti);
}

// One stage of span b (a multiple of 8) over the groups [g0, g1). With ImZero the imaginary
// parts are taken as 0 without being read (the first stage of a real block).
template <bool ImZero>
void StageVec(float* re, float* im, int b, int g0, int g1, const float* gc, const float* gs)
{
    for (int g = g0; g < g1; ++g) {
        const __m256 c = _mm256_set1_ps(gc[g]);
        const __m256 sn = _mm256_set1_ps(gs[g]);
        float* r = re + 2 * b * g;
        float* i = im + 2 * b * g;
        for (int j = 0; j < b; j += 8) {
            __m256 xr = _mm256_loadu_ps(r + j), xi = ImZero ? _mm256_setzero_ps() : _mm256_loadu_ps(i + j);
            __m256 yr = _mm256_loadu_ps(r + j + b), yi = ImZero ? _mm256_setzero_ps() : _mm256_loadu_ps(i + j + b);
            ButterflyV(xr, xi, yr, yi, c, sn);
            _mm256_storeu_ps(r + j, xr);
            _mm256_storeu_ps(i + j, xi);
            _mm256_storeu_ps(r + j + b, yr);
            _mm256_storeu_ps(i + j + b, yi);
        }
    }
}

// Stages b and b/2 (b a multiple of 16) over the groups [g0, g1) of stage b.
template <bool ImZero>
void Stage2Vec(float* re, float* im, int b, int g0, int g1, const float* gc, const float* gs)
{
    const int h = b / 2;
    for (int g = g0; g < g1; ++g) {
        const __m256 c = _mm256_set1_ps(gc[g]), sn = _mm256_set1_ps(gs[g]);
        const __m256 ca = _mm256_set1_ps(gc[2 * g]), sa = _mm256_set1_ps(gs[2 * g]);
        const __m256 cb = _mm256_set1_ps(gc[2 * g + 1]), sb = _mm256_set1_ps(gs[2 * g + 1]);
        float* r = re + 2 * b * g;
        float* i = im + 2 * b * g;
        for (int j = 0; j < h; j += 8) {
            const __m256 z = _mm256_setzero_ps();
            __m256 r0 = _mm256_loadu_ps(r + j), i0 = ImZero ? z : _mm256_loadu_ps(i + j);
            __m256 r1 = _mm256_loadu_ps(r + j + h), i1 = ImZero ? z : _mm256_loadu_ps(i + j + h);
            __m256 r2 = _mm256_loadu_ps(r + j + b), i2 = ImZero ? z : _mm256_loadu_ps(i + j + b);
            __m256 r3 = _mm256_loadu_ps(r + j + b + h), i3 = ImZero ? z : _mm256_loadu_ps(i + j + b + h);
            ButterflyV(r0, i0, r2, i2, c, sn);
            ButterflyV(r1, i1, r3, i3, c, sn);
            ButterflyV(r0, i0, r1, i1, ca, sa);
            ButterflyV(r2, i2, r3, i3, cb, sb);
            _mm256_storeu_ps(r + j, r0);
            _mm256_storeu_ps(i + j, i0);
            _mm256_storeu_ps(r + j + h, r1);
            _mm256_storeu_ps(i + j + h, i1);
            _mm256_storeu_ps(r + j + b, r2);
            _mm256_storeu_ps(i + j + b, i2);
            _mm256_storeu_ps(r + j + b + h, r3);
            _mm256_storeu_ps(i + j + b + h, i3);
        }
    }
}

// Spans 4, 2 and 1 on the 16-element blocks [p0, p1), leaving the tail layout. With topsOnly
// the lower halves of the last stage (the odd positions, which only feed the upper half of the
// spectrum) are not computed.
void TailVec(float* re, float* im, int p0, int p1, const float* gc, const float* gs, bool topsOnly)
{
    for (int p = p0; p < p1; ++p) {
        float* r = re + 16 * p;
        float* i = im + 16 * p;
        const int m = 2 * p;  // first chunk of the block; also its span-4 group
        const __m256 ar = _mm256_loadu_ps(r), br = _mm256_loadu_ps(r + 8);
        const __m256 ai = _mm256_loadu_ps(i), bi = _mm256_loadu_ps(i + 8);
        // span 4: positions 0-3 against 4-7 of each chunk
        __m256 tr = _mm256_permute2f128_ps(ar, br, 0x20), ti = _mm256_permute2f128_ps(ai, bi, 0x20);
        __m256 ur = _mm256_permute2f128_ps(ar, br, 0x31), ui = _mm256_permute2f128_ps(ai, bi, 0x31);
        const __m256 c4 = _mm256_set_m128(_mm_set1_ps(gc[m + 1]), _mm_set1_ps(gc[m]));
        const __m256 s4 = _mm256_set_m128(_mm_set1_ps(gs[m + 1]), _mm_set1_ps(gs[m]));
        ButterflyV(tr, ti, ur, ui, c4, s4);
        // span 2: lanes hold positions 0 1 4 5 against 2 3 6 7
        __m256 xr = _mm256_shuffle_ps(tr, ur, _MM_SHUFFLE(1, 0, 1, 0));
        __m256 xi = _mm256_shuffle_ps(ti, ui, _MM_SHUFFLE(1, 0, 1, 0));
        __m256 yr = _mm256_shuffle_ps(tr, ur, _MM_SHUFFLE(3, 2, 3, 2));
        __m256 yi = _mm256_shuffle_ps(ti, ui, _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 c2q = _mm_loadu_ps(gc + 2 * m), s2q = _mm_loadu_ps(gs + 2 * m);
        const __m256 c2 = _mm256_set_m128(_mm_unpackhi_ps(c2q, c2q), _mm_unpacklo_ps(c2q, c2q));
        const __m256 s2 = _mm256_set_m128(_mm_unpackhi_ps(s2q, s2q), _mm_unpacklo_ps(s2q, s2q));
        ButterflyV(xr, xi, yr, yi, c2, s2);
        // span 1: lanes hold positions 0 4 2 6 against 1 5 3 7
        __m256 pr = _mm256_shuffle_ps(xr, yr, _MM_SHUFFLE(2, 0, 2, 0));
        __m256 pi = _mm256_shuffle_ps(xi, yi, _MM_SHUFFLE(2, 0, 2, 0));
        __m256 qr = _mm256_shuffle_ps(xr, yr, _MM_SHUFFLE(3, 1, 3, 1));
        __m256 qi = _mm256_shuffle_ps(xi, yi, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256 c1 = _mm256_permute_ps(_mm256_loadu_ps(gc + 4 * m), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256 s1 = _mm256_permute_ps(_mm256_loadu_ps(gs + 4 * m), _MM_SHUFFLE(3, 1, 2, 0));
        if (topsOnly) {
            const __m256 t1r = _mm256_sub_ps(_mm256_mul_ps(qr, c1), _mm256_mul_ps(qi, s1));
            const __m256 t1i = _mm256_add_ps(_mm256_mul_ps(qr, s1), _mm256_mul_ps(qi, c1));
            _mm256_storeu_ps(r, _mm256_add_ps(pr, t1r));
            _mm256_storeu_ps(i, _mm256_add_ps(pi, t1i));
        } else {
            ButterflyV(pr, pi, qr, qi, c1, s1);
            _mm256_storeu_ps(r, pr);
            _mm256_storeu_ps(i, pi);
            _mm256_storeu_ps(r + 8, qr);
            _mm256_storeu_ps(i + 8, qi);
        }
    }
}

// out[k] = |(re, im)[pos[k]] * scale| for k in [0, count), squares and root in double.
void MagnitudesVec(const float* re, const float* im, const std::int32_t* pos, int count, float scale, float* out)
{
    const __m256 sc = _mm256_set1_ps(scale);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + k));
        const __m256 a = _mm256_mul_ps(_mm256_i32gather_ps(re, idx, 4), sc);
        const __m256 b = _mm256_mul_ps(_mm256_i32gather_ps(im, idx, 4), sc);
        const __m256d a0 = _mm256_cvtps_pd(_mm256_castps256_ps128(a));
        const __m256d a1 = _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1));
        const __m256d b0 = _mm256_cvtps_pd(_mm256_castps256_ps128(b));
        const __m256d b1 = _mm256_cvtps_pd(_mm256_extractf128_ps(b, 1));
        const __m256d m0 = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a0, a0), _mm256_mul_pd(b0, b0)));
        const __m256d m1 = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a1, a1), _mm256_mul_pd(b1, b1)));
        _mm256_storeu_ps(out + k, _mm256_set_m128(_mm256_cvtpd_ps(m1), _mm256_cvtpd_ps(m0)));
    }
    for (; k < count; ++k) {
        const double a = re[pos[k]] * scale;
        const double b = im[pos[k]] * scale;
        out[k] = static_cast<float>(std::sqrt(a * a + b * b));
    }
}

void GatherVec(const float* src, const std::int32_t* pos, int count, float scale, float* out)
{
    const __m256 sc = _mm256_set1_ps(scale);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i idx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + k));
        _mm256_storeu_ps(out + k, _mm256_mul_ps(_mm256_i32gather_ps(src, idx, 4), sc));
    }
    for (; k < count; ++k)
        out[k] = src[pos[k]] * scale;
}

// c[j][u] = r[u][j]: an 8x8 transpose.
inline void Transpose8(__m256 r[8])
{
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, 0x44), s1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, 0x44), s3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, 0x44), s5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, 0x44), s7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

inline __m256 MagnitudeV(__m256 a, __m256 b)
{
    const __m256d a0 = _mm256_cvtps_pd(_mm256_castps256_ps128(a));
    const __m256d a1 = _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1));
    const __m256d b0 = _mm256_cvtps_pd(_mm256_castps256_ps128(b));
    const __m256d b1 = _mm256_cvtps_pd(_mm256_extractf128_ps(b, 1));
    const __m256d m0 = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a0, a0), _mm256_mul_pd(b0, b0)));
    const __m256d m1 = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(a1, a1), _mm256_mul_pd(b1, b1)));
    return _mm256_set_m128(_mm256_cvtpd_ps(m1), _mm256_cvtpd_ps(m0));
}

// The first half of the bins, in natural order and scaled, from the tail layout of an N-point
// transform (N >= 128), as magnitudes into outA or as real and imaginary parts into outA and
// outB. Element i = h*N/8 + mid*8 + q is bin rev3(q)*N/8 + rev(mid)*8 + rev3(h); the even
// positions q of chunks mid and mid+1 lie together in one vector, and an 8x8 transpose of the
// vectors of h = rev3(0..7) gives eight runs of eight consecutive bins.
void HalfSpectrumVec(const float* re, const float* im, int log2N, float scale, float* outA, float* outB)
{
    const int N = 1 << log2N;
    const int eighth = N / 8;
    static const int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const __m256 sc = _mm256_set1_ps(scale);
    const int midBits = log2N - 6;
    for (int mid = 0; mid < N / 64; mid += 2) {
        const int revMid = BitReverse(mid, midBits);
        const int revNext = revMid + N / 128;  // rev(mid + 1), mid being even
        const int at = 16 * (mid >> 1);        // the even positions of chunks mid, mid + 1
        __m256 vr[8], vi[8];
        for (int u = 0; u < 8; ++u) {
            const int base = kRev3[u] * eighth + at;  // chunk h*N/64 + mid, h = rev3(u)
            vr[u] = _mm256_mul_ps(_mm256_loadu_ps(re + base), sc);
            vi[u] = _mm256_mul_ps(_mm256_loadu_ps(im + base), sc);
        }
        Transpose8(vr);
        Transpose8(vi);
        for (int j = 0; j < 8; ++j) {
            const int dst = (j & 3) * eighth + 8 * (j < 4 ? revMid : revNext);
            if (outB) {
                _mm256_storeu_ps(outA + dst, vr[j]);
                _mm256_storeu_ps(outB + dst, vi[j]);
            } else {
                _mm256_storeu_ps(outA + dst, MagnitudeV(vr[j], vi[j]));
            }
        }
    }
}

// out[i] = in[i] * w[i] for i in [1, n-1), with both ends 0.
void WindowCopyVec(const float* in, const float* w, int n, float* out)
{
    out[0] = 0.0f;
    int i = 1;
    for (; i + 8 <= n - 1; i += 8)
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(in + i), _mm256_loadu_ps(w + i)));
    for (; i < n - 1; ++i)
        out[i] = in[i] * w[i];
    out[n - 1] = 0.0f;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

void Magnitudes(const float* re, const float* im, const std::int32_t* pos, int count, float scale, float* out)
{
#if MARVOLET_FFT_X86
    if (UseVectorPath()) {
        MagnitudesVec(re, im, pos, count, scale, out);
        return;
    }
#endif
    for (int k = 0; k < count; ++k) {
        const double a = re[pos[k]] * scale;
        const double b = im[pos[k]] * scale;
        out[k] = static_cast<float>(std::sqrt(a * a + b * b));
    }
}

void Gather(const float* src, const std::int32_t* pos, int count, float scale, float* out)
{
#if MARVOLET_FFT_X86
    if (UseVectorPath()) {
        GatherVec(src, pos, count, scale, out);
        return;
    }
#endif
    for (int k = 0; k < count; ++k)
        out[k] = src[pos[k]] * scale;
}

bool HalfSpectrumReadsPositions(int log2N) { return !(UseVectorPath() && log2N >= 7); }

// The first half of the bins in natural order, scaled: magnitudes into outA, or real and
// imaginary parts into outA and outB. pos (the bin positions) is read only where
// HalfSpectrumReadsPositions says so.
void HalfSpectrum(const float* re, const float* im, const std::int32_t* pos, int log2N, float scale,
                  float* outA, float* outB)
{
    const int K = (1 << log2N) / 2;
#if MARVOLET_FFT_X86
    if (!HalfSpectrumReadsPositions(log2N)) {
        HalfSpectrumVec(re, im, log2N, scale, outA, outB);
        return;
    }
#endif
    if (outB) {
        Gather(re, pos, K, scale, outA);
        Gather(im, pos, K, scale, outB);
    } else {
        Magnitudes(re, im, pos, K, scale, outA);
    }
}

void WindowCopy(const float* in, const float* w, int n, float* out)
{
#if MARVOLET_FFT_X86
    if (UseVectorPath()) {
        WindowCopyVec(in, w, n, out);
        return;
    }
#endif
    out[0] = 0.0f;  // both end samples are set to zero, not weighted
    for (int i = 1; i < n - 1; ++i)
        out[i] = in[i] * w[i];
    out[n - 1] = 0.0f;
}

}  // namespace

namespace fft_detail {
void ForceScalarPath(bool scalar) { g_forceScalar = scalar; }
bool VectorPathActive() { return UseVectorPath(); }
}  // namespace fft_detail

CFFTEngine::CFFTEngine() = default;
CFFTEngine::~CFFTEngine() = default;

BOOL CFFTEngine::ApplyWindow(float* data, int n, int type)
{
    if (!IsWeightedWindow(type))
        return TRUE;
    const int h = n / 2;
    const double theta = kTwoPi / n;
    for (int k = 1; k < h; ++k) {
        const float w = static_cast<float>(WindowWeight(type, k, theta, n));
        data[h - k] *= w;
        data[h + k - 1] *= w;
    }
    data[0] = 0.0f;
    data[n - 1] = 0.0f;
    return TRUE;
}

int CFFTEngine::Pow2(int k)
{
    int v = 1;
    for (int i = 0; i < k; ++i)
        v *= 2;
    return v;
}

int CFFTEngine::Log2(int n)
{
    int halvings = 0;
    while (n != 0) {
        n /= 2;
        ++halvings;
    }
    return halvings - 1;
}

namespace {
// Moves the n samples at data[0] to data[offset] and zeroes the rest of data[0..length).
void PlaceInZeros(float* data, int n, int offset, int length)
{
    for (int i = n - 1; i >= 0; --i)
        data[i + offset] = data[i];
    for (int i = 0; i < offset; ++i)
        data[i] = 0.0f;
    for (int i = offset + n; i < length; ++i)
        data[i] = 0.0f;
}
}  // namespace

int CFFTEngine::PadToPow2(int n, float* data)
{
    const int M = Pow2(Log2(n) + 1);
    // Up to M only: for an odd n, s + n + s would be M + 1.
    PlaceInZeros(data, n, M / 2 - n / 2, M);
    return M;
}

namespace {
// Length and leading zeros of the zero interpolation of a power-of-two block of n samples.
void ZeroPadShape(int n, int mode, int& length, int& offset)
{
    length = n;
    offset = 0;
    if (mode != FFT_ZERO_TWICE && mode != FFT_ZERO_FOUR_TIMES)
        return;
    if (n >= FFT_ZERO_PAD_LIMIT)
        return;
    if (mode == FFT_ZERO_TWICE || n >= FFT_ZERO_PAD_LIMIT / 2) {
        length = 2 * n;
        offset = n / 2;
    } else {
        length = 4 * n;
        offset = 3 * n / 2;
    }
}
}  // namespace

int CFFTEngine::ZeroPad(float* data, int n, int mode)
{
    int length, offset;
    ZeroPadShape(n, mode, length, offset);
    if (length == n)
        return n;
    PlaceInZeros(data, n, offset, length);
    return length;
}

void CFFTEngine::MakeTables(int N)
{
    if (N == m_nTableLen)
        return;
    m_nTableLen = 0;
    m_pSinTable.reset();
    m_pCosTable.reset();
    const int half = N / 2;
    m_pCosTable = std::make_unique<float[]>(half);
    m_pSinTable = std::make_unique<float[]>(half);
    const double theta = kTwoPi / N;
    for (int i = 0; i < half; ++i) {
        m_pCosTable[i] = static_cast<float>(std::cos(i * theta));
        m_pSinTable[i] = static_cast<float>(std::sin(-i * theta));
    }

    // The twiddles in the order of the groups, from the bit-reversed counter over N/2 entries.
    m_groupCos.assign(half + 8, 0.0f);
    m_groupSin.assign(half + 8, 0.0f);
    int d = 0;
    for (int g = 0; g < half; ++g) {
        m_groupCos[g] = m_pCosTable[d];
        m_groupSin[g] = m_pSinTable[d];
        int f = N / 4;
        while (f > 0 && d >= f) {
            d -= f;
            f /= 2;
        }
        d += f;
    }

    m_nTableLen = N;
}

// Where natural-order bin k sits after the butterflies; built when first needed for a length.
const std::int32_t* CFFTEngine::BinPositions()
{
    const int N = m_nTableLen;
    if (m_binPosLen != N) {
        const int bits = Log2(N);
        m_binPos.resize(N);
        for (int k = 0; k < N; ++k) {
            const int element = BitReverse(k, bits);
            m_binPos[k] = N >= 16 ? TailPosition(element) : element;
        }
        m_binPosLen = N;
    }
    return m_binPos.data();
}

void CFFTEngine::Butterflies(float* re, float* im, int log2N, bool topsOnly, bool imZero)
{
    const int N = Pow2(log2N);
    const float* gc = m_groupCos.data();
    const float* gs = m_groupSin.data();
    const bool vec = UseVectorPath();
    (void)topsOnly;  // only the vector code makes use of it
    if (imZero && (!vec || N < 16)) {
        std::memset(im, 0, sizeof(float) * N);
        imZero = false;
    }
    if (N < 16) {
        for (int b = N / 2, groups = 1; b >= 1; b /= 2, groups *= 2)
            StageScalar(re, im, b, 0, groups, gc, gs);
        return;
    }
    // Stages b (and b/2) over the groups [g0, g1) of stage b; the first one may take the
    // imaginary parts as 0 without reading them.
    auto stage = [&](int b, int g0, int g1) {
#if MARVOLET_FFT_X86
        if (vec) {
            if (b >= 16)
                imZero ? Stage2Vec<true>(re, im, b, g0, g1, gc, gs) : Stage2Vec<false>(re, im, b, g0, g1, gc, gs);
            else
                imZero ? StageVec<true>(re, im, b, g0, g1, gc, gs) : StageVec<false>(re, im, b, g0, g1, gc, gs);
            imZero = false;
            return;
        }
#endif
        StageScalar(re, im, b, g0, g1, gc, gs);
        if (b >= 16)
            StageScalar(re, im, b / 2, 2 * g0, 2 * g1, gc, gs);
    };
    auto tail = [&](int p0, int p1) {
#if MARVOLET_FFT_X86
        if (vec) {
            TailVec(re, im, p0, p1, gc, gs, topsOnly);
            return;
        }
#endif
        TailScalar(re, im, p0, p1, gc, gs);
    };
    auto next = [](int b) { return b >= 16 ? b / 4 : b / 2; };

    // Whole-array passes while the groups are larger than a block.
    int b = N / 2;
    int groups = 1;
    while (2 * b > kBlock) {
        stage(b, 0, groups);
        const int nb = next(b);
        groups *= b / nb;
        b = nb;
    }
    // Then block by block: each block of 2b elements is one group of stage b.
    const int blockLen = 2 * b;
    for (int G = 0; G < groups; ++G) {
        int sb = b;
        int g0 = G, g1 = G + 1;
        while (sb >= 8) {
            stage(sb, g0, g1);
            const int nb = next(sb);
            g0 *= sb / nb;
            g1 *= sb / nb;
            sb = nb;
        }
        tail(G * blockLen / 16, (G + 1) * blockLen / 16);
    }
}

void CFFTEngine::Transform(float* re, float* im, int log2N)
{
    if (log2N < 1)
        return;  // a single sample has no butterflies and no half length to scale by
    const int N = Pow2(log2N);
    MakeTables(N);
    Butterflies(re, im, log2N, false, false);
    float* tr = Aligned(m_workRe, N);
    float* ti = Aligned(m_workIm, N);
    const float scale = 1.0f / static_cast<float>(N / 2);
    const std::int32_t* pos = BinPositions();
    Gather(re, pos, N, scale, tr);
    Gather(im, pos, N, scale, ti);
    std::memcpy(re, tr, sizeof(float) * N);
    std::memcpy(im, ti, sizeof(float) * N);
}

void CFFTEngine::BuildWindow(int n, int type)
{
    if (n == m_windowLen && type == m_windowType)
        return;
    m_window.assign(n, 0.0f);
    const int h = n / 2;
    const double theta = kTwoPi / n;
    for (int k = 1; k < h; ++k) {
        const float w = static_cast<float>(WindowWeight(type, k, theta, n));
        m_window[h - k] = w;
        m_window[h + k - 1] = w;
    }
    m_windowLen = n;
    m_windowType = type;
}

// Windows, extends and interpolates data[0..n) into the work arrays; returns the length M.
int CFFTEngine::Prepare(const float* data, int n, int windowType, int zeroMode)
{
    n &= ~1;  // an odd block loses its last sample
    int M = n, s = 0;
    if (n != Pow2(Log2(n))) {
        M = Pow2(Log2(n) + 1);
        s = M / 2 - n / 2;
    }
    int length, offset;
    ZeroPadShape(M, zeroMode, length, offset);
    M = length;
    s += offset;
    MakeTables(M);

    float* re = Aligned(m_workRe, M);
    Aligned(m_workIm, M);  // sized here; filled by the butterflies
    std::memset(re, 0, sizeof(float) * s);
    if (IsWeightedWindow(windowType)) {
        BuildWindow(n, windowType);
        WindowCopy(data, m_window.data(), n, re + s);
    } else {
        std::memcpy(re + s, data, sizeof(float) * n);
    }
    std::memset(re + s + n, 0, sizeof(float) * (M - s - n));
    return M;  // the imaginary parts are all 0; the butterflies take them so
}

int CFFTEngine::MagnitudeSpectrum(float* data, int n, int windowType, int zeroMode)
{
    return ComplexSpectrum(data, nullptr, n, windowType, zeroMode);
}

int CFFTEngine::ComplexSpectrum(float* data, float* imOut, int n, int windowType, int zeroMode)
{
    const int M = Prepare(data, n, windowType, zeroMode);
    float* re = Aligned(m_workRe, M);
    float* im = Aligned(m_workIm, M);
    Butterflies(re, im, Log2(M), true, true);
    const int log2M = Log2(M);
    const std::int32_t* pos = HalfSpectrumReadsPositions(log2M) ? BinPositions() : nullptr;
    HalfSpectrum(re, im, pos, log2M, 1.0f / static_cast<float>(M / 2), data, imOut);
    return M / 2;
}

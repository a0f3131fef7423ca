// The waterfall's own state, its box geometry, the floating horizon and the drawing of one
// slice in each direction and band mode.
#include "analysis/FFT3DFrame.h"
#include "analysis/FrameContext.h"
#include "analysis/FrameDrawing.h"
#include "common/LevelHelpers.h"
#include "common/Saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kTableEnd = 100000.0;  // Hz: past the last band
constexpr double kDefaultSkew = 0.262;
constexpr double kDefaultDepth = 0.134;

IWaterfallSource* g_source = nullptr;

int Round(double v) { return PixelFromDouble(v, 0); }

double Clamped(double v, double lo, double hi, double fallback)
{
    if (std::isnan(v))
        return fallback;
    return std::clamp(v, lo, hi);
}

// float(ToDecibel(value, reference)) for the columns of a slice, without a logarithm call for
// nearly all of them: 20 log10 of the ratio from its exponent, a table of 256 mantissa steps and
// four terms of the series of ln(1 + t) (|t| < 1/512), within 1e-12 dB of the true value. Where
// the float nearest that value is the same at 1e-8 dB either side, it is the float nearest the
// exact one too; only a value that close to the middle between two floats is computed exactly.
class FastDecibel {
public:
    FastDecibel()
    {
        for (int k = 0; k < kSteps; ++k) {
            const double c = 1.0 + (k + 0.5) / kSteps;
            m_ln[k] = std::log(c);
            m_inv[k] = 1.0 / c;
        }
    }
    float Of(double value, double reference) const
    {
        const double r = reference == 0.0 ? value : value / reference;
        if (!(r >= std::numeric_limits<double>::min()) || !(r <= std::numeric_limits<double>::max()))
            return float(ToDecibel(value, reference));
        return FromLn(r, 0.0, value, reference);
    }
    // Of(value, reference) for a reference above zero whose natural logarithm is lnReference
    // (std::log's): 20 log10 of value less that of the reference, without the division. It
    // lies within 1e-12 dB of 20 log10 of the exact ratio and so of the rounded ratio Of and
    // ToDecibel take (1e-15 dB apart), and the same 1e-8 dB either side decide.
    float OfRatio(double value, double reference, double lnReference) const
    {
        if (!(value >= std::numeric_limits<double>::min()) ||
            !(value <= std::numeric_limits<double>::max()))
            return float(ToDecibel(value, reference));
        return FromLn(value, lnReference, value, reference);
    }

#if defined(__SSE2__)
    // FromLn(value, lnReference, ...) for the two lanes of value (normal positive numbers),
    // lane by lane the same arithmetic, into the low lanes of out; returns the lanes (bits 0 and
    // 1) whose float was clear, the others are left to Of or OfRatio.
    [[gnu::always_inline]] int FromLnPair(__m128d value, double lnReference, __m128& out) const
    {
        const __m128i bits = _mm_castpd_si128(value);
        // The exponents and the steps, each in the low half of its lane.
        const __m128i exponents = _mm_shuffle_epi32(_mm_srli_epi64(bits, 52), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i steps = _mm_and_si128(_mm_srli_epi64(bits, 52 - kStepBits),
                                            _mm_set1_epi64x(kSteps - 1));
        const int k0 = _mm_cvtsi128_si32(steps), k1 = _mm_cvtsi128_si32(_mm_srli_si128(steps, 8));
        const __m128d e = _mm_sub_pd(_mm_cvtepi32_pd(exponents), _mm_set1_pd(1023.0));
        const __m128d kd = _mm_cvtepi32_pd(_mm_shuffle_epi32(steps, _MM_SHUFFLE(3, 1, 2, 0)));
        const __m128i mantissaBits = _mm_or_si128(
            _mm_and_si128(bits, _mm_set1_epi64x((std::int64_t(1) << 52) - 1)),
            _mm_set1_epi64x(std::int64_t(1023) << 52));
        const __m128d m = _mm_castsi128_pd(mantissaBits);
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d c = _mm_add_pd(one, _mm_div_pd(_mm_add_pd(kd, _mm_set1_pd(0.5)),
                                                     _mm_set1_pd(double(kSteps))));
        const __m128d t = _mm_mul_pd(_mm_sub_pd(m, c), _mm_set_pd(m_inv[k1], m_inv[k0]));
        __m128d ln1p = _mm_sub_pd(_mm_set1_pd(1.0 / 3.0), _mm_mul_pd(t, _mm_set1_pd(0.25)));
        ln1p = _mm_sub_pd(_mm_set1_pd(0.5), _mm_mul_pd(t, ln1p));
        ln1p = _mm_mul_pd(t, _mm_sub_pd(one, _mm_mul_pd(t, ln1p)));
        const __m128d ln = _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(kLn2)),
                                      _mm_add_pd(_mm_set_pd(m_ln[k1], m_ln[k0]), ln1p));
        const __m128d db = _mm_mul_pd(_mm_sub_pd(ln, _mm_set1_pd(lnReference)), _mm_set1_pd(kDbPerLn));
        const __m128 lo = _mm_cvtpd_ps(_mm_sub_pd(db, _mm_set1_pd(1e-8)));
        const __m128 hi = _mm_cvtpd_ps(_mm_add_pd(db, _mm_set1_pd(1e-8)));
        out = lo;
        return _mm_movemask_ps(_mm_cmpeq_ps(lo, hi)) & 3;
    }
#endif

private:
    // The float of 20 log10(r) less lnLess as a natural logarithm, r a normal positive number;
    // ToDecibel(value, reference) where the float is not clear.
    [[gnu::always_inline]] float FromLn(double r, double lnLess, double value, double reference) const
    {
        std::uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        const int e = int((bits >> 52) & 0x7FF) - 1023;
        const int k = int((bits >> (52 - kStepBits)) & (kSteps - 1));
        const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1023) << 52);
        double m;
        std::memcpy(&m, &mantissa, sizeof m);
        const double t = (m - (1.0 + (k + 0.5) / kSteps)) * m_inv[k];
        const double ln1p = t * (1.0 - t * (0.5 - t * (1.0 / 3.0 - t * 0.25)));
        const double db = ((e * kLn2 + (m_ln[k] + ln1p)) - lnLess) * kDbPerLn;
        const float lo = float(db - 1e-8), hi = float(db + 1e-8);
        return lo == hi ? lo : float(ToDecibel(value, reference));
    }
    static constexpr int kStepBits = 8, kSteps = 1 << kStepBits;
    static constexpr double kLn2 = 0.69314718055994530942;
    static constexpr double kDbPerLn = 8.6858896380650365530;  // 20 / ln 10
    double m_ln[kSteps];
    double m_inv[kSteps];
};

const FastDecibel& Decibels()
{
    static const FastDecibel table;
    return table;
}

// The highest shown level of a run of bins. On levels as shown, their maximum; on magnitudes
// shown in dB, the highest magnitude taken to dB once, which is the highest of the run's dB
// values since dB rises with the magnitude. Only zero is kept apart: it reads as a fixed level
// above that of the smallest magnitudes. One pass of plain maxima finds the highest value, which
// is the highest positive magnitude whenever there is one; only a run whose highest magnitude
// lies below zero's level needs to know whether it holds a zero.
//
// A run whose highest magnitude lies below the one of floor dB (when floor is finite and above
// zero's level) reads as floor without its logarithm: the caller draws every level below floor
// alike, and most of a slice lies far below the shown range.
class ColumnPeak {
public:
    ColumnPeak(bool decibels, double reference,
               double floor = -std::numeric_limits<double>::infinity())
        : m_db(decibels), m_ref(reference),
          m_zeroDb(decibels ? float(ToDecibel(0.0, reference)) : 0.0f),
          m_byRatio(decibels && reference >= 1e-200 && reference <= 1e200),
          m_lnRef(m_byRatio ? std::log(reference) : 0.0)
    {
        if (m_db && std::isfinite(floor) && floor > double(m_zeroDb) && floor < 1000.0) {
            m_floorLevel = float(floor);
            m_floorMagnitude = (reference == 0.0 ? 1.0 : reference) * std::pow(10.0, floor / 20.0);
        }
    }
    [[gnu::always_inline]] float Level(const float* v, int from, int to) const
    {
        return LevelOf(Highest(v, from, to), v, from, to);
    }
    // The highest of v[from..to] (NaNs passed over; -infinity when none is a number). Of zeros
    // of either sign, either: both give the same row, pen and dB.
    [[gnu::always_inline]] static float Highest(const float* v, int from, int to)
    {
        constexpr float none = -std::numeric_limits<float>::infinity();
        if (to < from)
            return none;
        // A NaN never wins a comparison, so it is passed over.
        if (to - from < 3) {
            // One to three bins, without a branch on how many (most runs of a slice's lower
            // bins are this short, and their lengths follow no pattern): the last bin stands
            // in for those the run lacks.
            const float a = v[from], b = v[std::min(from + 1, to)], c = v[std::min(from + 2, to)];
            float m = none;
            m = a > m ? a : m;
            m = b > m ? b : m;
            return c > m ? c : m;
        }
#if defined(__SSE2__)
        // The last four bins and the first four, which take a run of up to eight without a
        // loop (whose count would follow the runs' lengths, which vary from one to the next),
        // then blocks of four from the fifth bin, two a step (a bin taken twice changes no
        // maximum). maxps(a, b) is a > b ? a : b, lane by lane, so the running maxima are
        // never NaN.
        __m128 m = _mm_max_ps(_mm_loadu_ps(v + to - 3), _mm_set1_ps(none));
        m = _mm_max_ps(_mm_loadu_ps(v + from), m);
        for (int i = from + 4; i + 3 < to; i += 8) {
            m = _mm_max_ps(_mm_loadu_ps(v + i), m);
            m = _mm_max_ps(_mm_loadu_ps(v + std::min(i + 4, to - 3)), m);
        }
        m = _mm_max_ps(_mm_movehl_ps(m, m), m);
        m = _mm_max_ss(_mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)), m);
        return _mm_cvtss_f32(m);
#else
        // Four running maxima.
        float m0 = none, m1 = none, m2 = none, m3 = none;
        int i = from;
        for (; i + 3 <= to; i += 4) {
            m0 = v[i] > m0 ? v[i] : m0;
            m1 = v[i + 1] > m1 ? v[i + 1] : m1;
            m2 = v[i + 2] > m2 ? v[i + 2] : m2;
            m3 = v[i + 3] > m3 ? v[i + 3] : m3;
        }
        for (; i <= to; ++i)
            m0 = v[i] > m0 ? v[i] : m0;
        m0 = m1 > m0 ? m1 : m0;
        m2 = m3 > m2 ? m3 : m2;
        return m2 > m0 ? m2 : m0;
#endif
    }
    // Level's value for the run v[from..to] whose highest value is m (Highest).
    [[gnu::always_inline]] float LevelOf(float m, const float* v, int from, int to) const
    {
        constexpr float none = -std::numeric_limits<float>::infinity();
        if (!m_db)
            return m;
        if (m == 0.0f)
            return m_zeroDb;
        if (!(m > 0.0f))
            return none;
        if (double(m) < m_floorMagnitude)
            return m_floorLevel;
        const float level = m_byRatio ? m_decibels.OfRatio(double(m), m_ref, m_lnRef)
                                      : m_decibels.Of(double(m), m_ref);
        if (level >= m_zeroDb)
            return level;
        for (int k = from; k <= to; ++k) {
            if (v[k] == 0.0f)
                return m_zeroDb;
        }
        return level;
    }

    // level[k] = LevelOf(level[k], v, from, to) for the n points of a slice, where run(k, &from,
    // &to) gives point k's run of bins: two points at a time where both take the logarithm
    // or lie below the floor (the logarithm taken for either, the floor's level kept for a
    // point below it), the others, and a pair whose logarithm is not clear or lies below
    // zero's level, point by point.
    template <class Run>
    [[gnu::always_inline]] void LevelsOf(float* level, int n, const float* v, Run&& run) const
    {
        int k = 0;
#if defined(__SSE2__)
        if (m_db && m_byRatio) {
            const __m128d zero = _mm_setzero_pd(), floor = _mm_set1_pd(m_floorMagnitude);
            const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
            const __m128 zeroDb = _mm_set1_ps(m_zeroDb), floorLevel = _mm_set1_ps(m_floorLevel);
            for (; k + 2 <= n; k += 2) {
                const __m128d m = _mm_cvtps_pd(_mm_castsi128_ps(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(level + k))));
                const __m128d positive = _mm_cmpgt_pd(m, zero);
                const __m128d belowLanes = _mm_and_pd(positive, _mm_cmplt_pd(m, floor));
                const int below = _mm_movemask_pd(belowLanes);
                const int logs = _mm_movemask_pd(_mm_and_pd(
                    positive, _mm_and_pd(_mm_cmpnlt_pd(m, floor), _mm_cmple_pd(m, largest))));
                // In registers throughout: a store of the pair's two floats read back as four
                // cannot be forwarded.
                __m128 l;
                if ((below | logs) == 3 &&
                    (m_decibels.FromLnPair(m, m_lnRef, l) | below) == 3) {
                    // The lanes below the floor (whose logarithm may well have been clear)
                    // take the floor's level; the others must lie at or above zero's.
                    const __m128 lowMask = _mm_castsi128_ps(
                        _mm_shuffle_epi32(_mm_castpd_si128(belowLanes), _MM_SHUFFLE(3, 3, 2, 0)));
                    l = _mm_or_ps(_mm_and_ps(lowMask, floorLevel), _mm_andnot_ps(lowMask, l));
                    if ((_mm_movemask_ps(_mm_cmpge_ps(l, zeroDb)) & 3) == 3) {
                        _mm_storel_pi(reinterpret_cast<__m64*>(level + k), l);
                        continue;
                    }
                }
                for (int j = k; j < k + 2; ++j) {
                    int from, to;
                    run(j, &from, &to);
                    level[j] = LevelOf(level[j], v, from, to);
                }
            }
        }
#endif
        for (; k < n; ++k) {
            int from, to;
            run(k, &from, &to);
            level[k] = LevelOf(level[k], v, from, to);
        }
    }

private:
    bool m_db;
    double m_ref;
    float m_zeroDb;
    // A reference whose logarithm is subtracted (FastDecibel::OfRatio): one by which every
    // float's ratio is a normal number, so that the rounded ratio lies as close to the exact one.
    bool m_byRatio;
    double m_lnRef;
    float m_floorLevel = 0.0f;
    double m_floorMagnitude = 0.0;  // none: no positive magnitude lies below it
    const FastDecibel& m_decibels = Decibels();
};

// A level below which a slice's points all draw alike: at the floor of the level scale and in
// the lowest pen of the colour ramp; -infinity where the ranges give no such level.
double DrawnAlikeBelow(float yMin, float yMax, double upper, double lower)
{
    if (!std::isfinite(yMin) || !std::isfinite(yMax) || !(yMax > yMin) || !std::isfinite(upper) ||
        !std::isfinite(lower) || !(upper >= lower))
        return -std::numeric_limits<double>::infinity();
    // PenForLevel widens an empty ramp by one on either side.
    return std::min(double(yMin), lower - 1.0) - 1.0;
}

// CFFT2DFrame::PenForLevel(v), inline for the points of a slice, with the level bounds as they
// stand after a first call (which widens equal bounds), as a place among the level pens: 0..63
// the ramp's pen of v's place between the bounds, 64 (above the upper bound) the white one.
constexpr int kWhitePlace = 64;

// The place of the pen of level v: white above upper, else its place on the ramp.
inline int LevelPenPlace(float v, double upper, double lower)
{
    if (v > upper)
        return kWhitePlace;
    return SaturateToInt(RampPosition(v, upper, lower, 63.0), 0, 63, 0);
}

// A slice's points: the bin that places each, the level of its run of bins, its place and the
// pen of its level (and the rows and pens' places found for them); kept for the thread's next slice.
struct SlicePath {
    std::vector<float> levels;
    std::vector<POINT> points;
    std::vector<CPen*> pens;
    std::vector<COLORREF> colors;
    std::vector<int> rows, places;  // LevelRowsAndPens's
    void Resize(size_t n)
    {
        if (points.size() < n) {
            levels.resize(n);
            rows.resize(n);
            places.resize(n);
            points.resize(n);
            pens.resize(n);
            colors.resize(n);
        }
    }
};

SlicePath& SlicePoints()
{
    thread_local SlicePath path;
    return path;
}

// columns[i] = PixelFromDouble(axis[i] * scale + offset, 0) for every shown bin, without a
// branch: NaN gives 0, values beyond the pixel range its ends.
void BinColumns(const double* axis, int count, double scale, double offset, int* columns)
{
    const double limit = double(kPixelLimit);
    int i = 0;
#if defined(__SSE2__)
    const __m128d s = _mm_set1_pd(scale), o = _mm_set1_pd(offset), half = _mm_set1_pd(0.5);
    const __m128d hi = _mm_set1_pd(limit), lo = _mm_set1_pd(-limit);
    for (; i + 2 <= count; i += 2) {
        __m128d r = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(axis + i), s), o), half);
        r = _mm_and_pd(r, _mm_cmpord_pd(r, r));  // NaN: 0
        r = _mm_min_pd(_mm_max_pd(r, lo), hi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(columns + i), _mm_cvttpd_epi32(r));
    }
#endif
    for (; i < count; ++i) {
        double r = axis[i] * scale + offset + 0.5;
        r = r == r ? r : 0.0;
        r = r > -limit ? r : -limit;
        r = r < limit ? r : limit;
        columns[i] = int(r);
    }
}

// Writes to out, in order, every i in [from, count) where columns[i] differs from the column
// before it (columns[from - 1], or before for i = from), and returns how many. Four columns a
// step where the processor allows: most steps of a slice's upper bins stay in one column.
int ColumnChanges(const int* columns, int from, int count, int before, int* out)
{
    int n = 0, i = from;
    if (i < count) {
        out[n] = i;
        n += columns[i] != before ? 1 : 0;
        ++i;
    }
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + i));
        const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + i - 1));
        unsigned changed = unsigned(~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(here, prev)))) & 0xFu;
        while (changed) {
            out[n++] = i + __builtin_ctz(changed);
            changed &= changed - 1;
        }
    }
#endif
    for (; i < count; ++i) {
        out[n] = i;
        n += columns[i] != columns[i - 1] ? 1 : 0;
    }
    return n;
}

// The row of level v between the floor row ya and the top row yTop of the scale yMin..yMax,
// inline for the points of a slice.
inline int LevelRow(double v, int ya, int yTop, float yMax, float yMin)
{
    double max = yMax, min = yMin;
    if (max == min)
        max += 1.0;
    const int y = Round(ya + (v - min) * (yTop - ya) / (max - min));
    return std::clamp(y, std::min(yTop, ya), std::max(yTop, ya));
}

#if defined(__SSE2__)
// LevelPenPlace(v, upper, lower) for the two lanes of v, as the low two ints: the same
// arithmetic in the same order, lane by lane, without a branch. RampPosition gives NaN (place 0)
// for a span of zero or not finite; the arithmetic does too, or a place of 0: below the upper
// bound v - lower is at most the span, so a span of zero gives at most zero, an infinite one
// 0.5 or NaN.
struct PenPlaceLanes {
    __m128d upper, lower, steps, span, half, zero, white;
    PenPlaceLanes(double u, double l)
        : upper(_mm_set1_pd(u)), lower(_mm_set1_pd(l)), steps(_mm_set1_pd(63.0)),
          span(_mm_set1_pd(u - l)), half(_mm_set1_pd(0.5)), zero(_mm_setzero_pd()),
          white(_mm_set1_pd(double(kWhitePlace)))
    {
    }
    [[gnu::always_inline]] __m128i Places(__m128d v) const
    {
        __m128d p = _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_sub_pd(v, lower), steps), span), half);
        p = _mm_and_pd(p, _mm_cmpord_pd(p, p));  // NaN: 0
        p = _mm_min_pd(_mm_max_pd(p, zero), steps);
        const __m128d above = _mm_cmpgt_pd(v, upper);
        p = _mm_or_pd(_mm_and_pd(above, white), _mm_andnot_pd(above, p));
        return _mm_cvttpd_epi32(p);
    }
};
#endif

// rows[k] = LevelRow(levels[k], ya, yTop, yMax, yMin) and places[k] = LevelPenPlace(levels[k],
// upper, lower) for the n levels of a slice's points, two at a time: the same arithmetic in
// the same order, lane by lane, without a branch (a slice's levels follow no pattern, and each
// point's two divisions overlap with the next point's).
void LevelRowsAndPens(const float* levels, int n, int ya, int yTop, float yMax, float yMin,
                      double upper, double lower, int* rows, int* places)
{
    int k = 0;
#if defined(__SSE2__)
    double max = yMax, min = yMin;
    if (max == min)
        max += 1.0;
    const double limit = double(kPixelLimit);
    const __m128d vMin = _mm_set1_pd(min), vRows = _mm_set1_pd(double(yTop - ya));
    const __m128d vScale = _mm_set1_pd(max - min), vYa = _mm_set1_pd(double(ya));
    const __m128d half = _mm_set1_pd(0.5);
    // PixelFromDouble's clamp, then LevelRow's: both before the truncation, which keeps
    // between whole-numbered bounds what it does outside them.
    const __m128d pixLo = _mm_set1_pd(-limit), pixHi = _mm_set1_pd(limit);
    const __m128d rowLo = _mm_set1_pd(double(std::min(yTop, ya)));
    const __m128d rowHi = _mm_set1_pd(double(std::max(yTop, ya)));
    const PenPlaceLanes pens(upper, lower);
    for (; k + 2 <= n; k += 2) {
        const __m128d v = _mm_cvtps_pd(
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + k))));
        __m128d y = _mm_div_pd(_mm_mul_pd(_mm_sub_pd(v, vMin), vRows), vScale);
        y = _mm_add_pd(_mm_add_pd(vYa, y), half);
        y = _mm_and_pd(y, _mm_cmpord_pd(y, y));  // NaN: 0
        y = _mm_min_pd(_mm_max_pd(y, pixLo), pixHi);
        y = _mm_min_pd(_mm_max_pd(y, rowLo), rowHi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + k), _mm_cvttpd_epi32(y));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(places + k), pens.Places(v));
    }
#endif
    for (; k < n; ++k) {
        rows[k] = LevelRow(levels[k], ya, yTop, yMax, yMin);
        places[k] = LevelPenPlace(levels[k], upper, lower);
    }
}

// For the n points of a slice along the depth (direction 0), point k at bin ends[k] of axis:
// with m = std::clamp(levels[k], yMin, yMax), rows[k] = Round(axis[ends[k]] * yScale + yOffset
// + (m - min) * lift) and places[k] = LevelPenPlace(m, upper, lower), two at a
// time as LevelRowsAndPens takes them. yMin < yMax, and no level is NaN (a run's highest level
// never is): the clamp is a maximum and a minimum (of equal values, a zero of either sign,
// which give the same row and place).
void DepthRowsAndPens(const float* levels, const int* ends, const double* axis, int n,
                      float yMin, float yMax, double yScale, double yOffset, double min,
                      double lift, double upper, double lower, int* rows, int* places)
{
    int k = 0;
#if defined(__SSE2__)
    const double limit = double(kPixelLimit);
    const __m128d lo = _mm_set1_pd(double(yMin)), hi = _mm_set1_pd(double(yMax));
    const __m128d scale = _mm_set1_pd(yScale), offset = _mm_set1_pd(yOffset);
    const __m128d vMin = _mm_set1_pd(min), vLift = _mm_set1_pd(lift), half = _mm_set1_pd(0.5);
    const __m128d pixLo = _mm_set1_pd(-limit), pixHi = _mm_set1_pd(limit);
    const PenPlaceLanes pens(upper, lower);
    for (; k + 2 <= n; k += 2) {
        const __m128d v = _mm_cvtps_pd(
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + k))));
        const __m128d m = _mm_min_pd(_mm_max_pd(v, lo), hi);
        const __m128d a = _mm_loadh_pd(_mm_load_sd(axis + ends[k]), axis + ends[k + 1]);
        __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, scale), offset),
                               _mm_mul_pd(_mm_sub_pd(m, vMin), vLift));
        y = _mm_add_pd(y, half);
        y = _mm_and_pd(y, _mm_cmpord_pd(y, y));  // NaN: 0
        y = _mm_min_pd(_mm_max_pd(y, pixLo), pixHi);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + k), _mm_cvttpd_epi32(y));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(places + k), pens.Places(m));
    }
#endif
    for (; k < n; ++k) {
        const float m = std::clamp(levels[k], yMin, yMax);
        rows[k] = Round(axis[ends[k]] * yScale + yOffset + (m - min) * lift);
        places[k] = LevelPenPlace(m, upper, lower);
    }
}

// SaturateToInt(v), inline for the horizon's steps.
inline int SaturatedInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(v);
}

// Walks the segment from (x0, y0) to (x1, y1) through the floating horizon: the pieces on or
// above it go to line(ax, ay, bx, by), each within one pixel column or between two neighbouring
// ones, and the horizon rises to them. Only the frame's own columns take part; the horizon has
// an entry for each of them.
template <class Line>
void WalkHorizon(std::vector<int>& horizon, const RECT& frame, int x0, int y0, int x1, int y1,
                 Line&& line)
{
    const int columns = std::min<int>(int(frame.right), int(horizon.size()));
    auto inside = [&](int x) { return x >= frame.left && x < columns; };
    if (x0 == x1) {
        if (!inside(x0))
            return;
        int& h = horizon[size_t(x0)];
        const bool v0 = y0 <= h, v1 = y1 <= h;
        if (v0 && v1) {
            line(x0, y0, x0, y1);
            h = std::min(y0, y1);
        } else if (v0) {
            line(x0, h, x0, y0);
            h = y0;
        } else if (v1) {
            line(x0, h, x0, y1);
            h = y1;
        }
        return;
    }
    const int dir = x1 > x0 ? 1 : -1;
    // One step ends at y1 + 0.5 rounded towards zero, as y0 + (x1 - x0) * (y1 - y0) / (x1 - x0)
    // is y1 exactly: y1, or y1 + 1 above the top.
    const bool oneStep = x1 - x0 == dir;
    const double slope = oneStep ? 0.0 : double(y1 - y0) / double(x1 - x0);
    int xp = x0, yp = y0;
    for (int x = x0 + dir;; x += dir) {
        const int y = oneStep ? y1 + (y1 < 0 ? 1 : 0) : SaturatedInt(y0 + (x - x0) * slope + 0.5);
        if (inside(xp) && inside(x)) {
            int& hp = horizon[size_t(xp)];
            int& hq = horizon[size_t(x)];
            const bool pVisible = yp <= hp, qVisible = y <= hq;
            if (qVisible && pVisible) {
                line(xp, yp, x, y);
                hq = y;
                hp = yp;
            } else if (hq <= y && pVisible) {
                line(xp, yp, x, hq);
            } else if (qVisible && hp <= yp) {
                line(x, y, xp, hp);
                hq = y;
            }
        }
        xp = x;
        yp = y;
        if (x == x1)
            break;
    }
}

// Rows a..b (in either order) of column x in color after the first *count spans of spans,
// joined to the last where it continues it in the same column and colour; the storage grows
// when full. Rows beyond any image are kept just outside it, so that the clipped pixels stay
// the same. Inlined: a slice appends hundreds of spans, each a few instructions.
[[gnu::always_inline]] inline void AppendSpan(std::vector<platform::ColumnSpan>& spans, size_t* count, int x,
                       std::int64_t a, std::int64_t b, COLORREF color)
{
    constexpr std::int64_t kFar = std::int64_t(1) << 30;
    const int top = int(std::clamp<std::int64_t>(std::min(a, b), -1, kFar));
    const int bottom = int(std::clamp<std::int64_t>(std::max(a, b), -1, kFar));
    size_t n = *count;
    if (n > 0) {
        platform::ColumnSpan& last = spans[n - 1];
        if (last.x == x && last.color == color && top <= std::int64_t(last.bottom) + 1 &&
            bottom >= std::int64_t(last.top) - 1) {
            last.top = std::min(last.top, top);
            last.bottom = std::max(last.bottom, bottom);
            return;
        }
    }
    if (n == spans.size())
        spans.resize(std::max<size_t>(1024, 2 * n));
    spans[n] = platform::ColumnSpan{x, top, bottom, color};
    *count = n + 1;
}

// The spans a path's pieces append after the first *count of spans, as AppendSpan appends
// them, with the last span held back in the run (where the next piece may join it) and stored
// when the next one starts or the run ends (Finish): the run's state stays in registers
// across the hundreds of pieces of a slice instead of being read from and written to the
// frame's storage at every piece. The held span is kept as four numbers and stored field by
// field: kept as one span on the stack, each store of it read back in one piece what was
// written in four, which the processor cannot forward (a stall of a dozen cycles a span).
//
// Given a target (CDC::ColumnSpanTarget), each span is written into it as it is stored, in the
// order the spans would be drawn, and kept only where keep asks (for the DC's records).
class SpanRun {
public:
    SpanRun(std::vector<platform::ColumnSpan>& spans, size_t* count,
            const platform::ColumnTarget* target = nullptr, bool keep = true)
        : m_spans(spans), m_count(count), m_direct(target != nullptr), m_keep(keep || !target)
    {
        // A copy, which the pixels written cannot change (the spans' state stays in registers).
        if (target)
            m_target = *target;
        Resume();
    }
    SpanRun(const SpanRun&) = delete;
    SpanRun& operator=(const SpanRun&) = delete;
    // Rows a..b of column x in color, as AppendSpan takes them.
    [[gnu::always_inline]] void Add(int x, std::int64_t a, std::int64_t b, COLORREF color)
    {
        constexpr std::int64_t kFar = std::int64_t(1) << 30;
        const int top = int(std::clamp<std::int64_t>(std::min(a, b), -1, kFar));
        const int bottom = int(std::clamp<std::int64_t>(std::max(a, b), -1, kFar));
        // Written straight and kept for nobody, a span needs no joining: the spans that would
        // have joined it are of its column and colour and come straight after it, so written
        // one by one they set what the joined span sets.
        if (m_direct && !m_keep) {
            platform::raster::PutColumnSpan(m_target, x, top, bottom, color);
            return;
        }
        if (m_held && m_x == x && m_color == color && top <= std::int64_t(m_bottom) + 1 &&
            bottom >= std::int64_t(m_top) - 1) {
            m_top = std::min(m_top, top);
            m_bottom = std::max(m_bottom, bottom);
            return;
        }
        if (m_held)
            Store();
        m_x = x;
        m_top = top;
        m_bottom = bottom;
        m_color = color;
        m_held = true;
    }
    // Add(x, y, y, color).
    [[gnu::always_inline]] void AddPixel(int x, std::int64_t y, COLORREF color)
    {
        if (m_direct && !m_keep) {
            constexpr std::int64_t kFar = std::int64_t(1) << 30;
            platform::raster::PutColumnPixel(m_target, x, int(std::clamp<std::int64_t>(y, -1, kFar)),
                                             color);
            return;
        }
        Add(x, y, y, color);
    }
    // Takes the spans up again after Finish (and whatever was appended to them since).
    void Resume()
    {
        m_data = m_spans.data();
        m_size = m_spans.size();
        m_n = *m_count;
        m_held = m_n > 0;
        if (m_held) {
            const platform::ColumnSpan& last = m_data[--m_n];
            m_x = last.x;
            m_top = last.top;
            m_bottom = last.bottom;
            m_color = last.color;
        }
    }
    // Stores the held span and hands the count back.
    void Finish()
    {
        if (m_held)
            Store();
        m_held = false;
        *m_count = m_n;
    }

private:
    [[gnu::always_inline]] void Store()
    {
        if (m_direct) {
            platform::raster::PutColumnSpan(m_target, m_x, m_top, m_bottom, m_color);
            if (!m_keep)
                return;
        }
        if (m_n == m_size) {
            m_data = Grow(m_spans, m_n);
            m_size = m_spans.size();
        }
        platform::ColumnSpan& d = m_data[m_n++];
        d.x = m_x;
        d.top = m_top;
        d.bottom = m_bottom;
        d.color = m_color;
    }
    [[gnu::noinline]] static platform::ColumnSpan* Grow(std::vector<platform::ColumnSpan>& spans,
                                                        size_t n)
    {
        spans.resize(std::max<size_t>(1024, 2 * n));
        return spans.data();
    }
    std::vector<platform::ColumnSpan>& m_spans;
    size_t* m_count;
    platform::ColumnTarget m_target;
    bool m_direct, m_keep;
    platform::ColumnSpan* m_data = nullptr;
    size_t m_n = 0, m_size = 0;
    int m_x = 0, m_top = 0, m_bottom = 0;
    COLORREF m_color = 0;
    bool m_held = false;
};

// The spans of a thin stroke from (ax, ay) to (bx, by), bx in ax's column or the next: the
// pixels platform::raster::NeighbourColumnStroke gives, appended as AppendSpan appends them.
// Written out: through NeighbourColumnStroke's callback, as through WalkHorizon's, a picture's
// slices took a few per cent longer.
[[gnu::always_inline]] inline void AppendStroke(SpanRun& run, int ax, int ay, int bx, int by,
                                                COLORREF color)
{
    using i64 = std::int64_t;
    const i64 dy = i64(by) - ay;
    // The rows and the direction without a branch: the pieces rise and fall in no order.
    const i64 n = std::abs(dy), sm = (dy >> 63) | 1;
    if (ax == bx) {
        if (n > 0)
            run.Add(ax, ay, ay + sm * (n - 1), color);
    } else if (n < 2) {
        run.AddPixel(ax, ay, color);
    } else {
        const i64 k = (n + 1) / 2;
        run.Add(ax, ay, ay + sm * (k - 1), color);
        run.Add(bx, ay + sm * k, ay + sm * (n - 1), color);
    }
}

// One piece of a horizon walk between neighbouring columns xp and x, both inside the frame:
// the part of the stroke from (xp, yp) to (x, y) that the horizon h leaves visible goes to run,
// and the horizon takes the visible ends.
[[gnu::always_inline]] inline void HorizonStep(int* h, int xp, int yp, int x, int y, COLORREF color,
                                               SpanRun& run)
{
    int& hp = h[xp];
    int& hq = h[x];
    const bool pVisible = yp <= hp, qVisible = y <= hq;
    if (qVisible && pVisible) {
        hq = y;
        hp = yp;
        AppendStroke(run, xp, yp, x, y, color);
    } else if (hq <= y && pVisible) {
        AppendStroke(run, xp, yp, x, hq, color);
    } else if (qVisible && hp <= yp) {
        const int below = hp;
        hq = y;
        AppendStroke(run, x, y, xp, below, color);
    }
}

// WalkHorizon with every piece given as the spans of its pixels (those
// platform::raster::NeighbourColumnStroke gives for a thin stroke) in color, appended to run:
// written out, and inlined, for the hundreds of one-column steps of a slice. columns is the
// end of the frame's columns that have a horizon entry (WalkHorizon's).
[[gnu::always_inline]] inline void WalkHorizonSpans(std::vector<int>& horizon, const RECT& frame,
                                                    int columns, int x0, int y0, int x1, int y1,
                                                    COLORREF color, SpanRun& run)
{
    if (x0 == x1) {
        WalkHorizon(horizon, frame, x0, y0, x1, y1,
                    [&](int ax, int ay, int bx, int by) { AppendStroke(run, ax, ay, bx, by, color); });
        return;
    }
    const int left = frame.left;
    int* const h = horizon.data();
    const int dir = x1 > x0 ? 1 : -1;
    const bool oneStep = x1 - x0 == dir;
    const double slope = oneStep ? 0.0 : double(y1 - y0) / double(x1 - x0);
    // Between ends this far inside the int range every step's y0 + (x - x0) * slope + 0.5 lies
    // between y0 and y1 + 1 and is a number: its SaturatedInt is its plain truncation.
    constexpr int kNear = 1 << 29;
    const bool plain = y0 > -kNear && y0 < kNear && y1 > -kNear && y1 < kNear;
    int xp = x0, yp = y0;
    bool pInside = xp >= left && xp < columns;
    for (int x = x0 + dir;; x += dir) {
        const double v = y0 + (x - x0) * slope + 0.5;
        const int y = oneStep ? y1 + (y1 < 0 ? 1 : 0) : plain ? int(v) : SaturatedInt(v);
        const bool qInside = x >= left && x < columns;
        if (pInside && qInside)
            HorizonStep(h, xp, yp, x, y, color, run);
        xp = x;
        yp = y;
        pInside = qInside;
        if (x == x1)
            break;
    }
}

// A slice's pens by place (the level pens, then the white one) and their colours.
struct PlacePens {
    CPen* pen[kWhitePlace + 1];
    COLORREF color[kWhitePlace + 1];
    PlacePens(CPen* levels, CPen* white)
    {
        for (int i = 0; i < kWhitePlace; ++i)
            pen[i] = &levels[i];
        pen[kWhitePlace] = white;
        for (int i = 0; i <= kWhitePlace; ++i)
            color[i] = pen[i]->Color();
    }
};

}  // namespace

IWaterfallSource* SetWaterfallSource(IWaterfallSource* source)
{
    IWaterfallSource* previous = g_source;
    g_source = source;
    return previous;
}

IWaterfallSource* WaterfallSource() { return g_source; }

CFFT3DFrame::CFFT3DFrame()
{
    for (POINT& p : m_ptSelPoly)
        p = POINT{0, 0};
    m_ptRotateStart = POINT{0, 0};
    m_rcColorBar = RECT{0, 0, 0, 0};
    m_ptPlayLine[0] = m_ptPlayLine[1] = POINT{0, 0};
}

CFFT3DFrame::~CFFT3DFrame() = default;

void CFFT3DFrame::Init(IFrameContext* context)
{
    CFFT2DFrame::Init(context);
    m_nFrameClass = FRAME_CLASS_3D;
    m_nFrameKind = FRAME_FFT3D;
    m_dSkew = Clamped(m_dSkew, -1.0, 1.0, kDefaultSkew);
    m_dDepth = Clamped(m_dDepth, 0.0, 1.0, kDefaultDepth);
    m_dLabelDepth = 0.0;
    m_nSliceNo = 0;
    m_bGrabUpper = m_bGrabLower = 0;
    m_nLevelLineY = 0;
    m_horizon.clear();
    m_bFullRedraw = 1;
    m_bPlayLineOn = 0;
    for (auto& buffer : m_pSlice)
        buffer.reset(static_cast<float*>(std::calloc(FRAME_STORE_FLOATS, sizeof(float))));
}

void CFFT3DFrame::Exit()
{
    CFFT2DFrame::Exit();
    m_horizon.clear();
    m_horizon.shrink_to_fit();
    for (auto& buffer : m_pSlice)
        buffer.reset();
    m_slices.Release();
}

// --- geometry ----------------------------------------------------------------------------------

BOOL CFFT3DFrame::CalcBoxX(int* x, int* inner)
{
    const int w = m_nCharWidth;
    const bool wide = m_nDirection == 1 && m_dSkew > 0.0;
    const int left = m_rcPlot.left + (wide ? 15 * w : 21 * w);
    const int right = m_rcPlot.right - (wide ? 7 * w : w);
    if (right < left)
        return FALSE;
    if (m_nDirection == 0 && m_dSkew < 0.0)
        m_dSkew = 0.0;
    const int s = SaturateToInt(double((left + 3 * right) / 4 - left) * m_dSkew);
    if (m_dSkew >= 0.0) {
        x[0] = left;
        x[1] = left + s;
        x[2] = right - s;
        x[3] = right;
    } else {
        x[0] = left - s;
        x[1] = left;
        x[2] = right;
        x[3] = right + s;
    }
    if (inner) {
        const int strip = 6 * w;
        const bool labelsLeft = m_dSkew >= 0.0;
        inner[0] = x[1] + (labelsLeft ? strip : 0);
        inner[1] = x[3] - (labelsLeft ? 0 : strip);
        inner[2] = x[0] + (labelsLeft ? strip : 0);
        inner[3] = x[2] - (labelsLeft ? 0 : strip);
    }
    return TRUE;
}

BOOL CFFT3DFrame::CalcBoxY(int* y, int part)
{
    const int h = m_nCharHeight;
    int top = m_rcPlot.top + h;
    int bottom = m_rcPlot.bottom - 2 * h - 3;
    if (part == 1)
        bottom = (top + bottom) / 2;
    else if (part == 2)
        top = (top + bottom) / 2;
    if (bottom < top)
        return FALSE;
    const int g = SaturateToInt((bottom - top) * m_dDepth);
    y[0] = top;
    y[1] = top + g;
    y[2] = bottom - g;
    y[3] = bottom;
    return TRUE;
}

void CFFT3DFrame::GetSlicePos(int i, int n, POINT* back, POINT* front, int* top) const
{
    const double count = n > 0 ? n : 1;
    const int xb = SaturateToInt(m_nBoxX[0] + (m_nBoxX[2] - m_nBoxX[0]) * i / count + 0.5);
    *back = POINT{xb, m_nBoxY[1]};
    *front = POINT{xb + (m_nBoxX[1] - m_nBoxX[0]), m_nBoxY[3]};
    *top = m_nBoxY[0];
}

// --- floating horizon --------------------------------------------------------------------------

void CFFT3DFrame::ResetHorizon()
{
    m_horizon.assign(size_t(std::max(0, m_rcFrame.right)) + 1, m_rcFrame.bottom);
}

int CFFT3DFrame::HorizonAt(int x) const
{
    if (x < 0 || x >= int(m_horizon.size()))
        return std::numeric_limits<int>::min();
    return m_horizon[size_t(x)];
}

void CFFT3DFrame::DrawHorizonSegment(CDC* dc, int x0, int y0, int x1, int y1)
{
    WalkHorizon(m_horizon, m_rcFrame, x0, y0, x1, y1,
                [this, dc](int ax, int ay, int bx, int by) { HorizonLine(dc, ax, ay, bx, by); });
}

void CFFT3DFrame::DrawHorizonPath(CDC* dc, POINT start, const POINT* points, CPen* const* pens,
                                  int count, CPen** current)
{
    // On a raster target every piece of a thin pen is at most two column spans (the pieces join
    // neighbouring columns), so they go straight to the spans in the pen's colour; the DC's pen
    // is left as it is, as the spans keep their own colours. Other pieces are drawn as
    // DrawHorizonSegment draws them, with their pen selected.
    POINT at = start;
    const CPen* last = nullptr;
    bool spans = false;
    COLORREF color = 0;
    const int columns = std::min<int>(int(m_rcFrame.right), int(m_horizon.size()));
    SpanRun run(m_spans, &m_nSpans);
    for (int k = 0; k < count; ++k) {
        CPen* pen = pens[k];
        if (pen != last) {
            last = pen;
            spans = m_bJoinLines && pen && pen->IsCreated() && pen->Style() == PS_SOLID &&
                    pen->Width() <= 1;
            color = spans ? pen->Color() : 0;
        }
        if (spans) {
            WalkHorizonSpans(m_horizon, m_rcFrame, columns, at.x, at.y, points[k].x, points[k].y,
                             color, run);
        } else {
            run.Finish();
            if (pen != *current) {
                dc->SelectObject(pen);
                *current = pen;
            }
            DrawHorizonSegment(dc, at.x, at.y, points[k].x, points[k].y);
            run.Resume();
        }
        at = points[k];
    }
    run.Finish();
}

bool CFFT3DFrame::LevelPensJoin() const
{
    if (!m_bJoinLines)
        return false;
    auto thin = [](const CPen& pen) {
        return pen.IsCreated() && pen.Style() == PS_SOLID && pen.Width() <= 1;
    };
    return thin(m_penWhite) && std::all_of(std::begin(m_penLevel), std::end(m_penLevel), thin);
}

void CFFT3DFrame::DrawHorizonSpans(CDC* dc, POINT start, const POINT* points,
                                   const COLORREF* colors, int count)
{
    // DrawHorizonPath's spans, without a look at each point's pen: half a slice's points change
    // the pen, in no order the processor could guess. Where the DC lets them, the spans go
    // straight into its image as they are made, after those kept before (drawn first): the same
    // pixels in the same order as one ColumnSpans call for all of them, without keeping each
    // and reading it back.
    POINT at = start;
    const int columns = std::min<int>(int(m_rcFrame.right), int(m_horizon.size()));
    const int left = m_rcFrame.left;
    int* const h = m_horizon.data();
    platform::ColumnTarget target;
    const bool direct = dc->ColumnSpanTarget(&target);
    if (direct)
        FlushLines(dc);
    const bool keep = !direct || dc->RecordsColumnSpans();
    SpanRun run(m_spans, &m_nSpans, direct ? &target : nullptr, keep);
    for (int k = 0; k < count; ++k) {
        const POINT q = points[k];
        // Most pieces step one column to the right inside the frame: that step straight,
        // without the walk's set-up.
        if (q.x - at.x == 1 && at.x >= left && q.x < columns) {
            HorizonStep(h, at.x, at.y, q.x, q.y + (q.y < 0 ? 1 : 0), colors[k], run);
        } else {
            WalkHorizonSpans(m_horizon, m_rcFrame, columns, at.x, at.y, q.x, q.y, colors[k], run);
        }
        at = q;
    }
    run.Finish();
    if (direct) {
        m_bSpansWritten = true;
        FlushLines(dc);
    }
}

void CFFT3DFrame::HorizonLine(CDC* dc, int ax, int ay, int bx, int by)
{
    // Every piece of the horizon joins neighbouring columns (or stays in one), so on a raster
    // target its pixels are at most two column spans: those DrawLine would set, without b.
    const CPen* pen = dc->GetCurrentPen();
    const bool thin = pen && pen->IsCreated() && pen->Style() == PS_SOLID && pen->Width() <= 1;
    auto span = [&](int64 x, int64 top, int64 bottom) { AddSpan(int(x), top, bottom, pen->Color()); };
    if (m_bJoinLines && thin && platform::raster::NeighbourColumnStroke(POINT{ax, ay}, POINT{bx, by}, span))
        return;
    FlushLines(dc);
    dc->MoveTo(ax, ay);
    dc->LineTo(bx, by);
}

void CFFT3DFrame::AddSpan(int x, int64 a, int64 b, COLORREF color)
{
    AppendSpan(m_spans, &m_nSpans, x, a, b, color);
}

void CFFT3DFrame::FlushLines(CDC* dc)
{
    if (m_nSpans > 0) {
        if (m_bSpansWritten)
            dc->ColumnSpansWritten(m_spans.data(), int(m_nSpans));
        else
            dc->ColumnSpans(m_spans.data(), int(m_nSpans));
    }
    m_nSpans = 0;
    m_bSpansWritten = false;
}

CFFT3DFrame::JoinedLines::JoinedLines(CFFT3DFrame& frame, CDC* dc) : m_frame(frame), m_dc(dc)
{
    // A raster target takes the pieces' pixels as column spans; a printer or a picture gets
    // every piece as a line of its own.
    frame.m_bJoinLines = !dc->IsPrinting() && (dc->GetKind() == platform::DCKind::Memory ||
                                              dc->GetKind() == platform::DCKind::Window);
}

CFFT3DFrame::JoinedLines::~JoinedLines()
{
    m_frame.FlushLines(m_dc);
    m_frame.m_bJoinLines = false;
}

// --- slices ------------------------------------------------------------------------------------

const float* CFFT3DFrame::ShownLevels(const float* levels)
{
    if (!m_bMagnitudes || !m_bDB || !levels || m_nLast < m_nFirst)
        return levels;
    if (m_shown.size() < size_t(m_nLast) + 1)
        m_shown.resize(size_t(m_nLast) + 1);
    std::copy(levels + m_nFirst, levels + m_nLast + 1, m_shown.begin() + m_nFirst);
    ToDecibelRange(m_shown.data(), m_nFirst, m_nLast, m_dMagnitudeRef);
    return m_shown.data();
}

void CFFT3DFrame::PrepareAxis()
{
    const int n = std::max(0, m_nLast - m_nFirst + 1);
    const AxisInputs inputs{m_nFirst, n, m_nPoints, m_nXAxis, m_wfx.nSamplesPerSec};
    if (inputs == m_axisInputs && m_axisMade.size() == size_t(n)) {
        // The axis made last: still in m_axis, or put back after SetSliceBins cleared it (which
        // counts a new axis where m_axis held another); anything else is another axis.
        if (m_axis.empty() || m_axis != m_axisMade) {
            if (!m_axis.empty())
                ++m_nAxisGeneration;
            m_axis.assign(m_axisMade.begin(), m_axisMade.end());
        }
        return;
    }
    m_axis.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_axis[size_t(i)] = IndexToAxis(m_nFirst + i, FALSE, FALSE);
    m_axisMade = m_axis;
    m_axisInputs = inputs;
    ++m_nAxisGeneration;
}

CFFT3DFrame::SliceBins CFFT3DFrame::SliceColumns(int count, int start, double lead)
{
    // BinColumns cuts each column from r = axis * scale + (start - lead) + 0.5. With every
    // term within kRange its rounding errors stay below 1e-9, so where the r of one start lies
    // more than kClear above zero and from every whole number, another start's r lies on the
    // same side of each whole number as its exact value does, which is the first one's moved by
    // the starts' difference: its columns are the first's moved by it, while none falls below 0
    // (where truncation no longer rounds down).
    constexpr double kRange = double(1 << 20), kClear = 1e-6;
    BinColumnTable& t = m_binTable;
    const double* axis = m_axis.data();
    const bool same = t.axis == axis && t.count == count && t.generation == m_nAxisGeneration &&
                      std::memcmp(&t.scale, &m_dXScale, sizeof(double)) == 0 &&
                      std::memcmp(&t.lead, &lead, sizeof(double)) == 0;
    const bool near = std::abs(double(start)) <= kRange;
    if (same && (start == t.start || (t.shifts && near && t.low + (start - t.start) >= 0)))
        return SliceBins{t.columns.data(), start - t.start, t.runs.data(), t.runColumns.data(),
                         int(t.runs.size())};
    // A table for this start; whether the values lie clear is checked again unless they did
    // not at this scale already.
    const bool check = !same || t.shifts;
    t.axis = axis;
    t.count = count;
    t.generation = m_nAxisGeneration;
    t.scale = m_dXScale;
    t.lead = lead;
    t.start = start;
    const double offset = start - lead;
    t.columns.resize(size_t(std::max(count, 1)));
    int* columns = t.columns.data();
    BinColumns(axis, count, m_dXScale, offset, columns);
    t.runs.resize(size_t(count) + 1);
    t.runs[0] = 0;
    const int runs = count > 0 ? 1 + ColumnChanges(columns, 1, count, columns[0], t.runs.data() + 1) : 0;
    t.runs.resize(size_t(runs));
    t.runColumns.resize(size_t(runs));
    for (int k = 0; k < runs; ++k)
        t.runColumns[size_t(k)] = columns[t.runs[size_t(k)]];
    bool clear = false;
    if (check) {
        clear = near && std::abs(lead) <= kRange && count > 0;
        int low = kPixelLimit, high = -kPixelLimit;
        for (int i = 0; i < count; ++i) {
            const double p = axis[i] * m_dXScale;
            const double r = p + offset + 0.5;
            const double f = r - std::floor(r);
            clear &= std::abs(p) <= kRange && r > kClear && f > kClear && f < 1.0 - kClear;
            low = std::min(low, columns[i]);
            high = std::max(high, columns[i]);
        }
        t.low = low;
        t.high = high;
    }
    t.shifts = clear;
    return SliceBins{columns, 0, t.runs.data(), t.runColumns.data(), runs};
}

int CFFT3DFrame::LevelPixel(double v, int ya, int yTop) const
{
    return LevelRow(v, ya, yTop, m_fYMax, m_fYMin);
}

void CFFT3DFrame::SelectLevelPen(CDC* dc, float v, CPen** current)
{
    CPen* pen = PenForLevel(v);
    if (pen != *current) {
        dc->SelectObject(pen);
        *current = pen;
    }
}

void CFFT3DFrame::DrawSliceAlongDepth(CDC* dc, const float* levels, POINT back, POINT front,
                                      int top)
{
    if (m_nLast < m_nFirst || !levels)
        return;
    if (int(m_axis.size()) != m_nLast - m_nFirst + 1)
        PrepareAxis();
    double u0 = AxisOfBin(m_nFirst), u1 = AxisOfBin(m_nLast);
    if (u0 == u1) {
        u1 += 1.0;
        u0 -= 1.0;
    }
    m_dXScale = double(front.x - back.x) / (u1 - u0);
    const double lead = u0 * m_dXScale;
    m_dXOffset = back.x - lead;
    m_dYScale = double(front.y - back.y) / (u1 - u0);
    m_dYOffset = back.y - u0 * m_dYScale;
    if (m_fYMax == m_fYMin) {
        m_fYMax += 1.0f;
        m_fYMin -= 1.0f;
    }
    CPen* old = dc->SelectObject(&m_penWhite);
    CPen* current = &m_penWhite;
    JoinedLines joined(*this, dc);
    const bool runsInDb = m_nBandMode == 0 && RunsInDecibels();
    if (!runsInDb)
        levels = ShownLevels(levels);
    if (m_nBandMode != 0) {
        if (m_nXAxis != 0)
            DrawBandAlongDepth(dc, levels, back, front, top);
    } else {
        const double min = m_fYMin, max = m_fYMax;
        const double lift = double(top - back.y) / (max - min);
        // Each bin that moves to a new pixel column ends the run of bins before it: the run's
        // highest level, at that bin's place, is the next point of the curve.
        POINT run = back;
        const ColumnPeak peak(runsInDb, m_dMagnitudeRef,
                              DrawnAlikeBelow(m_fYMin, m_fYMax, m_dLevelUpper, m_dLevelLower));
        const float* shown = levels + m_nFirst;
        const double* axis = m_axis.data();
        const int count = m_nLast - m_nFirst + 1;
        // The bins that end the runs first (those whose column differs from the one before,
        // the first bin's from the back point's), without a branch per bin (whether a bin
        // starts a new column follows no pattern the processor could guess); then the runs'
        // levels, in a pass of their own: each is independent of the others, so the processor
        // overlaps them, which it cannot between the drawing's steps.
        const SliceBins bins = SliceColumns(count, back.x, lead);
        const bool firstMoves = bins.columns[0] + bins.shift != back.x;
        const int* ends = bins.runs + (firstMoves ? 0 : 1);
        const int* endColumns = bins.runColumns + (firstMoves ? 0 : 1);
        const int points = bins.count - (firstMoves ? 0 : 1);
        SlicePath& path = SlicePoints();
        path.Resize(size_t(count) + 1);
        float* level = path.levels.data();
        for (int k = 0, start = 0; k < points; ++k) {
            level[k] = ColumnPeak::Highest(shown, start, ends[k]);
            start = ends[k] + 1;
        }
        peak.LevelsOf(level, points, shown, [ends](int k, int* from, int* to) {
            *from = k > 0 ? ends[k - 1] + 1 : 0;
            *to = ends[k];
        });
        // Then the points' places and pens, two at a time (as DrawSpectrumSlice's), and the
        // pieces between them.
        PenForLevel(m_fYMin);
        const PlacePens pens(m_penLevel, &m_penWhite);
        CPen* const* penAt = pens.pen;
        const COLORREF* colorAt = pens.color;
        int* rows = path.rows.data();
        int* places = path.places.data();
        DepthRowsAndPens(level, ends, axis, points, m_fYMin, m_fYMax, m_dYScale, m_dYOffset, min,
                         lift, m_dLevelUpper, m_dLevelLower, rows, places);
        for (int k = 0; k < points; ++k) {
            path.points[size_t(k)] = POINT{endColumns[k] + bins.shift, rows[k]};
            path.pens[size_t(k)] = penAt[places[k]];
            path.colors[size_t(k)] = colorAt[places[k]];
        }
        if (LevelPensJoin())
            DrawHorizonSpans(dc, run, path.points.data(), path.colors.data(), points);
        else
            DrawHorizonPath(dc, run, path.points.data(), path.pens.data(), points, &current);
        if (back.x == front.x && back.x >= m_rcFrame.left && back.x < m_rcFrame.right) {
            const float m = std::clamp(peak.Level(shown, 0, count - 1), m_fYMin, m_fYMax);
            const int peakY = Round(AxisOfBin(m_nLast) * m_dYScale + m_dYOffset + (m - min) * lift);
            SelectLevelPen(dc, m, &current);
            FlushLines(dc);
            dc->MoveTo(back.x, std::min(back.y, peakY));
            dc->LineTo(front.x, front.y);
        }
    }
    FlushLines(dc);
    dc->SelectObject(old);
}

void CFFT3DFrame::DrawBandAlongDepth(CDC* dc, const float* levels, POINT back, POINT,
                                     int top)
{
    const double min = m_fYMin, max = m_fYMax;
    const double lift = double(top - back.y) / (max - min);
    const double tableEnd = FreqToSemitone(kTableEnd) - 1e-6;
    // The edge below u; below the table's first edge the band is open down to the back point.
    auto edgeBelow = [&](double u) {
        const double e = NextBandEdge(u, m_nBandMode, -1);
        return e >= tableEnd ? -std::numeric_limits<double>::infinity() : e;
    };
    auto edgeX = [&](double e) {
        return std::isfinite(e) ? std::max(Round(e * m_dXScale + m_dXOffset), int(back.x))
                                : int(back.x);
    };
    auto edgeY = [&](double e) {
        return std::isfinite(e) ? std::max(Round(e * m_dYScale + m_dYOffset), int(back.y))
                                : int(back.y);
    };
    CPen* current = dc->GetCurrentPen();
    int band = 0;
    POINT prevEdge{Round(AxisOfBin(m_nLast) * m_dXScale + m_dXOffset),
                   Round(AxisOfBin(m_nLast) * m_dYScale + m_dYOffset)};
    auto drawBand = [&](double e, float level) {
        const int xe = edgeX(e), ye = edgeY(e);
        const int xm = (xe + prevEdge.x) / 2, ym = (ye + prevEdge.y) / 2;
        const float m = std::clamp(level, m_fYMin, m_fYMax);
        const int ytop = Round(ym + (m - min) * lift);
        SelectLevelPen(dc, m, &current);
        if (band < kWaterfallBandSlots) {
            if (m_bBandPrevValid)
                DrawHorizonSegment(dc, m_nBandPrevX[band], m_nBandPrevY[band], xm, ytop);
            else
                DrawHorizonSegment(dc, xm, ym, xm, ytop);
            m_nBandPrevX[band] = xm + 1;
            m_nBandPrevY[band] = ytop;
        }
        ++band;
        prevEdge = POINT{xe, ye};
    };
    double e = edgeBelow(AxisOfBin(m_nLast));
    float peak = levels[m_nLast];
    bool closedAtFirst = false;
    for (int bin = m_nLast; bin >= m_nFirst; --bin) {
        const double u = AxisOfBin(bin);
        if (u < e) {
            drawBand(e, peak);
            const double below = edgeBelow(u);
            for (double next = edgeBelow(e); next > below && band <= kWaterfallBandSlots;
                 next = edgeBelow(e)) {
                e = next;
                drawBand(e, peak);
            }
            e = below;
            peak = levels[bin];
            closedAtFirst = bin == m_nFirst;
        } else {
            peak = std::max(peak, levels[bin]);
        }
    }
    if (!closedAtFirst)
        drawBand(e, peak);
    m_bBandPrevValid = 1;
}

void CFFT3DFrame::DrawSpectrumSlice(CDC* dc, const float* levels, int xLeft, int xRight,
                                    int yFloor, int yTop, BOOL hidden)
{
    if (m_nLast < m_nFirst || !levels || xRight <= xLeft)
        return;
    if (int(m_axis.size()) != m_nLast - m_nFirst + 1)
        PrepareAxis();
    const int ya = yFloor - 2;
    double u0 = AxisOfBin(m_nFirst), u1 = AxisOfBin(m_nLast);
    if (u0 == u1) {
        u1 += 1.0;
        u0 -= 1.0;
    }
    m_dXScale = double(xRight - xLeft) / (u1 - u0);
    const double lead = u0 * m_dXScale;
    m_dXOffset = xLeft - lead;
    if (m_fYMax == m_fYMin)
        m_fYMax += 1.0f;
    m_dYScale = double(yTop - ya) / (double(m_fYMax) - m_fYMin);
    m_dYOffset = ya - m_fYMin * m_dYScale;
    CPen* old = dc->SelectObject(&m_penWhite);
    CPen* current = &m_penWhite;
    JoinedLines joined(*this, dc);
    const bool runsInDb = m_nBandMode == 0 && hidden && RunsInDecibels();
    if (!runsInDb)
        levels = ShownLevels(levels);
    if (m_nBandMode != 0) {
        if (m_nXAxis != 0) {
            if (hidden)
                DrawBandsHidden(dc, levels, xLeft, xRight, ya, yTop);
            else
                DrawBandsFilled(dc, levels, xLeft, xRight, ya, yTop);
        }
    } else if (!hidden) {
        DrawLineFilled(dc, levels, xLeft, xRight, ya, yTop);
    } else {
        // The curve steps at every bin that starts a new pixel column, to the highest level
        // of the column before it.
        const ColumnPeak peak(runsInDb, m_dMagnitudeRef,
                              DrawnAlikeBelow(m_fYMin, m_fYMax, m_dLevelUpper, m_dLevelLower));
        const float* shown = levels + m_nFirst;
        const int count = m_nLast - m_nFirst + 1;
        const SliceBins bins = SliceColumns(count, xLeft, lead);
        // The points first, in passes of their own (see DrawSliceAlongDepth): the first bin,
        // then each bin that starts a new column, at the highest level of the column before it.
        SlicePath& path = SlicePoints();
        path.Resize(size_t(count) + 1);
        const int* starts = bins.runs;
        const int points = bins.count;
        // The runs' highest values first, then their levels: without the branches of the runs'
        // lengths between them, the processor overlaps the levels' long chains of arithmetic.
        float* level = path.levels.data();
        level[0] = ColumnPeak::Highest(shown, 0, 0);
        for (int k = 1; k < points; ++k)
            level[k] = ColumnPeak::Highest(shown, starts[k - 1], starts[k] - 1);
        peak.LevelsOf(level, points, shown, [starts](int k, int* from, int* to) {
            *from = k > 0 ? starts[k - 1] : 0;
            *to = k > 0 ? starts[k] - 1 : 0;
        });
        // Then the points' places and pens, and the pieces from the floor at xLeft through the
        // points and down to the floor at xRight in the last point's pen. A level like the one
        // before it (most lie at the floor) has its row and pen.
        PenForLevel(m_fYMin);
        const PlacePens pens(m_penLevel, &m_penWhite);
        CPen* const* penAt = pens.pen;
        const COLORREF* colorAt = pens.color;
        int* rows = path.rows.data();
        int* places = path.places.data();
        LevelRowsAndPens(level, points, ya, yTop, m_fYMax, m_fYMin, m_dLevelUpper, m_dLevelLower,
                         rows, places);
        for (int k = 0; k < points; ++k) {
            path.points[size_t(k)] = POINT{bins.runColumns[k] + bins.shift, rows[k]};
            path.pens[size_t(k)] = penAt[places[k]];
            path.colors[size_t(k)] = colorAt[places[k]];
        }
        path.points[size_t(points)] = POINT{xRight, ya};
        path.pens[size_t(points)] = path.pens[size_t(points) - 1];
        path.colors[size_t(points)] = path.colors[size_t(points) - 1];
        if (LevelPensJoin())
            DrawHorizonSpans(dc, POINT{xLeft, ya}, path.points.data(), path.colors.data(), points + 1);
        else
            DrawHorizonPath(dc, POINT{xLeft, ya}, path.points.data(), path.pens.data(),
                            points + 1, &current);
    }
    FlushLines(dc);
    dc->SelectObject(old);
}

namespace {

// The bands of a direction-1 slice, walked from the first shown bin upwards: calls
// band(rightX, level) for each, including the bands without bins (which repeat the level before
// them) and the open band at the end (rightX = xRight, unless the last band already ended there).
template <class Frame, class Band>
void ForEachBandUp(Frame& f, const float* levels, int xRight, Band&& band)
{
    auto X = [&](double u) {
        return std::min(PixelFromDouble(u * f.m_dXScale + f.m_dXOffset, 0), xRight);
    };
    double e = f.NextBandEdge(f.m_axis.front(), f.m_nBandMode, 1);
    float peak = levels[f.m_nFirst];
    int lastRight = 0;
    bool any = false;
    for (int bin = f.m_nFirst + 1; bin <= f.m_nLast; ++bin) {
        const double u = f.m_axis[size_t(bin - f.m_nFirst)];
        if (u > e) {
            band(lastRight = X(e), peak);
            any = true;
            for (int n = 0; n < kWaterfallBandSlots; ++n) {
                const double next = f.NextBandEdge(e, f.m_nBandMode, 1);
                if (!(u > next))
                    break;
                e = next;
                band(lastRight = X(e), peak);
            }
            e = f.NextBandEdge(u, f.m_nBandMode, 1);
            peak = levels[bin];
        } else {
            peak = std::max(peak, levels[bin]);
        }
    }
    if (!any || lastRight < xRight)
        band(xRight, peak);
}

}  // namespace

void CFFT3DFrame::DrawBandsHidden(CDC* dc, const float* levels, int xLeft, int xRight, int ya,
                                  int yTop)
{
    CPen* current = dc->GetCurrentPen();
    int floorFrom = xLeft;
    int prevRight = Round(AxisOfBin(m_nFirst) * m_dXScale + m_dXOffset);
    ForEachBandUp(*this, levels, xRight, [&](int right, float level) {
        const int y = LevelPixel(level, ya, yTop);
        const int xs = prevRight + 1;
        SelectLevelPen(dc, level, &current);
        DrawHorizonSegment(dc, floorFrom, ya, xs, ya);
        DrawHorizonSegment(dc, xs, ya, xs, y);
        DrawHorizonSegment(dc, xs, y, right - 2, y);
        DrawHorizonSegment(dc, right - 2, y, right - 1, ya);
        floorFrom = right - 1;
        prevRight = right - 1;
    });
}

void CFFT3DFrame::DrawBandsFilled(CDC* dc, const float* levels, int xLeft, int xRight, int ya,
                                  int yTop)
{
    CBrush fill(dc->IsPrinting() ? 0xFFFFFF : m_crPlot);
    CBrush* oldBrush = dc->SelectObject(&fill);
    CPen* current = dc->GetCurrentPen();
    int prevRight = xLeft;
    ForEachBandUp(*this, levels, xRight, [&](int right, float level) {
        SelectLevelPen(dc, level, &current);
        dc->Rectangle(prevRight + 1, LevelPixel(level, ya, yTop), right, ya + 1);
        prevRight = right;
    });
    if (oldBrush)
        dc->SelectObject(oldBrush);
}

namespace {

// A live slice's vertices and pieces, kept for the thread's next slice.
struct FilledSlice {
    std::vector<POINT> points;     // one vertex per pixel column
    std::vector<float> peaks;      // the column's highest level
    std::vector<POINT> runPoints;  // the pieces, a run of them in one pen after another
    std::vector<int> runCounts;
    std::vector<CPen*> runPens;
};

FilledSlice& FilledSlicePoints()
{
    thread_local FilledSlice slice;
    return slice;
}

}  // namespace

void CFFT3DFrame::DrawLineFilled(CDC* dc, const float* levels, int xLeft, int xRight, int ya,
                                 int yTop)
{
    // One vertex per pixel column at the column's highest level.
    FilledSlice& s = FilledSlicePoints();
    std::vector<POINT>& pts = s.points;
    std::vector<float>& peaks = s.peaks;
    pts.clear();
    peaks.clear();
    const int count = m_nLast - m_nFirst + 1;
    m_binX.resize(size_t(count));
    BinColumns(m_axis.data(), count, m_dXScale, m_dXOffset, m_binX.data());
    for (int bin = m_nFirst; bin <= m_nLast; ++bin) {
        const int x = std::clamp(m_binX[size_t(bin - m_nFirst)], xLeft, xRight);
        if (!pts.empty() && pts.back().x == x) {
            peaks.back() = std::max(peaks.back(), levels[bin]);
        } else {
            pts.push_back(POINT{x, 0});
            peaks.push_back(levels[bin]);
        }
    }
    // The places are found where the slice stands; it is drawn moved by m_ptSliceShift.
    const POINT shift = m_ptSliceShift;
    for (size_t i = 0; i < pts.size(); ++i)
        pts[i] = POINT{pts[i].x + shift.x, LevelPixel(peaks[i], ya, yTop) + shift.y};
    const size_t n = pts.size();
    framedraw::FillUnderCurve(dc, pts.data(), int(n), ya + shift.y, dc->IsPrinting() ? 0xFFFFFF : m_crPlot);
    // The pieces between neighbouring vertices, each in the pen of its higher end and without
    // its end point (as one line after another draws them), in one call: the pieces one after
    // another in the same pen make one run.
    s.runPoints.clear();
    s.runCounts.clear();
    s.runPens.clear();
    for (size_t i = 0; i + 1 < n; ++i) {
        CPen* pen = PenForLevel(std::max(peaks[i], peaks[i + 1]));
        if (s.runPens.empty() || s.runPens.back() != pen) {
            s.runPoints.push_back(pts[i]);
            s.runCounts.push_back(1);
            s.runPens.push_back(pen);
        }
        s.runPoints.push_back(pts[i + 1]);
        ++s.runCounts.back();
    }
    if (s.runPens.empty())
        return;
    dc->PolylineRuns(s.runPoints.data(), s.runCounts.data(), s.runPens.data(),
                     int(s.runPens.size()));
    // As after the last of the lines: its pen selected, its end the current position.
    dc->SelectObject(s.runPens.back());
    dc->MoveTo(pts[n - 1]);
}

// --- the shown bins ----------------------------------------------------------------------------

void CFFT3DFrame::SetSliceBins()
{
    SetShownBins(Reference(FALSE));
    m_nLast = std::min(m_nLast, m_nPoints - 1);
    // An axis other than the one PrepareAxis made last is a new one for the columns' table.
    if (!m_axis.empty() && m_axis != m_axisMade)
        ++m_nAxisGeneration;
    m_axis.clear();
}

#include "platform/DCRaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// x86-64 with GCC or clang: the AVX2 and AVX-512 column writers below, one of which
// ColumnWriteWidth picks.
#if defined(__GNUC__) && defined(__x86_64__)
#define MARVOLET_RASTER_WIDE 1
#include <immintrin.h>
#endif

namespace platform::raster {
namespace {

using i64 = std::int64_t;

// Visits the pixels of the thin line from a to b without b: step i along the major axis puts
// the minor coordinate at the nearest pixel (halves rounded away from the start) of the exact
// line. Only pixels with x in [xlo, xhi] and y in [ylo, yhi] are visited, and steps whose major
// coordinate lies outside its range are skipped without being walked, so a line far larger than
// the target costs no more than one that fits.
template <class F>
void VisitLine(POINT a, POINT b, i64 xlo, i64 xhi, i64 ylo, i64 yhi, F&& f)
{
    const i64 dx = i64(b.x) - a.x;
    const i64 dy = i64(b.y) - a.y;
    const i64 adx = dx < 0 ? -dx : dx;
    const i64 ady = dy < 0 ? -dy : dy;
    const i64 n = std::max(adx, ady);
    if (n == 0)
        return;
    const bool xMajor = adx >= ady;
    const i64 m0 = xMajor ? a.x : a.y;
    const i64 sm = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const i64 q0 = xMajor ? a.y : a.x;
    const i64 sq = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const i64 am = xMajor ? ady : adx;
    const i64 lo = xMajor ? xlo : ylo;
    const i64 hi = xMajor ? xhi : yhi;
    const i64 qlo = xMajor ? ylo : xlo;
    const i64 qhi = xMajor ? yhi : xhi;

    i64 i0 = sm > 0 ? lo - m0 : m0 - hi;
    i64 i1 = sm > 0 ? hi - m0 : m0 - lo;
    i0 = std::max<i64>(i0, 0);
    i1 = std::min<i64>(i1, n - 1);
    if (i0 > i1)
        return;

    // off(i) = floor((2 i am + n) / 2n), stepped incrementally from i0.
    const i64 den = 2 * n;
    i64 off, rem;
    if (n <= (i64(1) << 30)) {
        const i64 num = 2 * i0 * am + n;
        off = num / den;
        rem = num % den;
    } else {
        const __int128 num = __int128(2) * i0 * am + n;
        off = i64(num / den);
        rem = i64(num % den);
    }
    for (i64 i = i0; i <= i1; ++i) {
        const i64 major = m0 + sm * i;
        const i64 minor = q0 + sq * off;
        if (minor >= qlo && minor <= qhi) {
            if (xMajor)
                f(major, minor);
            else
                f(minor, major);
        }
        rem += 2 * am;
        while (rem >= den) {
            rem -= den;
            ++off;
        }
    }
}

// The pixels VisitLine visits, in the same order, as span(x, y0, y1) for rows y0..y1 of column x:
// a steep line's steps that stay in one column (a whole run of them, found from the rounding's
// arithmetic rather than step by step) and every other line's pixels one by one.
template <class Span>
void VisitLineColumns(POINT a, POINT b, i64 xlo, i64 xhi, i64 ylo, i64 yhi, Span&& span)
{
    const i64 dx = i64(b.x) - a.x;
    const i64 dy = i64(b.y) - a.y;
    const i64 adx = dx < 0 ? -dx : dx;
    const i64 n = dy < 0 ? -dy : dy;
    if (adx >= n || n > (i64(1) << 30)) {
        VisitLine(a, b, xlo, xhi, ylo, yhi, [&](i64 x, i64 y) { span(x, y, y); });
        return;
    }
    // Step i is row a.y + sm * i in column a.x + sq * off(i), off(i) = floor((2 i adx + n) / 2n):
    // the steps of column offset j start at ceil(n (2j - 1) / (2 adx)).
    const i64 sm = dy < 0 ? -1 : 1, sq = dx < 0 ? -1 : 1;
    i64 i0 = sm > 0 ? ylo - a.y : a.y - yhi;
    i64 i1 = sm > 0 ? yhi - a.y : a.y - ylo;
    i0 = std::max<i64>(i0, 0);
    i1 = std::min<i64>(i1, n - 1);
    if (i0 > i1)
        return;
    auto startOf = [&](i64 j) {  // the first step of column offset j (j >= 1, adx > 0)
        const i64 num = n * (2 * j - 1), den = 2 * adx;
        return (num + den - 1) / den;
    };
    i64 j = (2 * i0 * adx + n) / (2 * n);
    for (i64 i = i0; i <= i1; ++j) {
        const i64 last = adx == 0 ? i1 : std::min(i1, startOf(j + 1) - 1);
        const i64 x = a.x + sq * j;
        if (x >= xlo && x <= xhi) {
            const i64 p = a.y + sm * i, q = a.y + sm * last;
            span(x, std::min(p, q), std::max(p, q));
        }
        i = last + 1;
    }
}

// The pixels of a wide line inside box, as one span per row: the union of width x width
// squares centred on the pixels of the thin line. Consecutive thin-line pixels are neighbours,
// so the union is one run in every row.
template <class Emit>
void WideLine(POINT a, POINT b, int width, const QRect& box, Emit&& out)
{
    if (box.isEmpty())
        return;
    const int off = width / 2;
    // Only the rows the pen can reach from the line's own rows (a short mark on a tall image
    // walks a few rows, not all of them).
    const i64 top = std::max<i64>(box.top(), i64(std::min(a.y, b.y)) - width);
    const i64 bottom = std::min<i64>(box.bottom(), i64(std::max(a.y, b.y)) + width);
    if (top > bottom)
        return;
    const size_t rows = size_t(bottom - top + 1);
    thread_local std::vector<i64> mn, mx;
    mn.assign(rows, INT64_MAX);
    mx.assign(rows, INT64_MIN);
    VisitLine(a, b, i64(box.left()) - width, i64(box.right()) + width, i64(box.top()) - width,
              i64(box.bottom()) + width, [&](i64 px, i64 py) {
                  const i64 y0 = std::max<i64>(py - off, top);
                  const i64 y1 = std::min<i64>(py - off + width - 1, bottom);
                  for (i64 y = y0; y <= y1; ++y) {
                      const size_t r = size_t(y - top);
                      mn[r] = std::min(mn[r], px - off);
                      mx[r] = std::max(mx[r], px - off + width - 1);
                  }
              });
    for (size_t r = 0; r < rows; ++r) {
        if (mn[r] > mx[r])
            continue;
        const i64 x0 = std::max<i64>(mn[r], box.left());
        const i64 x1 = std::min<i64>(mx[r], box.right());
        if (x0 <= x1)
            out(int(top + i64(r)), int(x0), int(x1));
    }
}

std::uint32_t* Row(QImage& img, int y) { return reinterpret_cast<std::uint32_t*>(img.scanLine(y)); }

}  // namespace

void DrawLine(QImage& img, POINT a, POINT b, int width, std::uint32_t rgb, int rop)
{
    if (img.isNull())
        return;
    if (width <= 1) {
        const i64 w = img.width(), h = img.height();
        uchar* bits = img.bits();
        const qsizetype bpl = img.bytesPerLine();
        if (a.y == b.y && a.x != b.x) {
            // A row (the grid's lines): the pixels from a towards b, b left out, in one go.
            const i64 x0 = std::max<i64>(a.x < b.x ? i64(a.x) : i64(b.x) + 1, 0);
            const i64 x1 = std::min<i64>(a.x < b.x ? i64(b.x) - 1 : i64(a.x), w - 1);
            if (a.y < 0 || a.y >= h || x0 > x1)
                return;
            std::uint32_t* row = reinterpret_cast<std::uint32_t*>(bits + i64(a.y) * bpl);
            if (rop == 13) {
                FillPixels(row + x0, size_t(x1 - x0 + 1), rgb | 0xFF000000u);
                return;
            }
            for (i64 x = x0; x <= x1; ++x)
                row[x] = Rop2(rop, rgb, row[x]);
            return;
        }
        if (a.x == b.x && a.y != b.y) {
            // A column (the grid's lines across the axis): a row apart from pixel to pixel.
            const i64 y0 = std::max<i64>(a.y < b.y ? i64(a.y) : i64(b.y) + 1, 0);
            const i64 y1 = std::min<i64>(a.y < b.y ? i64(b.y) - 1 : i64(a.y), h - 1);
            if (a.x < 0 || a.x >= w || y0 > y1)
                return;
            uchar* q = bits + y0 * bpl + i64(a.x) * 4;
            if (rop == 13) {
                const std::uint32_t v = rgb | 0xFF000000u;
                for (i64 y = y0; y <= y1; ++y, q += bpl)
                    *reinterpret_cast<std::uint32_t*>(q) = v;
                return;
            }
            for (i64 y = y0; y <= y1; ++y, q += bpl) {
                std::uint32_t& p = *reinterpret_cast<std::uint32_t*>(q);
                p = Rop2(rop, rgb, p);
            }
            return;
        }
        if (rop == 13) {  // R2_COPYPEN, the curves' mode: one store per pixel
            const std::uint32_t v = rgb | 0xFF000000u;
            VisitLine(a, b, 0, w - 1, 0, h - 1, [&](i64 x, i64 y) {
                reinterpret_cast<std::uint32_t*>(bits + y * bpl)[x] = v;
            });
            return;
        }
        VisitLine(a, b, 0, w - 1, 0, h - 1, [&](i64 x, i64 y) {
            std::uint32_t& p = reinterpret_cast<std::uint32_t*>(bits + y * bpl)[x];
            p = Rop2(rop, rgb, p);
        });
        return;
    }
    WideLine(a, b, width, img.rect(), [&](int y, int x0, int x1) {
        std::uint32_t* row = Row(img, y);
        for (int x = x0; x <= x1; ++x)
            row[x] = Rop2(rop, rgb, row[x]);
    });
}

void DrawPolylineCopy(QImage& img, const POINT* pts, int count, std::uint32_t rgb, int ox, int oy)
{
    if (count >= 2)
        DrawPolylinesCopy(img, pts, &count, &rgb, 1, POINT{ox, oy});
}

namespace {

// Vertical spans gathered a batch at a time and written a band of rows at a time, each band in
// the spans' order: a span steps a whole row per pixel, so a band of rows across many columns
// keeps the rows it touches in the cache, as the polylines' column runs do. A pixel that several
// spans cover ends in the colour of the last.
class SpanBatch {
public:
    explicit SpanBatch(QImage& img) : m_bits(img.bits()), m_bpl(img.bytesPerLine()), m_h(img.height()) {}
    ~SpanBatch() { Write(); }
    // Column x, rows lo..hi, both already inside the image.
    void Add(i64 x, i64 lo, i64 hi, std::uint32_t v)
    {
        m_batch[m_queued++] = Run{x, lo, hi, v};
        m_top = std::min(m_top, lo);
        m_bottom = std::max(m_bottom, hi);
        if (m_queued == kBatch)
            Write();
    }

private:
    struct Run {
        i64 x, lo, hi;
        std::uint32_t v;
    };
    static constexpr int kBatch = 64;
    static constexpr i64 kBand = 16;

    void Write()
    {
        for (i64 band = m_top; band <= m_bottom; band += kBand) {
            const i64 end = std::min(band + kBand - 1, m_bottom);
            for (int k = 0; k < m_queued; ++k) {
                const Run& r = m_batch[k];
                const i64 y0 = std::max(r.lo, band), y1 = std::min(r.hi, end);
                uchar* p = m_bits + y0 * m_bpl + r.x * 4;
                for (i64 y = y0; y <= y1; ++y, p += m_bpl)
                    *reinterpret_cast<std::uint32_t*>(p) = r.v;
            }
        }
        m_queued = 0;
        m_top = m_h;
        m_bottom = -1;
    }

    uchar* m_bits;
    qsizetype m_bpl;
    i64 m_h;
    Run m_batch[kBatch];
    int m_queued = 0;
    i64 m_top = m_h, m_bottom = -1;
};


// The column runs a sequence of polylines covers, as DrawLine steps its segments (each without
// its end pixel), in the order the segments make them: out(x, lo, hi, v) for rows lo..hi of
// column x in colour v, inside the w by h image once moved by -origin. Successive pixels of one
// colour in one column join into one run.
template <class Emit>
void ForEachColumnRun(const POINT* pts, const int* counts, const std::uint32_t* rgb, int runs, POINT origin,
                      i64 w, i64 h, Emit&& out)
{
    // The open run: rows lo..hi of column x in colour v.
    bool open = false;
    i64 x = 0, lo = 0, hi = 0;
    std::uint32_t v = 0, colour = 0;
    auto flush = [&] {
        if (open)
            out(x, lo, hi, colour);
        open = false;
    };
    auto run = [&](i64 px, i64 y0, i64 y1) {
        if (px < 0 || px >= w)
            return;
        y0 = std::max<i64>(y0, 0);
        y1 = std::min<i64>(y1, h - 1);
        if (y0 > y1)
            return;
        if (open && px == x && colour == v && y0 <= hi + 1 && y1 >= lo - 1) {
            lo = std::min(lo, y0);
            hi = std::max(hi, y1);
            return;
        }
        flush();
        open = true;
        x = px;
        lo = y0;
        hi = y1;
        colour = v;
    };
    const POINT* p = pts;
    for (int r = 0; r < runs; p += std::max(0, counts[r]), ++r) {
        v = rgb[r] | 0xFF000000u;
        for (int i = 0; i + 1 < counts[r]; ++i) {
            const POINT a{p[i].x - origin.x, p[i].y - origin.y};
            const POINT b{p[i + 1].x - origin.x, p[i + 1].y - origin.y};
            if (!NeighbourColumnStroke(a, b, run))
                VisitLineColumns(a, b, 0, w - 1, 0, h - 1, run);
        }
    }
    flush();
}

// A stable counting sort of items by key(item) in 0..keys-1: order lists the items' indices
// key by key, each key's in the items' order, and firstOf[k]..firstOf[k + 1] is key k's part of it.
template <class Item, class Key>
void StableOrderByKey(const std::vector<Item>& items, i64 keys, Key&& key, std::vector<int>& firstOf,
                      std::vector<int>& order)
{
    firstOf.assign(size_t(keys) + 1, 0);
    for (const Item& item : items)
        ++firstOf[size_t(key(item)) + 1];
    for (i64 k = 0; k < keys; ++k)
        firstOf[size_t(k) + 1] += firstOf[size_t(k)];
    order.resize(items.size());
    thread_local std::vector<int> next;
    next.assign(firstOf.begin(), firstOf.end() - 1);
    for (size_t i = 0; i < items.size(); ++i)
        order[size_t(next[size_t(key(items[i]))]++)] = int(i);
}

}  // namespace

void DrawPolylinesCopy(QImage& img, const POINT* pts, const int* counts,
                       const std::uint32_t* rgb, int runs, POINT origin)
{
    if (img.isNull() || !pts || !counts || !rgb || runs <= 0)
        return;
    // Each run keeps its polyline's colour and the batch writes each band in the order the runs
    // were made, so a pixel that several runs cover ends in the colour of the last, as when the
    // polylines are drawn one by one.
    SpanBatch batch(img);
    ForEachColumnRun(pts, counts, rgb, runs, origin, img.width(), img.height(),
                     [&](i64 x, i64 lo, i64 hi, std::uint32_t v) { batch.Add(x, lo, hi, v); });
}

namespace {

// DrawPolylinesCopyOnce for runs of any shape: every column run in a list, ordered by column,
// each column's runs cut to the rows no later run covers, the pieces written a band of rows at a
// time.
void DrawAnyPolylinesCopyOnce(QImage& img, const POINT* pts, const int* counts,
                              const std::uint32_t* rgb, int runs, POINT origin)
{
    const i64 w = img.width(), h = img.height();
    uchar* bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    struct Run {
        i64 x, lo, hi;
        std::uint32_t v;
    };
    // Kept for the thread's next call: a pass draws its curves every time.
    thread_local std::vector<Run> made, pieces;
    thread_local std::vector<int> firstOf, order;
    thread_local std::vector<std::pair<i64, i64>> painted, merged;
    made.clear();

    // 1. The column runs in the order DrawPolylinesCopy makes them, each a column's rows lo..hi
    //    in its polyline's colour.
    ForEachColumnRun(pts, counts, rgb, runs, origin, w, h,
                     [&](i64 x, i64 lo, i64 hi, std::uint32_t v) { made.push_back(Run{x, lo, hi, v}); });
    if (made.empty())
        return;

    // 2. The runs of each column in the order they were made.
    StableOrderByKey(made, w, [](const Run& r) { return r.x; }, firstOf, order);

    // 3. Each column from its last run back: a run keeps only the rows no later run covers.
    pieces.clear();
    for (i64 c = 0; c < w; ++c) {
        const int from = firstOf[size_t(c)], to = firstOf[size_t(c) + 1];
        if (from == to)
            continue;
        painted.clear();  // rows already given their colour, ascending and apart
        for (int k = to - 1; k >= from; --k) {
            const Run& r = made[size_t(order[size_t(k)])];
            i64 y = r.lo;
            for (const auto& [a, b] : painted) {
                if (b < y)
                    continue;
                if (a > r.hi)
                    break;
                if (a > y)
                    pieces.push_back(Run{c, y, a - 1, r.v});
                y = b + 1;
                if (y > r.hi)
                    break;
            }
            if (y <= r.hi)
                pieces.push_back(Run{c, y, r.hi, r.v});
            // The run joins the painted rows.
            merged.clear();
            bool placed = false;
            for (const auto& iv : painted) {
                if (iv.second + 1 < r.lo) {
                    merged.push_back(iv);
                } else if (iv.first > r.hi + 1) {
                    if (!placed)
                        merged.emplace_back(r.lo, r.hi);
                    placed = true;
                    merged.push_back(iv);
                } else if (placed) {
                    merged.back().second = std::max(merged.back().second, iv.second);
                } else {
                    merged.emplace_back(std::min(iv.first, r.lo), std::max(iv.second, r.hi));
                    placed = true;
                }
            }
            if (!placed)
                merged.emplace_back(r.lo, r.hi);
            painted.swap(merged);
        }
    }

    // 4. The pieces, which cover no pixel twice, a band of rows at a time across the image: a
    //    column's piece steps a whole row (a page of memory at full-HD widths) per pixel, and a
    //    band keeps the pages of its rows at hand for every piece that crosses it. Bands of 32
    //    rows (a quarter of a megabyte at full-HD widths) break the tall pieces of a dense curve
    //    half as often as bands of 16 and wrote the pane's curves about a tenth faster.
    constexpr i64 kBand = 32;
    const i64 bands = (h + kBand - 1) / kBand;
    // Now the pieces by the band of their first row.
    StableOrderByKey(pieces, bands, [](const Run& r) { return r.lo / kBand; }, firstOf, order);
    thread_local std::vector<int> active;
    active.clear();
    for (i64 b = 0; b < bands; ++b) {
        for (int k = firstOf[size_t(b)]; k < firstOf[size_t(b) + 1]; ++k)
            active.push_back(order[size_t(k)]);
        const i64 top = b * kBand, end = std::min(top + kBand - 1, h - 1);
        size_t kept = 0;
        for (const int i : active) {
            const Run& r = pieces[size_t(i)];
            const i64 y0 = std::max(r.lo, top), y1 = std::min(r.hi, end);
            uchar* q = bits + y0 * bpl + r.x * 4;
            for (i64 y = y0; y <= y1; ++y, q += bpl)
                *reinterpret_cast<std::uint32_t*>(q) = r.v;
            if (r.hi > end)
                active[kept++] = i;
        }
        active.resize(kept);
    }
}

// Stores v in n pixels of a column from q down, bpl bytes apart: four a turn of the loop, whose
// addresses are q plus one, two and three rows (a plain loop spends four instructions a pixel
// on its counting).
inline void StoreDown(uchar* q, qsizetype bpl, i64 n, std::uint32_t v)
{
    const qsizetype bpl3 = 3 * bpl, bpl4 = 4 * bpl;
    for (; n >= 4; n -= 4, q += bpl4) {
        *reinterpret_cast<std::uint32_t*>(q) = v;
        *reinterpret_cast<std::uint32_t*>(q + bpl) = v;
        *reinterpret_cast<std::uint32_t*>(q + 2 * bpl) = v;
        *reinterpret_cast<std::uint32_t*>(q + bpl3) = v;
    }
    for (; n > 0; --n, q += bpl)
        *reinterpret_cast<std::uint32_t*>(q) = v;
}

#if defined(__SSE2__)
// Rows from..to of four neighbouring columns starting at base: a row's pixel of lane k in colour
// where lane k's run los[k]..his[k] covers the row, as it was elsewhere; the rows allLo..allHi,
// which every lane covers, stored whole.
[[gnu::always_inline]] inline void StoreFourColumns(uchar* base, qsizetype bpl, __m128i los, __m128i his, __m128i colour,
                             i64 from, i64 to, i64 allLo, i64 allHi)
{
    auto masked = [&](i64 y0, i64 y1) {
        uchar* p = base + y0 * bpl;
        for (i64 y = y0; y <= y1; ++y, p += bpl) {
            const __m128i row = _mm_set1_epi32(std::int32_t(y));
            // The lanes whose run leaves row y out keep their pixel.
            const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(los, row), _mm_cmpgt_epi32(row, his));
            __m128i* q = reinterpret_cast<__m128i*>(p);
            _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(out, _mm_loadu_si128(q)),
                                             _mm_andnot_si128(out, colour)));
        }
    };
    const i64 a = std::max(allLo, from), b = std::min(allHi, to);
    if (a > b) {
        masked(from, to);
        return;
    }
    masked(from, a - 1);
    uchar* p = base + a * bpl;
    for (i64 y = a; y <= b; ++y, p += bpl)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), colour);
    masked(b + 1, to);
}
#endif

int g_widestColumnWrite = 16;  // LimitColumnWrites

// The widest column write the processor has (16: AVX-512's masked store of sixteen columns;
// 8: AVX2, eight columns a store; else 4), at most LimitColumnWrites' width.
int ColumnWriteWidth()
{
#if MARVOLET_RASTER_WIDE
    static const int widest = __builtin_cpu_supports("avx512f") ? 16 : __builtin_cpu_supports("avx2") ? 8 : 4;
#else
    constexpr int widest = 4;
#endif
    return std::min(widest, g_widestColumnWrite);
}

#if MARVOLET_RASTER_WIDE
// The code below is compiled for AVX-512 whatever the rest of the file is built for; it runs
// only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif

// Rows y0..y1 of sixteen neighbouring columns from base (column k at base + 4 k): a row's pixel
// of lane k in v where lo[k] <= row <= hi[k], the others left as they are; one masked store a
// row, which reads nothing.
void StoreSixteenColumns(uchar* base, qsizetype bpl, const std::int32_t* lo, const std::int32_t* hi, i64 y0, i64 y1,
                         std::uint32_t v)
{
    const __m512i los = _mm512_loadu_si512(lo), his = _mm512_loadu_si512(hi);
    const __m512i colour = _mm512_set1_epi32(int(v));
    uchar* p = base + y0 * bpl;
    for (i64 y = y0; y <= y1; ++y, p += bpl) {
        const __m512i row = _mm512_set1_epi32(std::int32_t(y));
        const __mmask16 in = _mm512_cmple_epi32_mask(los, row) & _mm512_cmple_epi32_mask(row, his);
        _mm512_mask_storeu_epi32(p, in, colour);
    }
}

#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// The same for eight columns with AVX2: a row's eight pixels read, the lanes' put over them and
// stored back (AVX2's masked store is slow on some processors).
void StoreEightColumns(uchar* base, qsizetype bpl, const std::int32_t* lo, const std::int32_t* hi, i64 y0, i64 y1,
                       std::uint32_t v)
{
    const __m256i los = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo));
    const __m256i his = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi));
    const __m256i colour = _mm256_set1_epi32(int(v));
    uchar* p = base + y0 * bpl;
    for (i64 y = y0; y <= y1; ++y, p += bpl) {
        const __m256i row = _mm256_set1_epi32(std::int32_t(y));
        const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(los, row), _mm256_cmpgt_epi32(row, his));
        __m256i* q = reinterpret_cast<__m256i*>(p);
        _mm256_storeu_si256(q, _mm256_blendv_epi8(colour, _mm256_loadu_si256(q), out));
    }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// The shapes under curves and the curves' runs over them, a band of rows at a time: column x's
// run of curve r is rows[x * runs + r] (members lo and hi, none where lo > hi, inside the
// image), curves first..last hold every run, and writeShapes(c0, c1, y0, y1) writes the shapes'
// pixels of rows y0..y1 of columns c0..c1. The runs of four neighbouring columns go out a row
// at a time, one store of four pixels for each row, in the colour of the last run that covers
// each pixel (the rows that the last curve covers in all four are stored whole); where the four
// columns' runs lie apart (a curve that jumps from column to column) the runs are stored down
// their columns in turn. Either way a pixel ends in the colour of the last curve over it, as
// when the curves are drawn one after the other; the runs need not be cut into pieces that
// cover no pixel twice, nor the pieces sorted by band.
// With kGroup 16 (where the processor has AVX-512) the groups are sixteen columns from a
// multiple of sixteen (64 bytes of a row), and a row of a group's curve is one masked store,
// which reads nothing: a noisy curve's neighbouring columns reach most of the same rows, so a
// group of sixteen goes through few more rows than a group of four, for four times the pixels.
// With kGroup 8 (AVX2) they are eight columns from a multiple of eight, a row one store.
template <int kGroup, class Rows, class Shapes>
void WriteRunsUnderShapes(QImage& img, const Rows* rows, int runs, const std::uint32_t* rgb, i64 first,
                          i64 last, const QRect& shapesIn, Shapes&& writeShapes, const QRect* stale = nullptr,
                          int staleCount = -1)
{
    static_assert(kGroup == 4 || kGroup == 8 || kGroup == 16);
    const i64 w = img.width();
    uchar* const bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    // A curve's runs in a group of columns (empty lanes hold lo > hi).
    struct alignas(64) Lanes {
        std::int32_t lo[kGroup], hi[kGroup];
        std::int32_t top, bottom;  // the rows it covers in any of the columns
        std::int32_t allLo, allHi;  // and in all of them (none where allLo > allHi)
        std::uint32_t v;
    };
    struct Group {
        i64 x0;
        int lanes;
        std::int32_t top, bottom;  // the rows any run of the group covers
        int from, count;  // its curves' lanes, in the order they are drawn
        bool rowWise;
    };
    thread_local std::vector<Lanes> lanes;
    thread_local std::vector<Group> groups;
    lanes.clear();
    groups.clear();
    i64 top = shapesIn.isEmpty() ? INT_MAX : shapesIn.top();
    i64 bottom = shapesIn.isEmpty() ? -1 : shapesIn.bottom();
    for (i64 x0 = kGroup > 4 ? first / kGroup * kGroup : first; x0 <= last; x0 += kGroup) {
        Group g{x0, int(std::min<i64>(kGroup, w - x0)), INT32_MAX, -1, int(lanes.size()), 0, false};
        i64 pixels = 0;
        // From the last curve back to the first: while the rows the later curves cover in a
        // column are one run, an earlier curve's rows there are cut to the part that reaches out
        // of that run (all of them are drawn over again after it).
        std::int32_t laterLo[kGroup], laterHi[kGroup];
        bool oneRun[kGroup];
        for (int k = 0; k < kGroup; ++k) {
            laterLo[k] = 1;
            laterHi[k] = 0;
            oneRun[k] = true;
        }
        for (int r = runs - 1; r >= 0; --r) {
            Lanes l{};
            bool all = true;
            l.top = INT32_MAX;
            l.bottom = -1;
            std::int32_t lo = INT32_MIN, hi = INT32_MAX;
            for (int k = 0; k < kGroup; ++k) {
                l.lo[k] = 1;
                l.hi[k] = 0;
                if (k < g.lanes) {
                    const auto& run = rows[(x0 + k) * runs + r];
                    std::int32_t a = run.lo, b = run.hi;
                    if (a <= b && oneRun[k]) {
                        const std::int32_t u0 = laterLo[k], u1 = laterHi[k];
                        if (u0 > u1) {
                            laterLo[k] = a;
                            laterHi[k] = b;
                        } else {
                            if (a <= u1 + 1 && b >= u0 - 1) {
                                laterLo[k] = std::min(u0, a);
                                laterHi[k] = std::max(u1, b);
                            } else {
                                oneRun[k] = false;
                            }
                            if (a >= u0 && b <= u1) {
                                a = 1;  // hidden
                                b = 0;
                            } else if (a < u0 && b >= u0 && b <= u1) {
                                b = u0 - 1;
                            } else if (a >= u0 && a <= u1 && b > u1) {
                                a = u1 + 1;
                            }
                        }
                    }
                    if (a <= b) {
                        l.lo[k] = a;
                        l.hi[k] = b;
                        pixels += i64(b) - a + 1;
                        l.top = std::min(l.top, a);
                        l.bottom = std::max(l.bottom, b);
                        lo = std::max(lo, a);
                        hi = std::min(hi, b);
                        continue;
                    }
                }
                all = false;
            }
            if (l.top > l.bottom)
                continue;
            l.v = rgb[r] | 0xFF000000u;
            l.allLo = all ? lo : 1;
            l.allHi = all ? hi : 0;
            g.top = std::min(g.top, l.top);
            g.bottom = std::max(g.bottom, l.bottom);
            lanes.push_back(l);
            ++g.count;
        }
        std::reverse(lanes.begin() + g.from, lanes.end());  // in the order they are drawn
        if (g.count == 0)
            continue;
#if defined(__SSE2__)
        g.rowWise = g.lanes == kGroup && 2 * (i64(g.bottom) - g.top + 1) <= pixels;
#endif
        top = std::min<i64>(top, g.top);
        bottom = std::max<i64>(bottom, g.bottom);
        groups.push_back(g);
    }
    constexpr i64 kBand = 32;
    int nextStale = 0;  // the first part of stale that ends in this band or below it
    for (i64 band = top / kBand * kBand; band <= bottom; band += kBand) {
        const i64 end = band + kBand - 1;
        if (!shapesIn.isEmpty() && band <= shapesIn.bottom() && end >= shapesIn.top()) {
            if (staleCount < 0) {
                writeShapes(shapesIn.left(), shapesIn.right(), band, end);
            } else {
                // Only where the image no longer holds the shapes.
                while (nextStale < staleCount && stale[nextStale].bottom() < band)
                    ++nextStale;
                for (int k = nextStale; k < staleCount && stale[k].top() <= end; ++k) {
                    const QRect& r = stale[k];
                    const i64 c0 = std::max<i64>(r.left(), shapesIn.left());
                    const i64 c1 = std::min<i64>(r.right(), shapesIn.right());
                    const i64 y0 = std::max<i64>(r.top(), band), y1 = std::min<i64>(r.bottom(), end);
                    if (c0 <= c1 && y0 <= y1)
                        writeShapes(c0, c1, y0, y1);
                }
            }
        }
        for (const Group& g : groups) {
            if (g.bottom < band || g.top > end)
                continue;
            const i64 y0 = std::max<i64>(g.top, band), y1 = std::min<i64>(g.bottom, end);
            const Lanes* const ls = lanes.data() + g.from;
            uchar* const base = bits + g.x0 * 4;
            if (!g.rowWise) {
                for (int c = 0; c < g.count; ++c)
                    for (int k = 0; k < g.lanes; ++k) {
                        const i64 lo = std::max<i64>(ls[c].lo[k], y0), hi = std::min<i64>(ls[c].hi[k], y1);
                        if (lo <= hi)
                            StoreDown(base + lo * bpl + k * 4, bpl, hi - lo + 1, ls[c].v);
                    }
                continue;
            }
#if MARVOLET_RASTER_WIDE
            if constexpr (kGroup > 4) {
                for (int c = 0; c < g.count; ++c) {
                    const Lanes& l = ls[c];
                    const i64 from = std::max<i64>(l.top, y0), to = std::min<i64>(l.bottom, y1);
                    if (from > to)
                        continue;
                    if constexpr (kGroup == 16)
                        StoreSixteenColumns(base, bpl, l.lo, l.hi, from, to, l.v);
                    else
                        StoreEightColumns(base, bpl, l.lo, l.hi, from, to, l.v);
                }
                continue;
            }
#endif
#if defined(__SSE2__)
            if constexpr (kGroup == 4) {
                // Curve by curve in the order they are drawn, each over the rows it reaches in the
                // group: where it covers all four columns a row is stored whole, elsewhere its lanes
                // are put over the row's pixels.
                for (int c = 0; c < g.count; ++c) {
                    const Lanes& l = ls[c];
                    const i64 from = std::max<i64>(l.top, y0), to = std::min<i64>(l.bottom, y1);
                    if (from > to)
                        continue;
                    StoreFourColumns(base, bpl, _mm_load_si128(reinterpret_cast<const __m128i*>(l.lo)),
                                     _mm_load_si128(reinterpret_cast<const __m128i*>(l.hi)),
                                     _mm_set1_epi32(std::int32_t(l.v)), from, to, l.allLo, l.allHi);
                }
            }
#endif
        }
    }
}

// The rows of each column that one polyline covers, as DrawLine steps its segments (each
// without its end pixel), for a polyline whose x never turns back: out(x, lo, hi) once for each
// column with rows lo..hi inside the w by h image (moved by -origin first), in the order the
// polyline walks them. Successive pixels of a line are neighbours and a segment's left-out end
// is the first pixel of the next, so the pixels of one column follow each other a row apart and
// their rows are one run. false when x turns back (a column could then be visited twice, with
// rows apart), and what was given before is of no use.
template <class Emit>
bool ForEachColumnOfForwardCurve(const POINT* p, int count, POINT origin, i64 w, i64 h, Emit&& out)
{
    // The open column's rows, taken whole and cut to the image when the column is left: the cut
    // of the whole run is the run of the cut rows, so a piece that VisitLineColumns cut already
    // joins the others as well.
    bool open = false;
    i64 x = 0, lo = 0, hi = 0;
    auto close = [&] {
        if (x < 0 || x >= w)
            return;
        const i64 y0 = std::max<i64>(lo, 0), y1 = std::min<i64>(hi, h - 1);
        if (y0 <= y1)
            out(x, y0, y1);
    };
    auto run = [&](i64 px, i64 y0, i64 y1) {
        if (open && px == x) {
            lo = std::min(lo, y0);
            hi = std::max(hi, y1);
            return;
        }
        if (open)
            close();
        open = true;
        x = px;
        lo = y0;
        hi = y1;
    };
    int direction = 0;  // the sign of the first change of x
    for (int i = 0; i + 1 < count; ++i) {
        const POINT a{p[i].x - origin.x, p[i].y - origin.y};
        const POINT b{p[i + 1].x - origin.x, p[i + 1].y - origin.y};
        const i64 dx = i64(b.x) - a.x;
        if (dx != 0) {
            const int d = dx > 0 ? 1 : -1;
            if (direction == -d)
                return false;
            direction = d;
        }
        if (!NeighbourColumnStroke(a, b, run))
            VisitLineColumns(a, b, 0, w - 1, 0, h - 1, run);
    }
    if (open)
        close();
    return true;
}

// DrawPolylinesCopyOnce for polylines whose x never turns back (each may run either way): each
// covers one run of rows in a column, so a column's colours are at most one run a polyline,
// kept in a table of columns, and every column is written as it comes, its last polyline's run
// whole and each earlier one's without the rows of those after it. false, with nothing drawn,
// when a polyline's x turns back.
// With under, its shapes go under the curves, written with them band by band, and the curves
// are the polylines followed by spanCount curves of column spans (WriteRunsUnderShapes).
bool DrawForwardPolylinesCopyOnce(QImage& img, const POINT* pts, const int* counts,
                                  const std::uint32_t* rgb, int polylines, POINT origin,
                                  const BoxUnder* under = nullptr, const SpanCurve* spans = nullptr,
                                  int spanCount = 0)
{
    const i64 w = img.width(), h = img.height();
    struct Rows {
        std::int32_t lo, hi;  // none where lo > hi
    };
    const int runs = polylines + spanCount;
    // Kept for the thread's next call: column x's run of curve r is rows[x * runs + r].
    thread_local std::vector<Rows> rows;
    thread_local std::vector<Rows> painted;
    thread_local std::vector<std::uint32_t> colours;
    rows.assign(size_t(w) * size_t(runs), Rows{1, 0});
    painted.resize(size_t(runs));
    colours.assign(rgb, rgb + polylines);
    i64 first = w, last = -1;  // the columns given rows
    const POINT* p = pts;
    for (int r = 0; r < polylines; p += std::max(0, counts[r]), ++r) {
        Rows* column = rows.data() + r;
        const bool forward = ForEachColumnOfForwardCurve(p, counts[r], origin, w, h, [&](i64 x, i64 lo, i64 hi) {
            column[x * runs] = Rows{std::int32_t(lo), std::int32_t(hi)};
            first = std::min(first, x);
            last = std::max(last, x);
        });
        if (!forward)
            return false;
    }
    for (int k = 0; k < spanCount; ++k) {
        const SpanCurve& c = spans[k];
        Rows* column = rows.data() + polylines + k;
        colours.push_back(c.rgb);
        for (int i = 0; i < c.columns; ++i) {
            const i64 x = i64(c.x0) + i - origin.x;
            const i64 lo = std::max<i64>(i64(c.tops[i]) - origin.y, 0);
            const i64 hi = std::min<i64>(i64(c.bottoms[i]) - origin.y, h - 1);
            if (x < 0 || x >= w || lo > hi)
                continue;
            column[x * runs] = Rows{std::int32_t(lo), std::int32_t(hi)};
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    rgb = colours.data();
    if (under && under->columnTops && under->columnBottoms) {
        for (i64 x = 0; x < w; ++x) {
            std::int32_t lo = 1, hi = 0;
            if (x >= first && x <= last) {
                const Rows* column = rows.data() + x * runs;
                lo = INT32_MAX;
                hi = INT32_MIN;
                for (int r = 0; r < runs; ++r)
                    if (column[r].lo <= column[r].hi) {
                        lo = std::min(lo, column[r].lo);
                        hi = std::max(hi, column[r].hi);
                    }
                if (lo > hi) {
                    lo = 1;
                    hi = 0;
                }
            }
            under->columnTops[x] = lo;
            under->columnBottoms[x] = hi;
        }
    }
    // The shapes' pixels inside the image.
    QRect shapesIn;
    for (int k = 0; under && k < under->count; ++k)
        shapesIn |= under->shapes[k].rect.intersected(img.rect());
    uchar* const bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    // A rectangle after the first shape that fills its inside with the first one's brush, all of
    // it inside the first one's inside (a bar over the plot box), leaves there the colour the
    // first one wrote, but for what a later shape writes: so neither it nor a shape between the
    // two writes there (what they would write is covered anyway), and the first one's fill
    // stands for them. clears[k] is shape k's inside when it is such a rectangle, and shape k's
    // pixels inside clears[e] of the later shapes e = cutBy[cutFrom[k]..cutFrom[k + 1]) (by
    // their left column) are left out; the first shape writes all of its own.
    thread_local std::vector<QRect> clears;
    thread_local std::vector<int> cutFrom, cutBy;
    const int shapeCount = under ? under->count : 0;
    clears.assign(size_t(shapeCount), QRect());
    cutFrom.assign(size_t(shapeCount) + 1, 0);
    cutBy.clear();
    if (shapeCount > 1) {
        // Plain comparisons: QRect's intersects and contains are calls into Qt.
        const BoxShape& base = under->shapes[0];
        const QRect& b = base.rect;
        const int bl = b.left() + 1, bt = b.top() + 1, br = b.right() - 1, bb = b.bottom() - 1;
        bool any = false;
        for (int k = 1; k < shapeCount && bl <= br && bt <= bb; ++k) {
            const BoxShape& shape = under->shapes[k];
            const QRect& o = shape.rect;
            const int l = o.left() + 1, t = o.top() + 1, r = o.right() - 1, m = o.bottom() - 1;
            if (l <= r && t <= m && (shape.brush | 0xFF000000u) == (base.brush | 0xFF000000u) && l >= bl &&
                r <= br && t >= bt && m <= bb) {
                clears[size_t(k)] = QRect(QPoint(l, t), QPoint(r, m));
                any = true;
            }
        }
        for (int k = 1; k < shapeCount && any; ++k) {
            cutFrom[size_t(k)] = int(cutBy.size());
            const QRect& o = under->shapes[k].rect;
            for (int e = k + 1; e < shapeCount; ++e) {
                const QRect& c = clears[size_t(e)];
                if (!c.isEmpty() && c.left() <= o.right() && o.left() <= c.right() && c.top() <= o.bottom() &&
                    o.top() <= c.bottom())
                    cutBy.push_back(e);
            }
            std::sort(cutBy.begin() + cutFrom[size_t(k)], cutBy.end(),
                      [](int a, int b) { return clears[size_t(a)].left() < clears[size_t(b)].left(); });
        }
        for (int k = any ? shapeCount : 1; k <= shapeCount; ++k)
            cutFrom[size_t(k)] = int(cutBy.size());
    }
    const QRect* const clearsOf = clears.data();
    const int* const cutsFrom = cutFrom.data();
    const int* const cuts = cutBy.data();
    // Row y's pixels x0..x1 in v of a shape whose later clearing shapes are cuts[c0..c1), but
    // for those they clear.
    auto put = [&](int c0, int c1, i64 y, i64 x0, i64 x1, std::uint32_t v) {
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
        for (int c = c0; c < c1 && x0 <= x1; ++c) {
            const QRect& e = clearsOf[cuts[c]];
            if (y < e.top() || y > e.bottom() || e.right() < x0)
                continue;
            if (e.left() > x1)
                break;
            if (e.left() > x0)
                FillPixels(row + x0, size_t(e.left() - x0), v);
            x0 = std::max<i64>(x0, i64(e.right()) + 1);
        }
        if (x0 <= x1)
            FillPixels(row + x0, size_t(x1 - x0 + 1), v);
    };
    // Column x's rows t..b of shape k in v, but for those a later shape clears.
    thread_local std::vector<std::pair<int, int>> apart;
    auto putDown = [&](int c0, int c1, i64 x, i64 t, i64 b, std::uint32_t v) {
        apart.clear();
        for (int c = c0; c < c1; ++c) {
            const QRect& e = clearsOf[cuts[c]];
            if (e.left() <= x && x <= e.right() && e.top() <= b && e.bottom() >= t)
                apart.emplace_back(e.top(), e.bottom());
        }
        std::sort(apart.begin(), apart.end());
        for (const auto& [top, bottom] : apart) {
            if (top > t)
                StoreDown(bits + t * bpl + x * 4, bpl, std::min<i64>(top - 1, b) - t + 1, v);
            t = std::max<i64>(t, i64(bottom) + 1);
            if (t > b)
                return;
        }
        StoreDown(bits + t * bpl + x * 4, bpl, b - t + 1, v);
    };
    // The shapes in rows y0..y1 of columns c0..c1 (a band), in turn, before the curves there:
    // each as Rectangle draws it with a thin pen. With cuts (std::true_type), bars that fill with
    // the first shape's brush inside it leave their inside to that fill, and what they cover is
    // left out of the shapes before them; without, every pixel of a shape is written as it comes.
    auto writeShapesWith = [&](auto withCuts, i64 c0, i64 c1, i64 y0, i64 y1) {
        constexpr bool kCuts = decltype(withCuts)::value;
        const QRect part = QRect(QPoint(int(c0), int(y0)), QPoint(int(c1), int(y1))).intersected(img.rect());
        for (int k = 0; k < under->count; ++k) {
            const BoxShape& shape = under->shapes[k];
            const QRect& o = shape.rect;
            const QRect in = o.intersected(part);
            if (in.isEmpty())
                continue;
            const std::uint32_t pen = shape.pen | 0xFF000000u, brush = shape.brush | 0xFF000000u;
            const bool clear = kCuts && !clearsOf[k].isEmpty();
            const int s0 = kCuts ? cutsFrom[k] : 0, s1 = kCuts ? cutsFrom[k + 1] : 0;
            const bool cut = kCuts && s0 != s1;
            const i64 b0 = in.left(), b1 = in.right();
            if (in.width() == 1 && !clear) {  // an upright line, or a column of a shape
                const std::uint32_t v = b0 == o.left() || b0 == o.right() ? pen : brush;
                const i64 t = in.top(), b = in.bottom();
                if (v == pen || (t != o.top() && b != o.bottom())) {
                    if (cut)
                        putDown(s0, s1, b0, t, b, v);
                    else
                        StoreDown(bits + t * bpl + b0 * 4, bpl, b - t + 1, v);
                    continue;
                }
            }
            for (i64 y = in.top(); y <= in.bottom(); ++y) {
                std::uint32_t* row = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
                if (y == o.top() || y == o.bottom()) {
                    if (cut)
                        put(s0, s1, y, b0, b1, pen);
                    else
                        FillPixels(row + b0, size_t(b1 - b0 + 1), pen);
                    continue;
                }
                const i64 i0 = std::max<i64>(b0, o.left() + 1), i1 = std::min<i64>(b1, o.right() - 1);
                if (i0 <= i1 && !clear) {
                    if (cut) {
                        put(s0, s1, y, i0, i1, brush);
                    } else {
                        const i64 next = std::min<i64>(y + 2, in.bottom());
                        FillPixelsAhead(row + i0, size_t(i1 - i0 + 1), brush,
                                        reinterpret_cast<const std::uint32_t*>(bits + next * bpl) + i0);
                    }
                }
                if (b0 <= o.left() && o.left() <= b1) {
                    if (cut)
                        put(s0, s1, y, o.left(), o.left(), pen);
                    else
                        row[o.left()] = pen;
                }
                if (b0 <= o.right() && o.right() <= b1) {
                    if (cut)
                        put(s0, s1, y, o.right(), o.right(), pen);
                    else
                        row[o.right()] = pen;
                }
            }
        }
    };
    auto writeShapes = [&](i64 c0, i64 c1, i64 y0, i64 y1) { writeShapesWith(std::false_type{}, c0, c1, y0, y1); };
    auto writeShapesCut = [&](i64 c0, i64 c1, i64 y0, i64 y1) { writeShapesWith(std::true_type{}, c0, c1, y0, y1); };
    if (under) {
        // kGroup columns a row: sixteen with AVX-512, eight with AVX2, else four.
        auto write = [&](auto group) {
            constexpr int kGroup = decltype(group)::value;
            if (!cutBy.empty())
                WriteRunsUnderShapes<kGroup>(img, rows.data(), runs, rgb, first, last, shapesIn, writeShapesCut,
                                             under->stale, under->staleCount);
            else
                WriteRunsUnderShapes<kGroup>(img, rows.data(), runs, rgb, first, last, shapesIn, writeShapes,
                                             under->stale, under->staleCount);
        };
#if MARVOLET_RASTER_WIDE
        const int width = ColumnWriteWidth();
        if (width >= 16) {
            write(std::integral_constant<int, 16>{});
            return true;
        }
        if (width >= 8) {
            write(std::integral_constant<int, 8>{});
            return true;
        }
#endif
        write(std::integral_constant<int, 4>{});
        return true;
    }
    // The pieces of a tile of columns, written a band of rows at a time: straight down every
    // column, a tall column's stores each reach a page of their own (a row of a full-HD image is
    // about two pages), which cost more time than their count; a band of a tile touches few.
    struct Piece {
        std::int32_t x, lo, hi;
        std::uint32_t v;
    };
    constexpr i64 kTile = 64, kBand = 32;
    thread_local std::vector<Piece> tile;
    tile.clear();
    i64 tileTop = h, tileBottom = -1;
    // The pieces cover no pixel twice, so a band may take them in any order: each joins the
    // band it starts in and stays until it ends.
    thread_local std::vector<int> firstOf, order, active;
    auto writeTile = [&] {
        const i64 b0 = tileTop / kBand, bands = tileBottom / kBand - b0 + 1;
        if (bands > 0)
            StableOrderByKey(tile, bands, [&](const Piece& pc) { return pc.lo / kBand - b0; },
                             firstOf, order);
        active.clear();
        for (i64 b = 0; b < bands; ++b) {
            for (int k = firstOf[size_t(b)]; k < firstOf[size_t(b) + 1]; ++k)
                active.push_back(order[size_t(k)]);
            const i64 band = (b0 + b) * kBand, end = band + kBand - 1;
            size_t kept = 0;
            for (const int i : active) {
                const Piece& pc = tile[size_t(i)];
                const i64 y0 = std::max<i64>(pc.lo, band), y1 = std::min<i64>(pc.hi, end);
                StoreDown(bits + y0 * bpl + i64(pc.x) * 4, bpl, y1 - y0 + 1, pc.v);
                if (pc.hi > end)
                    active[kept++] = i;
            }
            active.resize(kept);
        }
        tile.clear();
        tileTop = h;
        tileBottom = -1;
    };
    for (i64 x = first; x <= last; ++x) {
        const Rows* column = rows.data() + x * runs;
        if (x % kTile == 0 && x > first)
            writeTile();
        auto write = [&](i64 lo, i64 hi, std::uint32_t v) {
            tile.push_back(Piece{std::int32_t(x), std::int32_t(lo), std::int32_t(hi), v});
            tileTop = std::min(tileTop, lo);
            tileBottom = std::max(tileBottom, hi);
        };
        // The rows given their colour, ascending, apart and not touching.
        int n = 0;
        for (int r = runs - 1; r >= 0; --r) {
            const Rows run = column[r];
            if (run.lo > run.hi)
                continue;
            const std::uint32_t v = rgb[r] | 0xFF000000u;
            i64 y = run.lo;
            int at = 0;  // the first painted rows that reach run.lo - 1 or further
            while (at < n && painted[size_t(at)].hi + 1 < run.lo)
                ++at;
            int k = at;
            for (; k < n && painted[size_t(k)].lo <= run.hi + 1; ++k) {
                if (painted[size_t(k)].lo > y)
                    write(y, painted[size_t(k)].lo - 1, v);  // lo - 1 <= run.hi
                y = std::max<i64>(y, painted[size_t(k)].hi + 1);
            }
            if (y <= run.hi)
                write(y, run.hi, v);
            if (r == 0)
                break;
            // painted[at..k) touch the run: they and it become one.
            if (k == at) {
                for (int j = n; j > at; --j)
                    painted[size_t(j)] = painted[size_t(j - 1)];
                painted[size_t(at)] = run;
                ++n;
            } else {
                const Rows joined{std::min(run.lo, painted[size_t(at)].lo),
                                  std::max(run.hi, painted[size_t(k - 1)].hi)};
                painted[size_t(at)] = joined;
                const int gone = k - at - 1;
                for (int j = k; j < n; ++j)
                    painted[size_t(j - gone)] = painted[size_t(j)];
                n -= gone;
            }
        }
    }
    writeTile();
    return true;
}

}  // namespace

void DrawPolylinesCopyOnce(QImage& img, const POINT* pts, const int* counts,
                           const std::uint32_t* rgb, int runs, POINT origin)
{
    if (img.isNull() || !pts || !counts || !rgb || runs <= 0)
        return;
    if (!DrawForwardPolylinesCopyOnce(img, pts, counts, rgb, runs, origin))
        DrawAnyPolylinesCopyOnce(img, pts, counts, rgb, runs, origin);
}

bool DrawBoxUnderCurves(QImage& img, const BoxUnder& under, const POINT* pts, const int* counts,
                        const std::uint32_t* rgb, int runs, const SpanCurve* spans, int spanCount,
                        POINT origin)
{
    if (img.isNull() || runs < 0 || spanCount < 0 || (runs > 0 && (!pts || !counts || !rgb)) ||
        (spanCount > 0 && !spans) || (under.count > 0 && !under.shapes) || (under.staleCount > 0 && !under.stale))
        return false;
    return DrawForwardPolylinesCopyOnce(img, pts, counts, rgb, runs, origin, &under, spans, spanCount);
}

void LimitColumnWrites(int widest) { g_widestColumnWrite = widest; }

void FillColumnSpans(QImage& img, int firstX, const int* tops, const int* bottoms, int columns,
                     std::uint32_t rgb, POINT origin)
{
    if (img.isNull() || !tops || !bottoms || columns <= 0)
        return;
    const i64 w = img.width(), h = img.height();
    const std::uint32_t v = rgb | 0xFF000000u;
    const i64 x0 = i64(firstX) - origin.x;
    const i64 from = std::max<i64>(0, -x0), to = std::min<i64>(columns, w - x0);
    uchar* const bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    // Span i's rows inside the image, lo > hi when it has none.
    auto rows = [&](i64 i, i64* lo, i64* hi) {
        *lo = std::max<i64>(i64(tops[i]) - origin.y, 0);
        *hi = std::min<i64>(i64(bottoms[i]) - origin.y, h - 1);
        if (tops[i] > bottoms[i])
            *hi = -1;
    };
    // A span straight down its column: a curve's short spans join their neighbours' rows, so the
    // rows a column touches are still at hand for the next; for them a band of rows across a
    // batch of spans, which visits every span in every band, cost more than it saved.
    auto write = [&](i64 x, i64 lo, i64 hi) {
        StoreDown(bits + lo * bpl + x * 4, bpl, hi - lo + 1, v);
    };
    auto column = [&](i64 i) {
        i64 lo, hi;
        rows(i, &lo, &hi);
        if (lo <= hi)
            write(x0 + i, lo, hi);
    };
    // Columns begin..end - 1 as they come (short spans).
    auto near = [&](i64 begin, i64 end) {
        i64 i = begin;
#if defined(__SSE2__)
        // Four neighbouring columns a row at a time where their spans overlap: one store of four
        // pixels takes the place of up to four a row apart from each other. The rows that every
        // span of the four covers are stored whole, the others through the mask of the spans that
        // cover them (the pixels of the rest are stored as they were). Spans that lie apart (a
        // curve that jumps from column to column) would store many rows for few pixels: they are
        // written one by one.
        constexpr int kGroup = 4;
        const __m128i colour = _mm_set1_epi32(int(v));
        for (; i + kGroup <= end; i += kGroup) {
            alignas(16) std::int32_t lo[kGroup], hi[kGroup];
            i64 groupLo = h, groupHi = -1, allLo = 0, allHi = h - 1, pixels = 0;
            for (int k = 0; k < kGroup; ++k) {
                i64 a, b;
                rows(i + k, &a, &b);
                if (a > b) {
                    a = h;  // no row of the image lies in a..b
                    b = -1;
                } else {
                    pixels += b - a + 1;
                }
                lo[k] = std::int32_t(a);
                hi[k] = std::int32_t(b);
                groupLo = std::min(groupLo, a);
                groupHi = std::max(groupHi, b);
                allLo = std::max(allLo, a);
                allHi = std::min(allHi, b);
            }
            if (groupLo > groupHi)
                continue;
            if (2 * (groupHi - groupLo + 1) > pixels) {
                for (int k = 0; k < kGroup; ++k)
                    if (lo[k] <= hi[k])
                        write(x0 + i + k, lo[k], hi[k]);
                continue;
            }
            StoreFourColumns(bits + (x0 + i) * 4, bpl, _mm_load_si128(reinterpret_cast<const __m128i*>(lo)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(hi)), colour, groupLo, groupHi,
                             allLo, allHi);
        }
#endif
        for (; i < end; ++i)
            column(i);
    };
    // Tiles of columns whose spans are tall (a noisy curve, which goes up and down most of the
    // box from one column to the next) go out a band of rows at a time across all of them, from
    // the bottom up, each column's rows of the band in turn: straight down such a column, its
    // stores reach more rows than the cache keeps apart (rows a view's width apart share few of
    // its sets) and the next column finds them gone, and the rows a fill just wrote from the top
    // down are still in the cache from the bottom up. Short spans keep their neighbours' rows at
    // hand either way and go out as above. The same pixels in the one colour, in another order.
    // Sixteen columns a masked store pay off from shorter spans than the columns one by one.
    const bool masked = ColumnWriteWidth() >= 16;
    constexpr i64 kTile = 64, kBand = 32;
    const i64 tallFrom = masked ? 16 : 48;  // the rows a column of a tall tile has on average
    struct Tile {
        i64 x, top, bottom;  // its first column, the rows its spans reach
    };
    thread_local std::vector<Tile> tall;
    tall.clear();
    i64 top = h, bottom = -1;  // the rows of the tall tiles
    for (i64 t = from; t < to; t += kTile) {
        const i64 end = std::min(to, t + kTile);
        i64 tileTop = h, tileBottom = -1, pixels = 0;
        for (i64 k = t; k < end; ++k) {
            i64 lo, hi;
            rows(k, &lo, &hi);
            if (lo > hi)
                continue;
            pixels += hi - lo + 1;
            tileTop = std::min(tileTop, lo);
            tileBottom = std::max(tileBottom, hi);
        }
        if (pixels < tallFrom * (end - t)) {
            near(t, end);
            continue;
        }
        tall.push_back(Tile{t, tileTop, tileBottom});
        top = std::min(top, tileTop);
        bottom = std::max(bottom, tileBottom);
    }
    if (tall.empty())
        return;
#if MARVOLET_RASTER_WIDE
    if (masked) {
        // The tall tiles' rows, sixteen columns at a time (the columns past the last empty).
        thread_local std::vector<std::int32_t> los, his;
        los.assign(tall.size() * kTile, std::int32_t(h));
        his.assign(tall.size() * kTile, -1);
        for (size_t n = 0; n < tall.size(); ++n)
            for (i64 k = tall[n].x; k < std::min(to, tall[n].x + kTile); ++k) {
                i64 lo, hi;
                rows(k, &lo, &hi);
                if (lo <= hi) {
                    los[n * kTile + size_t(k - tall[n].x)] = std::int32_t(lo);
                    his[n * kTile + size_t(k - tall[n].x)] = std::int32_t(hi);
                }
            }
        for (i64 last = bottom; last >= top; last -= kBand) {
            const i64 band = std::max(top, last - kBand + 1);
            for (size_t n = 0; n < tall.size(); ++n) {
                const Tile& tile = tall[n];
                const i64 y0 = std::max(band, tile.top), y1 = std::min(last, tile.bottom);
                if (y0 > y1)
                    continue;
                for (i64 g = 0; g < kTile && tile.x + g < to; g += 16)
                    StoreSixteenColumns(bits + (x0 + tile.x + g) * 4, bpl, los.data() + n * kTile + g,
                                        his.data() + n * kTile + g, y0, y1, v);
            }
        }
        return;
    }
#endif
    for (i64 last = bottom; last >= top; last -= kBand) {
        const i64 band = std::max(top, last - kBand + 1);
        for (const Tile& tile : tall) {
            const i64 end = std::min(to, tile.x + kTile);
            for (i64 k = tile.x; k < end; ++k) {
                i64 lo, hi;
                rows(k, &lo, &hi);
                lo = std::max(lo, band);
                hi = std::min(hi, last);
                if (lo <= hi)
                    write(x0 + k, lo, hi);
            }
        }
    }
}

void DrawColumnSpans(QImage& img, const ColumnSpan* spans, int count, POINT origin)
{
    if (img.isNull() || !spans || count <= 0)
        return;
    ColumnTarget t;
    t.bits = img.bits();
    t.bpl = img.bytesPerLine();
    t.width = img.width();
    t.height = img.height();
    t.dx = origin.x;
    t.dy = origin.y;
    // Each span straight down its column, in turn: the spans of a slice are short and join their
    // neighbours' rows, which stay in the cache from one span to the next; a band of rows across
    // a batch of spans visited every span in every band.
    for (int i = 0; i < count; ++i)
        PutColumnSpan(t, spans[i].x, spans[i].top, spans[i].bottom, spans[i].color);
}

namespace {

// The end of the run of bytes equal to m[from] that starts at from, at most to.
int RunEnd(const std::uint8_t* m, int from, int to)
{
    const std::uint8_t v = m[from];
    int i = from + 1;
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi8(char(v));
    for (; i + 16 <= to; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
        const __m128i e = _mm_cmpeq_epi8(b, q);
        const int other = ~_mm_movemask_epi8(e) & 0xFFFF;
        if (other)
            return i + __builtin_ctz(unsigned(other));
    }
#endif
    while (i < to && m[i] == v)
        ++i;
    return i;
}

}  // namespace

Coverage::Coverage(const QImage& img, const QRect& bounds)
    : m_box(bounds.intersected(img.rect()))
{
    if (!m_box.isEmpty())
        m_mask.assign(size_t(m_box.width()) * size_t(m_box.height()), None);
}

void Coverage::Set(int x, int y, std::uint8_t value)
{
    std::uint8_t& m =
        m_mask[size_t(y - m_box.top()) * size_t(m_box.width()) + size_t(x - m_box.left())];
    m = std::max(m, value);
}

void Coverage::SetRun(int y, int x0, int x1, std::uint8_t value)
{
    std::uint8_t* m =
        m_mask.data() + size_t(y - m_box.top()) * size_t(m_box.width()) + size_t(x0 - m_box.left());
    size_t n = size_t(x1 - x0 + 1);
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi8(char(value));
    for (; n >= 16; n -= 16, m += 16) {
        __m128i* q = reinterpret_cast<__m128i*>(m);
        _mm_storeu_si128(q, _mm_max_epu8(_mm_loadu_si128(q), v));
    }
#endif
    for (; n > 0; --n, ++m)
        *m = std::max(*m, value);
}

void Coverage::SetRect(const QRect& r, std::uint8_t value)
{
    const QRect c = r.intersected(m_box);
    for (int y = c.top(); !c.isEmpty() && y <= c.bottom(); ++y)
        SetRun(y, c.left(), c.right(), value);
}

namespace {

// Sorts v ascending: by insertion while the elements out of place are few, otherwise by
// std::sort.
void SortNearlySorted(std::vector<double>& v)
{
    const size_t n = v.size();
    size_t moves = 0;
    for (size_t i = 1; i < n; ++i) {
        const double x = v[i];
        size_t j = i;
        while (j > 0 && x < v[j - 1]) {
            v[j] = v[j - 1];
            --j;
            if (++moves > 4 * n + 16) {
                v[j] = x;
                std::sort(v.begin(), v.end());
                return;
            }
        }
        v[j] = x;
    }
}

// The polygon's interior by the alternate rule within box: run(y, x0, x1) for each run of the
// pixels whose centres lie inside (left and top edges in, right and bottom edges out). An edge
// from p to q crosses the centres of the rows [min y, max y - 1]; the edges are handed to the
// rows by where they start, so that each row looks only at the edges that cross it.
template <class Run>
void ForEachInteriorRun(const POINT* pts, int n, const QRect& box, Run&& run)
{
    const int top = box.top(), bottom = box.bottom();
    const int rows = bottom - top + 1;
    if (rows <= 0)
        return;
    // Edges by first row (a counting sort), each with its last row.
    std::vector<int> first(size_t(rows) + 1, 0);
    std::vector<int> edgeOf;
    edgeOf.reserve(size_t(n));
    auto span = [&](int i, int& y0, int& y1) {
        const POINT& p = pts[i];
        const POINT& q = pts[(i + 1) % n];
        if (p.y == q.y)
            return false;
        y0 = int(std::max<i64>(std::min<i64>(p.y, q.y), top));
        y1 = int(std::min<i64>(std::max<i64>(p.y, q.y) - 1, bottom));
        return y0 <= y1;
    };
    for (int i = 0; i < n; ++i) {
        int y0 = 0, y1 = 0;
        if (span(i, y0, y1))
            ++first[size_t(y0 - top) + 1];
    }
    for (int r = 0; r < rows; ++r)
        first[size_t(r) + 1] += first[size_t(r)];
    edgeOf.assign(size_t(first[size_t(rows)]), 0);
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (int i = 0; i < n; ++i) {
            int y0 = 0, y1 = 0;
            if (span(i, y0, y1))
                edgeOf[size_t(fill[size_t(y0 - top)]++)] = i;
        }
    }
    struct Active {
        int edge;
        int last;
    };
    std::vector<Active> active;
    std::vector<double> xs;
    for (int y = top; y <= bottom; ++y) {
        const double yc = y + 0.5;
        const size_t r = size_t(y - top);
        // The active edges stay in the polygon's order: along a chain whose x only grows (the
        // area under a trace) their crossings then come out sorted but for a few.
        const size_t before = active.size();
        for (int k = first[r]; k < first[r + 1]; ++k) {
            const int i = edgeOf[size_t(k)];
            int y0 = 0, y1 = 0;
            span(i, y0, y1);
            active.push_back(Active{i, y1});
        }
        if (before > 0 && active.size() > before)
            std::inplace_merge(active.begin(), active.begin() + std::ptrdiff_t(before),
                               active.end(),
                               [](const Active& a, const Active& b) { return a.edge < b.edge; });
        xs.clear();
        size_t kept = 0;
        for (const Active& a : active) {
            if (a.last < y)
                continue;
            active[kept++] = a;
            const POINT& p = pts[a.edge];
            const POINT& q = pts[(a.edge + 1) % n];
            xs.push_back(p.x + (yc - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y));
        }
        active.resize(kept);
        SortNearlySorted(xs);
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pixels whose centre x + 0.5 lies in [xs[k], xs[k+1]).
            const double from = std::ceil(xs[k] - 0.5);
            const double to = std::ceil(xs[k + 1] - 0.5) - 1;
            const double x0 = std::max<double>(from, box.left());
            const double x1 = std::min<double>(to, box.right());
            if (x0 <= x1)
                run(y, int(x0), int(x1));
        }
    }
}

}  // namespace

void Coverage::FillPolygon(const POINT* pts, int n)
{
    if (m_box.isEmpty() || n < 3)
        return;
    ForEachInteriorRun(pts, n, m_box, [this](int y, int x0, int x1) { SetRun(y, x0, x1, Brush); });
}

void FillPolygonCopy(QImage& img, const QRect& bounds, const POINT* pts, int n, std::uint32_t rgb)
{
    const QRect box = bounds.intersected(img.rect());
    if (box.isEmpty() || n < 3)
        return;
    ForEachInteriorRun(pts, n, box, [&](int y, int x0, int x1) {
        FillPixels(Row(img, y) + x0, size_t(x1 - x0 + 1), rgb | 0xFF000000u);
    });
}

void FillAroundPolygon(QImage& img, const QRect& bounds, const POINT* pts, int n, std::uint32_t rgb)
{
    const QRect box = bounds.intersected(img.rect());
    if (box.isEmpty())
        return;
    if (n < 3) {
        Fill(img, box, rgb);
        return;
    }
    const std::uint32_t v = rgb | 0xFF000000u;
    // The runs come row by row and, in a row, from left to right, apart: the gaps before, between
    // and after them are filled, each pixel once.
    int y = box.top(), x = box.left();
    auto gap = [&](int x0, int x1) {
        if (x0 <= x1)
            FillPixels(Row(img, y) + x0, size_t(x1 - x0 + 1), v);
    };
    ForEachInteriorRun(pts, n, box, [&](int ry, int x0, int x1) {
        for (; y < ry; ++y, x = box.left())
            gap(x, box.right());
        gap(x, x0 - 1);
        x = x1 + 1;
    });
    for (; y <= box.bottom(); ++y, x = box.left())
        gap(x, box.right());
}

void Coverage::AddLine(POINT a, POINT b, int width)
{
    if (m_box.isEmpty())
        return;
    if (width <= 1) {
        VisitLine(a, b, m_box.left(), m_box.right(), m_box.top(), m_box.bottom(),
                  [&](i64 x, i64 y) { Set(int(x), int(y), Pen); });
        return;
    }
    WideLine(a, b, width, m_box, [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            Set(x, y, Pen);
    });
}

void Coverage::Apply(QImage& img, std::uint32_t penRgb, std::uint32_t brushRgb, int rop) const
{
    if (m_box.isEmpty())
        return;
    // Each row as runs of one coverage: a copy fills a run, another mode mixes its pixels.
    const int w = m_box.width();
    for (int y = m_box.top(); y <= m_box.bottom(); ++y) {
        const std::uint8_t* m = &m_mask[size_t(y - m_box.top()) * size_t(w)];
        std::uint32_t* row = Row(img, y) + m_box.left();
        for (int i = 0; i < w;) {
            const std::uint8_t v = m[i];
            const int end = RunEnd(m, i, w);
            if (v == Pen || v == Brush) {
                const std::uint32_t p = v == Pen ? penRgb : brushRgb;
                if (rop == 13)  // R2_COPYPEN
                    FillPixels(row + i, size_t(end - i), p | 0xFF000000u);
                else
                    for (int k = i; k < end; ++k)
                        row[k] = Rop2(rop, p, row[k]);
            }
            i = end;
        }
    }
}

void FillPixelsAhead(std::uint32_t* p, std::size_t n, std::uint32_t v, const std::uint32_t* ahead)
{
    // A piece of sixteen pixels that holds v already is left alone: a pane drawn again over
    // the same background mostly writes what is there, and a store to a line that another
    // thread has read since (the copy to the screen) takes the line back from that core's
    // cache, where a load shares it. The lines of the row to come are fetched meanwhile: a
    // fill of a box starts every row on lines that are not at hand.
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi32(int(v));
    for (; n >= 16; n -= 16, p += 16, ahead += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
        __m128i* const s = reinterpret_cast<__m128i*>(p);
        const __m128i same = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(s), q), _mm_cmpeq_epi32(_mm_loadu_si128(s + 1), q)),
            _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(s + 2), q), _mm_cmpeq_epi32(_mm_loadu_si128(s + 3), q)));
        if (_mm_movemask_epi8(same) == 0xFFFF)
            continue;
        _mm_storeu_si128(s, q);
        _mm_storeu_si128(s + 1, q);
        _mm_storeu_si128(s + 2, q);
        _mm_storeu_si128(s + 3, q);
    }
    for (; n >= 4; n -= 4, p += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), q);
#endif
    for (; n > 0; --n)
        *p++ = v;
}

void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t v) { FillPixelsAhead(p, n, v, p); }

void Fill(QImage& img, const QRect& r, std::uint32_t rgb)
{
    const QRect c = r.intersected(img.rect());
    if (c.isEmpty())
        return;
    uchar* bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();
    for (int y = c.top(); y <= c.bottom(); ++y) {
        const int next = std::min(y + 2, c.bottom());
        FillPixelsAhead(reinterpret_cast<std::uint32_t*>(bits + y * bpl) + c.left(), size_t(c.width()),
                        rgb | 0xFF000000u, reinterpret_cast<const std::uint32_t*>(bits + next * bpl) + c.left());
    }
}

void Blit(QImage& dst, int x, int y, int width, int height, const QImage& src, int xs, int ys)
{
    if (width <= 0 || height <= 0 || dst.isNull() || src.isNull())
        return;
    const i64 ox = i64(xs) - x, oy = i64(ys) - y;  // source = destination + offset
    QRect d(x, y, width, height);
    d = d.intersected(dst.rect());
    if (d.isEmpty())
        return;
    // Keep the part whose source lies inside src.
    const i64 l = std::max<i64>(d.left(), -ox);
    const i64 t = std::max<i64>(d.top(), -oy);
    const i64 r = std::min<i64>(d.right(), i64(src.width()) - 1 - ox);
    const i64 b = std::min<i64>(d.bottom(), i64(src.height()) - 1 - oy);
    if (l > r || t > b)
        return;
    const QRect dr(int(l), int(t), int(r - l + 1), int(b - t + 1));
    const QRect sr(int(l + ox), int(t + oy), dr.width(), dr.height());
    // Pixels copied onto themselves: src is a view over dst's own memory at this very place.
    const uchar* sp = src.constBits() + qsizetype(sr.top()) * src.bytesPerLine() + qsizetype(sr.left()) * 4;
    const uchar* dp = dst.constBits() + qsizetype(dr.top()) * dst.bytesPerLine() + qsizetype(dr.left()) * 4;
    if (sp == dp && src.bytesPerLine() == dst.bytesPerLine() && src.format() == QImage::Format_RGB32)
        return;
    QImage tmp;
    const QImage* from = &src;
    if (src.constBits() == dst.constBits()) {
        tmp = src.copy(sr);
        from = &tmp;
    }
    const int fx = from == &tmp ? 0 : sr.left();
    const int fy = from == &tmp ? 0 : sr.top();
    const QImage::Format f = QImage::Format_RGB32;
    QImage converted;
    if (from->format() != f && from->format() != QImage::Format_ARGB32) {
        converted = from->convertToFormat(f);
        from = &converted;
    }
    for (int row = 0; row < dr.height(); ++row) {
        const std::uint32_t* s =
            reinterpret_cast<const std::uint32_t*>(from->constScanLine(fy + row)) + fx;
        std::uint32_t* o = Row(dst, dr.top() + row) + dr.left();
        if (from->format() == QImage::Format_RGB32) {
            std::memmove(o, s, size_t(dr.width()) * sizeof(std::uint32_t));
        } else {
            for (int i = 0; i < dr.width(); ++i)
                o[i] = s[i] | 0xFF000000u;
        }
    }
}

QRect Scroll(QImage& img, const QRect& area, const QRect& clip, int dx, int dy)
{
    const QRect a = area.intersected(img.rect());
    const QRect c = a.intersected(clip);
    if (c.isEmpty())
        return QRect();
    const QRect d = a.translated(dx, dy).intersected(c);
    if (d.isEmpty())
        return c;
    img.bits();  // detach once before taking row pointers
    const int bytes = d.width() * int(sizeof(std::uint32_t));
    auto move = [&](int y) {
        std::memmove(Row(img, y) + d.left(), Row(img, y - dy) + (d.left() - dx), size_t(bytes));
    };
    if (dy > 0)
        for (int y = d.bottom(); y >= d.top(); --y)
            move(y);
    else
        for (int y = d.top(); y <= d.bottom(); ++y)
            move(y);

    // Bounding rectangle of c without d (d is c's rectangle moved, so one side or an L).
    if (d == c)
        return QRect();
    if (d.left() == c.left() && d.right() == c.right()) {
        if (d.top() > c.top())
            return QRect(c.left(), c.top(), c.width(), d.top() - c.top());
        return QRect(c.left(), d.bottom() + 1, c.width(), c.bottom() - d.bottom());
    }
    if (d.top() == c.top() && d.bottom() == c.bottom()) {
        if (d.left() > c.left())
            return QRect(c.left(), c.top(), d.left() - c.left(), c.height());
        return QRect(d.right() + 1, c.top(), c.right() - d.right(), c.height());
    }
    return c;
}

}  // namespace platform::raster

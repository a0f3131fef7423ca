// The rasteriser behind raster device contexts: lines without their end pixel, polygon and
// rectangle coverage in which every pixel is changed once, the sixteen mix modes, fills, block
// copies and scrolling, all on RGB32 images. Every operation clips to the image.
#pragma once

#include "common/WinTypes.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

// Rows top..bottom (both drawn) of pixel column x in color: a piece of a curve that steps one
// column at a time.
struct ColumnSpan {
    int x, top, bottom;
    COLORREF color;
};

// An image's pixels as column spans are written straight into them (raster::PutColumnSpan):
// pixel (x, y) lies at bits + (y - dy) * bpl + (x - dx) * 4 for x - dx in [0, width) and y - dy
// in [0, height); nothing outside is written.
struct ColumnTarget {
    std::uint8_t* bits = nullptr;
    std::int64_t bpl = 0, width = 0, height = 0;
    int dx = 0, dy = 0;
};

}  // namespace platform

namespace platform::raster {

// The pixels DrawLine sets for a thin stroke from a to b (b left out) when b lies in a's pixel
// column or in one beside it: at most two column spans, each given to span(x, top, bottom) as
// std::int64_t with top <= bottom, in the order the line steps them. A steep stroke to the next
// column stays in a's column while (2i + n) / 2n rounds down to 0, i.e. for its first ceil(n / 2)
// rows. false, with nothing given, for a stroke across more columns.
template <class Span>
bool NeighbourColumnStroke(POINT a, POINT b, Span&& span)
{
    using i64 = std::int64_t;
    const i64 dx = i64(b.x) - a.x, dy = i64(b.y) - a.y;
    if (dx < -1 || dx > 1)
        return false;
    const i64 n = dy < 0 ? -dy : dy, sm = dy < 0 ? -1 : 1;
    auto rows = [&](i64 x, i64 first, i64 last) {  // the line's steps first..last
        const i64 p = a.y + sm * first, q = a.y + sm * last;
        span(x, std::min(p, q), std::max(p, q));
    };
    if (dx == 0) {
        if (n > 0)
            rows(a.x, 0, n - 1);
    } else if (n < 2) {
        rows(a.x, 0, 0);
    } else {
        const i64 k = (n + 1) / 2;
        rows(a.x, 0, k - 1);
        rows(b.x, k, n - 1);
    }
    return true;
}

// The mix mode rop (R2_BLACK..R2_WHITE) of pen colour p and destination d, both 0xFFRRGGBB;
// the result keeps alpha 0xFF.
inline std::uint32_t Rop2(int rop, std::uint32_t p, std::uint32_t d)
{
    switch (rop) {  // the modes the program draws with
    case 13: return p | 0xFF000000u;                // R2_COPYPEN
    case 7: return (p ^ d) | 0xFF000000u;           // R2_XORPEN
    case 6: return (~d) | 0xFF000000u;              // R2_NOT
    default: break;
    }
    const unsigned v = unsigned(rop - 1) & 15u;
    std::uint32_t r = 0;
    if (v & 8u) r |= p & d;
    if (v & 4u) r |= p & ~d;
    if (v & 2u) r |= ~p & d;
    if (v & 1u) r |= ~p & ~d;
    return r | 0xFF000000u;
}

// A line from a to b without the pixel at b; width 0 or 1 is one pixel, a wider pen covers a
// width x width square around every pixel of the thin line (each covered pixel changed once).
void DrawLine(QImage& img, POINT a, POINT b, int width, std::uint32_t rgb, int rop);

// The thin polyline through count points in rgb as a copy: the pixels DrawLine draws for each
// segment in turn, each written once where the segments of a column meet or cross (a curve of
// column extremes goes up and down the same columns). The points are taken relative to
// (ox, oy), the place of the image's top left pixel.
void DrawPolylineCopy(QImage& img, const POINT* pts, int count, std::uint32_t rgb, int ox = 0,
                      int oy = 0);
// Polylines in turn as copies, as DrawPolylineCopy draws each: run r is the next counts[r] points,
// in rgb[r], all of them moved by -origin first.
void DrawPolylinesCopy(QImage& img, const POINT* pts, const int* counts,
                       const std::uint32_t* rgb, int runs, POINT origin);
// Vertical spans of one colour as copies: column firstX + i gets rows tops[i]..bottoms[i] (none
// where tops[i] > bottoms[i]), all moved by -origin first. A curve of column extremes drawn this
// way needs no walk along its segments; neighbouring spans that overlap are written a few
// columns at a time, and tiles of tall spans (a noisy curve) a band of rows at a time (sixteen
// columns a masked store where the processor has AVX-512).
void FillColumnSpans(QImage& img, int firstX, const int* tops, const int* bottoms, int columns,
                     std::uint32_t rgb, POINT origin);
// Tests and benchmarks: the widest column writes FillColumnSpans and DrawBoxUnderCurves may use
// of those the processor has: 16 (AVX-512, sixteen columns a masked store; the default), 8 (AVX2,
// eight columns a store, DrawBoxUnderCurves only) or 4.
void LimitColumnWrites(int widest);

// Column spans in turn as copies, each clipped to the image, all moved by -origin first; a pixel
// that several spans cover ends in the colour of the last, as when they are drawn one by one.
void DrawColumnSpans(QImage& img, const ColumnSpan* spans, int count, POINT origin);

// A COLORREF (0x00BBGGRR) as an opaque pixel (0xFFRRGGBB), by one byte reversal.
constexpr std::uint32_t OpaquePixel(COLORREF c) { return 0xFF000000u | (__builtin_bswap32(c) >> 8); }

// Row y of column x in color: PutColumnSpan(t, x, y, y, color), for the many spans of one pixel.
[[gnu::always_inline]] inline void PutColumnPixel(const ColumnTarget& t, int x, int y, COLORREF color)
{
    using u64 = std::uint64_t;
    const std::int64_t cx = std::int64_t(x) - t.dx, cy = std::int64_t(y) - t.dy;
    if (u64(cx) >= u64(t.width) || u64(cy) >= u64(t.height))
        return;
    *reinterpret_cast<std::uint32_t*>(t.bits + cy * t.bpl + cx * 4) = OpaquePixel(color);
}

// Rows top..bottom of column x in color, as DrawColumnSpans writes a span: clipped to the
// target, straight down the column. Inline, for a drawer that writes its spans as it makes them
// rather than keep them for one call.
[[gnu::always_inline]] inline void PutColumnSpan(const ColumnTarget& t, int x, int top, int bottom,
                                                 COLORREF color)
{
    using i64 = std::int64_t;
    const i64 cx = i64(x) - t.dx;
    const i64 lo = std::max<i64>(i64(top) - t.dy, 0);
    const i64 hi = std::min<i64>(i64(bottom) - t.dy, t.height - 1);
    if (cx < 0 || cx >= t.width || lo > hi)
        return;
    // 0x00BBGGRR as 0xFFRRGGBB: the bytes reversed and moved down one (the top byte falls out).
    const std::uint32_t v = OpaquePixel(color);
    // Row by row down to the last (most spans of a slice are a pixel or two).
    std::uint8_t* q = t.bits + lo * t.bpl + cx * 4;
    std::uint8_t* const last = q + (hi - lo) * t.bpl;
    do {
        *reinterpret_cast<std::uint32_t*>(q) = v;
        q += t.bpl;
    } while (q <= last);
}

// The same pixels in the same colours as DrawPolylinesCopy, each written once: a pixel that
// several runs cover is given the colour of the last of them only. For polylines drawn over
// each other (curves of column extremes that follow one another up and down the same columns).
void DrawPolylinesCopyOnce(QImage& img, const POINT* pts, const int* counts,
                           const std::uint32_t* rgb, int runs, POINT origin);

// A rectangle as Rectangle draws it with a thin pen: its outline (rect's first and last rows and
// columns) in pen, the rest in brush; a thin level or upright line is one without a rest.
struct BoxShape {
    QRect rect;  // image coordinates, before clipping
    std::uint32_t pen = 0, brush = 0;
};
// Shapes drawn in turn under curves (a plot box, its grid, bars). With staleCount >= 0 the image
// already holds their pixels but inside stale[0..staleCount) (image coordinates, top to bottom,
// no two sharing a row), and only there are they written: elsewhere only the curves are.
// Where columnTops and columnBottoms are given (the image's width of entries each), they are set
// to the first and the last row the curves cover in each column (first > last where none).
struct BoxUnder {
    const BoxShape* shapes = nullptr;
    int count = 0;
    const QRect* stale = nullptr;
    int staleCount = -1;
    int* columnTops = nullptr;
    int* columnBottoms = nullptr;
};
// A curve of column spans: column x0 + i covers rows tops[i]..bottoms[i] (none where
// tops[i] > bottoms[i]), in rgb.
struct SpanCurve {
    int x0 = 0;
    const int* tops = nullptr;
    const int* bottoms = nullptr;
    int columns = 0;
    std::uint32_t rgb = 0;
};
// The shapes, then DrawPolylinesCopyOnce's polylines (runs of them), then the span curves, every
// pixel in the colour it has when they are drawn one after the other (curves and spans moved by
// -origin first): each band of rows of the columns they reach is filled and its curves' runs put
// over it, four columns a row at a time (eight where the processor has AVX2, sixteen in a masked
// store where it has AVX-512), while it lies in the cache. A later rectangle that fills
// with the first shape's brush inside the first one's inside (a bar over the plot box) leaves the
// first one's fill there, and what the shapes between them would write there is left out. false,
// with nothing drawn, when a polyline's x turns back.
bool DrawBoxUnderCurves(QImage& img, const BoxUnder& under, const POINT* pts, const int* counts,
                        const std::uint32_t* rgb, int runs, const SpanCurve* spans, int spanCount,
                        POINT origin);

// Pixels covered by a filled shape: brush interior and pen outline, each pixel once, the pen
// winning where both cover it. The box is the part of the image the shape may touch.
class Coverage {
public:
    enum : std::uint8_t { None = 0, Brush = 1, Pen = 2 };
    Coverage(const QImage& img, const QRect& bounds);
    // Alternate-rule interior: pixel centres inside the polygon (left and top edges in,
    // right and bottom edges out).
    void FillPolygon(const POINT* pts, int n);
    // Pixels of a line as DrawLine would draw them.
    void AddLine(POINT a, POINT b, int width);
    void SetRect(const QRect& r, std::uint8_t value);
    void Apply(QImage& img, std::uint32_t penRgb, std::uint32_t brushRgb, int rop) const;

private:
    void Set(int x, int y, std::uint8_t value);
    // Set for the pixels x0..x1 of row y, all inside the box.
    void SetRun(int y, int x0, int x1, std::uint8_t value);
    QRect m_box;
    std::vector<std::uint8_t> m_mask;
};

// The interior Coverage::FillPolygon gives, within bounds, filled with rgb as a copy. A copy of
// a filled shape needs no coverage: its outline drawn afterwards takes the place of the interior
// where both cover a pixel, and every covered pixel ends as it would with one change each.
void FillPolygonCopy(QImage& img, const QRect& bounds, const POINT* pts, int n, std::uint32_t rgb);
// The pixels of bounds (cut to the image) outside the polygon's interior (those FillPolygonCopy
// leaves) in rgb.
void FillAroundPolygon(QImage& img, const QRect& bounds, const POINT* pts, int n, std::uint32_t rgb);
// Fills r (clipped) with rgb as a copy.
void Fill(QImage& img, const QRect& r, std::uint32_t rgb);
// Sets the n pixels from p to v, several pixels a store (a plain loop of pixel stores is not
// vectorised at the build's optimisation level and made the fills the largest cost of a pass);
// pieces that hold v already are only read.
void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t v);
// FillPixels, fetching meanwhile the lines of the n pixels from ahead (the same place in a row
// to come) into the cache.
void FillPixelsAhead(std::uint32_t* p, std::size_t n, std::uint32_t v, const std::uint32_t* ahead);
// Copies width x height pixels of src at (xs, ys) to dst at (x, y); src may be dst, or an image
// over dst's own pixels (a copy of pixels onto themselves writes nothing).
void Blit(QImage& dst, int x, int y, int width, int height, const QImage& src, int xs, int ys);
// Moves the pixels of area by (dx, dy) inside area ∩ clip; returns the bounding rectangle of
// the part of area ∩ clip that received no moved pixel.
QRect Scroll(QImage& img, const QRect& area, const QRect& clip, int dx, int dy);

}  // namespace platform::raster

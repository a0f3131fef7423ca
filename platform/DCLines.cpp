/*
 * Draws lines, polylines, batched runs of polylines, column spans, polygons, rectangles and solid
 * fills for a CDC, and keeps the per-band damage record a DC may carry. A raster DC (a window's
 * surface or a memory bitmap) draws straight into its image through RasterAccess and the
 * platform::raster helpers, translating DC coordinates with At() and reporting the touched pixels
 * with Changed(). A DC with a painter draws through QPainter instead, and where neither fast path
 * applies, a call is replayed as simpler calls (MoveTo/LineTo, Polyline, Rectangle) with the pen,
 * brush and current position restored afterwards. DamageBands must be sized by Reset before
 * anything is added, and AppendRects reads back one rectangle per band.
 */
#include "platform/DC.h"

#include "platform/DCAccess.h"
#include "platform/DCRaster.h"
#include "platform/ScreenSurface.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

// Lines, polylines and their batched runs, column spans, polygons, rectangles and fills, and the
// damage bands a memory DC records of them.

using platform::DCKind;
using platform::dcdetail::Inverting;
using platform::dcdetail::Normalized;
using platform::dcdetail::ToQRect;

namespace {

// The box of the pixels that lines of the given pen width through points may touch, clipped
// to bounds; the points may lie anywhere in the int range.
QRect LinesBox(const POINT* points, int count, int penWidth, const QRect& bounds)
{
    // No points give an empty box, which every caller passes on to Changed or Add, where it adds
    // nothing.
    if (count <= 0)
        return QRect();
    // The bounds are kept in 64 bits so that adding the margin to a point near INT_MIN or INT_MAX
    // cannot overflow; clamping to bounds brings them back into int range before the QRect is
    // built.
    std::int64_t l = points[0].x, t = points[0].y, r = l, b = t;
    for (int i = 1; i < count; ++i) {
        l = std::min<std::int64_t>(l, points[i].x);
        r = std::max<std::int64_t>(r, points[i].x);
        t = std::min<std::int64_t>(t, points[i].y);
        b = std::max<std::int64_t>(b, points[i].y);
    }
    // The margin is half the pen width plus two pixels, and a width of 0 or 1 counts as 1. For
    // example, penWidth 5 gives 5/2 + 2 = 4, and penWidth 0 gives 2.
    const std::int64_t m = std::max(1, penWidth) / 2 + 2;
    l = std::max<std::int64_t>(l - m, bounds.left());
    t = std::max<std::int64_t>(t - m, bounds.top());
    r = std::min<std::int64_t>(r + m, bounds.right());
    b = std::min<std::int64_t>(b + m, bounds.bottom());
    // The points' box lies wholly outside bounds, so nothing can be touched.
    if (l > r || t > b)
        return QRect();
    return QRect(QPoint(int(l), int(t)), QPoint(int(r), int(b)));
}

// Builds the QPen for the painter path: a null style draws nothing, and any width of 1 or less
// becomes Qt's zero-width cosmetic pen, one pixel wide at any scale.
QPen MakeQPen(int style, int width, COLORREF color)
{
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(platform::ColorRefToQColor(color));
    pen.setWidth(width <= 1 ? 0 : width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

}  // namespace

// ---- damage ----

namespace platform {

// Starts an empty record over area, with one band per kBandRows rows; the last band may be
// shorter, as the count rounds up. Each band begins with left above right and top above bottom,
// which AppendRects reads as empty.
void DamageBands::Reset(const QRect& area)
{
    m_area = area;
    // For example, a 100-row area with bands of 16 rows gets (100 + 15) / 16 = 7 bands.
    const int bands = area.isEmpty() ? 0 : (area.height() + kBandRows - 1) / kBandRows;
    m_left.assign(size_t(bands), INT_MAX);
    m_right.assign(size_t(bands), INT_MIN);
    m_top.assign(size_t(bands), INT_MAX);
    m_bottom.assign(size_t(bands), INT_MIN);
}

// Widens every band that rows top..bottom cross to columns left..right, but clamps top and bottom
// to each band's own rows, so a band's rectangle never reaches into its neighbours. The rows must
// lie inside m_area, as the band indexes are not checked; Add and AddColumns clip before calling.
void DamageBands::AddRows(int top, int bottom, int left, int right)
{
    const int first = (top - m_area.top()) / kBandRows;
    const int last = (bottom - m_area.top()) / kBandRows;
    for (int b = first; b <= last; ++b) {
        int& l = m_left[size_t(b)];
        int& r = m_right[size_t(b)];
        l = std::min(l, left);
        r = std::max(r, right);
        // With area top 0 and bands of 16 rows, rows 10..40 give band 0 rows 10..15, band 1 rows
        // 16..31 and band 2 rows 32..40.
        const int bandTop = m_area.top() + b * kBandRows;
        m_top[size_t(b)] = std::min(m_top[size_t(b)], std::max(top, bandTop));
        m_bottom[size_t(b)] = std::max(m_bottom[size_t(b)], std::min(bottom, bandTop + kBandRows - 1));
    }
}

void DamageBands::Add(const QRect& part)
{
    // Clipping first keeps AddRows inside its bands.
    const QRect p = part.intersected(m_area);
    if (!p.isEmpty())
        AddRows(p.top(), p.bottom(), p.left(), p.right());
}

// Records columns that start at column x, where column i covers rows tops[i]..bottoms[i] inclusive
// and a column with tops[i] > bottoms[i] covers none. Only the columns inside the area's width are
// read. Each band gets the leftmost and rightmost column reaching it, and as rows either its full
// height or the reached part.
void DamageBands::AddColumns(int x, const int* tops, const int* bottoms, int columns)
{
    if (m_area.isEmpty())
        return;
    // from and to index the columns that fall inside the area, in 64 bits so that x near the int
    // limits cannot overflow. For area columns 0..99, x = -5 and 200 columns, from = 5 and to =
    // min(200, 99 + 5 + 1) = 105, which gives indexes 5..104, or columns 0..99.
    const std::int64_t from = std::max<std::int64_t>(0, std::int64_t(m_area.left()) - x);
    const std::int64_t to = std::min<std::int64_t>(columns, std::int64_t(m_area.right()) - x + 1);
    if (to - from == 1) {  // one span (the 3-D picture's, one by one): its rows as they are
        const int t = std::max(tops[from], m_area.top());
        const int b = std::min(bottoms[from], m_area.bottom());
        if (t <= b)
            AddRows(t, b, int(x + from), int(x + from));
        return;
    }
    // The columns come from left to right: a band's leftmost column is the first span that
    // reaches it, its rightmost the last. So the spans are read from the left until every band
    // between the highest and the lowest any of them reaches has its first column, and from
    // the right until every such band has its last: a curve's spans join each other, and a
    // noisy curve's tall ones reach all those bands within a few columns each way.
    const int bands = int(m_left.size());
    // The rows each band's spans reach: a span covers the first row of every band below the
    // one it starts in down to the one it ends in, and the last row of every band from the one
    // it starts in to the one above where it ends; in its own first and last band it reaches
    // from its top and to its bottom. So each band keeps the highest top and the lowest band
    // end of the spans starting in it, and the lowest bottom and the highest band start of
    // those ending in it.
    m_rows.assign(size_t(bands), BandRows{});
    BandRows* const rows = m_rows.data();
    const int areaTop = m_area.top();
    // top and bottom gather the highest and the lowest row any clipped span reaches.
    int top = INT_MAX, bottom = INT_MIN;
    for (std::int64_t i = from; i < to; ++i) {
        const int t = std::max(tops[i], areaTop);
        const int b = std::min(bottoms[i], m_area.bottom());
        if (t <= b) {
            top = std::min(top, t);
            bottom = std::max(bottom, b);
            // t and b are at or below areaTop here, so the unsigned division gives each span's
            // band without a negative remainder. lastEnd remembers how far down the spans starting
            // in band kt go, and firstStart how high up those ending in band kb began.
            const int kt = int(unsigned(t - areaTop) / unsigned(kBandRows));
            const int kb = int(unsigned(b - areaTop) / unsigned(kBandRows));
            BandRows& first = rows[kt];
            first.topIn = std::min(first.topIn, t);
            first.lastEnd = std::max(first.lastEnd, kb);
            BandRows& last = rows[kb];
            last.bottomIn = std::max(last.bottomIn, b);
            last.firstStart = std::min(last.firstStart, kt);
        }
    }
    // No column had any rows inside the area, or no column lay inside it at all.
    if (top > bottom)
        return;
    // The number of bands between the highest and the lowest reached row, which is where each walk
    // in ends can stop. With area top 0, bands of 16 rows, top 10 and bottom 40: 40/16 - 10/16 + 1
    // = 3. If some band in that range is reached by no span, the walk simply runs to the last
    // span.
    const int reached = (bottom - m_area.top()) / kBandRows - (top - m_area.top()) / kBandRows + 1;
    // A band that only a few spans far from the end reach (a peak's) would have every span on
    // the way walk all of its bands: the bands still without a column are skipped over instead,
    // each found once (next[k] leads to the first band from k on that has none yet).
    thread_local std::vector<int> next;
    // Walks the spans from begin towards end by step and gives each band the column of the first
    // span that reaches it. INT_MIN marks a band still without a column.
    auto ends = [&](std::vector<int>& column, std::int64_t begin, std::int64_t end, std::int64_t step) {
        column.assign(size_t(bands), INT_MIN);  // none yet
        // There is one entry more than the bands, so that open can return bands as the mark for
        // "none left".
        next.resize(size_t(bands) + 1);
        for (int k = 0; k <= bands; ++k)
            next[size_t(k)] = k;
        // Follows next to a band that still points to itself, then points every band on the way
        // straight at it, so later searches skip filled runs in one step. After bands 2, 3 and 4
        // are filled (next[2] = 3, next[3] = 4, next[4] = 5), open(2) returns 5 and sets next[2]
        // and next[3] to 5.
        auto open = [&](int k) {  // the first band from k on without a column (bands when none)
            int r = k;
            while (next[size_t(r)] != r)
                r = next[size_t(r)];
            while (next[size_t(k)] != r) {
                const int n = next[size_t(k)];
                next[size_t(k)] = r;
                k = n;
            }
            return r;
        };
        int found = 0;
        for (std::int64_t i = begin; i != end && found < reached; i += step) {
            const int t = std::max(tops[i], m_area.top());
            const int b = std::min(bottoms[i], m_area.bottom());
            if (t > b)
                continue;
            const int last = (b - m_area.top()) / kBandRows;
            // Visits only the bands from the span's first to its last that have no column yet;
            // each band is filled once per walk.
            for (int k = open((t - m_area.top()) / kBandRows); k <= last; k = open(k + 1)) {
                column[size_t(k)] = int(x + i);
                // The filled band now leads on to the next one, so open passes over it.
                next[size_t(k)] = k + 1;
                ++found;
            }
        }
    };
    // Forwards, the first span to reach a band is its leftmost column; backwards, from to - 1 down
    // to from, the first one is its rightmost.
    ends(m_firstColumn, from, to, 1);
    ends(m_lastColumn, to - 1, from - 1, -1);
    // A band's first row is covered when a span ending in it or below starts above it; its
    // last row when a span starting in it or above ends below it.
    int startAbove = INT_MAX;
    // Going up from the last band, startAbove is the highest band in which any span ending at or
    // below k starts. If that is above k, the band's first row is covered; otherwise its top stays
    // the highest top of the spans that start in it.
    for (int k = bands - 1; k >= 0; --k) {
        startAbove = std::min(startAbove, rows[k].firstStart);
        rows[k].topIn = startAbove < k ? areaTop + k * kBandRows : rows[k].topIn;
    }
    int endBelow = INT_MIN;
    // endBelow is the lowest band reached by any span that starts at or above k. If that lies
    // below k, the band's last row is covered, clamped to the area's bottom for a short last band;
    // otherwise the lowest bottom of the spans ending in it is used.
    for (int k = 0; k < bands; ++k) {
        endBelow = std::max(endBelow, rows[k].lastEnd);
        // Bands no span reached keep what earlier calls gave them.
        if (m_firstColumn[size_t(k)] != INT_MIN) {
            m_left[size_t(k)] = std::min(m_left[size_t(k)], m_firstColumn[size_t(k)]);
            m_right[size_t(k)] = std::max(m_right[size_t(k)], m_lastColumn[size_t(k)]);
            const int b = endBelow > k ? std::min(areaTop + k * kBandRows + kBandRows - 1, m_area.bottom())
                                       : rows[k].bottomIn;
            m_top[size_t(k)] = std::min(m_top[size_t(k)], rows[k].topIn);
            m_bottom[size_t(k)] = std::max(m_bottom[size_t(k)], b);
        }
    }
}

// Records the pixels a polyline of the given pen width may touch, taken segment by segment, so a
// long diagonal marks only the rows and columns near each segment rather than its whole box.
void DamageBands::AddLines(const POINT* points, int count, int penWidth)
{
    if (m_area.isEmpty())
        return;
    // A single point gets the box around it; the loop below then has no segment, and the function
    // returns.
    if (count == 1)
        Add(LinesBox(points, 1, penWidth, m_area));
    // A short polyline adds each segment's box straight away.
    if (count < 64) {
        for (int i = 0; i + 1 < count; ++i)
            Add(LinesBox(points + i, 2, penWidth, m_area));
        return;
    }
    // A long polyline (a curve across the box): each segment's box taken column by column and
    // the columns added at once, which gives the bands the boxes one by one give.
    const int left = m_area.left(), width = m_area.width();
    // Per area column, the highest top and the lowest bottom of all the segment boxes over it. The
    // buffers are kept per thread and reused between calls.
    thread_local std::vector<int> tops, bottoms;
    tops.assign(size_t(width), INT_MAX);
    bottoms.assign(size_t(width), INT_MIN);
    int lo = width, hi = -1;
    for (int i = 0; i + 1 < count; ++i) {
        const QRect box = LinesBox(points + i, 2, penWidth, m_area);
        if (box.isEmpty())
            continue;
        const int t = box.top(), b = box.bottom();
        // LinesBox clips every box to m_area, so these column indexes are always inside the
        // buffers.
        const int x0 = box.left() - left, x1 = box.right() - left;
        for (int x = x0; x <= x1; ++x) {
            tops[size_t(x)] = std::min(tops[size_t(x)], t);
            bottoms[size_t(x)] = std::max(bottoms[size_t(x)], b);
        }
        lo = std::min(lo, x0);
        hi = std::max(hi, x1);
    }
    if (lo <= hi)  // a column no box reached has tops > bottoms: no rows
        AddColumns(left + lo, tops.data() + lo, bottoms.data() + lo, hi - lo + 1);
}

// Appends one rectangle per band that received any column, in band order; untouched bands give
// none.
void DamageBands::AppendRects(std::vector<QRect>& out) const
{
    for (size_t b = 0; b < m_left.size(); ++b)
        if (m_left[b] <= m_right[b])
            out.push_back(QRect(QPoint(m_left[b], m_top[b]), QPoint(m_right[b], m_bottom[b])));
}

}  // namespace platform

// Only a painter DC draws here; the raster mix modes other than R2_NOP are not applied on this
// path.
void CDC::DrawVectorLine(POINT a, POINT b)
{
    if (!m_painter || m_rop2 == R2_NOP || m_pen.style == PS_NULL)
        return;
    m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
    m_painter->drawLine(QPoint(a.x, a.y), QPoint(b.x, b.y));
}

BOOL CDC::LineTo(int x, int y)
{
    // The current position moves to the end before any check, so even a DC of no kind, or one with
    // a null pen, ends at (x, y).
    const POINT a = m_cp;
    const POINT b{x, y};
    m_cp = b;
    if (m_kind == DCKind::None)
        return FALSE;
    if (m_pen.style == PS_NULL)
        return TRUE;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            // Both ends are in image coordinates, so the box taken against img->rect() is already
            // the part Changed expects.
            const POINT ends[2] = {r.At(a), r.At(b)};
            platform::raster::DrawLine(*img, ends[0], ends[1], m_pen.width,
                                       platform::ColorRefToQRgb(m_pen.color), m_rop2);
            r.Changed(LinesBox(ends, 2, m_pen.width, img->rect()));
        }
    } else {
        DrawVectorLine(a, b);
    }
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    // Fewer than two points or a null array draws nothing and returns FALSE.
    if (m_kind == DCKind::None || !points || count < 2)
        return FALSE;
    if (m_pen.style == PS_NULL)
        return TRUE;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            const QRgb c = platform::ColorRefToQRgb(m_pen.color);
            // A thin pen that copies takes the polyline rasteriser, which receives DC coordinates
            // and the offset; any other pen or mix draws segment by segment with the points moved
            // into the image first.
            if (m_pen.width <= 1 && m_rop2 == R2_COPYPEN) {
                platform::raster::DrawPolylineCopy(*img, points, count, c, r.Dx(), r.Dy());
            } else {
                for (int i = 0; i + 1 < count; ++i)
                    platform::raster::DrawLine(*img, r.At(points[i]), r.At(points[i + 1]),
                                               m_pen.width, c, m_rop2);
            }
            // The damage record is in DC coordinates, so it takes the untranslated points.
            if (m_damage)
                m_damage->AddLines(points, count, m_pen.width);
            if (m_kind != DCKind::Window)
                return TRUE;  // only a surface asks for a repaint of what changed
            // The box is clipped to the image's place in DC coordinates, then moved back into
            // image coordinates for Changed.
            const QRect box = LinesBox(points, count, m_pen.width,
                                       img->rect().translated(r.Dx(), r.Dy()));
            r.Changed(box.translated(-r.Dx(), -r.Dy()));
        }
    } else if (m_painter && m_rop2 != R2_NOP) {
        QPolygon poly;
        for (int i = 0; i < count; ++i)
            poly << QPoint(points[i].x, points[i].y);
        m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
        m_painter->drawPolyline(poly);
    }
    return TRUE;
}

// Column i, at x + i, is drawn from tops[i] to bottoms[i] inclusive in the pen's colour; a column
// with its top below its bottom is skipped. The direct path needs a raster DC, a pen no wider than
// one pixel and R2_COPYPEN.
BOOL CDC::ColumnSpans(int x, const int* tops, const int* bottoms, int columns)
{
    if (m_kind == DCKind::None || !tops || !bottoms || columns <= 0)
        return FALSE;
    if (m_pen.style == PS_NULL)
        return TRUE;
    if (IsRaster() && m_pen.width <= 1 && m_rop2 == R2_COPYPEN) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            platform::raster::FillColumnSpans(*img, x, tops, bottoms, columns,
                                              platform::ColorRefToQRgb(m_pen.color),
                                              POINT{r.Dx(), r.Dy()});
            if (m_damage)
                m_damage->AddColumns(x, tops, bottoms, columns);
            if (m_kind != DCKind::Window)
                return TRUE;  // only a surface asks for a repaint of what changed
            // The repaint box spans every column and the rows of the non-empty ones only.
            int top = INT_MAX, bottom = INT_MIN;
            for (int i = 0; i < columns; ++i)
                if (tops[i] <= bottoms[i]) {
                    top = std::min(top, tops[i]);
                    bottom = std::max(bottom, bottoms[i]);
                }
            if (top <= bottom)
                r.Changed(QRect(QPoint(x, top), QPoint(x + columns - 1, bottom))
                              .translated(-r.Dx(), -r.Dy()));
        }
        return TRUE;
    }
    // Otherwise each column becomes one vertical line. The end is one row past the bottom, so that
    // the bottom row is drawn when a line's end is left out; at INT_MAX it stays put to avoid
    // overflow. MoveTo and LineTo move the current position, so it is put back afterwards.
    const POINT cp = m_cp;
    for (int i = 0; i < columns; ++i)
        if (tops[i] <= bottoms[i]) {
            MoveTo(x + i, tops[i]);
            LineTo(x + i, bottoms[i] < INT_MAX ? bottoms[i] + 1 : bottoms[i]);
        }
    m_cp = cp;
    return TRUE;
}

// points holds the runs back to back, counts[i] points for run i. A null or uncreated pens[i]
// keeps the pen in force, which starts as the DC's own. With a raster image, consecutive thin
// copying runs are drawn in one rasteriser call each, and every other run segment by segment.
// Without an image, each run is replayed through SelectObject and Polyline.
BOOL CDC::PolylineRuns(const POINT* points, const int* counts, CPen* const* pens, int runs,
                       bool overlapping)
{
    if (m_kind == DCKind::None || !points || !counts || !pens || runs <= 0)
        return FALSE;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            // Consecutive thin runs drawn as copies go to the rasteriser together, with their
            // colours (kept for the thread's next call).
            thread_local std::vector<std::uint32_t> colours;
            const POINT origin{r.Dx(), r.Dy()};
            const POINT* group = nullptr;
            int groupStart = 0;
            colours.clear();
            // Draws the pending group, runs groupStart..end - 1, whose points start at group;
            // counts + groupStart keeps the counts aligned with those points. overlapping picks
            // DrawPolylinesCopyOnce over DrawPolylinesCopy.
            auto drawGroup = [&](int end) {
                if (group && end > groupStart)
                    (overlapping ? platform::raster::DrawPolylinesCopyOnce
                                 : platform::raster::DrawPolylinesCopy)(
                        *img, group, counts + groupStart, colours.data(), end - groupStart, origin);
                group = nullptr;
                colours.clear();
            };
            PenState pen = m_pen;
            int total = 0, widest = 1;
            const POINT* p = points;
            // p moves past each run's points; a negative count moves it by none.
            for (int i = 0; i < runs; p += std::max(0, counts[i]), ++i) {
                if (pens[i] && pens[i]->IsCreated())
                    pen = PenState{pens[i]->Style(), pens[i]->Width(), pens[i]->Color()};
                const int n = counts[i];
                const bool drawn = n >= 2 && pen.style != PS_NULL;
                const bool copy = pen.width <= 1 && m_rop2 == R2_COPYPEN;
                // A run that cannot join the group flushes the pending one first, so runs still
                // land in their given order.
                if (!drawn || !copy)
                    drawGroup(i);
                if (!drawn)
                    continue;
                // total is the number of points up to the end of the last drawn run, so the
                // repaint box covers them all. For counts {3, 0, 4}, with the middle run undrawn,
                // it becomes 3 and then 7.
                total = int(p - points) + n;
                widest = std::max(widest, pen.width);
                const QRgb c = platform::ColorRefToQRgb(pen.color);
                if (copy) {
                    if (!group) {
                        group = p;
                        groupStart = i;
                    }
                    colours.push_back(c);
                    continue;
                }
                for (int k = 0; k + 1 < n; ++k)
                    platform::raster::DrawLine(*img, r.At(p[k]), r.At(p[k + 1]), pen.width, c,
                                               m_rop2);
            }
            // Runs that were still pending at the end.
            drawGroup(runs);
            // Each run goes to the damage record with the width of the pen in force for it, as
            // tracked through the pens given.
            if (total > 0 && m_damage) {
                const POINT* q = points;
                PenState width = m_pen;
                for (int i = 0; i < runs; q += std::max(0, counts[i]), ++i) {
                    if (pens[i] && pens[i]->IsCreated())
                        width.width = pens[i]->Width();
                    if (counts[i] >= 2)
                        m_damage->AddLines(q, counts[i], width.width);
                }
            }
            // One box over all drawn points, with the widest pen's margin, bounds the surface's
            // repaint.
            if (total > 0 && m_kind == DCKind::Window) {
                const QRect box =
                    LinesBox(points, total, widest, img->rect().translated(r.Dx(), r.Dy()));
                r.Changed(box.translated(-r.Dx(), -r.Dy()));
            }
            return TRUE;
        }
    }
    // A DC without an image of its own (a picture, a printer, a log of the calls).
    CPen* const before = m_pPen;
    const PenState beforeState = m_pen;
    const POINT* p = points;
    for (int i = 0; i < runs; ++i) {
        SelectObject(pens[i]);
        Polyline(p, counts[i]);
        p += std::max(0, counts[i]);
    }
    m_pPen = before;
    m_pen = beforeState;
    return TRUE;
}

// Draws box parts (rectangles and horizontal or vertical lines), then polyline runs, then
// column-span curves. The direct path needs a raster DC with R2_COPYPEN, parts that are rectangles
// or axis-aligned lines, and runs of two or more points with created, non-null, thin pens.
// Otherwise the same calls are replayed in order. curveDamage, when given, receives only the
// curves' pixels (runs and spans), in DC coordinates.
BOOL CDC::BoxUnderCurves(const BoxPart* parts, int partCount, const POINT* points, const int* counts,
                         CPen* const* pens, int runs, const SpanRun* spans, int spanCount, const RECT* stale,
                         int staleCount, platform::DamageBands* curveDamage)
{
    // Negative counts, or a null array with a positive count, are refused.
    if (m_kind == DCKind::None || partCount < 0 || runs < 0 || spanCount < 0 || (partCount > 0 && !parts) ||
        (runs > 0 && (!points || !counts || !pens)) || (spanCount > 0 && !spans) || (staleCount > 0 && !stale))
        return FALSE;
    bool fast = IsRaster() && m_rop2 == R2_COPYPEN;
    // The parts' pixels: a rectangle's after normalising, a line's from its start up to its
    // end, the end left out.
    thread_local std::vector<platform::raster::BoxShape> shapes;
    thread_local std::vector<std::uint32_t> rgb;
    thread_local std::vector<platform::raster::SpanCurve> curves;
    shapes.clear();
    rgb.clear();
    curves.clear();
    QRect reach;  // DC coordinates
    for (int i = 0; fast && i < partCount; ++i) {
        const RECT& l = parts[i].rc;
        QRect r;
        // An empty rectangle is skipped, as Rectangle would draw nothing for it.
        if (!parts[i].line) {
            const RECT n = Normalized(l.left, l.top, l.right, l.bottom);
            if (n.right <= n.left || n.bottom <= n.top)
                continue;  // draws nothing
            r = ToQRect(n);
        } else if (l.left == l.right && l.top != l.bottom) {
            r = QRect(QPoint(l.left, l.top < l.bottom ? l.top : l.bottom + 1),
                      QPoint(l.left, l.top < l.bottom ? l.bottom - 1 : l.top));
        } else if (l.top == l.bottom && l.left != l.right) {
            r = QRect(QPoint(l.left < l.right ? l.left : l.right + 1, l.top),
                      QPoint(l.left < l.right ? l.right - 1 : l.left, l.top));
        } else {
            fast = false;
            break;
        }
        const std::uint32_t pen = platform::ColorRefToQRgb(parts[i].pen);
        // A line part is filled with its pen colour as well.
        shapes.push_back(platform::raster::BoxShape{r, pen, parts[i].line ? pen : platform::ColorRefToQRgb(parts[i].brush)});
        reach |= r;
    }
    int total = 0;
    for (int i = 0; fast && i < runs; ++i) {
        const CPen* p = pens[i];
        // One run that fails the test ends the direct path; its colour slot gets 0.
        fast = p && p->IsCreated() && p->Style() != PS_NULL && p->Width() <= 1 && counts[i] >= 2;
        rgb.push_back(fast ? platform::ColorRefToQRgb(p->Color()) : 0);
        total += std::max(0, counts[i]);
    }
    for (int i = 0; fast && i < spanCount; ++i) {
        const SpanRun& sp = spans[i];
        // A span run without columns or arrays is left out of the direct path and of the reach.
        if (sp.columns <= 0 || !sp.tops || !sp.bottoms)
            continue;
        // reach grows by each curve's box: its columns and the rows of its non-empty ones.
        curves.push_back(platform::raster::SpanCurve{sp.x, sp.tops, sp.bottoms, sp.columns,
                                                     platform::ColorRefToQRgb(sp.colour)});
        int lo = INT_MAX, hi = INT_MIN;
        for (int k = 0; k < sp.columns; ++k)
            if (sp.tops[k] <= sp.bottoms[k]) {
                lo = std::min(lo, sp.tops[k]);
                hi = std::max(hi, sp.bottoms[k]);
            }
        if (lo <= hi)
            reach |= QRect(QPoint(sp.x, lo), QPoint(sp.x + sp.columns - 1, hi));
    }
    if (fast) {
        RasterAccess ra(*this);
        QImage* img = ra.Image();
        // Without an image, nothing is drawn and the call still succeeds.
        if (!img)
            return TRUE;
        // The shapes were gathered in DC coordinates; the rasteriser works in image coordinates.
        for (platform::raster::BoxShape& shape : shapes)
            shape.rect = ra.At(shape.rect);
        // Stale rectangles are moved into image coordinates too, and empty ones are dropped.
        thread_local std::vector<QRect> staleIn;
        staleIn.clear();
        for (int i = 0; i < staleCount; ++i) {
            const RECT& r = stale[i];
            if (r.left < r.right && r.top < r.bottom)
                staleIn.push_back(ra.At(ToQRect(r)));
        }
        // One entry per image column, passed only when curveDamage is asked for.
        thread_local std::vector<int> columnTops, columnBottoms;
        if (curveDamage) {
            columnTops.resize(size_t(img->width()));
            columnBottoms.resize(size_t(img->width()));
        }
        const platform::raster::BoxUnder under{shapes.data(),
                                               int(shapes.size()),
                                               staleIn.data(),
                                               staleCount < 0 ? -1 : int(staleIn.size()),
                                               curveDamage ? columnTops.data() : nullptr,
                                               curveDamage ? columnBottoms.data() : nullptr};
        // If the rasteriser returns false, the calls are replayed below instead.
        if (platform::raster::DrawBoxUnderCurves(*img, under, points, counts, rgb.data(), runs, curves.data(),
                                                 int(curves.size()), POINT{ra.Dx(), ra.Dy()})) {
            if (curveDamage && !columnTops.empty()) {
                // The rows come back in image coordinates; adding Dy, and starting the columns at
                // Dx, moves them into DC coordinates.
                if (ra.Dy() != 0)
                    for (size_t x = 0; x < columnTops.size(); ++x) {
                        columnTops[x] += ra.Dy();
                        columnBottoms[x] += ra.Dy();
                    }
                curveDamage->AddColumns(ra.Dx(), columnTops.data(), columnBottoms.data(), int(columnTops.size()));
            }
            for (const platform::raster::BoxShape& shape : shapes)
                ra.Changed(shape.rect);
            for (const platform::raster::SpanCurve& c : curves)
                if (m_damage)
                    m_damage->AddColumns(c.x0, c.tops, c.bottoms, c.columns);
            if (!curves.empty() && !reach.isEmpty())
                ra.Changed(ra.At(reach));
            // On this path every run has a created pen and at least two points, so the pens and
            // counts are read without checks.
            if (total > 0 && m_damage) {
                const POINT* q = points;
                for (int i = 0; i < runs; q += counts[i], ++i)
                    m_damage->AddLines(q, counts[i], pens[i]->Width());
            }
            if (total > 0 && m_kind == DCKind::Window) {  // only a surface asks for a repaint
                // Every run's pen is thin here, so a width of 1 gives the margin.
                const QRect lines = LinesBox(points, total, 1, img->rect().translated(ra.Dx(), ra.Dy()));
                ra.Changed(lines.translated(-ra.Dx(), -ra.Dy()));
            }
            return TRUE;
        }
    }
    // In turn, as the calls would draw them.
    const POINT cp = m_cp;
    CPen* const oldPen = m_pPen;
    const PenState oldPenState = m_pen;
    CBrush* const oldBrush = m_pBrush;
    const BrushState oldBrushState = m_brush;
    for (int i = 0; i < partCount; ++i) {
        CPen pen(PS_SOLID, 0, parts[i].pen);
        CBrush brush(parts[i].brush);
        SelectObject(&pen);
        SelectObject(&brush);
        if (parts[i].line) {
            MoveTo(parts[i].rc.left, parts[i].rc.top);
            LineTo(parts[i].rc.right, parts[i].rc.bottom);
        } else {
            Rectangle(&parts[i].rc);
        }
        m_pPen = oldPen;
        m_pen = oldPenState;
        m_pBrush = oldBrush;
        m_brush = oldBrushState;
    }
    m_cp = cp;
    // Runs are replayed with overlapping set, as on the direct path's rasteriser.
    if (runs > 0)
        PolylineRuns(points, counts, pens, runs, true);
    for (int i = 0; i < spanCount; ++i) {
        CPen pen(PS_SOLID, 0, spans[i].colour);
        SelectObject(&pen);
        ColumnSpans(spans[i].x, spans[i].tops, spans[i].bottoms, spans[i].columns);
        m_pPen = oldPen;
        m_pen = oldPenState;
    }
    m_cp = cp;
    if (curveDamage) {
        const POINT* q = points;
        // A run with a null pen counts as one pixel wide.
        for (int i = 0; i < runs; q += std::max(0, counts[i]), ++i)
            curveDamage->AddLines(q, counts[i], pens[i] ? pens[i]->Width() : 1);
        for (int i = 0; i < spanCount; ++i)
            if (spans[i].columns > 0 && spans[i].tops && spans[i].bottoms)
                curveDamage->AddColumns(spans[i].x, spans[i].tops, spans[i].bottoms, spans[i].columns);
    }
    return TRUE;
}

// For a memory raster DC drawing with R2_COPYPEN, hands out its image's pixels (or the clipped
// part), their stride, size and offset, so that spans can be written straight into it. The writer
// then reports them through ColumnSpansWritten. A window or any other mix gets false.
bool CDC::ColumnSpanTarget(platform::ColumnTarget* target)
{
    if (m_kind != DCKind::Memory || !IsRaster() || m_rop2 != R2_COPYPEN)
        return false;
    RasterAccess r(*this);
    QImage* img = r.Image();
    if (!img)
        return false;
    // The image (or its part inside the clip) as ColumnSpans' DrawColumnSpans sees it.
    target->bits = img->bits();
    target->bpl = img->bytesPerLine();
    target->width = img->width();
    target->height = img->height();
    target->dx = r.Dx();
    target->dy = r.Dy();
    return true;
}

// Records each written span as one column in the damage record, only for memory DCs.
void CDC::ColumnSpansWritten(const platform::ColumnSpan* spans, int count)
{
    if (m_damage && m_kind == DCKind::Memory)
        for (int i = 0; i < count; ++i)
            m_damage->AddColumns(spans[i].x, &spans[i].top, &spans[i].bottom, 1);
}

// Each span is one column, drawn from top to bottom inclusive in its own colour. The direct path
// needs only a raster DC and R2_COPYPEN, whatever the pen's width.
BOOL CDC::ColumnSpans(const platform::ColumnSpan* spans, int count)
{
    if (m_kind == DCKind::None || !spans || count <= 0)
        return FALSE;
    if (IsRaster() && m_rop2 == R2_COPYPEN) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            platform::raster::DrawColumnSpans(*img, spans, count, POINT{r.Dx(), r.Dy()});
            if (m_damage)
                for (int i = 0; i < count; ++i)
                    m_damage->AddColumns(spans[i].x, &spans[i].top, &spans[i].bottom, 1);
            if (m_kind != DCKind::Window)
                return TRUE;  // only a surface asks for a repaint of what changed
            // The repaint box is taken over the spans' columns and their top and bottom values.
            int l = spans[0].x, t = spans[0].top, rt = l, b = spans[0].bottom;
            for (int i = 1; i < count; ++i) {
                l = std::min(l, spans[i].x);
                rt = std::max(rt, spans[i].x);
                t = std::min(t, spans[i].top);
                b = std::max(b, spans[i].bottom);
            }
            if (l <= rt && t <= b)
                r.Changed(QRect(QPoint(l, t), QPoint(rt, b)).translated(-r.Dx(), -r.Dy()));
            return TRUE;
        }
    }
    // The replay draws each non-empty span as a one-pixel line in a temporary pen, then restores
    // the pen pointer, its state and the current position.
    CPen* const before = m_pPen;
    const PenState beforeState = m_pen;
    const POINT cp = m_cp;
    for (int i = 0; i < count; ++i) {
        const platform::ColumnSpan& s = spans[i];
        if (s.top > s.bottom)
            continue;
        CPen pen(PS_SOLID, 0, s.color);
        SelectObject(&pen);
        MoveTo(s.x, s.top);
        LineTo(s.x, s.bottom == INT_MAX ? s.bottom : s.bottom + 1);
    }
    m_pPen = before;
    m_pen = beforeState;
    m_cp = cp;
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    // Fewer than two points, or a null array, is refused.
    if (m_kind == DCKind::None || !points || count < 2)
        return FALSE;
    const bool pen = m_pen.style != PS_NULL;
    const bool brush = !m_brush.null;
    if (IsRaster()) {
        // Inverting a shape of no area (a box with two equal corners) changes nothing, so that
        // a selection band of zero width neither shows nor leaves a trace.
        if (Inverting(m_rop2)) {
            // Twice the polygon's signed area, by the shoelace sum, in 64 bits so the products
            // cannot overflow. For (0,0), (5,0), (5,0), (0,0), every term is 0, so an inverting
            // mode draws nothing.
            std::int64_t area2 = 0;
            for (int i = 0; i < count; ++i) {
                const POINT& p = points[i];
                const POINT& q = points[(i + 1) % count];
                area2 += std::int64_t(p.x) * q.y - std::int64_t(q.x) * p.y;
            }
            if (area2 == 0)
                return TRUE;
        }
        RasterAccess r(*this);
        QImage* img = r.Image();
        if (!img)
            return TRUE;
        // A copy of the points in image coordinates, used by every raster step below.
        std::vector<POINT> local(points, points + count);
        for (POINT& p : local)
            p = r.At(p);
        const POINT* pts = local.data();
        std::int64_t l = pts[0].x, t = pts[0].y, rr = l, b = t;
        for (int i = 1; i < count; ++i) {
            l = std::min<std::int64_t>(l, pts[i].x);
            rr = std::max<std::int64_t>(rr, pts[i].x);
            t = std::min<std::int64_t>(t, pts[i].y);
            b = std::max<std::int64_t>(b, pts[i].y);
        }
        // The box gets a margin of half the pen width plus one pixel.
        const std::int64_t m = m_pen.width / 2 + 1;
        auto clampI = [&](std::int64_t v, std::int64_t lo, std::int64_t hi) {
            return int(std::clamp(v, lo, hi));
        };
        // The box is clamped to the image, and the upper clamp may reach -1, so a polygon wholly
        // outside gives an empty box. With width 100, x from 120 to 150 and a margin of 1, x0 =
        // 100 and x1 = 99.
        const int x0 = clampI(l - m, 0, img->width()), x1 = clampI(rr + m, -1, img->width() - 1);
        const int y0 = clampI(t - m, 0, img->height()), y1 = clampI(b + m, -1, img->height() - 1);
        if (x0 > x1 || y0 > y1)
            return TRUE;
        const QRect box(QPoint(x0, y0), QPoint(x1, y1));
        const std::uint32_t penRgb = platform::ColorRefToQRgb(m_pen.color);
        const std::uint32_t brushRgb = platform::ColorRefToQRgb(m_brush.color);
        if (m_rop2 == R2_COPYPEN) {
            // The interior, then the outline over it.
            if (brush)
                platform::raster::FillPolygonCopy(*img, box, pts, count, brushRgb);
            if (pen)
                for (int i = 0; i < count; ++i)
                    platform::raster::DrawLine(*img, pts[i], pts[(i + 1) % count], m_pen.width,
                                               penRgb, R2_COPYPEN);
        } else {
            // For any other mix, the fill and the outline are gathered into one coverage of the
            // box and then applied with the pen and brush colours by the mix.
            platform::raster::Coverage cov(*img, box);
            if (brush)
                cov.FillPolygon(pts, count);
            if (pen)
                for (int i = 0; i < count; ++i)
                    cov.AddLine(pts[i], pts[(i + 1) % count], m_pen.width);
            cov.Apply(*img, penRgb, brushRgb, m_rop2);
        }
        r.Changed(box);
    } else if (m_painter && m_rop2 != R2_NOP) {
        QPolygon poly;
        for (int i = 0; i < count; ++i)
            poly << QPoint(points[i].x, points[i].y);
        m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
        m_painter->setBrush(brush ? QBrush(platform::ColorRefToQColor(m_brush.color))
                                  : QBrush(Qt::NoBrush));
        m_painter->drawPolygon(poly, Qt::OddEvenFill);
        // The brush is cleared again so that later painter calls do not fill with it.
        m_painter->setBrush(Qt::NoBrush);
    }
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    if (m_kind == DCKind::None)
        return FALSE;
    // The corners may come in any order; an empty rectangle draws nothing but succeeds.
    const RECT rc = Normalized(l, t, r, b);
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return TRUE;
    const bool pen = m_pen.style != PS_NULL;
    const bool brush = !m_brush.null;
    const QRect all = ToQRect(rc);
    if (IsRaster()) {
        RasterAccess ra(*this);
        QImage* img = ra.Image();
        if (!img)
            return TRUE;
        // The outline lies inside the rectangle, one pen width thick; every covered pixel is
        // changed once, by the pen on the outline and by the brush inside. Rows are walked
        // directly: a rectangle needs no coverage mask.
        const QRect local = ra.At(all);
        const QRect box = local.intersected(img->rect());
        // The outline is at least one pixel thick, even for a pen of width 0.
        const int w = std::max(1, m_pen.width);
        const int L = local.left(), T = local.top(), R = local.right(), B = local.bottom();
        const std::uint32_t penRgb = platform::ColorRefToQRgb(m_pen.color);
        const std::uint32_t brushRgb = platform::ColorRefToQRgb(m_brush.color);
        const int rop = m_rop2;
        // Copying writes whole runs with the alpha set to opaque; any other mix combines pixel by
        // pixel through Rop2.
        auto span = [rop](std::uint32_t* row, int x0, int x1, std::uint32_t rgb) {
            if (rop == R2_COPYPEN) {
                platform::raster::FillPixels(row + x0, size_t(x1 - x0 + 1), rgb | 0xFF000000u);
                return;
            }
            for (int x = x0; x <= x1; ++x)
                row[x] = platform::raster::Rop2(rop, rgb, row[x]);
        };
        const int x0 = box.left(), x1 = box.right();
        // Without a pen the outline columns are brush like the rest.
        const int innerL = pen ? std::max(x0, L + w) : x0;
        const int innerR = pen ? std::min(x1, R - w) : x1;
        uchar* bits = img->bits();
        const qsizetype bpl = img->bytesPerLine();
        for (int y = box.top(); y <= box.bottom(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
            if (pen && (y <= T + w - 1 || y >= B - w + 1)) {
                span(row, x0, x1, penRgb);
                continue;
            }
            if (pen) {
                if (x0 < innerL)
                    span(row, x0, std::min(x1, innerL - 1), penRgb);
                // Never over the left band again when the bands meet.
                const int rightStart = std::max({x0, innerR + 1, innerL});
                if (rightStart <= x1)
                    span(row, rightStart, x1, penRgb);
            }
            if (brush && innerL <= innerR)
                span(row, innerL, innerR, brushRgb);
        }
        ra.Changed(box);
    } else if (m_painter && m_rop2 != R2_NOP) {
        if (brush)
            m_painter->fillRect(all, platform::ColorRefToQColor(m_brush.color));
        if (pen) {
            const int w = std::max(1, m_pen.width);
            m_painter->setPen(MakeQPen(m_pen.style, m_pen.width, m_pen.color));
            m_painter->setBrush(Qt::NoBrush);
            // The stroke is centred on a rectangle inset by half the pen width, so it lies inside
            // rc. With w = 4, the path runs 2 pixels in, and the stroke covers the outer 4.
            const double inset = w / 2.0;
            m_painter->drawRect(QRectF(rc.left + inset, rc.top + inset,
                                       rc.right - rc.left - 2 * inset,
                                       rc.bottom - rc.top - 2 * inset));
        }
    }
    return TRUE;
}

// Only a created, non-null brush fills, and only its colour is used.
void CDC::FillRect(const RECT* rc, CBrush* brush)
{
    if (!rc || !brush || !brush->IsCreated() || brush->IsNull())
        return;
    CDC::FillSolidRect(rc, brush->Color());
}

// Fills with one colour whatever the pen; on the raster path, raster::Fill is given no mix mode.
// An empty rectangle, after normalising, fills nothing.
void CDC::FillSolidRect(const RECT* rc, COLORREF color)
{
    if (!rc || m_kind == DCKind::None)
        return;
    const RECT n = Normalized(rc->left, rc->top, rc->right, rc->bottom);
    if (n.right <= n.left || n.bottom <= n.top)
        return;
    if (IsRaster()) {
        RasterAccess r(*this);
        if (QImage* img = r.Image()) {
            const QRect part = r.At(ToQRect(n));
            platform::raster::Fill(*img, part, platform::ColorRefToQRgb(color));
            r.Changed(part);
        }
    } else if (m_painter) {
        m_painter->fillRect(ToQRect(n), platform::ColorRefToQColor(color));
    }
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // cx and cy are a width and a height; a negative one is normalised to the other side: x = 10
    // with cx = -4 fills columns 6..9.
    const RECT rc{x, y, x + cx, y + cy};
    FillSolidRect(&rc, color);
}

void CDC::FillSolidRectAround(const RECT* rc, COLORREF color, const POINT* points, int count)
{
    // Under another mix the brush would mix with the colour beneath, so the fill goes first.
    if (!rc || !WritesPixels() || !points || count < 3 || m_rop2 != R2_COPYPEN) {
        // Drawing that writes no pixels, fewer than three points or another mix falls back to a
        // plain fill of the whole rectangle.
        FillSolidRect(rc, color);
        return;
    }
    const RECT n = Normalized(rc->left, rc->top, rc->right, rc->bottom);
    if (n.right <= n.left || n.bottom <= n.top)
        return;
    RasterAccess r(*this);
    QImage* img = r.Image();
    if (!img)
        return;
    // The points move into image coordinates, as the rectangle does.
    std::vector<POINT> local(points, points + count);
    for (POINT& p : local)
        p = r.At(p);
    const QRect part = r.At(ToQRect(n));
    platform::raster::FillAroundPolygon(*img, part, local.data(), count,
                                        platform::ColorRefToQRgb(color));
    r.Changed(part);
}

// Fills rows colors[0..rows-1], one pixel tall each, starting at row y and spanning width columns
// from x.
void CDC::FillRows(int x, int y, int width, const COLORREF* colors, int rows)
{
    if (!colors || rows <= 0)
        return;
    if (!WritesPixels()) {
        // Without pixel access, each row is its own FillSolidRect.
        for (int i = 0; i < rows; ++i)
            FillSolidRect(x, y + i, width, 1, colors[i]);
        return;
    }
    // One access to the image (and its clip) for all the rows, not one a row.
    const RECT whole = Normalized(x, y, x + width, y + rows);
    // A width of zero fills nothing.
    if (whole.right <= whole.left || whole.bottom <= whole.top)
        return;
    RasterAccess r(*this);
    QImage* img = r.Image();
    if (!img)
        return;
    for (int i = 0; i < rows; ++i) {
        // Each row is normalised on its own, so a negative width fills the columns to the left of
        // x.
        const RECT n = Normalized(x, y + i, x + width, y + i + 1);
        const QRect part = r.At(ToQRect(n));
        platform::raster::Fill(*img, part, platform::ColorRefToQRgb(colors[i]));
        r.Changed(part);
    }
}

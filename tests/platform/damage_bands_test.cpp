// The damage a memory DC records over a part of a surface, in bands of rows with their columns,
// and the write marks by which a kept copy of a part of a surface knows it still holds.
#include "platform/DC.h"
#include "platform/ScreenSurface.h"

#include <QImage>
#include <QRegion>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<QRect> Bands(const platform::DamageBands& d)
{
    std::vector<QRect> out;
    d.AppendRects(out);
    return out;
}

// Numbers 0..n-1 from a seed, the same every run.
struct Draws {
    std::uint32_t seed;
    int operator()(int n)
    {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(n));
    }
};

}  // namespace

// Each primitive drawn on a memory DC over a surface part adds the bands it reached, with the
// columns and the rows it reached in each; pixels outside the recorder's area are not kept, and
// every pixel the drawing changed lies in a band.
TEST(DamageBands, PrimitivesAddTheBandsAndColumnsTheyReach)
{
    constexpr int B = platform::DamageBands::kBandRows;
    platform::ScreenSurface surface;
    surface.Resize(QSize(400, 300), 1.0);
    CDC window;
    window.CreateWindowDC(std::shared_ptr<platform::ScreenSurface>(&surface, [](auto*) {}));
    const QRect area(50, 40, 300, 200);  // a plot box
    struct Case {
        const char* what;
        std::function<void(CDC&)> draw;
        std::vector<QRect> want;
    } cases[] = {
        {"a spike of column spans in the top band and a floor",
         [](CDC& dc) {
             int tops[3] = {41, 200, 230}, bottoms[3] = {50, 239, 235};
             dc.ColumnSpans(100, tops, bottoms, 3);
         },
         {QRect(100, 41, 1, 10), QRect(101, 40 + 10 * B, 1, B), QRect(101, 40 + 11 * B, 2, B),
          QRect(101, 40 + 12 * B, 2, 200 - 12 * B)}},
        {"a level line, clipped to the area (with the margin of its pen: two rows each way)",
         [](CDC& dc) { dc.MoveTo(0, 70); dc.LineTo(399, 70); },
         {QRect(50, 68, 300, 40 + 2 * B - 68), QRect(50, 40 + 2 * B, 300, 1)}},
        {"a filled rectangle across two bands",
         [](CDC& dc) { dc.FillSolidRect(200, 40 + B - 2, 10, 4, 0x0000FF); },
         {QRect(200, 40 + B - 2, 10, 2), QRect(200, 40 + B, 10, 2)}},
        {"spans that start and end inside bands and one that covers a band whole",
         [](CDC& dc) {
             int tops[4] = {45, 60, 90, 100}, bottoms[4] = {47, 62, 140, 101};
             dc.ColumnSpans(150, tops, bottoms, 4);
         },
         {QRect(150, 45, 1, 3), QRect(151, 60, 1, 3), QRect(152, 90, 2, 40 + 4 * B - 90),
          QRect(152, 40 + 4 * B, 1, B), QRect(152, 40 + 5 * B, 1, B), QRect(152, 40 + 6 * B, 1, 140 - 40 - 6 * B + 1)}},
        {"nothing outside the area", [](CDC& dc) { dc.FillSolidRect(0, 0, 40, 30, 0x0000FF); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            platform::DrawLocker lock(surface.DrawLock());
            surface.Image().fill(0xFFFFFFFFu);
        }
        CBitmap part;
        ASSERT_TRUE(part.CreateSurfacePart(&window, RECT{0, 0, 400, 300}));
        CDC mem;
        mem.CreateCompatibleDC(&window);
        mem.SelectObject(&part);
        platform::DamageBands damage;
        damage.Reset(area);
        mem.SetDamageRecorder(&damage);
        c.draw(mem);
        const std::vector<QRect> got = Bands(damage);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.want[i]) << "band " << i;
        QRegion covered;
        for (const QRect& r : got)
            covered += r;
        const QImage& img = *part.GetImage();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (img.pixel(x, y) != 0xFFFFFFFFu) {
                    ASSERT_TRUE(covered.contains(QPoint(x, y))) << x << "," << y;
                }
            }
        mem.SetDamageRecorder(nullptr);
        mem.SelectObject(static_cast<CBitmap*>(nullptr));
    }
}

// Column spans add to each band the columns of the first and the last span that reach it, as
// adding each span's column as a rectangle of its own does: noisy tall spans, quiet short ones,
// empty and upside-down ones, spans far past the area, and runs that start left of the area or
// end right of it, onto a recorder that holds damage already.
TEST(DamageBands, ColumnSpansAddWhatEachSpanAddedAsARectangleAdds)
{
    const QRect area(50, 40, 300, 203);
    Draws next{5u};
    for (int kind = 0; kind < 4; ++kind)
        for (const int x : {20, 50, 120, 340}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << x);
            const int columns = 1 + next(330);
            std::vector<int> tops(static_cast<size_t>(columns)), bottoms(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                int t = 0, b = 0;
                switch (kind) {
                case 0:  // noisy: up and down the whole box
                    t = 30 + next(230);
                    b = 30 + next(230);
                    if (t > b)
                        std::swap(t, b);
                    break;
                case 1:  // a quiet curve in a few bands
                    t = 120 + next(6) + i / 40;
                    b = t + next(4);
                    break;
                case 2:  // empty, upside down, far past the area
                    t = next(3) == 0 ? INT_MIN / 2 : 40 + next(200);
                    b = next(3) == 0 ? INT_MAX / 2 : t - 1 + next(3);
                    break;
                default:  // few spans, the rest empty
                    t = next(20) == 0 ? 40 + next(200) : 9;
                    b = t == 9 ? 8 : t + next(30);
                    break;
                }
                tops[size_t(i)] = t;
                bottoms[size_t(i)] = b;
            }
            platform::DamageBands spans, one, single;
            spans.Reset(area);
            one.Reset(area);
            single.Reset(area);
            for (platform::DamageBands* d : {&spans, &one, &single}) {
                d->Add(QRect(200, 100, 3, 40));  // damage from before
                d->Add(QRect(60, 200, 2, 2));
            }
            spans.AddColumns(x, tops.data(), bottoms.data(), columns);
            for (int i = 0; i < columns; ++i)
                if (tops[size_t(i)] <= bottoms[size_t(i)])
                    one.Add(QRect(QPoint(x + i, tops[size_t(i)]), QPoint(x + i, bottoms[size_t(i)])));
            EXPECT_EQ(Bands(spans), Bands(one));
            // The same spans handed over one column a call.
            for (int i = 0; i < columns; ++i)
                single.AddColumns(x + i, &tops[size_t(i)], &bottoms[size_t(i)], 1);
            EXPECT_EQ(Bands(single), Bands(one));
        }
}

// A long polyline (a curve across the box) adds the bands its segments add one by one: curves
// that go forward, turn back, leave the area and come back, with thin and wide pens, onto a
// recorder that holds damage already.
TEST(DamageBands, ALongPolylineAddsWhatItsSegmentsAddOneByOne)
{
    const QRect area(50, 40, 300, 203);
    Draws next{11u};
    for (int kind = 0; kind < 3; ++kind)
        for (const int pen : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " pen " << pen);
            std::vector<POINT> points;
            for (int i = 0; i < 700; ++i) {
                switch (kind) {
                case 0:  // a noisy curve from left to right, several points a column
                    points.push_back(POINT{50 + i * 300 / 700, 40 + next(203)});
                    break;
                case 1:  // back and forth, out of the area and in again
                    points.push_back(POINT{next(420) - 10, next(300) - 20});
                    break;
                default:  // a quiet curve past the right edge
                    points.push_back(POINT{40 + i / 2, 130 + next(5)});
                    break;
                }
            }
            platform::DamageBands whole, apart;
            for (platform::DamageBands* d : {&whole, &apart}) {
                d->Reset(area);
                d->Add(QRect(200, 100, 3, 40));  // damage from before
            }
            whole.AddLines(points.data(), int(points.size()), pen);
            for (size_t i = 0; i + 1 < points.size(); ++i)
                apart.AddLines(&points[i], 2, pen);
            EXPECT_EQ(Bands(whole), Bands(apart));
        }
}

// Column spans written straight into a memory DC's image (ColumnSpanTarget, PutColumnSpan, and
// PutColumnPixel for those of one pixel) and then handed to ColumnSpansWritten set the pixels and
// record the damage that ColumnSpans sets and records for them: on a bitmap and on a surface part
// at a moved origin with a recorder, unclipped and clipped, for spans that overlap in other
// colours, lie upside down, reach past every edge and far beyond, and single pixels on and just
// past every edge. A window DC and another mix mode give no target.
TEST(DamageBands, SpansWrittenStraightSetAndRecordWhatColumnSpansDoes)
{
    std::vector<platform::ColumnSpan> spans = {
        {60, 50, 90, RGB(200, 10, 10)}, {60, 80, 140, RGB(10, 200, 10)}, {61, 45, 45, RGB(1, 2, 3)},
        {62, 70, 69, RGB(9, 9, 9)},     {29, 0, 299, RGB(50, 60, 70)},    {31, -40, 30, RGB(8, 9, 10)},
        {329, 150, 400, RGB(1, 9, 1)},  {330, 0, 299, RGB(7, 7, 7)},      {120, INT_MIN / 2, INT_MAX / 2, RGB(4, 5, 6)},
    };
    for (const int x : {-1, 0, 29, 30, 31, 54, 55, 249, 250, 329, 330, 359, 360})
        for (const int y : {-1, 0, 19, 20, 39, 40, 179, 180, 219, 220, 259, 260})
            spans.push_back(platform::ColumnSpan{x, y, y, RGB(x & 0xFF, y & 0xFF, 77)});
    for (int i = 0; i < 400; ++i)
        spans.push_back(platform::ColumnSpan{40 + i % 280, 20 + (i * 37) % 190,
                                             20 + (i * 37) % 190 + i % 7, RGB(i & 0xFF, 3, 250 - i % 200)});
    platform::ScreenSurface surface;
    surface.Resize(QSize(400, 300), 1.0);
    CDC window;
    window.CreateWindowDC(std::shared_ptr<platform::ScreenSurface>(&surface, [](auto*) {}));
    platform::ColumnTarget none;
    EXPECT_FALSE(window.ColumnSpanTarget(&none));
    for (int onPart = 0; onPart < 2; ++onPart)
        for (int clipped = 0; clipped < 2; ++clipped) {
            SCOPED_TRACE(testing::Message() << "on a part " << onPart << " clipped " << clipped);
            QImage got[2];
            std::vector<QRect> bands[2];
            for (int straight = 0; straight < 2; ++straight) {
                {
                    platform::DrawLocker lock(surface.DrawLock());
                    surface.Image().fill(0xFF808080u);
                }
                CBitmap bitmap;
                CDC mem;
                mem.CreateCompatibleDC(&window);
                if (onPart)
                    ASSERT_TRUE(bitmap.CreateSurfacePart(&window, RECT{30, 20, 330, 220}));
                else
                    bitmap.CreateCompatibleBitmap(&mem, 360, 260);
                mem.SelectObject(&bitmap);
                platform::DamageBands damage;
                damage.Reset(QRect(30, 20, 300, 200));
                if (onPart)
                    mem.SetDamageRecorder(&damage);
                if (clipped) {
                    const RECT clip{55, 40, 250, 180};
                    mem.IntersectClipRect(&clip);
                }
                mem.SetROP2(R2_NOT);
                EXPECT_FALSE(mem.ColumnSpanTarget(&none));
                mem.SetROP2(R2_COPYPEN);
                EXPECT_EQ(mem.RecordsColumnSpans(), onPart == 1);
                if (straight) {
                    platform::ColumnTarget target;
                    ASSERT_TRUE(mem.ColumnSpanTarget(&target));
                    for (const platform::ColumnSpan& s : spans) {
                        if (s.top == s.bottom)
                            platform::raster::PutColumnPixel(target, s.x, s.top, s.color);
                        else
                            platform::raster::PutColumnSpan(target, s.x, s.top, s.bottom, s.color);
                    }
                    mem.ColumnSpansWritten(spans.data(), int(spans.size()));
                } else {
                    EXPECT_TRUE(mem.ColumnSpans(spans.data(), int(spans.size())));
                }
                got[straight] = bitmap.GetImage()->copy();
                bands[straight] = Bands(damage);
                mem.SetDamageRecorder(nullptr);
                mem.SelectObject(static_cast<CBitmap*>(nullptr));
            }
            EXPECT_TRUE(got[0] == got[1]);
            EXPECT_EQ(bands[0], bands[1]);
            EXPECT_EQ(bands[0].empty(), onPart == 0);
        }
}

// A part's write mark stays while nothing writes there: writes beside it, reads and repaints
// leave it; a window DC's write into it, a surface part made over it and a resize change it.
TEST(ScreenSurface, AWriteMarkChangesWithEveryWriteThatReachesItsPart)
{
    platform::ScreenSurface surface;
    surface.Resize(QSize(300, 200), 1.0);
    auto shared = std::shared_ptr<platform::ScreenSurface>(&surface, [](auto*) {});
    CDC window;
    window.CreateWindowDC(shared);
    const QRect box(100, 50, 100, 80);
    struct Case {
        const char* what;
        std::function<void()> act;
        bool changes;
    } cases[] = {
        {"a fill beside it", [&] { window.FillSolidRect(0, 0, 100, 50, 0xFF); }, false},
        {"a part beside it", [&] { CBitmap p; p.CreateSurfacePart(&window, RECT{0, 150, 300, 200}); }, false},
        {"a fill into it", [&] { window.FillSolidRect(190, 120, 20, 20, 0xFF); }, true},
        {"a line through it", [&] { window.MoveTo(0, 60); window.LineTo(300, 60); }, true},
        {"a part over it", [&] { CBitmap p; p.CreateSurfacePart(&window, RECT{150, 100, 160, 110}); }, true},
        {"a resize", [&] { surface.Resize(QSize(320, 200), 1.0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DrawLocker lock(surface.DrawLock());
        const std::uint64_t before = surface.WriteMark(box);
        c.act();
        EXPECT_EQ(surface.WriteMark(box) != before, c.changes);
    }
    platform::ScreenSurface other;
    other.Resize(QSize(300, 200), 1.0);
    platform::DrawLocker lock(other.DrawLock());
    EXPECT_NE(other.WriteMark(box), surface.WriteMark(box)) << "marks of two surfaces";
}

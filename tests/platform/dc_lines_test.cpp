// Pixel checks of the raster device context's lines, polylines, column spans, polygons,
// rectangles and fills on a bitmap.
#include "platform/DC.h"
#include "platform/DCRaster.h"
#include "platform/RecordingDC.h"
#include "platform/ScreenSurface.h"
#include "tests/support/DCCanvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using platform::ColorRefToQRgb;
using testsupport::Canvas;
using testsupport::FillBox;
using testsupport::Prepare;

// What draw(mem, at) leaves on a window's surface of w + 30 by h + 20 pixels filled with
// before, mem drawing in place through the part of it at at = (17, 9), w by h.
template <class Draw>
QImage DrawnInPlace(int w, int h, COLORREF before, Draw&& draw)
{
    auto surface = std::make_shared<platform::ScreenSurface>();
    surface->Resize(QSize(w + 30, h + 20), 1.0);
    CDC window;
    window.CreateWindowDC(surface);
    window.FillSolidRect(0, 0, w + 30, h + 20, before);
    const RECT part{17, 9, 17 + w, 9 + h};
    CBitmap inPlace;
    CDC mem;
    mem.CreateCompatibleDC(&window);
    if (!inPlace.CreateSurfacePart(&window, part)) {
        ADD_FAILURE() << "no part of the surface";
        return QImage();
    }
    CBitmap* old = mem.SelectObject(&inPlace);
    draw(mem, POINT{part.left, part.top});
    mem.SelectObject(old);
    inPlace.DeleteObject();
    platform::DrawLocker lock(surface->DrawLock());
    return surface->Image().copy();
}

TEST(DCLine, LeavesOutTheEndPixelAndChainedJointsOnce)
{
    struct Case {
        POINT a, b;
        int count;  // pixels drawn
    };
    const Case cases[] = {
        {{2, 5}, {12, 5}, 10}, {{12, 5}, {2, 5}, 10}, {{5, 2}, {5, 20}, 18},
        {{3, 3}, {13, 8}, 10}, {{13, 20}, {3, 3}, 17}, {{7, 7}, {7, 7}, 0},
    };
    for (const Case& k : cases) {
        Canvas c(40, 30, false);
        const QImage before = c.img().copy();
        c.dc.MoveTo(k.a);
        c.dc.LineTo(k.b);
        const auto changed = c.Changed(before);
        EXPECT_EQ(int(changed.size()), k.count) << k.a.x << "," << k.a.y;
        EXPECT_FALSE(changed.count({k.b.x, k.b.y}));
        if (k.count) {
            EXPECT_TRUE(changed.count({k.a.x, k.a.y}));
        }
        const POINT cp = c.dc.GetCurrentPosition();
        EXPECT_EQ(cp.x, k.b.x);
        EXPECT_EQ(cp.y, k.b.y);
    }

    // Under XOR, a chain of lines and a polyline invert each joint exactly once.
    for (int usePolyline = 0; usePolyline < 2; ++usePolyline) {
        Canvas c(40, 30, false);
        CPen pen(PS_SOLID, 0, RGB(255, 255, 255));
        c.dc.SelectObject(&pen);
        c.dc.SetROP2(R2_XORPEN);
        const POINT p[4] = {{2, 2}, {20, 2}, {20, 15}, {5, 25}};
        if (usePolyline) {
            c.dc.Polyline(p, 4);
        } else {
            c.dc.MoveTo(p[0]);
            for (int i = 1; i < 4; ++i)
                c.dc.LineTo(p[i]);
        }
        EXPECT_EQ(c.at(20, 2), 0x000000u);   // joint: white ^ white once
        EXPECT_EQ(c.at(20, 15), 0x000000u);
        EXPECT_EQ(c.at(5, 25), 0xFFFFFFu);   // the last end point is not drawn
        EXPECT_EQ(c.at(10, 2), 0x000000u);
    }
}

TEST(DCLine, APolylineDrawsExactlyThePixelsOfItsSegmentsDrawnOneByOne)
{
    // Curves of column extremes (up and down the same columns, back over earlier runs), steps of
    // several columns, lines leaving the image, a single-pixel zigzag and a repeated point.
    unsigned seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    std::vector<POINT> extremes;
    for (int x = 2; x < 38; ++x) {
        extremes.push_back(POINT{x, next(30)});
        extremes.push_back(POINT{x, next(30)});
    }
    std::vector<POINT> wild;
    for (int i = 0; i < 40; ++i)
        wild.push_back(POINT{next(60) - 10, next(50) - 10});
    const std::vector<std::vector<POINT>> cases = {
        extremes,
        wild,
        {{5, 5}, {5, 20}, {6, 8}, {6, 25}, {7, 3}, {7, 3}, {20, 4}, {21, 28}},
        {{0, 10}, {1, 11}, {2, 10}, {3, 11}, {4, 10}, {4, 12}, {4, 9}},
        {{-20, -5}, {60, 40}, {39, 0}, {39, 29}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        for (int clipped = 0; clipped < 3; ++clipped) {
            SCOPED_TRACE(testing::Message() << "case " << k << " clipped " << clipped);
            const std::vector<POINT>& p = cases[k];
            CPen pen(PS_SOLID, 0, RGB(10, 200, 30));
            Canvas joined, single;
            Prepare(joined, single, &pen, R2_COPYPEN, clipped);
            joined.dc.Polyline(p.data(), int(p.size()));
            single.dc.MoveTo(p[0]);
            for (size_t i = 1; i < p.size(); ++i)
                single.dc.LineTo(p[i]);
            EXPECT_TRUE(joined.img() == single.img());
        }
    }
}

// Lines along a row or a column are written without stepping: the pixels they set are those of
// the stepped copy polyline, in either direction, at the image's edges and clipped, under a copy
// and under a mix mode that reads the pixels it changes.
TEST(DCLine, RowsAndColumnsSetThePixelsOfTheSteppedPolyline)
{
    struct Case { POINT a, b; };
    std::vector<Case> cases = {
        {{2, 5}, {30, 5}}, {{30, 5}, {2, 5}}, {{0, 0}, {40, 0}}, {{39, 29}, {-1, 29}},
        {{-15, 12}, {12, 12}}, {{35, 7}, {80, 7}}, {{12, 7}, {13, 7}}, {{13, 7}, {12, 7}},
        {{-50, 3}, {-2, 3}}, {{45, 3}, {41, 3}}, {{5, -1}, {20, -1}}, {{5, 30}, {20, 30}},
        {{INT_MIN, 10}, {INT_MAX, 10}}, {{INT_MAX, 11}, {INT_MIN, 11}}, {{9, 9}, {9, 9}},
    };
    // The same lines turned into columns (the canvas is 40 wide and 30 high).
    for (size_t i = 0, n = cases.size(); i < n; ++i)
        cases.push_back({{cases[i].a.y, cases[i].a.x}, {cases[i].b.y, cases[i].b.x}});
    for (const Case& k : cases) {
        for (int clipped = 0; clipped < 3; ++clipped) {
            SCOPED_TRACE(testing::Message() << k.a.x << "," << k.a.y << " to " << k.b.x << ","
                                            << k.b.y << " clipped " << clipped);
            CPen pen(PS_SOLID, 0, RGB(10, 200, 30));
            const POINT p[2] = {k.a, k.b};
            Canvas row, stepped;
            Prepare(row, stepped, &pen, R2_COPYPEN, clipped);
            row.dc.MoveTo(k.a);
            row.dc.LineTo(k.b);
            stepped.dc.Polyline(p, 2);
            EXPECT_TRUE(row.img() == stepped.img());

            // Under XOR exactly the pixels the copy changed are changed, each once.
            Canvas plain(40, 30, false), xored;
            CPen black(PS_SOLID, 0, 0x000000);
            Prepare(plain, xored, &black, R2_COPYPEN, clipped);
            const QImage white = plain.img().copy(), pattern = xored.img().copy();
            plain.dc.Polyline(p, 2);
            const auto drawn = plain.Changed(white);
            CPen pen2(PS_SOLID, 0, RGB(0xFF, 0x0F, 0xF0));
            xored.dc.SelectObject(&pen2);
            xored.dc.SetROP2(R2_XORPEN);
            xored.dc.MoveTo(k.a);
            xored.dc.LineTo(k.b);
            EXPECT_EQ(xored.Changed(pattern), drawn);
            for (const auto& [x, y] : drawn)
                EXPECT_EQ(xored.img().pixel(x, y), (pattern.pixel(x, y) ^ ColorRefToQRgb(RGB(0xFF, 0x0F, 0xF0))) | 0xFF000000u);
        }
    }
}

// Steep strokes across several columns go to the copy polylines a column's steps at a time: every
// slope of every sign, starting inside, on the edges and outside the canvas, gives the pixels the
// stepped line gives.
TEST(DCLine, SteepStrokesAcrossColumnsSetThePixelsOfTheSteppedLine)
{
    CPen pen(PS_SOLID, 0, RGB(10, 200, 30));
    const POINT starts[] = {{20, 15}, {0, 0}, {39, 29}, {-7, 12}, {45, -6}, {18, -40}};
    for (const POINT a : starts) {
        for (int dy = 3; dy <= 45; dy += 7) {
            for (int dx = 2; dx < dy; dx += 3) {
                for (int sign = 0; sign < 4; ++sign) {
                    const POINT b{a.x + (sign & 1 ? -dx : dx), a.y + (sign & 2 ? -dy : dy)};
                    SCOPED_TRACE(testing::Message() << a.x << "," << a.y << " to " << b.x << "," << b.y);
                    for (int clipped = 0; clipped < 3; ++clipped) {
                        Canvas joined, single;
                        Prepare(joined, single, &pen, R2_COPYPEN, clipped);
                        const POINT p[2] = {a, b};
                        joined.dc.Polyline(p, 2);
                        single.dc.MoveTo(a);
                        single.dc.LineTo(b);
                        EXPECT_TRUE(joined.img() == single.img()) << "clipped " << clipped;
                    }
                }
            }
        }
    }
}

TEST(DCLine, PolylineRunsDrawWhatEachRunsPenAndPolylineDrawInTurn)
{
    // Runs that touch (one starts where the one before ends), that overlap in other colours,
    // one pixel long, a repeated point only, reaching past every edge, a colour for every run,
    // and a wide pen among them; copied, inverted and XORed, unclipped and clipped with and
    // without a moved origin. Polylines drawn one by one after selecting each pen are the truth.
    const std::vector<std::vector<POINT>> runs = {
        {{2, 5}, {10, 5}, {10, 20}},
        {{10, 20}, {18, 6}, {19, 25}, {20, 4}},
        {{3, 3}, {4, 3}},
        {{20, 4}, {5, 18}, {14, 12}},
        {{7, 7}, {7, 7}},
        {{-15, 12}, {55, 14}, {35, -20}, {36, 50}},
        {{21, 10}, {21, 28}, {22, 2}, {22, 22}},
        {{30, 1}, {31, 1}},
        {{0, 29}, {39, 0}},
    };
    std::vector<POINT> points;
    std::vector<int> counts;
    std::vector<std::unique_ptr<CPen>> pens;
    for (size_t i = 0; i < runs.size(); ++i) {
        points.insert(points.end(), runs[i].begin(), runs[i].end());
        counts.push_back(int(runs[i].size()));
        pens.push_back(std::make_unique<CPen>(PS_SOLID, i == 3 ? 3 : 0,
                                              RGB(20 * int(i), 255 - 25 * int(i), 90)));
    }
    std::vector<CPen*> pointers;
    for (const auto& pen : pens)
        pointers.push_back(pen.get());
    CPen before(PS_SOLID, 0, RGB(1, 2, 3));
    for (int rop : {R2_COPYPEN, R2_NOT, R2_XORPEN}) {
        for (int clipped = 0; clipped < 6; ++clipped) {
            // 3 to 5: the same with each pixel of overlapping runs written once.
            const bool overlapping = clipped >= 3;
            SCOPED_TRACE(testing::Message() << "rop " << rop << " clipped " << clipped % 3
                                            << " overlapping " << overlapping);
            Canvas batched, single;
            for (Canvas* c : {&batched, &single}) {
                c->dc.SelectObject(&before);
                c->dc.SetROP2(rop);
                if (clipped % 3) {
                    const RECT clip{clipped % 3 == 1 ? 0 : 3, clipped % 3 == 1 ? 0 : 2, 31, 22};
                    c->dc.IntersectClipRect(&clip);
                }
            }
            EXPECT_TRUE(batched.dc.PolylineRuns(points.data(), counts.data(), pointers.data(),
                                                int(runs.size()), overlapping));
            for (size_t i = 0; i < runs.size(); ++i) {
                single.dc.SelectObject(pointers[i]);
                single.dc.Polyline(runs[i].data(), int(runs[i].size()));
            }
            EXPECT_TRUE(batched.img() == single.img());
            EXPECT_EQ(batched.dc.GetCurrentPen(), &before);
        }
    }
    // Elsewhere the same calls as selecting each pen and drawing its run.
    CRecordingDC batched, single;
    batched.SelectObject(&before);
    batched.PolylineRuns(points.data(), counts.data(), pointers.data(), int(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i) {
        single.SelectObject(pointers[i]);
        single.Polyline(runs[i].data(), int(runs[i].size()));
    }
    EXPECT_EQ(batched.Dump(), single.Dump());
    EXPECT_EQ(batched.GetCurrentPen(), &before);
}

TEST(DCLine, ColumnSpansDrawWhatAVerticalLineThroughEachSpanDraws)
{
    // Spans of one pixel, empty ones, long ones reaching past the top and bottom, and columns
    // left and right of the canvas; copied (written straight) and XORed (drawn as lines), with
    // and without a clip that moves the origin.
    const int x = -3;
    const std::vector<int> tops = {5, 9, 4, -20, 12, 0, 7, 30, 2, 3, 14, -5, 8, 1, 6, 26};
    const std::vector<int> bottoms = {5, 8, 20, 50, 12, 29, 7, 40, 2, 17, 14, -1, 8, 28, 6, 29};
    std::vector<int> wideTops, wideBottoms;
    for (int k = 0; k < 4; ++k) {  // past the right edge too
        wideTops.insert(wideTops.end(), tops.begin(), tops.end());
        wideBottoms.insert(wideBottoms.end(), bottoms.begin(), bottoms.end());
    }
    const int n = int(wideTops.size());
    CPen pen(PS_SOLID, 0, RGB(10, 200, 30));
    for (int rop : {R2_COPYPEN, R2_XORPEN}) {
        for (int clipped = 0; clipped < 3; ++clipped) {
            SCOPED_TRACE(testing::Message() << "rop " << rop << " clipped " << clipped);
            Canvas spans, lines;
            Prepare(spans, lines, &pen, rop, clipped);
            spans.dc.MoveTo(7, 9);
            EXPECT_TRUE(spans.dc.ColumnSpans(x, wideTops.data(), wideBottoms.data(), n));
            EXPECT_EQ(spans.dc.GetCurrentPosition().x, 7);
            EXPECT_EQ(spans.dc.GetCurrentPosition().y, 9);
            for (int i = 0; i < n; ++i)
                if (wideTops[size_t(i)] <= wideBottoms[size_t(i)]) {
                    lines.dc.MoveTo(x + i, wideTops[size_t(i)]);
                    lines.dc.LineTo(x + i, wideBottoms[size_t(i)] + 1);
                }
            EXPECT_TRUE(spans.img() == lines.img());
        }
    }
}

TEST(DCLine, ColumnSpansDrawWhatALineOfEachSpansColourDrawsInTurn)
{
    // Spans that touch and overlap in other colours, one pixel long, upside down (nothing),
    // past every edge and far beyond it, a colour for every span, more spans than one batch
    // and spans taller than a band of rows; copied and inverted, unclipped and clipped with and
    // without a moved origin. A thin line of the span's colour from its top row down to and
    // with its bottom row, one by one, is the truth.
    std::vector<platform::ColumnSpan> spans = {
        {5, 2, 9, RGB(200, 10, 10)},   {5, 10, 14, RGB(10, 200, 10)}, {5, 8, 20, RGB(10, 10, 200)},
        {6, 3, 3, RGB(1, 2, 3)},       {7, 12, 11, RGB(9, 9, 9)},    {-1, 0, 29, RGB(50, 60, 70)},
        {0, -5, 3, RGB(80, 90, 100)},  {39, 25, 40, RGB(110, 120, 130)},
        {40, 0, 29, RGB(140, 150, 160)}, {12, INT_MIN / 2, INT_MAX / 2, RGB(170, 180, 190)},
        {13, 0, 29, RGB(200, 210, 220)}, {13, 4, 6, RGB(230, 240, 250)},
    };
    for (int i = 0; i < 150; ++i)
        spans.push_back(platform::ColumnSpan{15 + i % 20, (i * 7) % 30, (i * 7) % 30 + i % 19,
                                             RGB(i, 255 - i, (i * 37) & 0xFF)});
    CPen before(PS_SOLID, 0, RGB(1, 2, 3));
    for (int rop : {R2_COPYPEN, R2_NOT}) {
        for (int clipped = 0; clipped < 3; ++clipped) {
            SCOPED_TRACE(testing::Message() << "rop " << rop << " clipped " << clipped);
            Canvas batched, single;
            Prepare(batched, single, &before, rop, clipped);
            batched.dc.MoveTo(4, 4);
            EXPECT_TRUE(batched.dc.ColumnSpans(spans.data(), int(spans.size())));
            for (const platform::ColumnSpan& span : spans) {
                if (span.top > span.bottom)
                    continue;
                CPen pen(PS_SOLID, 0, span.color);
                single.dc.SelectObject(&pen);
                single.dc.MoveTo(span.x, span.top);
                single.dc.LineTo(span.x, span.bottom + 1);
                single.dc.SelectObject(&before);
            }
            EXPECT_TRUE(batched.img() == single.img());
            EXPECT_EQ(batched.dc.GetCurrentPen(), &before);
            EXPECT_EQ(batched.dc.GetCurrentPosition().x, 4);
        }
    }
}

// While it lives, column spans and the curves under a box are written at most widest columns a
// store (16 with AVX-512, 8 with AVX2, 4), as far as the processor allows.
struct ColumnWritesAtMost {
    explicit ColumnWritesAtMost(int widest) { platform::raster::LimitColumnWrites(widest); }
    ~ColumnWritesAtMost() { platform::raster::LimitColumnWrites(16); }
    ColumnWritesAtMost(const ColumnWritesAtMost&) = delete;
    ColumnWritesAtMost& operator=(const ColumnWritesAtMost&) = delete;
};

TEST(DCLine, ColumnSpansWrittenAFewColumnsAtATimeSetThePixelsAWriterOfOnePixelSets)
{
    // Runs of neighbouring spans that overlap (written a row at a time across columns), lie
    // apart, are empty or upside down among the others, reach far past the image, one pixel
    // long; counts that are no multiple of a group, and the whole placed so that the image cuts
    // it at each edge in turn. On a tall image, a noisy curve's tall spans (written a band of
    // rows at a time across tiles of columns, from the bottom up) over several tiles and bands,
    // alone and with tiles of short spans between them, with AVX-512 where the processor has it
    // and without. The pixels around the spans keep their pattern.
    unsigned seed = 11;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    struct Placement {
        int x, originX, originY;
    } placements[] = {{0, 0, 0}, {-5, 0, 0}, {20, 0, 0}, {3, 0, -8}, {3, 0, 9}, {3, -4, 3},
                      {1, 6, 0}, {-40, 0, 0}, {40, 0, 0}, {-70, 0, 0}, {3, 0, 100}};
    struct Size {
        int w, h;
        std::vector<int> columns;
        int kinds;
    } const sizes[] = {{37, 29, {1, 2, 3, 4, 5, 7, 8, 9, 13, 36, 41}, 4},
                       {300, 230, {63, 64, 65, 150, 200, 290}, 8}};
    for (const int widest : {16, 4})
    for (const Size& size : sizes)
    for (int columns : size.columns) {
        const ColumnWritesAtMost limit(widest);
        const int w = size.w, h = size.h;
        for (int kind = 0; kind < size.kinds; ++kind) {
            std::vector<int> tops(static_cast<size_t>(columns)), bottoms(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                int t = 0, b = 0;
                switch (kind) {
                case 0:  // a curve: each span overlaps the one before
                    t = 8 + next(6) - 3 + (i % 9);
                    b = t + next(12);
                    break;
                case 1:  // spans apart from their neighbours
                    t = (i % 2) ? 1 + next(4) : 20 + next(5);
                    b = t + next(3);
                    break;
                case 2: {  // any of it: empty, upside down, one pixel, far past the edges
                    const int pick = next(6);
                    t = pick == 0 ? 5 : pick == 1 ? INT_MIN / 2 : pick == 2 ? 12 : next(h);
                    b = pick == 0 ? 4 : pick == 1 ? INT_MAX / 2 : pick == 2 ? 12 : t + next(h);
                    if (pick == 5)
                        std::swap(t, b);
                    break;
                }
                case 3:  // the whole height and more
                    t = -3 - next(3);
                    b = h + next(3);
                    break;
                case 4:  // a noisy curve: up and down most of the height from column to column
                case 5: {  // and in every other tile of 64 columns a quiet one
                    const bool quiet = kind == 5 && (i / 64) % 2 == 1;
                    const int a = quiet ? h / 2 + next(5) : next(h), c = quiet ? h / 2 + next(5) : next(h);
                    t = std::min(a, c);
                    b = std::max(a, c);
                    break;
                }
                case 6:  // tall spans that reach past the top and the bottom, some empty
                    t = next(9) == 0 ? 50 : -20 + next(h / 2);
                    b = t == 50 ? 40 : t + h / 2 + next(h);
                    break;
                default:  // spans of 20 to 40 rows here and there
                    t = next(h - 40);
                    b = t + 20 + next(20);
                    break;
                }
                tops[size_t(i)] = t;
                bottoms[size_t(i)] = b;
            }
            for (const Placement& at : placements) {
                SCOPED_TRACE(testing::Message() << "at most " << widest << " columns a store, " << columns << " columns, kind " << kind << " at "
                                                << at.x << " origin " << at.originX << ","
                                                << at.originY);
                QImage written(w, h, QImage::Format_RGB32), single(w, h, QImage::Format_RGB32);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        written.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 0xFF));
                single = written.copy();
                const QRgb colour = qRgb(10, 220, 30);
                platform::raster::FillColumnSpans(written, at.x, tops.data(), bottoms.data(),
                                                  columns, colour,
                                                  POINT{at.originX, at.originY});
                for (int i = 0; i < columns; ++i) {
                    const int x = at.x + i - at.originX;
                    for (int64_t y = int64_t(tops[size_t(i)]) - at.originY;
                         y <= int64_t(bottoms[size_t(i)]) - at.originY; ++y) {
                        if (y >= h)
                            break;
                        if (x >= 0 && x < w && y >= 0)
                            single.setPixel(x, int(y), colour);
                        if (y < -h)
                            y = -h;  // the rows far above the image skipped
                    }
                }
                if (written == single)
                    continue;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(written.pixel(x, y), single.pixel(x, y)) << "at " << x << "," << y;
            }
        }
    }
}

TEST(DCLine, OverlappingCurvesWrittenOnceGiveThePixelsOfTheCurvesDrawnInTurn)
{
    // Curves of column extremes as the spectrum draws them (each column's highest then lowest
    // point, the next column joined by a steep step), several over the same columns in other
    // colours and one in a colour of another, some columns skipped (long joins), some points
    // beyond the image; on a window surface with panes at other origins (a surface part) and on
    // a bitmap, clipped and not. Drawn one by one they are the truth.
    const QRgb before = qRgb(1, 2, 3);
    unsigned seed = 7;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    struct Case {
        int curves, width, height, stepMax, spread;
    };
    const Case cases[] = {{1, 60, 40, 1, 30}, {3, 60, 40, 1, 30}, {3, 80, 50, 4, 45},
                          {4, 40, 30, 1, 90}, {2, 50, 35, 12, 10}, {3, 120, 70, 2, 60}};
    for (const Case& cs : cases) {
        for (int clipped = 0; clipped < 2; ++clipped) {
            SCOPED_TRACE(testing::Message() << "curves " << cs.curves << " width " << cs.width
                                            << " step " << cs.stepMax << " clipped " << clipped);
            std::vector<POINT> points;
            std::vector<int> counts;
            std::vector<std::unique_ptr<CPen>> pens;
            for (int k = 0; k < cs.curves; ++k) {
                const int offset = (k - 1) * 4;
                int n = 0;
                for (int x = -3 + next(3); x < cs.width + 3; x += 1 + next(cs.stepMax)) {
                    const int a = cs.height / 2 + offset + next(cs.spread) - cs.spread / 2;
                    const int b = a + next(cs.spread / 2 + 1);
                    points.push_back(POINT{x, a});
                    ++n;
                    if (b != a) {
                        points.push_back(POINT{x, b});
                        ++n;
                    }
                }
                counts.push_back(n);
                pens.push_back(std::make_unique<CPen>(
                    PS_SOLID, 0, k == 3 ? RGB(200, 10, 10) : RGB(200, 10 + 60 * k, 40 * k)));
            }
            std::vector<CPen*> pointers;
            for (const auto& pen : pens)
                pointers.push_back(pen.get());
            const RECT clip{2, 3, cs.width - 5, cs.height - 4};
            // On bitmaps.
            Canvas once(cs.width, cs.height), single(cs.width, cs.height);
            for (Canvas* c : {&once, &single})
                if (clipped)
                    c->dc.IntersectClipRect(&clip);
            EXPECT_TRUE(once.dc.PolylineRuns(points.data(), counts.data(), pointers.data(),
                                             cs.curves, true));
            const POINT* p = points.data();
            for (int k = 0; k < cs.curves; p += counts[size_t(k)], ++k) {
                single.dc.SelectObject(pointers[size_t(k)]);
                single.dc.Polyline(p, counts[size_t(k)]);
            }
            EXPECT_TRUE(once.img() == single.img());
            // In place on a window's surface, through a part of it at another origin.
            QImage truth;
            QImage got;
            for (int way = 0; way < 2; ++way) {
                (way == 0 ? truth : got) = DrawnInPlace(cs.width, cs.height, before, [&](CDC& mem, POINT at) {
                    if (clipped)
                        mem.IntersectClipRect(&clip);
                    std::vector<POINT> moved = points;
                    for (POINT& q : moved) {
                        q.x += at.x;
                        q.y += at.y;
                    }
                    if (way == 0) {
                        const POINT* m = moved.data();
                        for (int k = 0; k < cs.curves; m += counts[size_t(k)], ++k) {
                            mem.SelectObject(pointers[size_t(k)]);
                            mem.Polyline(m, counts[size_t(k)]);
                        }
                    } else {
                        EXPECT_TRUE(mem.PolylineRuns(moved.data(), counts.data(), pointers.data(),
                                                     cs.curves, true));
                    }
                });
            }
            EXPECT_FALSE(truth.isNull());
            EXPECT_TRUE(got == truth);
        }
    }
}

TEST(DCLine, AWideLineCoversTheRowsOfItsPenStampedAtEveryPixelOfTheThinLine)
{
    // The reference: the thin line's pixels (drawn on a larger canvas, so that none is cut
    // off), a square of the pen's width stamped on each (from width / 2 above and left of it),
    // and each row filled from its leftmost to its rightmost stamped pixel; all of that inside
    // the image. Short marks on a tall image, long lines, lines leaving the image above and
    // below, in every direction.
    struct Case {
        POINT a, b;
        int width;
    };
    const Case cases[] = {
        {{20, 40}, {20, 50}, 4}, {{20, 50}, {20, 40}, 4}, {{5, 60}, {35, 60}, 3}, {{3, 3}, {36, 110}, 2},
        {{36, 110}, {3, 3}, 7}, {{10, -6}, {12, 8}, 4}, {{30, 112}, {25, 125}, 5}, {{18, 70}, {19, 70}, 6},
        {{2, 100}, {39, 20}, 4}, {{-4, 30}, {44, 33}, 3},
    };
    const int w = 40, h = 120, margin = 20;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.a.x << "," << k.a.y << " to " << k.b.x << "," << k.b.y << " width "
                                        << k.width);
        Canvas thin(w + 2 * margin, h + 2 * margin, false);
        const QImage blank = thin.img().copy();
        thin.dc.MoveTo(k.a.x + margin, k.a.y + margin);
        thin.dc.LineTo(k.b.x + margin, k.b.y + margin);
        std::map<int, std::pair<int, int>> rows;  // row: leftmost, rightmost
        for (const auto& [x, y] : thin.Changed(blank))
            for (int dy = 0; dy < k.width; ++dy) {
                const int row = y - margin - k.width / 2 + dy;
                const int x0 = x - margin - k.width / 2, x1 = x0 + k.width - 1;
                auto it = rows.find(row);
                if (it == rows.end())
                    rows[row] = {x0, x1};
                else
                    it->second = {std::min(it->second.first, x0), std::max(it->second.second, x1)};
            }
        std::set<std::pair<int, int>> truth;
        for (const auto& [y, span] : rows)
            for (int x = std::max(0, span.first); x <= std::min(w - 1, span.second); ++x)
                if (y >= 0 && y < h)
                    truth.insert({x, y});
        Canvas wide(w, h, false);
        const QImage before = wide.img().copy();
        CPen pen(PS_SOLID, k.width, RGB(10, 20, 30));
        wide.dc.SelectObject(&pen);
        wide.dc.MoveTo(k.a);
        wide.dc.LineTo(k.b);
        EXPECT_FALSE(truth.empty());
        EXPECT_TRUE(wide.Changed(before) == truth);
    }
}

TEST(DCLine, ABoxUnderCurvesIsTheBoxItsLinesAndTheCurvesDrawnInTurn)
{
    // BoxUnderCurves against Rectangle, LineTo for each line and PolylineRuns: boxes
    // across several bands of rows and tiles of columns, one or two pixels wide, reaching past
    // the image; lines of either direction on the outline and inside; curves of column extremes
    // that leave the box and the image, one that turns back and a line outside the box (both
    // drawn in turn); on a bitmap, clipped and not, and in place on a surface part; sixteen,
    // eight and four columns a store, as far as the processor allows.
    unsigned seed = 11;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    struct Case {
        int width, height;
        RECT box;
        int curves, spread;
        bool turnBack, lineOutside;
    };
    const Case cases[] = {
        {150, 90, {5, 4, 140, 85}, 3, 40, false, false},  {150, 90, {-6, -3, 160, 95}, 3, 60, false, false},
        {70, 40, {10, 5, 11, 35}, 1, 10, false, false},   {70, 40, {10, 5, 12, 35}, 2, 10, false, false},
        {200, 110, {0, 0, 200, 110}, 4, 90, false, false}, {90, 70, {3, 3, 80, 60}, 2, 30, true, false},
        {90, 70, {3, 3, 80, 60}, 2, 30, false, true},
    };
    for (const int widest : {16, 8, 4})
    for (const Case& cs : cases) {
        const ColumnWritesAtMost limit(widest);
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(testing::Message() << "width " << cs.width << " box " << cs.box.left << ","
                                            << cs.box.top << "," << cs.box.right << "," << cs.box.bottom
                                            << " curves " << cs.curves << " way " << way
                                            << " at most " << widest << " columns a store");
            const RECT& b = cs.box;
            std::vector<RECT> lines;
            std::vector<COLORREF> colours;
            auto line = [&](int x1, int y1, int x2, int y2) {
                lines.push_back(RECT{x1, y1, x2, y2});
                colours.push_back(RGB(40 + 20 * int(lines.size() % 8), 90, 200));
            };
            for (int y = b.top + 1; y < b.bottom - 1; y += 7 + next(9))
                next(2) ? line(b.left, y, b.right - 1, y) : line(b.right - 1, y, b.left, y);
            for (int x = b.left; x < b.right; x += 5 + next(40))
                next(2) ? line(x, b.top, x, b.bottom - 1) : line(x, b.bottom - 1, x, b.top);
            line(b.left, b.bottom - 1, b.right, b.bottom - 1);  // on the outline, to its end
            if (cs.lineOutside)
                line(b.right + 1, b.top, b.right + 1, b.bottom);
            std::vector<POINT> points;
            std::vector<int> counts;
            std::vector<std::unique_ptr<CPen>> pens;
            for (int k = 0; k < cs.curves; ++k) {
                int n = 0;
                const int mid = (b.top + b.bottom) / 2 + (k - 1) * 5;
                for (int x = b.left - 2; x < b.right + 2; x += 1 + next(2)) {
                    const int a = mid + next(cs.spread) - cs.spread / 2;
                    points.push_back(POINT{x, a});
                    points.push_back(POINT{x, a + next(cs.spread / 2 + 1)});
                    n += 2;
                }
                if (cs.turnBack && k == 1) {
                    points.push_back(POINT{b.left + 4, mid});
                    ++n;
                }
                counts.push_back(n);
                pens.push_back(std::make_unique<CPen>(PS_SOLID, 0, RGB(200, 10 + 60 * k, 40 * k)));
            }
            const int runs = int(counts.size());
            std::vector<CPen*> pointers;
            for (const auto& pen : pens)
                pointers.push_back(pen.get());
            const COLORREF outline = RGB(0, 0, 0), inside = RGB(250, 250, 230);
            const RECT clip{7, 2, cs.width - 9, cs.height - 5};
            auto inTurn = [&](CDC& dc, POINT shift) {
                CPen pen(PS_SOLID, 0, outline);
                CBrush brush(inside);
                CPen* oldPen = dc.SelectObject(&pen);
                CBrush* oldBrush = dc.SelectObject(&brush);
                dc.Rectangle(b.left + shift.x, b.top + shift.y, b.right + shift.x, b.bottom + shift.y);
                for (size_t i = 0; i < lines.size(); ++i) {
                    CPen linePen(PS_SOLID, 0, colours[i]);
                    dc.SelectObject(&linePen);
                    dc.MoveTo(lines[i].left + shift.x, lines[i].top + shift.y);
                    dc.LineTo(lines[i].right + shift.x, lines[i].bottom + shift.y);
                    dc.SelectObject(&pen);
                }
                std::vector<POINT> moved = points;
                for (POINT& q : moved)
                    q = POINT{q.x + shift.x, q.y + shift.y};
                dc.PolylineRuns(moved.data(), counts.data(), pointers.data(), runs, true);
                dc.SelectObject(oldPen);
                dc.SelectObject(oldBrush);
            };
            auto atOnce = [&](CDC& dc, POINT shift) {
                auto offset = [&](RECT r) {
                    return RECT{r.left + shift.x, r.top + shift.y, r.right + shift.x, r.bottom + shift.y};
                };
                const RECT box = offset(b);
                std::vector<RECT> moved;
                for (const RECT& l : lines)
                    moved.push_back(offset(l));
                std::vector<POINT> curve = points;
                for (POINT& q : curve)
                    q = POINT{q.x + shift.x, q.y + shift.y};
                dc.MoveTo(3, 4);
                std::vector<CDC::BoxPart> parts{{box, outline, inside, false}};
                for (size_t i = 0; i < moved.size(); ++i)
                    parts.push_back(CDC::BoxPart{moved[i], colours[i], RGB(9, 9, 9), true});
                EXPECT_TRUE(dc.BoxUnderCurves(parts.data(), int(parts.size()), curve.data(), counts.data(),
                                              pointers.data(), runs));
                EXPECT_EQ(dc.GetCurrentPosition().x, 3);
                EXPECT_EQ(dc.GetCurrentPosition().y, 4);
            };
            QImage truth, got;
            for (int pass = 0; pass < 2; ++pass) {
                auto draw = pass == 0 ? std::function<void(CDC&, POINT)>(inTurn) : std::function<void(CDC&, POINT)>(atOnce);
                if (way < 2) {
                    Canvas c(cs.width, cs.height);
                    if (way == 1)
                        c.dc.IntersectClipRect(&clip);
                    draw(c.dc, POINT{0, 0});
                    (pass == 0 ? truth : got) = c.img().copy();
                    continue;
                }
                (pass == 0 ? truth : got) = DrawnInPlace(cs.width, cs.height, RGB(1, 2, 3), draw);
            }
            EXPECT_FALSE(truth.isNull());
            EXPECT_TRUE(got == truth);
        }
    }
}

TEST(DCLine, ABoxUnderCurvesWritesItsPartsOnlyWhereTheyAreStale)
{
    // A box and its grid drawn once, then spoiled inside some parts (a band's rows and columns,
    // across the writer's own bands of rows or inside one, or a single row): drawn again with
    // those parts given as stale and new curves, the picture is the one drawn afresh; a pixel
    // spoiled outside them stays as it was. Sixteen, eight and four columns a store, as far as the
    // processor allows.
    for (const int widest : {16, 8, 4}) {
        SCOPED_TRACE(testing::Message() << "at most " << widest << " columns a store");
        const ColumnWritesAtMost limit(widest);
        unsigned seed = 3;
        auto next = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(n));
        };
        constexpr int W = 260, H = 200;
        const RECT box{6, 5, 250, 195};
        std::vector<CDC::BoxPart> parts{{box, RGB(0, 0, 0), RGB(250, 250, 230), false}};
        for (int y = 20; y < 190; y += 37)
            parts.push_back(CDC::BoxPart{RECT{box.left, y, box.right - 1, y}, RGB(90, 90, 200), 0, true});
        for (int x = 30; x < 250; x += 53)
            parts.push_back(CDC::BoxPart{RECT{x, box.top, x, box.bottom - 1}, RGB(90, 200, 90), 0, true});
        std::vector<POINT> points;
        int count = 0;
        for (int x = box.left; x < box.right; ++x, ++count)
            points.push_back(POINT{x, 100 + next(60) - 30});
        CPen pen(PS_SOLID, 0, RGB(200, 20, 20));
        CPen* pens[] = {&pen};
        const std::vector<RECT> stale = {
            {40, 5, 200, 21},    // the box's top rows
            {6, 30, 250, 31},    // one row across a grid line
            {100, 60, 120, 70},  // inside one band of the writer
            {10, 90, 240, 110},  // across the writer's bands
            {6, 150, 250, 195},  // to the box's bottom
        };
        Canvas fresh(W, H), twice(W, H);
        fresh.dc.BoxUnderCurves(parts.data(), int(parts.size()), points.data(), &count, pens, 1);
        twice.dc.BoxUnderCurves(parts.data(), int(parts.size()), nullptr, nullptr, nullptr, 0);
        for (const RECT& r : stale)
            for (int i = 0; i < 60; ++i)
                twice.img().setPixel(r.left + next(r.right - r.left), r.top + next(r.bottom - r.top), qRgb(1, 2, 3));
        twice.img().setPixel(150, 45, qRgb(4, 5, 6));  // outside every part, under no curve
        ASSERT_TRUE(twice.dc.BoxUnderCurves(parts.data(), int(parts.size()), points.data(), &count, pens, 1, nullptr, 0,
                                            stale.data(), int(stale.size())));
        EXPECT_EQ(twice.img().pixel(150, 45), qRgb(4, 5, 6));
        twice.img().setPixel(150, 45, fresh.img().pixel(150, 45));
        EXPECT_TRUE(twice.img() == fresh.img());
    }
}

TEST(DCLine, RectanglesOverTheBoxLinesUnderCurvesAreTheCallsDrawnInTurn)
{
    // BoxUnderCurves with rectangles after the box's lines (octave bars, several series one over
    // the other): those that fill with the box's brush inside the box's inside leave the box's
    // fill there instead of writing it again, and whatever came between them and the box must
    // not show there. Against Rectangle and LineTo in turn and the curves after: bars of the
    // box's brush over upright and level lines and over each other, an outline pixel over a
    // later bar's inside, bars of another brush, bars that reach onto the box's outline or out of
    // the box or the image, two pixels wide (no inside), a line after the bars, a box of another
    // brush; boxes across several bands of rows; on a bitmap and in place on a surface part;
    // sixteen, eight and four columns a store, as far as the processor allows.
    struct Bar {
        RECT rc;
        bool ownBrush;  // another brush than the box's
    };
    struct Case {
        int width, height;
        RECT box;
        std::vector<Bar> bars;
        bool lineAfter;
        bool curve;
    };
    const COLORREF outline = RGB(0, 0, 0), inside = RGB(250, 250, 230), other = RGB(30, 200, 90);
    const Case cases[] = {
        {160, 100, {4, 3, 150, 96}, {{{10, 40, 30, 95}, false}, {{30, 20, 50, 95}, false}, {{50, 60, 80, 95}, false}}, false, true},
        // Series one over the other at the same columns, and bars that overlap by a column.
        {160, 100, {4, 3, 150, 96}, {{{10, 20, 40, 95}, false}, {{10, 50, 40, 95}, false}, {{12, 70, 38, 95}, false},
                                     {{39, 30, 70, 80}, false}, {{60, 10, 90, 50}, false}}, true, true},
        // Other brushes, onto the outline, out of the box and the image, two pixels wide.
        {120, 80, {4, 3, 110, 76}, {{{8, 20, 30, 76}, false}, {{20, 30, 40, 70}, true}, {{35, 2, 50, 40}, false},
                                    {{45, 40, 47, 75}, false}, {{100, 10, 130, 60}, false}, {{60, 10, 90, 60}, true},
                                    {{70, 30, 80, 50}, false}}, true, false},
        // A box wholly across the image; bars reaching its edges.
        {90, 70, {0, 0, 90, 70}, {{{1, 1, 89, 69}, false}, {{2, 2, 40, 68}, false}, {{50, 5, 60, 20}, true}}, false, true},
    };
    unsigned seed = 5;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    for (const int widest : {16, 8, 4})
    for (const Case& cs : cases) {
        const ColumnWritesAtMost limit(widest);
        for (int boxBrush = 0; boxBrush < 2; ++boxBrush) {
            const COLORREF boxInside = boxBrush ? other : inside;  // the bars keep their brushes
            const RECT& b = cs.box;
            std::vector<RECT> lines;
            for (int y = b.top + 2; y < b.bottom - 1; y += 9)
                lines.push_back(RECT{b.left, y, b.right - 1, y});
            for (int x = b.left + 3; x < b.right; x += 11)
                lines.push_back(RECT{x, b.top, x, b.bottom - 1});
            std::vector<POINT> points;
            int count = 0;
            for (int x = b.left - 1; cs.curve && x < b.right + 1; ++x) {
                const int a = b.top + 10 + next(b.bottom - b.top - 20);
                points.push_back(POINT{x, a});
                points.push_back(POINT{x, a + next(12)});
                count += 2;
            }
            for (int way = 0; way < 2; ++way) {
                SCOPED_TRACE(testing::Message() << "width " << cs.width << " bars " << cs.bars.size()
                                                << " box brush " << boxBrush << " way " << way
                                                << " at most " << widest << " columns a store");
                auto barBrush = [&](const Bar& bar) { return bar.ownBrush ? RGB(200, 60, 60) : inside; };
                auto inTurn = [&](CDC& dc, POINT s) {
                    auto at = [&](RECT r) { return RECT{r.left + s.x, r.top + s.y, r.right + s.x, r.bottom + s.y}; };
                    auto rectangle = [&](const RECT& r, COLORREF brushColour) {
                        CPen pen(PS_SOLID, 0, outline);
                        CBrush brush(brushColour);
                        CPen* oldPen = dc.SelectObject(&pen);
                        CBrush* oldBrush = dc.SelectObject(&brush);
                        dc.Rectangle(&r);
                        dc.SelectObject(oldPen);
                        dc.SelectObject(oldBrush);
                    };
                    auto line = [&](const RECT& l, COLORREF colour) {
                        CPen pen(PS_SOLID, 0, colour);
                        CPen* old = dc.SelectObject(&pen);
                        dc.MoveTo(l.left, l.top);
                        dc.LineTo(l.right, l.bottom);
                        dc.SelectObject(old);
                    };
                    rectangle(at(b), boxInside);
                    for (const RECT& l : lines)
                        line(at(l), RGB(90, 90, 200));
                    for (const Bar& bar : cs.bars)
                        rectangle(at(bar.rc), barBrush(bar));
                    if (cs.lineAfter)
                        line(at(RECT{b.left + 6, b.top + 1, b.left + 6, b.bottom - 1}), RGB(250, 0, 250));
                    if (count > 0) {
                        std::vector<POINT> moved = points;
                        for (POINT& q : moved)
                            q = POINT{q.x + s.x, q.y + s.y};
                        CPen pen(PS_SOLID, 0, RGB(0, 120, 255));
                        CPen* pens[] = {&pen};
                        dc.PolylineRuns(moved.data(), &count, pens, 1, true);
                    }
                };
                auto atOnce = [&](CDC& dc, POINT s) {
                    auto at = [&](RECT r) { return RECT{r.left + s.x, r.top + s.y, r.right + s.x, r.bottom + s.y}; };
                    std::vector<CDC::BoxPart> parts{{at(b), outline, boxInside, false}};
                    for (const RECT& l : lines)
                        parts.push_back(CDC::BoxPart{at(l), RGB(90, 90, 200), RGB(9, 9, 9), true});
                    for (const Bar& bar : cs.bars)
                        parts.push_back(CDC::BoxPart{at(bar.rc), outline, barBrush(bar), false});
                    if (cs.lineAfter)
                        parts.push_back(CDC::BoxPart{at(RECT{b.left + 6, b.top + 1, b.left + 6, b.bottom - 1}),
                                                     RGB(250, 0, 250), RGB(9, 9, 9), true});
                    std::vector<POINT> moved = points;
                    for (POINT& q : moved)
                        q = POINT{q.x + s.x, q.y + s.y};
                    CPen pen(PS_SOLID, 0, RGB(0, 120, 255));
                    CPen* pens[] = {&pen};
                    EXPECT_TRUE(dc.BoxUnderCurves(parts.data(), int(parts.size()), moved.data(), &count, pens,
                                                  count > 0 ? 1 : 0));
                };
                QImage truth, got;
                for (int pass = 0; pass < 2; ++pass) {
                    auto draw = pass == 0 ? std::function<void(CDC&, POINT)>(inTurn)
                                          : std::function<void(CDC&, POINT)>(atOnce);
                    QImage& image = pass == 0 ? truth : got;
                    if (way == 0) {
                        Canvas c(cs.width, cs.height);
                        c.dc.FillSolidRect(0, 0, cs.width, cs.height, RGB(1, 2, 3));
                        draw(c.dc, POINT{0, 0});
                        image = c.img().copy();
                    } else {
                        image = DrawnInPlace(cs.width, cs.height, RGB(1, 2, 3), draw);
                    }
                }
                EXPECT_FALSE(truth.isNull());
                EXPECT_TRUE(got == truth);
            }
        }
    }
}

TEST(DCLine, CurvesWrittenOnceWhereTheyCrossTouchJumpOrLeaveTheImage)
{
    // Hand-made curves (40 x 30 image) where writing each column's runs straight could go wrong:
    // the pixels of PolylineRuns written once must be those of the polylines drawn in turn.
    // A curve is either given as column extremes (x from x0, one top..bottom a column, joined
    // to the next column's top as the spectrum joins them) or as plain points.
    using Curve = std::vector<POINT>;
    auto extremes = [](int x0, std::vector<std::pair<int, int>> rows, int step = 1) {
        Curve c;
        for (const auto& [top, bottom] : rows) {
            c.push_back(POINT{x0, top});
            if (bottom != top)
                c.push_back(POINT{x0, bottom});
            x0 += step;
        }
        return c;
    };
    auto sloped = [](int x0, int x1, int y0, int y1, int width) {
        Curve c;
        for (int x = x0; x <= x1; ++x) {
            const int y = y0 + (y1 - y0) * (x - x0) / std::max(1, x1 - x0);
            c.push_back(POINT{x, y});
            c.push_back(POINT{x, y + width});
        }
        return c;
    };
    struct Case {
        const char* name;
        std::vector<Curve> curves;
    };
    const std::vector<Case> cases = {
        {"crossing", {sloped(0, 39, 27, 1, 3), sloped(0, 39, 2, 26, 2), sloped(0, 39, 14, 14, 4)}},
        {"touching above and below",
         {extremes(3, std::vector<std::pair<int, int>>(30, {10, 14})),
          extremes(3, std::vector<std::pair<int, int>>(30, {15, 19})),
          extremes(5, std::vector<std::pair<int, int>>(26, {5, 9}))}},
        {"one run split by a later one, later runs joined by one between",
         {extremes(2, std::vector<std::pair<int, int>>(36, {0, 29})),
          extremes(4, std::vector<std::pair<int, int>>(30, {8, 14})),
          extremes(6, std::vector<std::pair<int, int>>(20, {15, 17})),
          extremes(6, std::vector<std::pair<int, int>>(24, {5, 7}))}},
        {"steep joins across several columns",
         {Curve{{2, 2}, {2, 5}, {9, 28}, {9, 20}, {10, 3}, {17, 26}, {31, 4}, {31, 9}, {33, 27}},
          extremes(0, {{12, 16}, {13, 13}, {20, 22}, {4, 4}, {25, 28}, {1, 2}}, 6),
          sloped(0, 39, 15, 15, 0)}},
        {"leaving the image",
         {Curve{{-7, -12}, {-3, 40}, {1, -5}, {1, 50}, {4, 12}, {20, -30}, {25, 60}, {38, 8},
                {47, 9}, {60, -20}},
          extremes(-6, {{-9, 3}, {-2, -1}, {28, 35}, {31, 31}, {-40, 70}, {10, 10}}, 8),
          Curve{{-20, -20}, {60, -1}}, Curve{{-5, 33}, {50, 31}}}},
        {"equal rows in neighbouring columns",
         {Curve{{0, 12}, {39, 12}}, extremes(2, std::vector<std::pair<int, int>>(30, {12, 12})),
          extremes(4, {{11, 11}, {12, 12}, {13, 13}, {13, 13}, {12, 12}, {12, 12}, {11, 11}}),
          Curve{{5, 13}, {6, 13}, {7, 13}, {8, 12}, {9, 12}, {10, 12}}}},
        {"right to left over left to right",
         {sloped(0, 39, 3, 25, 5), extremes(38, {{5, 9}, {8, 20}, {19, 19}, {2, 27}, {14, 14}}, -3),
          Curve{{39, 20}, {30, 10}, {30, 15}, {22, 15}, {0, 2}}}},
        {"turning back (drawn the general way)",
         {sloped(0, 39, 10, 20, 6), Curve{{5, 10}, {20, 12}, {12, 25}, {30, 5}, {30, 8}},
          Curve{{5, 14}, {-3, 16}, {5, 22}}, sloped(3, 30, 18, 8, 2)}},
        {"a forward curve after one that leaves and comes back into the image",
         {Curve{{3, 5}, {-4, 9}, {3, 13}, {3, 20}}, extremes(0, {{6, 8}, {9, 14}, {15, 19}, {4, 6}})}},
    };
    for (const Case& cs : cases) {
        for (int clipped = 0; clipped < 2; ++clipped) {
            SCOPED_TRACE(testing::Message() << cs.name << (clipped ? ", clipped" : ""));
            std::vector<POINT> points;
            std::vector<int> counts;
            std::vector<std::unique_ptr<CPen>> pens;
            std::vector<CPen*> pointers;
            for (size_t k = 0; k < cs.curves.size(); ++k) {
                points.insert(points.end(), cs.curves[k].begin(), cs.curves[k].end());
                counts.push_back(int(cs.curves[k].size()));
                pens.push_back(std::make_unique<CPen>(
                    PS_SOLID, 0, RGB(40 + 50 * int(k), 200 - 40 * int(k), 90 * int(k & 1))));
                pointers.push_back(pens.back().get());
            }
            Canvas once, single;
            const RECT clip{3, 2, 35, 26};
            for (Canvas* c : {&once, &single})
                if (clipped)
                    c->dc.IntersectClipRect(&clip);
            EXPECT_TRUE(once.dc.PolylineRuns(points.data(), counts.data(), pointers.data(),
                                             int(counts.size()), true));
            const POINT* p = points.data();
            for (size_t k = 0; k < counts.size(); p += counts[k], ++k) {
                single.dc.SelectObject(pointers[k]);
                single.dc.Polyline(p, counts[k]);
            }
            int differing = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    differing += once.img().pixel(x, y) != single.img().pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(DCLine, FarOutsideCoordinatesDrawOnlyTheVisiblePart)
{
    Canvas c(40, 30, false);
    c.dc.MoveTo(INT_MIN, 10);
    c.dc.LineTo(INT_MAX, 10);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(c.at(x, 10), 0x000000u);
    EXPECT_EQ(c.at(5, 11), 0xFFFFFFu);
    c.dc.MoveTo(-1000000000, -1000000000);
    c.dc.LineTo(1000000000, 1000000000);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(c.at(i, i), 0x000000u);
}

TEST(DCMix, ShapesDrawnTwiceUnderXorOrNotRestoreTheImage)
{
    enum Shape { Line, WideLine, Box, Quad, Rect, Poly };
    for (int rop : {R2_XORPEN, R2_NOT}) {
        for (Shape s : {Line, WideLine, Box, Quad, Rect, Poly}) {
            Canvas c;
            const QImage before = c.img().copy();
            CPen pen(PS_SOLID, s == WideLine ? 3 : 0, RGB(0x35, 0xC0, 0x7A));
            CBrush brush(RGB(0x90, 0x21, 0xEE));
            c.dc.SelectObject(&pen);
            c.dc.SelectObject(&brush);
            c.dc.SetROP2(rop);
            bool changedOnce = false;
            for (int pass = 0; pass < 2; ++pass) {
                switch (s) {
                case Line:
                case WideLine:
                    c.dc.MoveTo(3, 27);
                    c.dc.LineTo(36, 4);
                    break;
                case Box: FillBox(c.dc, 30, 20, 5, 3, RGB(0xFF, 0x80, 0x01)); break;
                case Quad: {
                    const POINT q[4] = {{2, 2}, {30, 6}, {36, 26}, {8, 20}};
                    c.dc.Polygon(q, 4);
                    break;
                }
                case Rect: c.dc.Rectangle(4, 5, 33, 25); break;
                case Poly: {
                    const POINT star[5] = {{20, 1}, {30, 28}, {3, 10}, {37, 10}, {9, 28}};
                    c.dc.Polygon(star, 5);
                    break;
                }
                }
                if (pass == 0)
                    changedOnce = !c.Changed(before).empty();
            }
            EXPECT_TRUE(changedOnce) << "rop " << rop << " shape " << s;
            EXPECT_TRUE(c.Changed(before).empty()) << "rop " << rop << " shape " << s;
        }
    }
}

TEST(DCMix, XorBoxInvertsEveryCoveredPixelOnceAndADegenerateBoxNothing)
{
    Canvas c(40, 30, false);
    c.dc.FillSolidRect(0, 0, 40, 30, 0x000000);
    c.dc.SetROP2(R2_XORPEN);
    FillBox(c.dc, 25, 20, 5, 4, 0xFFFFFF);  // inverted corners
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x <= 25 && y >= 4 && y <= 20;
            ASSERT_EQ(c.at(x, y), inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }

    Canvas d;
    const QImage before = d.img().copy();
    d.dc.SetROP2(R2_XORPEN);
    FillBox(d.dc, 10, 3, 10, 25, 0xFFFFFF);
    FillBox(d.dc, 4, 9, 30, 9, 0xFFFFFF);
    EXPECT_TRUE(d.Changed(before).empty());
    // In copy mode the same box is a one-pixel line.
    d.dc.SetROP2(R2_COPYPEN);
    FillBox(d.dc, 10, 3, 10, 25, 0xFFFFFF);
    EXPECT_EQ(d.Changed(before).size(), 23u);
}

TEST(DCShapes, RectangleCoversLeftToRightMinusOneWithPenOutlineAndBrushInterior)
{
    Canvas c(40, 30, false);
    CPen pen(PS_SOLID, 0, 0x0000FF);
    CBrush brush(0x00FF00);
    c.dc.SelectObject(&pen);
    c.dc.SelectObject(&brush);
    c.dc.Rectangle(20, 15, 5, 3);  // normalised to 5..19 x 3..14
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            COLORREF want = 0xFFFFFF;
            if (x >= 5 && x <= 19 && y >= 3 && y <= 14)
                want = (x == 5 || x == 19 || y == 3 || y == 14) ? 0x0000FF : 0x00FF00;
            ASSERT_EQ(c.at(x, y), want) << x << "," << y;
        }
}

// Fills and rectangles write several pixels a store: every width from one pixel to past two
// whole stores, at every alignment, changes exactly its own pixels.
TEST(DCShapes, FillsAndRectanglesOfEveryWidthAndAlignmentCoverExactlyTheirPixels)
{
    for (int left = 0; left < 5; ++left)
        for (int width = 1; width <= 40; ++width)
            for (const bool rectangle : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "left " << left << " width " << width
                                                  << (rectangle ? " rectangle" : " fill"));
                Canvas c(48, 6);
                const QImage before = c.img().copy();
                const int right = left + width;
                if (rectangle) {
                    CPen pen(PS_SOLID, 0, 0x0000FF);
                    CBrush brush(0x00FF00);
                    c.dc.SelectObject(&pen);
                    c.dc.SelectObject(&brush);
                    c.dc.Rectangle(left, 1, right, 5);
                } else {
                    const RECT rc{left, 1, right, 5};
                    c.dc.FillSolidRect(&rc, 0x123456);
                }
                for (int y = 0; y < 6; ++y)
                    for (int x = 0; x < 48; ++x) {
                        const bool inside = x >= left && x < right && y >= 1 && y < 5;
                        if (!inside) {
                            ASSERT_EQ(c.img().pixel(x, y), before.pixel(x, y)) << x << "," << y;
                            continue;
                        }
                        COLORREF want = 0x123456;
                        if (rectangle)
                            want = (x == left || x == right - 1 || y == 1 || y == 4) ? 0x0000FF
                                                                                       : 0x00FF00;
                        ASSERT_EQ(c.at(x, y), want) << x << "," << y;
                    }
            }
}

// A fill leaves alone the pieces that hold its colour already: every pixel ends as a plain
// loop of pixel stores leaves it, whatever the row held, wherever the fill starts and ends.
TEST(DCShapes, FillPixelsSetsEveryPixelWhateverTheRowHeld)
{
    constexpr std::uint32_t v = 0xFF123456u, other = 0xFF000000u;
    struct Case {
        const char* name;
        std::function<std::uint32_t(int)> held;  // the row's pixel i before the fill
    };
    const Case cases[] = {
        {"the colour everywhere", [](int) { return v; }},
        {"another colour everywhere", [](int) { return other; }},
        {"a pixel of another colour now and then", [](int i) { return i % 23 == 5 ? other : v; }},
        {"the colour in every other run of sixteen", [](int i) { return (i / 16) % 2 ? v : other; }},
        {"the colour but in the last pixel", [](int i) { return i == 99 ? other : v; }},
        {"the colour less its alpha", [](int) { return v & 0x00FFFFFFu; }},
    };
    for (const Case& c : cases)
        for (int from = 0; from < 5; ++from)
            for (int n = 0; n <= 100 - from; n += (n < 40 ? 1 : 13)) {
                SCOPED_TRACE(::testing::Message() << c.name << ", from " << from << ", " << n << " pixels");
                std::vector<std::uint32_t> row(100), want(100);
                for (int i = 0; i < 100; ++i)
                    row[size_t(i)] = want[size_t(i)] = c.held(i);
                for (int i = from; i < from + n; ++i)
                    want[size_t(i)] = v;
                platform::raster::FillPixels(row.data() + from, size_t(n), v);
                ASSERT_EQ(row, want);
            }
}

TEST(DCShapes, FillRectIsACopyWhateverTheMixMode)
{
    Canvas c;
    c.dc.SetROP2(R2_XORPEN);
    CBrush brush(0x123456);
    const RECT rc{3, 4, 9, 7};
    c.dc.FillRect(&rc, &brush);
    const QImage once = c.img().copy();
    c.dc.FillRect(&rc, &brush);
    EXPECT_TRUE(c.Changed(once).empty());
    EXPECT_EQ(c.at(3, 4), 0x123456u);
    EXPECT_EQ(c.at(8, 6), 0x123456u);
    EXPECT_NE(c.at(9, 6), 0x123456u);
    EXPECT_NE(c.at(8, 7), 0x123456u);
}

// draw(dc, true) draws a shape the new way, draw(dc, false) the old way: both give the same
// pixels and the same damage on a 40 x 30 canvas, and record the same calls on a recording DC.
template <class Draw>
void ExpectTheNewWayDrawsAsTheOld(const Draw& draw)
{
    Canvas fresh, old;
    platform::DamageBands freshDamage, oldDamage;
    freshDamage.Reset(QRect(0, 0, 40, 30));
    oldDamage.Reset(QRect(0, 0, 40, 30));
    fresh.dc.SetDamageRecorder(&freshDamage);
    old.dc.SetDamageRecorder(&oldDamage);
    draw(fresh.dc, true);
    draw(old.dc, false);
    EXPECT_EQ(fresh.img(), old.img());
    std::vector<QRect> freshRects, oldRects;
    freshDamage.AppendRects(freshRects);
    oldDamage.AppendRects(oldRects);
    EXPECT_EQ(freshRects, oldRects);
    CRecordingDC recorded, recordedOld;
    draw(recorded, true);
    draw(recordedOld, false);
    EXPECT_EQ(recorded.Dump(), recordedOld.Dump());
}

// FillRows sets the pixels and records the damage of a FillSolidRect a row, each in its own
// colour: inside and across the image's edges, with a clip, with a negative width; on a recording
// DC it records those fills.
TEST(DCShapes, FillRowsDrawsWhatAFillARowDraws)
{
    struct Case {
        int x, y, width, rows;
        bool clip;
    } cases[] = {{3, 2, 6, 20, false}, {-4, -5, 12, 30, false}, {30, 25, 20, 12, false},
                 {5, 3, 20, 22, true},  {12, 4, -7, 9, false},  {2, 2, 0, 5, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.x << "," << k.y << " " << k.width << "x" << k.rows);
        std::vector<COLORREF> colors;
        for (int i = 0; i < k.rows; ++i)
            colors.push_back(COLORREF(0x10203 * (i + 1)) & 0xFFFFFF);
        auto draw = [&](CDC& dc, bool rows) {
            if (k.clip) {
                const RECT clip{7, 6, 22, 18};
                dc.IntersectClipRect(&clip);
            }
            if (rows)
                dc.FillRows(k.x, k.y, k.width, colors.data(), k.rows);
            else
                for (int i = 0; i < k.rows; ++i)
                    dc.FillSolidRect(k.x, k.y + i, k.width, 1, colors[size_t(i)]);
        };
        ExpectTheNewWayDrawsAsTheOld(draw);
    }
}

// A fill around a polygon, then the polygon with a brush over it, draws and records what the
// fill of the whole rectangle and the same polygon do: a box face of either skew, one across the
// image's and the rectangle's edges, a star (the alternate rule), one of no area, with and
// without a pen, with a clip, under another mix, on a recording DC.
TEST(DCShapes, FillAroundAPolygonThenThePolygonDrawsWhatAWholeFillDoes)
{
    struct Case {
        std::vector<POINT> pts;
        RECT rc;
        bool pen, clip;
        int rop;
    } cases[] = {
        {{{4, 3}, {30, 3}, {36, 12}, {36, 26}, {10, 26}, {4, 17}}, {0, 0, 40, 30}, true, false, R2_COPYPEN},
        {{{4, 3}, {30, 3}, {30, 17}, {36, 26}, {10, 26}, {10, 12}}, {2, 1, 39, 29}, false, false, R2_COPYPEN},
        {{{-6, -4}, {50, 5}, {33, 40}, {12, 20}}, {3, 2, 34, 27}, true, false, R2_COPYPEN},
        {{{20, 1}, {32, 36}, {2, 13}, {38, 13}, {8, 36}}, {0, 0, 40, 30}, false, true, R2_COPYPEN},
        {{{5, 5}, {25, 5}, {15, 5}}, {1, 1, 30, 28}, false, false, R2_COPYPEN},
        {{{4, 3}, {30, 3}, {36, 12}, {36, 26}, {10, 26}, {4, 17}}, {0, 0, 40, 30}, true, false, R2_XORPEN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.pts.size() << " points " << k.rc.left << ","
                                          << k.rc.top << " rop " << k.rop);
        auto draw = [&](CDC& dc, bool around) {
            CPen pen(k.pen ? PS_SOLID : PS_NULL, 0, 0x0000FF);
            CBrush brush(0x30A040);
            dc.SelectObject(&pen);
            dc.SelectObject(&brush);
            dc.SetROP2(k.rop);
            if (k.clip) {
                const RECT clip{7, 6, 31, 24};
                dc.IntersectClipRect(&clip);
            }
            if (around)
                dc.FillSolidRectAround(&k.rc, 0x808000, k.pts.data(), int(k.pts.size()));
            else
                dc.FillSolidRect(&k.rc, 0x808000);
            dc.Polygon(k.pts.data(), int(k.pts.size()));
        };
        ExpectTheNewWayDrawsAsTheOld(draw);
    }
}

TEST(DCShapes, PolygonFillsByTheAlternateRuleAndCoversItsOutline)
{
    Canvas c(40, 40, false);
    CPen pen(PS_SOLID, 0, 0x0000FF);
    CBrush brush(0x00FF00);
    c.dc.SelectObject(&pen);
    c.dc.SelectObject(&brush);
    const POINT star[5] = {{20, 1}, {32, 36}, {2, 13}, {38, 13}, {8, 36}};
    c.dc.Polygon(star, 5);
    EXPECT_EQ(c.at(20, 8), 0x00FF00u);    // a point of the star
    EXPECT_EQ(c.at(20, 20), 0xFFFFFFu);   // the centre is outside by the alternate rule
    EXPECT_EQ(c.at(38, 13), 0x0000FFu);   // vertices are on the outline
    EXPECT_EQ(c.at(8, 36), 0x0000FFu);
}

namespace {

// What a polygon changes, pixel by pixel: the outline's pixels (those DrawLine sets for each
// edge) in the pen's colour, the other pixels whose centres lie inside by the alternate rule in
// the brush's, each mixed once with the pixel under it.
QImage PolygonPixelByPixel(const QImage& before, const POINT* pts, int n, const CPen& pen,
                           const CBrush* brush, int rop)
{
    QImage outline(before.size(), QImage::Format_RGB32);
    outline.fill(0u);
    for (int i = 0; pen.Style() != PS_NULL && i < n; ++i)
        platform::raster::DrawLine(outline, pts[i], pts[(i + 1) % n], pen.Width(), 0xFFFFFFu,
                                   R2_COPYPEN);
    QImage out = before.copy();
    for (int y = 0; y < out.height(); ++y) {
        const double yc = y + 0.5;
        std::vector<double> xs;
        for (int i = 0; i < n; ++i) {
            const POINT& p = pts[i];
            const POINT& q = pts[(i + 1) % n];
            if (p.y != q.y && yc >= std::min(p.y, q.y) && yc < std::max(p.y, q.y))
                xs.push_back(p.x + (yc - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y));
        }
        std::sort(xs.begin(), xs.end());
        for (int x = 0; x < out.width(); ++x) {
            bool inside = false;
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                inside = inside ||
                         (x >= std::ceil(xs[k] - 0.5) && x <= std::ceil(xs[k + 1] - 0.5) - 1);
            const bool onOutline = (outline.pixel(x, y) & 0xFFFFFFu) != 0;
            if (!onOutline && !(inside && brush))
                continue;
            const COLORREF c = onOutline ? pen.Color() : brush->Color();
            out.setPixel(x, y, platform::raster::Rop2(rop, ColorRefToQRgb(c), out.pixel(x, y)));
        }
    }
    return out;
}

}  // namespace

TEST(DCShapes, PolygonsInEveryModeChangeWhatTheyCoverPixelByPixel)
{
    // Wide shapes (rows of many pixels of one kind), thin ones, shapes partly outside the
    // bitmap, a self-crossing star and a shape of no area.
    const std::vector<std::vector<POINT>> shapes = {
        {{3, 2}, {60, 2}, {66, 30}, {66, 37}, {9, 37}, {3, 9}},
        {{-20, -5}, {90, 4}, {40, 60}},
        {{35, 1}, {67, 36}, {2, 13}, {68, 13}, {8, 36}},
        {{10, 10}, {11, 30}, {12, 10}},
        {{5, 5}, {50, 5}, {50, 5}, {5, 5}},
        {{1, 20}, {69, 21}, {69, 23}, {1, 22}},
    };
    CBrush brush(RGB(0x90, 0x21, 0xEE));
    int compared = 0;
    for (const auto& shape : shapes) {
        for (int width : {-1, 0, 3}) {  // -1: no pen
            for (const bool filled : {true, false}) {
                for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
                    Canvas c(70, 40);
                    const QImage before = c.img().copy();
                    CPen pen(width < 0 ? PS_NULL : PS_SOLID, std::max(width, 0),
                             RGB(0x35, 0xC0, 0x7A));
                    CBrush none;
                    none.CreateNullBrush();
                    c.dc.SelectObject(&pen);
                    c.dc.SelectObject(filled ? &brush : &none);
                    c.dc.SetROP2(rop);
                    c.dc.Polygon(shape.data(), int(shape.size()));
                    // An inverting mode leaves a shape of no area alone.
                    const bool noArea = &shape == &shapes[4];
                    const bool inverting = rop == R2_NOT || rop == R2_XORPEN || rop == R2_NOTXORPEN;
                    if (noArea && inverting)
                        continue;
                    const QImage want = PolygonPixelByPixel(before, shape.data(), int(shape.size()),
                                                            pen, filled ? &brush : nullptr, rop);
                    ++compared;
                    ASSERT_EQ(c.img(), want) << "shape " << (&shape - shapes.data()) << " width "
                                             << width << " filled " << filled << " rop " << rop;
                }
            }
        }
    }
    EXPECT_GT(compared, 500);
}

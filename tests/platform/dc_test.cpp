// Pixel checks of the raster device context on a bitmap, and the other DC kinds.
#include "platform/DC.h"
#include "platform/DCRaster.h"
#include "platform/RecordingDC.h"
#include "platform/ScreenSurface.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <climits>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using platform::ColorRefToQRgb;

namespace {

// A memory DC with a w x h bitmap selected, filled with a pattern so that every mix mode shows.
struct Canvas {
    CDC dc;
    CBitmap bmp;
    Canvas(int w = 40, int h = 30, bool pattern = true)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img().setPixel(x, y, pattern ? qRgb(x * 6, y * 8, (x * y) & 0xFF) : 0xFFFFFFFF);
    }
    QImage& img() { return *bmp.GetImage(); }
    COLORREF at(int x, int y) { return platform::QRgbToColorRef(img().pixel(x, y)); }
    // Pixels that differ from before.
    std::set<std::pair<int, int>> Changed(const QImage& before)
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < img().height(); ++y)
            for (int x = 0; x < img().width(); ++x)
                if (img().pixel(x, y) != before.pixel(x, y))
                    out.insert({x, y});
        return out;
    }
};

// Both canvases of a comparison with the pen and mix mode selected and, for clipped 1 and 2, a
// clip of the same size whose origin is at the canvas's corner or moved into it.
void Prepare(Canvas& a, Canvas& b, CPen* pen, int rop, int clipped)
{
    for (Canvas* c : {&a, &b}) {
        c->dc.SelectObject(pen);
        c->dc.SetROP2(rop);
        if (clipped) {
            const RECT clip{clipped == 1 ? 0 : 3, clipped == 1 ? 0 : 2, 31, 22};
            c->dc.IntersectClipRect(&clip);
        }
    }
}

void FillBox(CDC& dc, int x1, int y1, int x2, int y2, COLORREF c)
{
    CBrush brush(c);
    CPen pen(PS_SOLID, 0, c);
    CBrush* ob = dc.SelectObject(&brush);
    CPen* op = dc.SelectObject(&pen);
    const POINT p[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    dc.Polygon(p, 5);
    dc.SelectObject(ob);
    dc.SelectObject(op);
}

}  // namespace

TEST(DCColour, ColorRefLowByteIsRedBothWays)
{
    EXPECT_EQ(ColorRefToQRgb(0x0000FF), qRgb(255, 0, 0));
    EXPECT_EQ(ColorRefToQRgb(0xFF0000), qRgb(0, 0, 255));
    EXPECT_EQ(platform::QRgbToColorRef(qRgb(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(platform::QColorToColorRef(QColor(Qt::green)), 0x00FF00u);

    Canvas c(4, 4);
    c.dc.FillSolidRect(0, 0, 4, 4, 0x0000FF);
    EXPECT_EQ(QColor(c.img().pixel(2, 2)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(c.img().pixel(2, 2)), 255);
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

TEST(DCLine, ColumnSpansWrittenAFewColumnsAtATimeSetThePixelsAWriterOfOnePixelSets)
{
    // Runs of neighbouring spans that overlap (written a row at a time across columns), lie
    // apart, are empty or upside down among the others, reach far past the image, one pixel
    // long; counts that are no multiple of a group, and the whole placed so that the image cuts
    // it at each edge in turn. The pixels around the spans keep their pattern.
    unsigned seed = 11;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(n));
    };
    const int w = 37, h = 29;
    struct Placement {
        int x, originX, originY;
    } placements[] = {{0, 0, 0}, {-5, 0, 0}, {20, 0, 0}, {3, 0, -8}, {3, 0, 9}, {3, -4, 3},
                      {1, 6, 0}, {-40, 0, 0}, {40, 0, 0}};
    for (int columns : {1, 2, 3, 4, 5, 7, 8, 9, 13, 36, 41}) {
        for (int kind = 0; kind < 4; ++kind) {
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
                default:  // the whole height and more
                    t = -3 - next(3);
                    b = h + next(3);
                    break;
                }
                tops[size_t(i)] = t;
                bottoms[size_t(i)] = b;
            }
            for (const Placement& at : placements) {
                SCOPED_TRACE(testing::Message() << columns << " columns, kind " << kind << " at "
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
                auto surface = std::make_shared<platform::ScreenSurface>();
                surface->Resize(QSize(cs.width + 30, cs.height + 20), 1.0);
                CDC window;
                window.CreateWindowDC(surface);
                window.FillSolidRect(0, 0, cs.width + 30, cs.height + 20, before);
                const RECT part{17, 9, 17 + cs.width, 9 + cs.height};
                CBitmap inPlace;
                CDC mem;
                mem.CreateCompatibleDC(&window);
                ASSERT_TRUE(inPlace.CreateSurfacePart(&window, part));
                CBitmap* old = mem.SelectObject(&inPlace);
                if (clipped)
                    mem.IntersectClipRect(&clip);
                std::vector<POINT> moved = points;
                for (POINT& q : moved) {
                    q.x += part.left;
                    q.y += part.top;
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
                mem.SelectObject(old);
                inPlace.DeleteObject();
                platform::DrawLocker lock(surface->DrawLock());
                (way == 0 ? truth : got) = surface->Image().copy();
            }
            EXPECT_FALSE(truth.isNull());
            EXPECT_TRUE(got == truth);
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

TEST(DCBlit, BitBltCopiesExactlyAndClips)
{
    Canvas src(20, 20);
    Canvas dst(30, 30, false);
    EXPECT_TRUE(dst.dc.BitBlt(25, 4, 10, 8, &src.dc, 3, 5, SRCCOPY));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in = x >= 25 && y >= 4 && y < 12;
            ASSERT_EQ(dst.img().pixel(x, y),
                      in ? src.img().pixel(x - 22, y + 1) : 0xFFFFFFFFu)
                << x << "," << y;
        }

    // Overlapping copy inside one bitmap reads the source as it was.
    Canvas same(20, 20);
    const QImage before = same.img().copy();
    same.dc.BitBlt(2, 3, 12, 12, &same.dc, 0, 0, SRCCOPY);
    for (int y = 3; y < 15; ++y)
        for (int x = 2; x < 14; ++x)
            ASSERT_EQ(same.img().pixel(x, y), before.pixel(x - 2, y - 3));

    // Into a window DC.
    auto surface = std::make_shared<platform::ScreenSurface>();
    surface->Resize(QSize(16, 16), 1.0);
    CDC win;
    win.CreateWindowDC(surface);
    win.BitBlt(0, 0, 16, 16, &src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(surface->Image().pixel(7, 9), src.img().pixel(7, 9));
}

// A memory DC with a part of a window's surface selected draws the part in place: the surface
// shows what drawing into a bitmap of the window's size and copying the part back shows, and
// nothing outside the part changes.
TEST(DCSurfacePart, DrawsInPlaceWhatABitmapCopiedBackShows)
{
    CPen wide(PS_SOLID, 5, 0x0000FF);
    CPen thin(PS_SOLID, 0, 0xFF0000);
    CBrush brush(0x00FF00);
    Canvas picture(30, 30);
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;  // at the window's coordinates
    } cases[] = {
        {"thin polyline", [&](CDC& dc) {
             dc.SelectObject(&thin);
             const POINT p[] = {{0, 0}, {70, 50}, {71, 10}, {71, 58}, {30, 59}, {5, 20}};
             dc.Polyline(p, 6);
         }},
        {"wide xor polyline", [&](CDC& dc) {
             dc.SelectObject(&wide);
             dc.SetROP2(R2_XORPEN);
             const POINT p[] = {{12, 40}, {50, 8}, {75, 45}};
             dc.Polyline(p, 3);
         }},
        {"line", [&](CDC& dc) { dc.MoveTo(-5, 12); dc.LineTo(90, 44); }},
        {"rectangle and polygon", [&](CDC& dc) {
             dc.SelectObject(&wide);
             dc.SelectObject(&brush);
             dc.Rectangle(15, 5, 60, 40);
             const POINT p[] = {{40, 2}, {79, 30}, {20, 59}};
             dc.Polygon(p, 3);
         }},
        {"fill and text", [&](CDC& dc) {
             dc.FillSolidRect(0, 0, 80, 60, 0x223344);
             dc.SetBkColor(0x00FFFF);
             dc.TextOut(14, 12, "Wg 1kHz");
             dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
             dc.TextOut(70, 55, "\xE6\xB8\xAC");
         }},
        {"copies and scroll", [&](CDC& dc) {
             dc.BitBlt(5, 8, 30, 30, &picture.dc, 0, 0, SRCCOPY);
             dc.BitBlt(40, 20, 30, 25, &dc, 10, 9, SRCCOPY);
             dc.StretchBlt(50, 2, 20, 12, &dc, 12, 10, 10, 6, SRCCOPY);
             const RECT part{12, 6, 70, 50};
             dc.ScrollDC(-4, 3, &part, &part, nullptr, nullptr);
         }},
        {"column spans", [&](CDC& dc) {
             dc.SelectObject(&thin);
             std::vector<int> tops, bottoms;
             for (int i = 0; i < 90; ++i) {  // from left of the part to past its right
                 tops.push_back((i * 7) % 50 - 4);
                 bottoms.push_back((i * 7) % 50 + (i % 5) * 4);
             }
             dc.ColumnSpans(-2, tops.data(), bottoms.data(), int(tops.size()));
         }},
        {"clipped", [&](CDC& dc) {
             dc.IntersectClipRect(20, 12, 60, 40);
             dc.SelectObject(&thin);
             const POINT p[] = {{0, 59}, {79, 0}};
             dc.Polyline(p, 2);
             dc.FillSolidRect(0, 30, 80, 4, 0x654321);
             dc.SelectClipRgn(nullptr);
         }},
    };
    const RECT part{10, 6, 80, 60};  // reaching the surface's right and bottom edges
    const auto paint = [](const std::shared_ptr<platform::ScreenSurface>& surface) {
        platform::DrawLocker lock(surface->DrawLock());
        QImage& img = surface->Image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb(3 * x, 4 * y, (x * 7 + y * 13) & 255));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through a bitmap of the window's size.
        auto viaBitmap = std::make_shared<platform::ScreenSurface>();
        viaBitmap->Resize(QSize(80, 60), 1.0);
        paint(viaBitmap);
        CDC win;
        win.CreateWindowDC(viaBitmap);
        CDC mem;
        mem.CreateCompatibleDC(&win);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&mem, 80, 60);
        mem.SelectObject(&bitmap);
        mem.BitBlt(0, 0, 80, 60, &win, 0, 0, SRCCOPY);  // what the window shows beneath
        c.draw(mem);
        win.BitBlt(part.left, part.top, 70, 54, &mem, part.left, part.top, SRCCOPY);

        // In place.
        auto inPlace = std::make_shared<platform::ScreenSurface>();
        inPlace->Resize(QSize(80, 60), 1.0);
        paint(inPlace);
        const QImage before = inPlace->Image().copy();
        CDC win2;
        win2.CreateWindowDC(inPlace);
        CDC mem2;
        mem2.CreateCompatibleDC(&win2);
        CBitmap onSurface;
        ASSERT_TRUE(onSurface.CreateSurfacePart(&win2, part));
        CBitmap* old = mem2.SelectObject(&onSurface);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(mem2.GetDeviceCaps(HORZRES), 80);
        EXPECT_EQ(mem2.GetDeviceCaps(VERTRES), 60);
        c.draw(mem2);
        EXPECT_FALSE(inPlace->Image() == before) << "drawn on the surface itself";
        win2.BitBlt(part.left, part.top, 70, 54, &mem2, part.left, part.top, SRCCOPY);
        mem2.SelectObject(old);
        onSurface.DeleteObject();

        const QImage& want = viaBitmap->Image();
        const QImage& got = inPlace->Image();
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << "at " << x << "," << y;
    }
}

TEST(DCSurfacePart, OnlyAWholePartOfAWindowAndItHoldsTheDrawingLock)
{
    auto surface = std::make_shared<platform::ScreenSurface>();
    surface->Resize(QSize(50, 40), 1.0);
    CDC win;
    win.CreateWindowDC(surface);
    Canvas memory(50, 40);
    CBitmap part;
    for (const RECT& rc : {RECT{0, 0, 51, 40}, RECT{0, 0, 50, 41}, RECT{-1, 0, 20, 20},
                           RECT{10, 10, 10, 20}, RECT{30, 10, 20, 20}}) {
        EXPECT_FALSE(part.CreateSurfacePart(&win, rc)) << rc.left << "," << rc.top << "," << rc.right;
        EXPECT_FALSE(part.IsCreated());
    }
    EXPECT_FALSE(part.CreateSurfacePart(&memory.dc, RECT{0, 0, 10, 10}));
    EXPECT_FALSE(part.CreateSurfacePart(nullptr, RECT{0, 0, 10, 10}));

    const auto lockedElsewhere = [&] {
        bool locked = true;
        std::thread other([&] {
            if (surface->DrawLock().try_lock()) {
                locked = false;
                surface->DrawLock().unlock();
            }
        });
        other.join();
        return locked;
    };
    EXPECT_FALSE(lockedElsewhere());
    ASSERT_TRUE(part.CreateSurfacePart(&win, RECT{0, 0, 50, 40}));
    EXPECT_EQ(part.GetSize().cx, 50);
    CDC mem;
    mem.CreateCompatibleDC(&win);
    CBitmap* old = mem.SelectObject(&part);
    part.DeleteObject();
    EXPECT_TRUE(lockedElsewhere()) << "the DC still draws on the surface";
    mem.SelectObject(old);
    EXPECT_FALSE(lockedElsewhere());
}

TEST(DCBlit, StretchBltScalesARasterSourceOntoRasterAndPrinterTargets)
{
    Canvas src(10, 6);
    // Twice the size onto a bitmap: each source pixel becomes a 2 x 2 block.
    Canvas dst(30, 20, false);
    EXPECT_TRUE(dst.dc.StretchBlt(4, 3, 20, 12, &src.dc, 0, 0, 10, 6, SRCCOPY));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in = x >= 4 && x < 24 && y >= 3 && y < 15;
            ASSERT_EQ(dst.img().pixel(x, y), in ? src.img().pixel((x - 4) / 2, (y - 3) / 2) : 0xFFFFFFFFu)
                << x << "," << y;
        }
    // Refused: another raster operation, a source that is not raster, negative sizes.
    CPictureDC picture;
    ASSERT_TRUE(picture.Create());
    EXPECT_FALSE(dst.dc.StretchBlt(0, 0, 4, 4, &src.dc, 0, 0, 2, 2, BLACKNESS));
    EXPECT_FALSE(dst.dc.StretchBlt(0, 0, 4, 4, &picture, 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(dst.dc.StretchBlt(0, 0, -4, 4, &src.dc, 0, 0, 2, 2, SRCCOPY));

    // Onto a printer: a one-colour source fills exactly the destination rectangle.
    Canvas solid(8, 8, false);
    solid.dc.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 255));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("stretch.pdf"));
    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // A printer DC over an image painter shows where the picture lands.
    ASSERT_TRUE(printer.isValid());
    CDC onImage;
    ASSERT_TRUE(onImage.CreatePrinterDC(&painter, &printer));
    EXPECT_TRUE(onImage.StretchBlt(50, 20, 100, 60, &solid.dc, 0, 0, 8, 8, SRCCOPY));
    painter.end();
    EXPECT_EQ(page.pixel(49, 50), 0xFFFFFFFFu);
    EXPECT_EQ(page.pixel(50, 50), 0xFF0000FFu);
    EXPECT_EQ(page.pixel(149, 79), 0xFF0000FFu);
    EXPECT_EQ(page.pixel(150, 50), 0xFFFFFFFFu);
    EXPECT_EQ(page.pixel(100, 80), 0xFFFFFFFFu);
}

TEST(DCScroll, OverlappingMovesOfEitherSignLeaveTheUncoveredStrip)
{
    struct Case {
        int dx, dy;
    };
    for (const Case k : {Case{-3, 0}, Case{4, 0}, Case{0, -5}, Case{0, 2}, Case{2, -3}}) {
        Canvas c(40, 30);
        const QImage before = c.img().copy();
        const RECT area{5, 4, 35, 26};
        RECT update{};
        EXPECT_TRUE(c.dc.ScrollDC(k.dx, k.dy, &area, &area, nullptr, &update));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inArea = x >= 5 && x < 35 && y >= 4 && y < 26;
                const int sx = x - k.dx, sy = y - k.dy;
                const bool fromArea = sx >= 5 && sx < 35 && sy >= 4 && sy < 26;
                const QRgb want = inArea && fromArea ? before.pixel(sx, sy) : before.pixel(x, y);
                ASSERT_EQ(c.img().pixel(x, y), want) << k.dx << "," << k.dy << " at " << x << "," << y;
            }
        if (k.dx == -3) {
            EXPECT_EQ(update.left, 32);
            EXPECT_EQ(update.right, 35);
            EXPECT_EQ(update.top, 4);
            EXPECT_EQ(update.bottom, 26);
        }
    }
}

TEST(DCText, AlignmentPlacesTheCellAndOpaqueFillsIt)
{
    LOGFONTW lf;
    lf.lfHeight = -16;
    SetFaceName(lf, "ＭＳ Ｐゴシック");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    struct Case {
        UINT align;
        int wantLeftFromX;  // in units: 0 = x, 1 = x - w/2, 2 = x - w
        int wantTop;        // 0 = y, 1 = y - height, 2 = y - ascent
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 0, 0},     {TA_CENTER | TA_TOP, 1, 0}, {TA_RIGHT | TA_TOP, 2, 0},
        {TA_LEFT | TA_BOTTOM, 0, 1},  {TA_RIGHT | TA_BASELINE, 2, 2},
        {TA_CENTER | TA_BASELINE, 1, 2},
    };
    for (const Case& k : cases) {
        Canvas c(300, 80, false);
        c.dc.SelectObject(&font);
        c.dc.SetBkMode(OPAQUE);
        c.dc.SetBkColor(0x00FF00);
        c.dc.SetTextColor(0x0000FF);
        c.dc.SetTextAlign(k.align);
        const std::string text = "Ch1 -12.5 dB";
        const SIZE ext = c.dc.GetTextExtent(text);
        TEXTMETRIC tm;
        ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
        ASSERT_GT(ext.cx, 0);
        ASSERT_EQ(ext.cy, tm.tmHeight);
        const int x = 150, y = 40;
        const POINT cpBefore = c.dc.GetCurrentPosition();
        ASSERT_TRUE(c.dc.TextOut(x, y, text));
        const int left = k.wantLeftFromX == 0 ? x : k.wantLeftFromX == 1 ? x - ext.cx / 2 : x - ext.cx;
        const int top = k.wantTop == 0 ? y : k.wantTop == 1 ? y - tm.tmHeight : y - tm.tmAscent;
        int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1, red = 0;
        for (int py = 0; py < 80; ++py)
            for (int px = 0; px < 300; ++px) {
                const COLORREF p = c.at(px, py);
                if (p == 0xFFFFFF)
                    continue;
                ASSERT_TRUE(p == 0x00FF00 || p == 0x0000FF) << std::hex << p;  // no blending
                red += p == 0x0000FF;
                minX = std::min(minX, px), maxX = std::max(maxX, px);
                minY = std::min(minY, py), maxY = std::max(maxY, py);
            }
        EXPECT_EQ(minX, left) << k.align;
        EXPECT_EQ(maxX, left + ext.cx - 1) << k.align;
        EXPECT_EQ(minY, top) << k.align;
        EXPECT_EQ(maxY, top + tm.tmHeight - 1) << k.align;
        EXPECT_GT(red, 20);
        EXPECT_EQ(c.dc.GetCurrentPosition().x, cpBefore.x);
    }

    // Transparent: only glyph pixels change, in the text colour, also under XOR.
    Canvas t(200, 80, false);
    t.dc.SelectObject(&font);
    t.dc.SetBkMode(TRANSPARENT);
    t.dc.SetTextColor(0x0000FF);
    t.dc.SetROP2(R2_XORPEN);
    t.dc.TextOut(10, 10, "Hz");
    std::set<COLORREF> seen;
    for (int py = 0; py < 80; ++py)
        for (int px = 0; px < 200; ++px)
            seen.insert(t.at(px, py));
    EXPECT_EQ(seen, (std::set<COLORREF>{0xFFFFFF, 0x0000FF}));
}

namespace {
constexpr const char* kIpaFonts =
    " (scripts/setup.sh installs fonts-ipafont-gothic and fonts-ipafont-mincho)";
}  // namespace

TEST(DCText, JapaneseTextRendersWithNonZeroWidthGlyphs)
{
    LOGFONTW lf;
    lf.lfHeight = -13;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    SetFaceName(lf, "ＭＳ Ｐゴシック");
    EXPECT_EQ(GetFaceName(lf), "ＭＳ Ｐゴシック");  // the record keeps the face it was given
    CFont font;
    font.CreateFontIndirect(&lf);
    const QFont& qf = font.GetQFont();
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Japanese).contains(QFontInfo(qf).family()))
        << QFontInfo(qf).family().toStdString() << kIpaFonts;
    const QString text = QString::fromUtf8("周波数ﾌｧｲﾙの選択");
    QFontMetrics fm(qf);
    for (QChar ch : text) {
        EXPECT_TRUE(fm.inFont(ch)) << int(ch.unicode());
        EXPECT_GT(fm.horizontalAdvance(ch), 0) << int(ch.unicode());
    }
    Canvas c(200, 40, false);
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(TRANSPARENT);
    const QImage before = c.img().copy();
    c.dc.TextOut(2, 2, text.toStdString());
    EXPECT_GT(c.Changed(before).size(), 60u);
    EXPECT_GT(c.dc.GetTextExtent(text.toStdString()).cx, 8 * 6);
}

TEST(DCFont, FacesThatAreNotInstalledMapToAJapaneseFamilyOfTheirKind)
{
    // The set-up installs the IPA fonts.
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"ＭＳ 明朝", "IPAMincho"},
        {"MS UI Gothic", "IPAPGothic"},    {"", "IPAPGothic"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(platform::JapaneseFamilyFor(QString::fromUtf8(k.face)).toStdString(), k.family)
            << k.face << kIpaFonts;
        LOGFONTW lf;
        lf.lfHeight = -13;
        SetFaceName(lf, k.face);
        EXPECT_EQ(QFontInfo(platform::MakeQFont(lf)).family().toStdString(), k.family)
            << k.face << kIpaFonts;
    }
    // The record keeps at most 31 UTF-16 units.
    LOGFONTW lf;
    SetFaceName(lf, std::string(40, 'a'));
    EXPECT_EQ(GetFaceName(lf), std::string(31, 'a'));
}

TEST(DCFont, RecordHeightsMapToCharacterOrCellHeight)
{
    for (int h : {-13, -40, 13, 50}) {
        LOGFONTW lf;
        lf.lfHeight = h;
        lf.lfWeight = FW_BOLD;
        lf.lfItalic = 1;
        CFont f;
        f.CreateFontIndirect(&lf);
        QFontMetrics fm(f.GetQFont());
        if (h < 0) {
            EXPECT_EQ(f.GetQFont().pixelSize(), -h);
        } else {
            EXPECT_LE(fm.ascent() + fm.descent(), h);
            EXPECT_GE(fm.ascent() + fm.descent(), h - 3);
        }
        EXPECT_TRUE(f.GetQFont().bold());
        EXPECT_TRUE(f.GetQFont().italic());
    }
    LOGFONTW damaged;
    damaged.lfHeight = INT_MIN;
    CFont f;
    EXPECT_TRUE(f.CreateFontIndirect(&damaged));
    EXPECT_GT(f.GetQFont().pixelSize(), 0);
}

TEST(DCFont, KeptFontsAndTextLayoutsFollowEveryFieldThatChoosesThem)
{
    // One text drawn and measured in fonts that differ in one field each, in turn with the plain
    // font: every result must be that of the font itself, measured and drawn afresh by Qt, so
    // no font or layout kept from an earlier drawing is used for a later one.
    const std::string text = "-20.0 dB 100Hz";
    const struct {
        const char* field;
        std::function<void(LOGFONTW&)> change;
    } cases[] = {
        {"none", [](LOGFONTW&) {}},
        {"height (a size or DPI change)", [](LOGFONTW& lf) { lf.lfHeight = -26; }},
        {"cell height", [](LOGFONTW& lf) { lf.lfHeight = 26; }},
        {"width", [](LOGFONTW& lf) { lf.lfWidth = 14; }},
        {"weight", [](LOGFONTW& lf) { lf.lfWeight = FW_BOLD; }},
        {"italic", [](LOGFONTW& lf) { lf.lfItalic = 1; }},
        {"face", [](LOGFONTW& lf) { SetFaceName(lf, "IPAMincho"); }},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& k : cases)
            for (bool changed : {true, false}) {
                SCOPED_TRACE(std::string(k.field) + (changed ? "" : " then plain again"));
                LOGFONTW lf;
                lf.lfHeight = -13;
                SetFaceName(lf, "IPAPGothic");
                if (changed)
                    k.change(lf);
                CFont font;
                font.CreateFontIndirect(&lf);
                const QFont& q = font.GetQFont();
                EXPECT_EQ(q, platform::MakeQFont(lf));
                const QFontMetrics fm(q);
                Canvas c(400, 80, false);
                c.dc.SelectObject(&font);
                c.dc.SetBkMode(TRANSPARENT);
                const SIZE size = c.dc.GetTextExtent(text);
                EXPECT_EQ(size.cx, fm.horizontalAdvance(QString::fromStdString(text)));
                EXPECT_EQ(size.cy, fm.ascent() + fm.descent());
                c.dc.TextOut(2, 2, text);
                QImage fresh(400, 80, QImage::Format_RGB32);
                fresh.fill(0xFFFFFFFFu);
                {
                    QFont f = q;
                    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoAntialias));
                    QPainter p(&fresh);
                    p.setRenderHint(QPainter::TextAntialiasing, false);
                    p.setFont(f);
                    p.setPen(Qt::black);
                    p.drawText(QPoint(2, 2 + fm.ascent()), QString::fromStdString(text));
                }
                EXPECT_TRUE(c.img() == fresh);
            }
}

// A raster target writes a text it has drawn before from the glyph pixels it kept: each text of
// the table, drawn twice on a pattern (opaque and transparent, coloured, partly outside the
// bitmap, clipped, slanted glyphs past their cell), gives the pixels of a painter drawing it.
TEST(DCText, TextsDrawnAgainGiveThePaintersPixels)
{
    struct Case {
        const char* name;
        const char* face;
        int height, weight, italic;
        std::string text;
        int x, y, bkMode;
        UINT align;
        bool clip;
    };
    const Case cases[] = {
        {"axis label", "IPAPGothic", -13, 400, 0, "-100", 40, 30, OPAQUE, TA_RIGHT | TA_BASELINE, false},
        {"header, large", "IPAPGothic", -40, 400, 0, "Ch1   50.4 dB", 10, 5, OPAQUE, TA_LEFT | TA_TOP, false},
        {"transparent title", "IPAPGothic", -16, 400, 0, "Ch2 Overall: 26.0", 150, 40, TRANSPARENT, TA_CENTER | TA_BOTTOM, false},
        {"bold italic past its cell", "IPAPGothic", -22, 700, 1, "Wf/j", 60, 20, OPAQUE, TA_LEFT | TA_TOP, false},
        {"Japanese", "IPAMincho", -18, 400, 0, "\xE5\x91\xA8\xE6\xB3\xA2\xE6\x95\xB0", 20, 20, OPAQUE, TA_LEFT | TA_TOP, false},
        {"half-width katakana", "IPAPGothic", -14, 400, 0, "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85", 30, 50, TRANSPARENT, TA_LEFT | TA_BASELINE, false},
        {"partly outside", "IPAPGothic", -20, 400, 0, "12000.0 Hz", -15, -6, OPAQUE, TA_LEFT | TA_TOP, false},
        {"clipped", "IPAPGothic", -20, 700, 0, "WWW 2.15", 20, 20, OPAQUE, TA_LEFT | TA_TOP, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LOGFONTW lf;
        lf.lfHeight = k.height;
        lf.lfWeight = k.weight;
        lf.lfItalic = BYTE(k.italic);
        SetFaceName(lf, k.face);
        CFont font;
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        for (int round = 0; round < 2; ++round) {
            Canvas c(200, 80, true);
            QImage want = c.img().copy();
            c.dc.SelectObject(&font);
            c.dc.SetBkMode(k.bkMode);
            c.dc.SetBkColor(0x30A0F0);
            c.dc.SetTextColor(0x20E0FF);
            c.dc.SetTextAlign(k.align);
            const RECT clip{25, 22, 90, 35};
            if (k.clip)
                c.dc.IntersectClipRect(&clip);
            const RECT cell = c.dc.GetTextBox(k.x, k.y, k.text);
            c.dc.TextOut(k.x, k.y, k.text);
            {
                QFont f = font.GetQFont();
                f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoAntialias));
                QPainter p(&want);
                if (k.clip)
                    p.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
                if (k.bkMode == OPAQUE)
                    p.fillRect(QRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top),
                               QColor::fromRgb(ColorRefToQRgb(0x30A0F0)));
                p.setRenderHint(QPainter::TextAntialiasing, false);
                p.setFont(f);
                p.setPen(QColor::fromRgb(ColorRefToQRgb(0x20E0FF)));
                p.drawText(QPoint(cell.left, cell.top + QFontMetrics(f).ascent()), QString::fromStdString(k.text));
            }
            int differ = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 200; ++x)
                    differ += c.img().pixel(x, y) != want.pixel(x, y);
            EXPECT_EQ(differ, 0) << "round " << round;
            EXPECT_NE(c.img(), Canvas(200, 80, true).img()) << "nothing drawn";
        }
    }
}

TEST(DCState, SettersReturnPreviousValuesAndStatePersistsAcrossBitmapSwaps)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    EXPECT_EQ(dc.GetTextColor(), 0x000000u);
    EXPECT_EQ(dc.GetBkColor(), 0xFFFFFFu);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.SetTextColor(0x112233), 0x000000u);
    EXPECT_EQ(dc.SetTextColor(0x445566), 0x112233u);
    EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
    EXPECT_EQ(dc.SetBkMode(99), 0);
    EXPECT_EQ(dc.SetROP2(R2_NOT), R2_COPYPEN);
    EXPECT_EQ(dc.SetROP2(0), 0);
    EXPECT_EQ(dc.GetROP2(), R2_NOT);

    CPen pen(PS_SOLID, 2, 0xFF);
    CPen* oldPen = dc.SelectObject(&pen);
    ASSERT_NE(oldPen, nullptr);
    EXPECT_EQ(dc.SelectObject(oldPen), &pen);
    dc.SelectObject(&pen);

    CBitmap a, b;
    a.CreateCompatibleBitmap(&dc, 8, 8);
    b.CreateCompatibleBitmap(&dc, 8, 8);
    CBitmap* rest = dc.SelectObject(&a);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(dc.SelectObject(&b), &a);
    dc.SetROP2(R2_COPYPEN);
    dc.MoveTo(0, 3);
    dc.LineTo(8, 3);  // 2-pixel red pen, still selected after the swap
    EXPECT_EQ(b.GetImage()->pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(dc.GetTextColor(), 0x445566u);
    EXPECT_EQ(dc.SelectObject(rest), &b);
    dc.MoveTo(0, 0);
    EXPECT_TRUE(dc.LineTo(8, 8));  // no bitmap: nothing to draw into, no failure

    // A pen destroyed while selected leaves the DC drawing with its copy.
    {
        CPen temp(PS_SOLID, 0, 0x00FF00);
        dc.SelectObject(&temp);
    }
    dc.SelectObject(&a);
    dc.MoveTo(0, 1);
    dc.LineTo(8, 1);
    EXPECT_EQ(a.GetImage()->pixel(3, 1), qRgb(0, 255, 0));
}

TEST(DCKinds, WindowPrinterPictureAndMemoryReportTheirDevices)
{
    auto surface = std::make_shared<platform::ScreenSurface>();
    surface->Resize(QSize(100, 50), 2.0);
    EXPECT_EQ(surface->Size(), QSize(200, 100));
    CDC win;
    ASSERT_TRUE(win.CreateWindowDC(surface));
    EXPECT_EQ(win.GetDeviceCaps(LOGPIXELSY), 192);
    EXPECT_EQ(win.GetDeviceCaps(HORZRES), 200);
    EXPECT_FALSE(win.IsPrinting());
    CDC mem;
    mem.CreateCompatibleDC(&win);
    EXPECT_EQ(mem.GetDeviceCaps(LOGPIXELSX), 192);
    TEXTMETRIC tm;
    EXPECT_TRUE(mem.GetTextMetrics(&tm));
    EXPECT_GT(tm.tmAveCharWidth, 0);

    // Each DC for a message starts from the defaults; drawing reaches the surface.
    win.SetTextColor(0xFF);
    CDC again;
    again.CreateWindowDC(surface);
    EXPECT_EQ(again.GetTextColor(), 0u);
    again.FillSolidRect(0, 0, 10, 10, 0x0000FF);
    {
        platform::DrawLocker lock(surface->DrawLock());
        EXPECT_EQ(surface->Image().pixel(9, 9), qRgb(255, 0, 0));
        EXPECT_EQ(surface->Image().pixel(10, 10), qRgb(255, 255, 255));
    }
    surface->Resize(QSize(120, 50), 2.0);  // the picture stays at the top left
    EXPECT_EQ(surface->Image().pixel(9, 9), qRgb(255, 0, 0));
    EXPECT_EQ(surface->Image().pixel(230, 5), qRgb(255, 255, 255));

    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("p.pdf"));
    QPainter painter(&printer);
    CDC prn;
    ASSERT_TRUE(prn.CreatePrinterDC(&painter, &printer));
    EXPECT_TRUE(prn.IsPrinting());
    EXPECT_TRUE(prn.HasAttribDC());
    EXPECT_EQ(prn.GetDeviceCaps(LOGPIXELSY), printer.resolution());
    EXPECT_TRUE(prn.GetTextMetrics(&tm));
    EXPECT_TRUE(prn.Rectangle(100, 100, 2000, 1000));
    EXPECT_TRUE(prn.TextOut(200, 200, "印刷"));
    EXPECT_FALSE(prn.ScrollDC(1, 0, nullptr, nullptr));
    painter.end();

    CPictureDC pic;
    ASSERT_TRUE(pic.Create());
    EXPECT_FALSE(pic.HasAttribDC());
    // It measures its fonts on the SVG it records into, and has a resolution only when given one.
    EXPECT_TRUE(pic.GetTextMetrics(&tm));
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_EQ(pic.GetDeviceCaps(LOGPIXELSY), 0);
    EXPECT_FALSE(pic.SetReferenceResolution(-1));
    EXPECT_TRUE(pic.SetReferenceResolution(150));
    EXPECT_EQ(pic.GetDeviceCaps(LOGPIXELSX), 150);
    EXPECT_EQ(pic.GetDeviceCaps(LOGPIXELSY), 150);
    EXPECT_EQ(pic.GetDeviceCaps(HORZRES), 0);
    EXPECT_FALSE(pic.HasAttribDC());
    EXPECT_FALSE(prn.SetReferenceResolution(150));  // only a picture has one
    CPen pen(PS_SOLID, 0, 0x0000FF);
    pic.SelectObject(&pen);
    pic.MoveTo(0, 0);
    pic.LineTo(1600, 800);
    pic.TextOut(10, 10, "周波数");
    const QByteArray svg = pic.Close();
    EXPECT_TRUE(svg.contains("width=\"160mm\"")) << svg.left(400).toStdString();
    EXPECT_TRUE(svg.contains("height=\"80mm\""));
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 1600 800\""));
}

TEST(DCClip, EveryPrimitiveStaysInsideTheClipUntilItIsRemoved)
{
    struct Case {
        const char* name;
        std::function<void(CDC&)> draw;
    } cases[] = {
        {"line", [](CDC& dc) { dc.MoveTo(-5, 12); dc.LineTo(60, 14); }},
        {"polyline", [](CDC& dc) { const POINT p[3] = {{0, 0}, {39, 29}, {0, 29}}; dc.Polyline(p, 3); }},
        {"polygon", [](CDC& dc) { FillBox(dc, 2, 2, 38, 28, 0x00FF00); }},
        {"rectangle", [](CDC& dc) { dc.Rectangle(1, 1, 39, 29); }},
        {"fill", [](CDC& dc) { dc.FillSolidRect(0, 0, 40, 30, 0x0000FF); }},
        {"text", [](CDC& dc) { dc.TextOut(0, 5, "WWWWWWWW"); }},
        {"scroll", [](CDC& dc) { dc.ScrollDC(3, 2, nullptr, nullptr); }},
        {"blit", [](CDC& dc) { dc.BitBlt(0, 0, 40, 30, &dc, 4, 3, SRCCOPY); }},
    };
    const RECT clip{10, 8, 25, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        const QImage before = canvas.img().copy();
        EXPECT_EQ(canvas.dc.IntersectClipRect(clip.left, clip.top, clip.right, clip.bottom),
                  SIMPLEREGION);
        c.draw(canvas.dc);
        const auto changed = canvas.Changed(before);
        EXPECT_FALSE(changed.empty());
        for (const auto& [x, y] : changed)
            ASSERT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
                << x << "," << y;
        // Without the clip the same drawing reaches outside.
        Canvas free;
        const QImage start = free.img().copy();
        free.dc.IntersectClipRect(0, 0, 1, 1);
        free.dc.SelectClipRgn(nullptr);
        c.draw(free.dc);
        bool outside = false;
        for (const auto& [x, y] : free.Changed(start))
            outside |= !(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
        EXPECT_TRUE(outside);
    }
    // Clips intersect; a disjoint one leaves nothing to draw.
    Canvas canvas;
    canvas.dc.IntersectClipRect(0, 0, 20, 20);
    canvas.dc.IntersectClipRect(10, 10, 30, 30);
    RECT rc;
    ASSERT_TRUE(canvas.dc.GetClipRect(&rc));
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.right, 20);
    EXPECT_EQ(canvas.dc.IntersectClipRect(25, 25, 30, 30), NULLREGION);
    const QImage before = canvas.img().copy();
    canvas.dc.FillSolidRect(0, 0, 40, 30, 0x0000FF);
    EXPECT_TRUE(canvas.Changed(before).empty());
    // The recording DC logs the clip in effect.
    CRecordingDC rec;
    rec.IntersectClipRect(1, 2, 30, 40);
    rec.SelectClipRgn(nullptr);
    EXPECT_EQ(rec.Dump(), "clip [1,2,30,40]\nclip none\n");
}

TEST(RecordingDC, LogsPrimitivesWithTheirStateAndBehavesLikeItsKind)
{
    CRecordingDC dc;
    CPen pen(PS_SOLID, 2, 0x0000FF);
    dc.SelectObject(&pen);
    dc.SetROP2(R2_NOT);
    dc.MoveTo(1, 2);
    dc.LineTo(5, 2);
    dc.SetROP2(R2_COPYPEN);
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.SetTextColor(0x00FFFF);
    dc.SetBkColor(0x202020);
    dc.TextOut(50, 60, "Ch1");
    const RECT area{0, 0, 100, 40};
    dc.ScrollDC(-3, 0, &area, &area);
    dc.FillSolidRect(97, 0, 3, 40, 0xFFFFFF);
    EXPECT_EQ(dc.Dump(),
              "line (1,2)-(5,2) pen 0x0000ff w2 rop 6\n"
              "text (50,60) \"Ch1\" align 10 fg 0x00ffff opaque 0x202020 font  -12\n"
              "scroll [0,0,100,40] by (-3,0)\n"
              "fill [97,0,100,40] 0xffffff\n");
    EXPECT_EQ(dc.GetCurrentPosition().x, 5);
    TEXTMETRIC tm;
    EXPECT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 96);

    CRecordingDC printer(platform::DCKind::Printer, 600);
    EXPECT_TRUE(printer.IsPrinting());
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
    CRecordingDC picture(platform::DCKind::Picture);
    EXPECT_FALSE(picture.HasAttribDC());
    EXPECT_TRUE(picture.GetTextMetrics(&tm));
}

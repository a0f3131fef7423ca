// The 3-D waterfall frame: box geometry, the floating horizon, slices as pixels, the full
// picture re-analysed from a block source, the slice store, the colour scale and its level
// lines, the live picture and the repeat-play line.
#include "WaterfallFixture.h"
#include "analysis/FrameDrawing.h"
#include "analysis/FFT3DFrame.h"
#include "analysis/FFTMapFrame.h"
#include "common/LevelHelpers.h"
#include "common/Saturate.h"
#include "platform/Profile.h"
#include "platform/ScreenSurface.h"

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <memory>

#include <functional>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

namespace {

// --- geometry ------------------------------------------------------------------------------------

TEST_F(WaterfallTest, BoxCornersFollowMarginsSkewAndDepth)
{
    struct Case {
        int direction;
        double skew;
        int x[4], inner[4];
        double storedSkew;
    } cases[] = {
        {1, 0.262, {120, 242, 622, 744}, {290, 744, 168, 622}, 0.262},
        // Negative skew in direction 1: the shift goes the other way, the strip on the right.
        {1, -0.262, {290, 168, 792, 670}, {168, 622, 290, 744}, -0.262},
        // Direction 0 stores a negative skew as 0.
        {0, -0.5, {168, 168, 792, 792}, {216, 792, 216, 792}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skew);
        auto f = Frame(c.direction);
        f->m_dSkew = c.skew;
        int x[4], inner[4];
        ASSERT_TRUE(f->CalcBoxX(x, inner));
        EXPECT_EQ(std::vector<int>(x, x + 4), std::vector<int>(c.x, c.x + 4));
        EXPECT_EQ(std::vector<int>(inner, inner + 4), std::vector<int>(c.inner, c.inner + 4));
        EXPECT_EQ(f->m_dSkew, c.storedSkew);
    }
    auto f = Frame(1);
    f->m_dDepth = 0.134;
    int y[4];
    ASSERT_TRUE(f->CalcBoxY(y));
    EXPECT_EQ(std::vector<int>(y, y + 4), (std::vector<int>{16, 89, 492, 565}));
}

TEST_F(WaterfallTest, APaneTooSmallDrawsTheBackgroundOnlyAndFails)
{
    auto f = Frame(1, 100, 40);
    Canvas canvas(100, 40);
    EXPECT_FALSE(f->Draw(&canvas.dc, nullptr));
    for (int x = 0; x < 100; x += 9)
        for (int y = 0; y < 40; y += 7)
            ASSERT_EQ(canvas.At(x, y), kWindow);
    EXPECT_TRUE(source.reads.empty());
}

TEST_F(WaterfallTest, SkewAndDepthFromTheProfileAreClamped)
{
    struct Case {
        const char* skew;
        const char* depth;
        double wantSkew, wantDepth;
    } cases[] = {{"3.5", "-2", 1.0, 0.0}, {"-7", "9", -1.0, 1.0}, {"nan", "nan", 0.262, 0.134}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skew);
        WriteProfileString("3DWave", "dXFPar", c.skew);
        WriteProfileString("3DWave", "dYFPar", c.depth);
        auto f = Make<CFFT3DFrame>();
        EXPECT_EQ(f->m_dSkew, c.wantSkew);
        EXPECT_EQ(f->m_dDepth, c.wantDepth);
    }
}

// --- the floating horizon ------------------------------------------------------------------------

TEST_F(WaterfallTest, HorizonDrawsOnlyWhatLiesAboveItAndRaisesIt)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1;
        std::vector<int> lines;  // x0 y0 x1 y1 per drawn piece
        std::vector<int> after;  // horizon at columns 10..14
    } cases[] = {
        {"both visible", 10, 40, 12, 44, {10, 40, 11, 42, 11, 42, 12, 44}, {40, 42, 44, 50, 50}},
        {"end hidden", 10, 40, 14, 80, {10, 40, 11, 50, 11, 50, 12, 50}, {40, 50, 50, 50, 50}},
        {"start hidden", 10, 80, 14, 40, {13, 50, 12, 50, 13, 50, 14, 40}, {50, 50, 50, 50, 40}},
        {"right to left, end hidden", 14, 40, 10, 80, {14, 40, 13, 50, 13, 50, 12, 50},
         {50, 50, 50, 50, 40}},
        {"vertical both", 12, 45, 12, 30, {12, 45, 12, 30}, {50, 50, 30, 50, 50}},
        {"vertical top", 12, 30, 12, 70, {12, 50, 12, 30}, {50, 50, 30, 50, 50}},
        {"vertical bottom", 12, 70, 12, 20, {12, 50, 12, 20}, {50, 50, 20, 50, 50}},
        {"vertical none", 12, 60, 12, 70, {}, {50, 50, 50, 50, 50}},
        {"right to left", 12, 44, 10, 40, {12, 44, 11, 42, 11, 42, 10, 40}, {40, 42, 44, 50, 50}},
        {"one step", 12, 44, 13, 30, {12, 44, 13, 30}, {50, 50, 44, 30, 50}},
        // Above the top the step's end is rounded as every other: y + 0.5 towards zero.
        {"one step above the top", 10, -5, 11, -7, {10, -5, 11, -6}, {-5, -6, 50, 50, 50}},
        {"one step back above the top", 11, -2, 10, -9, {11, -2, 10, -8}, {-8, -2, 50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = Frame(1, 100, 50);
        f->ResetHorizon();
        MetricsDC dc(8, 16);
        f->DrawHorizonSegment(&dc, c.x0, c.y0, c.x1, c.y1);
        std::vector<int> lines;
        for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
            for (const POINT& p : r.points) {
                lines.push_back(p.x);
                lines.push_back(p.y);
            }
        EXPECT_EQ(lines, c.lines);
        std::vector<int> after;
        for (int x = 10; x <= 14; ++x)
            after.push_back(f->HorizonAt(x));
        EXPECT_EQ(after, c.after);
    }
}

// --- pixels --------------------------------------------------------------------------------------

// A slice on a raster target joins its horizon pieces into column spans: the same pixels as the
// pieces drawn one by one, each in its own level's pen (as a printer, which gets them one by one,
// records them); in both directions, as a curve and as bands. Steps: few bins on a linear axis,
// each many columns from the next, with levels in runs of equal ones (below the scale, at its
// ends, above it), so that the slices' pieces cross several columns, rise and fall steeply, hide
// behind the slice before and come out again, and points share their levels.
TEST_F(WaterfallTest, JoinedSliceLinesDrawThePixelsOfTheirPieces)
{
    // Raised by lift, the slices' upper parts lie above the image, at rows below 0.
    struct Case {
        int direction, xAxis, bands;
        bool steps = false;
        int lift = 0;
    } cases[] = {{1, 0, 0}, {1, 1, 3}, {0, 1, 0}, {0, 1, 3}, {1, 0, 0, true}, {0, 0, 0, true},
                 {1, 1, 0, false, 330}, {0, 1, 0, false, 330}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " bands " << c.bands
                                          << " steps " << c.steps << " lift " << c.lift);
        auto f = Frame(c.direction);
        f->SetXAxisType(c.xAxis);
        f->SetBandMode(c.bands);
        f->SetRange(c.steps ? 100.0f : 20.0f, c.steps ? 700.0f : 11025.0f);
        f->SetSliceBins();
        f->PrepareAxis();
        std::vector<float> levels(4096);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = float(-100.0 + 140.0 * std::fabs(std::sin(double(i) * 0.01)));
        if (c.steps) {
            const float runs[] = {-300.0f, -300.0f, 40.0f, 40.0f, 40.0f, -100.0f, -100.0f, 200.0f,
                                  -20.0f, -20.0f, -300.0f, 10.0f, 10.0f, -60.0f, -60.0f, -60.0f};
            for (size_t i = 0; i < levels.size(); ++i)
                levels[i] = runs[(i / 3) % std::size(runs)];
        }
        auto draw = [&](CDC* dc) {
            f->ResetHorizon();
            f->m_bBandPrevValid = 0;
            // Two slices, the second in front of and across the first.
            for (int k = 0; k < 2; ++k) {
                const int up = c.lift;
                if (c.direction == 0)
                    f->DrawSliceAlongDepth(dc, levels.data(), POINT{150 + 40 * k, 250 - up},
                                           POINT{450 + 40 * k, 520 - up}, 100 - up);
                else
                    f->DrawSpectrumSlice(dc, levels.data(), 100 - 30 * k, 700 - 30 * k,
                                         500 + 20 * k - up, 200 + 20 * k - up, TRUE);
            }
        };
        Canvas joined(800, 600);
        draw(&joined.dc);
        // A DC that records damage keeps the spans for its recorder as well: the same pixels.
        Canvas recorded(800, 600);
        platform::DamageBands damage;
        damage.Reset(QRect(0, 0, 800, 600));
        recorded.dc.SetDamageRecorder(&damage);
        draw(&recorded.dc);
        recorded.dc.SetDamageRecorder(nullptr);
        std::vector<QRect> bands;
        damage.AppendRects(bands);
        EXPECT_FALSE(bands.empty());
        EXPECT_EQ(*joined.bitmap.GetImage(), *recorded.bitmap.GetImage());
        MetricsDC printer(8, 16, platform::DCKind::Printer);
        draw(&printer);
        Canvas pieces(800, 600);
        std::set<COLORREF> colours;
        const auto lines = printer.Of(DCRecord::Op::Line);
        for (const DCRecord& r : lines) {
            CPen pen(PS_SOLID, r.penWidth, r.penColor);
            CPen* old = pieces.dc.SelectObject(&pen);
            pieces.dc.MoveTo(r.points[0]);
            pieces.dc.LineTo(r.points[1]);
            pieces.dc.SelectObject(old);
            colours.insert(r.penColor);
        }
        ASSERT_GT(lines.size(), c.bands ? 50u : 300u);
        ASSERT_GT(colours.size(), 3u);
        EXPECT_TRUE(printer.Of(DCRecord::Op::Polyline).empty());
        EXPECT_EQ(*joined.bitmap.GetImage(), *pieces.bitmap.GetImage());
    }
}

// A picture's slices share their bins' columns, made for the first slice and moved by each
// slice's start: the pixels are those of every slice given columns of its own (a new axis before
// each), in both directions, on both axes, for starts either side of the first and for starts
// that take the first bins' columns below 0, from where the curve still comes into the frame.
class SharedColumns : public CFFT3DFrame {
public:
    int TableStart() const { return m_binTable.start; }
    // The axis counts as a new one: the next slice makes its columns' table anew.
    void NewAxis() { ++m_nAxisGeneration; }
};

TEST_F(WaterfallTest, SlicesAtMovedStartsDrawAsWithColumnsOfTheirOwn)
{
    struct Case {
        int direction, xAxis;
        float low, high;
        std::vector<int> starts;
        bool moved;  // every slice takes the first one's columns
    } cases[] = {
        {1, 1, 20.0f, 11025.0f, {130, 129, 127, 126, 140, 60, 131}, true},
        {1, 0, 100.0f, 700.0f, {130, 128, 125, 131}, true},
        {1, 1, 20.0f, 11025.0f, {40, -37, -3, 12, -60}, false},
        {0, 1, 20.0f, 11025.0f, {150, 155, 161, 140, 400}, true},
        {0, 1, 20.0f, 11025.0f, {60, -45, -2, 30}, false},
        // 300 columns for these bins: some values fall on halves, the columns are made anew.
        {0, 0, 100.0f, 700.0f, {150, 153, 158}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " axis " << c.xAxis
                                          << " first start " << c.starts[0]);
        auto f = Frame<SharedColumns>(c.direction);
        f->SetXAxisType(c.xAxis);
        f->SetRange(c.low, c.high);
        f->SetSliceBins();
        f->PrepareAxis();
        std::vector<float> levels(4096);
        auto draw = [&](CDC* dc, bool own) {
            f->ResetHorizon();
            for (size_t k = 0; k < c.starts.size(); ++k) {
                for (size_t i = 0; i < levels.size(); ++i)
                    levels[i] = float(-110.0 + 150.0 * std::fabs(std::sin(double(i) * 0.013 + double(k))));
                if (own)
                    f->NewAxis();
                const int x = c.starts[k], d = 3 * int(k);
                if (c.direction == 0)
                    f->DrawSliceAlongDepth(dc, levels.data(), POINT{x, 250 - d}, POINT{x + 300, 520 - d}, 100);
                else
                    f->DrawSpectrumSlice(dc, levels.data(), x, x + 560, 500 - d, 200 - d, TRUE);
            }
        };
        Canvas shared(800, 600);
        draw(&shared.dc, false);
        if (c.moved) {
            EXPECT_EQ(f->TableStart(), c.starts[0]);
        }
        Canvas own(800, 600);
        draw(&own.dc, true);
        EXPECT_EQ(*shared.bitmap.GetImage(), *own.bitmap.GetImage());
    }
}

// A frame keeps the axis of its last picture for the next one while the shown bins, the point
// count, the rate and the axis type stay: a picture after another, unchanged or with one of them
// changed (or with the axis changed from outside), draws the pixels of a new frame's first.
TEST_F(WaterfallTest, APictureAfterAnotherDrawsAsAFreshFramesFirst)
{
    struct Change {
        const char* name;
        std::function<void(CFFT3DFrame&)> apply;
    } changes[] = {
        {"none", [](CFFT3DFrame&) {}},
        {"range", [](CFFT3DFrame& f) { f.SetRange(300.0f, 9000.0f); }},
        {"axis type", [](CFFT3DFrame& f) { f.SetXAxisType(0); }},
        {"rate", [](CFFT3DFrame& f) {
             const WAVEFORMATEX wfx = Format(2, 16, 22050);
             f.SetWaveFormat(&wfx);
         }},
        // Inner bins moved to the first one's place, and slices drawn with them: one at another
        // scale, then one where the picture's first slice lies, so that its columns' table is
        // made from them.
        {"axis from outside", [](CFFT3DFrame& f) {
             std::fill(f.m_axis.begin() + 1, f.m_axis.end() - 1, f.m_axis.front());
             Canvas scratch(800, 600);
             const std::vector<float> levels(4096, -20.0f);
             for (int narrower : {10, 0}) {
                 f.ResetHorizon();
                 if (f.m_nDirection == 1) {
                     f.DrawSpectrumSlice(&scratch.dc, levels.data(), f.m_nInnerX[0],
                                         f.m_nInnerX[1] - narrower, f.m_nBoxY[3], f.m_nBoxY[2], TRUE);
                 } else {
                     POINT back, front;
                     int top = 0;
                     f.GetSlicePos(0, f.m_nSliceCount, &back, &front, &top);
                     front.x -= narrower;
                     f.DrawSliceAlongDepth(&scratch.dc, levels.data(), back, front, top);
                 }
             }
         }},
    };
    for (int direction : {0, 1})
        for (const Change& c : changes) {
            SCOPED_TRACE(::testing::Message() << "direction " << direction << ", " << c.name);
            auto f = Frame(direction);
            f->SetXAxisType(1);
            f->SetRange(20.0f, 11025.0f);
            Canvas first(800, 600);
            ASSERT_TRUE(f->Draw(&first.dc, nullptr));
            c.apply(*f);
            f->DropStore();
            Canvas again(800, 600);
            ASSERT_TRUE(f->Draw(&again.dc, nullptr));
            auto fresh = Frame(direction);
            fresh->SetXAxisType(1);
            fresh->SetRange(20.0f, 11025.0f);
            if (std::string(c.name) != "axis from outside")
                c.apply(*fresh);
            Canvas wanted(800, 600);
            ASSERT_TRUE(fresh->Draw(&wanted.dc, nullptr));
            EXPECT_EQ(*again.bitmap.GetImage(), *wanted.bitmap.GetImage());
            if (std::string(c.name) != "none" && std::string(c.name) != "axis from outside") {
                EXPECT_NE(*again.bitmap.GetImage(), *first.bitmap.GetImage());
            }
        }
}

bool IsLevel(COLORREF c)
{
    return c != 0x000010 && c != 0x404000 && c != 0xC0C0C0 && c != 0x000000;
}

TEST_F(WaterfallTest, AStationarySineRidgesAtItsColumnInEverySliceBothDirections)
{
    for (int direction : {1, 0}) {
        SCOPED_TRACE(direction);
        source.reads.clear();
        auto f = Frame(direction);
        f->m_dSkew = direction == 1 ? 0.262 : 0.3;
        Canvas canvas(800, 600);
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        const int n = 20;
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            int x = 0, top = 0;
            if (direction == 1) {
                const double dx = (f->m_nBoxX[0] - f->m_nBoxX[1]) / double(n - 1);
                const double dy = (f->m_nBoxY[1] - f->m_nBoxY[3]) / double(n - 1);
                const int left = f->m_nInnerX[0] + int(std::lround(dx * k));
                const int right = f->m_nInnerX[1] + int(std::lround(dx * k));
                x = left + int(std::lround(200.0 / 1024.0 * (right - left)));
                top = f->m_nBoxY[2] + int(std::lround(dy * k));
                // The slice's peak: the highest level pixel near x reaches the level top's
                // share of the peak level.
                int best = 1 << 30, bestX = -1;
                for (int c = x - 3; c <= x + 3; ++c)
                    for (int y = 0; y < 600; ++y)
                        if (IsLevel(canvas.At(c, y)) && y < best && y > top - 200 + 0) {
                            if (y < best) {
                                best = y;
                                bestX = c;
                            }
                            break;
                        }
                EXPECT_NEAR(bestX, x, 3);
            } else {
                POINT back, front;
                f->GetSlicePos(k, n, &back, &front, &top);
                // Along depth: bin 200 of 1024 lies a fifth of the way to the front.
                const double r = 200.0 / 1024.0;
                x = int(std::lround(back.x + r * (front.x - back.x)));
                const int axisY = int(std::lround(back.y + r * (front.y - back.y)));
                bool raised = false;
                for (int c = x - 2; c <= x + 2 && !raised; ++c)
                    for (int y = axisY - 20; y > top; --y)
                        if (IsLevel(canvas.At(c, y))) {
                            raised = true;
                            break;
                        }
                EXPECT_TRUE(raised);
            }
        }
        // Direction 0 analyses n + 1 blocks, direction 1 draws n + 1.
        EXPECT_EQ(int(source.reads.size()), n + 1);
    }
}

TEST_F(WaterfallTest, SkewZeroInDirectionZeroDrawsVerticalLines)
{
    auto f = Frame(0);
    f->m_dSkew = 0.0;
    Canvas canvas(800, 600);
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    POINT back, front;
    int top;
    f->GetSlicePos(3, 20, &back, &front, &top);
    ASSERT_EQ(back.x, front.x);
    int levelRows = 0;
    for (int y = back.y; y < front.y; ++y)
        levelRows += IsLevel(canvas.At(back.x, y));
    EXPECT_GT(levelRows, (front.y - back.y) * 9 / 10);
    // Beside the line nothing of the slice.
    for (int y = back.y + 2; y < front.y - 2; ++y)
        ASSERT_FALSE(IsLevel(canvas.At(back.x + 2, y))) << y;
}

TEST_F(WaterfallTest, ATallFrontSliceHidesALowerOneBehind)
{
    auto f = Frame(1, 400, 300);
    f->ResetHorizon();
    Canvas canvas(400, 300);
    canvas.dc.FillSolidRect(0, 0, 400, 300, kPlot);
    std::vector<float> tall(1025, 30.0f), low(1025, -20.0f);
    f->m_nFirst = 1;
    f->m_nLast = 1024;
    f->PrepareAxis();
    f->DrawSpectrumSlice(&canvas.dc, tall.data(), 100, 300, 250, 100, TRUE);
    const std::vector<int> before = canvas.RowsOf(200, kPlot);
    f->DrawSpectrumSlice(&canvas.dc, low.data(), 90, 290, 240, 90, TRUE);
    // The lower slice behind lies below the front slice's top everywhere: nothing of it shows.
    EXPECT_EQ(canvas.RowsOf(200, kPlot), before);
    // Without the front slice it shows.
    f->ResetHorizon();
    Canvas other(400, 300);
    other.dc.FillSolidRect(0, 0, 400, 300, kPlot);
    f->DrawSpectrumSlice(&other.dc, low.data(), 90, 290, 240, 90, TRUE);
    EXPECT_LT(other.RowsOf(200, kPlot).size(), size_t(300));
}

TEST_F(WaterfallTest, ExtremeSkewAndDepthDrawNothingOutsideTheFrame)
{
    for (double skew : {-1.0, 1.0})
        for (double depth : {0.0, 1.0})
            for (int left : {0, 60}) {
                SCOPED_TRACE(skew * 10 + depth + left);
                auto f = Frame(1);
                f->SetFrameRect(left, 10, left + 700, 400);
                f->m_dSkew = skew;
                f->m_dDepth = depth;
                Canvas canvas(3000, 420);
                canvas.dc.FillSolidRect(0, 0, 3000, 420, 0x123456);
                f->Draw(&canvas.dc, nullptr);
                for (int x = 0; x < 3000; x += 3) {
                    if (x >= left && x < left + 700)
                        continue;
                    for (int y = 0; y < 420; y += 5)
                        ASSERT_EQ(canvas.At(x, y), 0x123456u) << x << "," << y;
                }
                for (int x = left; x < left + 700; x += 7)
                    ASSERT_EQ(canvas.At(x, 405), 0x123456u) << x;
            }
}

// The full picture and the live picture's first pass cover every pixel of the frame (the layout
// fills it), whatever the canvas held before.
TEST_F(WaterfallTest, APictureCoversItsWholeFrame)
{
    for (int direction : {0, 1})
        for (int runMode : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << "direction " << direction << " run mode " << runMode);
            auto f = Frame(direction);
            f->SetFrameRect(40, 30, 740, 530);
            m_owner->m_nRunMode = runMode;
            Canvas canvas(800, 600);
            constexpr COLORREF kBefore = 0x123456;
            canvas.dc.FillSolidRect(0, 0, 800, 600, kBefore);
            ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) {
                    const bool inside = x >= 40 && x < 740 && y >= 30 && y < 530;
                    ASSERT_EQ(canvas.At(x, y) != kBefore, inside) << x << "," << y;
                }
        }
}

TEST_F(WaterfallTest, ColourBarRowsRunFromTheMaximumDownWithLevelLinesAndWhiteAbove)
{
    auto f = Frame(1);
    f->m_dLevelUpper = 20.0;
    f->m_dLevelLower = -60.0;
    Canvas canvas(800, 600);
    f->DrawColorScale(&canvas.dc, 100, 240, 40.0, -100.0, FALSE);
    const int x = f->m_rcColorBar.left + 1;
    EXPECT_EQ(canvas.At(x, 101), 0xFFFFFFu);  // above the upper limit
    int upper = 0, lower = 0;
    f->GetLevelLinePos(&upper, &lower);
    EXPECT_EQ(upper, 120);
    EXPECT_EQ(lower, 200);
    EXPECT_EQ(canvas.At(x, upper), kCursor);
    EXPECT_EQ(canvas.At(x, lower), kCursor);
    for (int y : {130, 150, 170, 210, 240}) {
        const double v = -100.0 + (y - 240) * 140.0 / (100 - 240);
        EXPECT_EQ(canvas.At(x, y), f->LevelToColor(v)) << y;
    }
}

TEST_F(WaterfallTest, APlayLineDrawnTwiceRestoresTheImage)
{
    for (int direction : {0, 1}) {
        auto f = Frame(direction);
        Canvas canvas(800, 600);
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        const QImage before = canvas.bitmap.GetImage()->copy();
        m_owner->m_llAnalysisPos = (f->m_llSpanStart + f->m_llSpanEnd) / 2;
        f->DrawPlayLine(&canvas.dc);
        EXPECT_NE(*canvas.bitmap.GetImage(), before);
        f->DrawPlayLine(&canvas.dc);  // moves it: old one erased, the same one drawn again
        f->m_bPlayLineOn = f->m_bPlayLineOn;
        m_owner->m_llAnalysisPos = f->m_llSpanStart - 1;
        f->m_llSpanEnd = f->m_llSpanStart;  // an empty span: only the erase
        f->DrawPlayLine(&canvas.dc);
        EXPECT_EQ(*canvas.bitmap.GetImage(), before);
    }
}

// --- re-analysis and the store ---------------------------------------------------------------------

TEST_F(WaterfallTest, ReAnalysisReadsTheSpanAndLeavesTheStateOfItsDirection)
{
    struct Case {
        int direction;
        int64 position, length;
        int64 firstRead, lastRead;
        int reads;
    } cases[] = {
        {0, 0, 44100 * 4 * 12, 0, 20 * 88200, 21},
        {1, 0, 44100 * 4 * 12, 20 * 88200, 0, 21},
        // Near the end the position moves back so that n steps and a block fit.
        {0, 44100 * 4 * 11, 44100 * 4 * 12, 44100 * 4 * 12 - 20 * 88200 - 16384,
         44100 * 4 * 12 - 16384, 21},
        // A short file starts at 0; direction 0 ends at the first short read.
        {0, 1000, 88200 * 3, 0, 88200 * 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position + c.direction);
        source.reads.clear();
        source.pos = c.position;
        source.length = c.length;
        auto f = Frame(c.direction);
        m_owner->m_llAnalysisPos = 12345;
        Canvas canvas(800, 600);
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        ASSERT_EQ(int(source.reads.size()), c.reads);
        EXPECT_EQ(source.reads.front(), c.firstRead);
        EXPECT_EQ(source.reads.back(), c.lastRead);
        for (size_t i = 1; i < source.reads.size(); ++i)
            EXPECT_EQ(std::llabs(source.reads[i] - source.reads[i - 1]), 88200);
        EXPECT_EQ(m_owner->m_nSliceStep, 88200);
        // The slices' positions stay inside the picture: the analysed position is kept.
        EXPECT_EQ(m_owner->m_llAnalysisPos, 12345);
        EXPECT_EQ(f->m_nSliceNo, c.direction == 0 ? std::min(20, c.reads - 1) : 21);
        // Only the shown bins are in dB.
        EXPECT_GT(m_spectrum[1500], -1.0f);
        EXPECT_GT(m_spectrum[200], 20.0f);
    }
}

TEST_F(WaterfallTest, TheStoreKeepsThePictureUntilAnInputChanges)
{
    auto f = Frame(1);
    f->SetRange(0.0f, 5000.0f);
    Canvas canvas(800, 600);
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    const QImage first = canvas.bitmap.GetImage()->copy();
    const int64 blocks = f->AnalysedBlocks();
    const std::vector<float> spectrum(m_spectrum.begin(), m_spectrum.begin() + 2048);

    // An unchanged pass: the same pixels and state, nothing analysed.
    m_spectrum.assign(m_spectrum.size(), 7.0f);
    m_owner->m_llAnalysisPos = 5;
    m_owner->m_nSliceStep = 1;
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    EXPECT_EQ(f->AnalysedBlocks(), blocks);
    EXPECT_EQ(*canvas.bitmap.GetImage(), first);
    EXPECT_EQ(std::vector<float>(m_spectrum.begin(), m_spectrum.begin() + 2048), spectrum);
    EXPECT_EQ(m_owner->m_llAnalysisPos, 5);
    EXPECT_EQ(m_owner->m_nSliceStep, 88200);

    // A resize and a change of levels or skew: still nothing analysed.
    f->SetFrameRect(0, 0, 700, 500);
    f->m_dSkew = 0.5;
    f->m_dLevelUpper = 0.0;
    Canvas smaller(700, 500);
    ASSERT_TRUE(f->Draw(&smaller.dc, nullptr));
    EXPECT_EQ(f->AnalysedBlocks(), blocks);

    // Each changed input analyses once.
    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"position", [&] { source.pos = 88200; }},
        {"range", [&] { f->SetRange(0.0f, 8000.0f); }},
        {"filter", [&] { source.filter = "on 100 200"; }},
        {"window", [&] { m_owner->WinFunc = 2; }},
        {"file", [&] { source.generation = 2; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        const int64 at = f->AnalysedBlocks();
        ASSERT_TRUE(f->Draw(&smaller.dc, nullptr));
        EXPECT_EQ(f->AnalysedBlocks(), at + 21);
        ASSERT_TRUE(f->Draw(&smaller.dc, nullptr));
        EXPECT_EQ(f->AnalysedBlocks(), at + 21);
    }
}

// The full picture as it was drawn when every shown bin went to dB before the drawing: the
// store's magnitudes taken to dB whole, then drawn as levels.
class EveryBinInDecibels : public CFFT3DFrame {
protected:
    void DrawStoredSlice(CDC* dc, const float* levels, int k, int n) override
    {
        m_copy.assign(levels, levels + m_nLast + 1);
        if (m_bDB)
            ToDecibelRange(m_copy.data(), m_nFirst, m_nLast, m_dMagnitudeRef);
        m_bMagnitudes = false;
        CFFT3DFrame::DrawStoredSlice(dc, m_copy.data(), k, n);
        m_bMagnitudes = true;
    }

private:
    std::vector<float> m_copy;
};

// Blocks of noise whose loudness changes from block to block over 200 dB, every fourth silent.
class NoiseSource : public FakeSource {
public:
    int ReadFilteredBlock(int64 at, float* ch0, float* ch1) override
    {
        const int block = int(at / 88200);
        const double amplitude = block % 4 == 3 ? 0.0 : std::pow(10.0, 2.0 - (block * 37 % 11));
        std::uint32_t x = std::uint32_t(at) * 2654435761u + 1u;
        for (int i = 0; i < blockFrames; ++i) {
            x = x * 1664525u + 1013904223u;
            const double noise = double(x >> 8) / double(1u << 24) - 0.5;
            ch0[i] = float(amplitude * (noise + 0.3 * std::sin(2 * M_PI * 200 * i / blockFrames)));
            ch1[i] = ch0[i] / 2;
        }
        return BlockBytes();
    }
};

TEST_F(WaterfallTest, FullPicturesTakeEachColumnToDecibelsAsEveryBinTakenFirst)
{
    NoiseSource noise;
    SetWaterfallSource(&noise);
    // cut: the level scale ends at -100 dB with the level lines at -30 and -80 dB, so that
    // much of each slice lies below it.
    struct Case {
        int direction, db;
        double reference;
        int xAxis, bands;
        bool cut = false;
    } cases[] = {
        {0, 1, 1.0, 1, 0},    {1, 1, 1.0, 1, 0},   {0, 1, 0.002, 0, 0}, {1, 1, 0.002, 0, 0},
        {0, 1, 0.0, 1, 0},    {1, 1, 0.0, 1, 0},   {0, 0, 1.0, 1, 0},   {1, 0, 1.0, 0, 0},
        {0, 1, -1.0, 1, 0},   {1, 1, -1.0, 1, 0},  {0, 1, 1.0, 1, 3},   {1, 1, 1.0, 1, 3},
        {0, 1, 1.0, 1, 0, true}, {1, 1, 1.0, 1, 0, true}, {0, 1, 1e-3, 0, 0, true},
        {1, 1, 0.0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " dB " << c.db
                                          << " reference " << c.reference << " axis " << c.xAxis
                                          << " bands " << c.bands << " cut " << c.cut);
        QImage pictures[2];
        std::vector<float> spectra[2];
        for (int old = 0; old < 2; ++old) {
            noise.pos = 0;
            auto f = old ? std::unique_ptr<CFFT3DFrame>(Frame<EveryBinInDecibels>(c.direction))
                         : Frame(c.direction);
            spectra[old].assign(FRAME_STORE_FLOATS, 0.0f);
            f->SetData(2048, spectra[old].data());
            f->m_bDB = c.db;
            f->m_dDBRef[0] = c.reference;
            f->SetXAxisType(c.xAxis);
            f->SetBandMode(c.bands);
            f->SetRange(20.0f, 20000.0f);
            f->SetYRange(c.db ? 40.0f : 150.0f, c.cut ? -100.0f : c.db ? -240.0f : 0.0f, 0);
            if (c.cut) {
                f->m_dLevelUpper = -30.0;
                f->m_dLevelLower = -80.0;
            }
            Canvas canvas(800, 600);
            ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
            pictures[old] = canvas.bitmap.GetImage()->copy();
        }
        EXPECT_EQ(pictures[0], pictures[1]);
        EXPECT_EQ(spectra[0], spectra[1]);  // the last block's spectrum, shown bins in dB
    }
}

// One slice of magnitudes drawn as a full picture draws it (the runs of bins of each pixel column
// taken to dB by their highest magnitude), or of levels as shown.
class MagnitudeSlice : public CFFT3DFrame {
public:
    void DrawOne(CDC* dc, const float* values, bool magnitudes, int direction)
    {
        m_bMagnitudes = magnitudes;
        m_dMagnitudeRef = m_dDBRef[0];
        ResetHorizon();
        if (direction == 0)
            DrawSliceAlongDepth(dc, values, POINT{150, 250}, POINT{450, 520}, 100);
        else
            DrawSpectrumSlice(dc, values, 100, 700, 500, 200, TRUE);
        m_bMagnitudes = false;
    }
    // Each shown bin's pixel column in the slice drawn last.
    std::vector<int> Columns() const
    {
        std::vector<int> x;
        for (double u : m_axis)
            x.push_back(PixelFromDouble(u * m_dXScale + m_dXOffset, 0));
        return x;
    }
    int First() const { return m_nFirst; }
    int Pixel(double v, int ya, int yTop) const { return LevelPixel(v, ya, yTop); }
    // The pieces between the points, through a fresh horizon, each in the white pen.
    void DrawPath(CDC* dc, const std::vector<POINT>& points)
    {
        ResetHorizon();
        CPen* old = dc->SelectObject(&m_penWhite);
        for (size_t k = 1; k < points.size(); ++k)
            DrawHorizonSegment(dc, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
        dc->SelectObject(old);
    }
    // The same pieces, the one to points[k] in the pen PenForLevel gives levels[k].
    void DrawPathInPens(CDC* dc, const std::vector<POINT>& points, const std::vector<float>& levels)
    {
        ResetHorizon();
        CPen* old = dc->SelectObject(&m_penWhite);
        for (size_t k = 1; k < points.size(); ++k) {
            dc->SelectObject(PenForLevel(levels[k]));
            DrawHorizonSegment(dc, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
        }
        dc->SelectObject(old);
    }
};

// A direction-1 slice's points take the row LevelPixel and the pen PenForLevel give the level
// of each, one point at a time, for levels on and beside the rows' and the pens' boundaries,
// at and beyond the scale's ends, infinite and not numbers, with level lines apart, at one level
// (widened) and infinite.
TEST_F(WaterfallTest, ASlicesPointsTakeTheRowAndPenOfTheirLevelAlone)
{
    const int ya = 498, top = 200;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float yMax, yMin;
        double upper, lower;
    } cases[] = {{40.0f, -100.0f, -20.0, -80.0}, {40.0f, -100.0f, -60.0, -60.0},
                 {40.0f, -100.0f, 35.0, -95.0},  {40.0f, -100.0f, double(inf), -80.0},
                 {-10.0f, -10.0f, -10.0, -30.0}, {5.0f, -500.0f, 1.0, -400.0},
                 // A row a dB and a pen a dB: every boundary a float.
                 {198.0f, -100.0f, -17.0, -80.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.yMax << " " << c.yMin << " lines "
                                          << c.upper << " " << c.lower);
        // The values: on either side of every row's and every pen's boundary and on it, and
        // the awkward ones.
        double max = c.yMax, min = c.yMin;
        if (max == min)
            max += 1.0;
        std::vector<float> values{std::numeric_limits<float>::quiet_NaN(), -inf, inf, 3e38f,
                                  -3e38f, -0.0f, 0.0f, c.yMax, c.yMin, float(c.upper),
                                  float(c.lower)};
        auto near = [&](double v) {
            const float f = float(v);
            values.push_back(f);
            values.push_back(std::nextafter(f, -inf));
            values.push_back(std::nextafter(f, inf));
        };
        for (int row = top - 2; row <= ya + 2; ++row)
            near(min + (row - 0.5 - ya) * (max - min) / double(top - ya));
        for (int place = -1; place <= 65; ++place)
            near(c.lower + (place - 0.5) * (c.upper - c.lower) / 63.0);
        near(c.upper);
        auto f = LevelFrame<MagnitudeSlice>(1, 0, c.yMax, c.yMin, c.upper, c.lower);
        std::vector<float> levels(2048, 0.0f);
        Canvas first(800, 600);
        f->DrawOne(&first.dc, levels.data(), false, 1);
        const std::vector<int> x = f->Columns();
        const int bin0 = f->First();
        // The slice's points one after another through the values (a column of one value,
        // some of its bins not a number), as many slices as the values take.
        const size_t columns = size_t(x.back() - x[0]);
        ASSERT_GT(columns, 400u);
        for (size_t from = 0; from < values.size(); from += columns / 2) {
            SCOPED_TRACE(::testing::Message() << "from value " << from);
            for (size_t i = 0; i < x.size(); ++i) {
                const size_t column = size_t(x[i] - x[0]);
                levels[size_t(bin0) + i] = i % 4 == 1 ? std::numeric_limits<float>::quiet_NaN()
                                                      : values[(from + column) % values.size()];
            }
            // The first bin alone, then at each bin that starts a column the highest level
            // (NaNs passed over) of the column before it.
            std::vector<POINT> points{POINT{100, ya}};
            std::vector<float> pointLevels{0.0f};
            float high = -inf;
            auto point = [&](int column) {
                points.push_back(POINT{column, f->Pixel(high, ya, top)});
                pointLevels.push_back(high);
                high = -inf;
            };
            const float v0 = levels[size_t(bin0)];
            high = v0 > high ? v0 : high;
            point(x[0]);
            for (size_t i = 0; i < x.size(); ++i) {
                if (i > 0 && x[i] != x[i - 1])
                    point(x[i]);
                const float v = levels[size_t(bin0) + i];
                high = v > high ? v : high;
            }
            points.push_back(POINT{700, ya});
            pointLevels.push_back(pointLevels.back());
            Canvas drawn(800, 600), truth(800, 600);
            f->DrawOne(&drawn.dc, levels.data(), false, 1);
            f->DrawPathInPens(&truth.dc, points, pointLevels);
            ASSERT_EQ(*drawn.bitmap.GetImage(), *truth.bitmap.GetImage());
        }
    }
}

// A direction-0 slice's points take the row and the pen of their level alone: point k, at the
// bin that starts a new pixel column (or at the first bin, where that lies off the back point's
// column), takes the highest level of the bins since the point before (NaNs passed over), clamped
// to the scale, at its place along the depth raised by the level; for levels on and beside every
// point's row boundaries and every pen's boundary, at and beyond the scale's ends and infinite,
// with level lines apart, at one level (widened) and infinite.
class DepthSlice : public MagnitudeSlice {
public:
    double YScale() const { return m_dYScale; }
    double YOffset() const { return m_dYOffset; }
    double Axis(int i) const { return m_axis[size_t(i)]; }
    CPen* Pen(float v) { return PenForLevel(v); }
};

TEST_F(WaterfallTest, DepthSlicePointsTakeTheRowAndPenOfTheirLevelAlone)
{
    const POINT back{150, 250};
    const int top = 100;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float yMax, yMin;
        double upper, lower;
    } cases[] = {{40.0f, -100.0f, -20.0, -80.0}, {40.0f, -100.0f, -60.0, -60.0},
                 {40.0f, -100.0f, double(inf), -80.0}, {5.0f, -500.0f, 1.0, -400.0},
                 {-10.0f, -10.0f, -10.0, -30.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.yMax << " " << c.yMin << " lines "
                                          << c.upper << " " << c.lower);
        auto f = LevelFrame<DepthSlice>(0, 1, c.yMax, c.yMin, c.upper, c.lower);
        std::vector<float> levels(2048, -200.0f);
        Canvas first(800, 600);
        f->DrawOne(&first.dc, levels.data(), false, 0);
        // The scale as the slice drew it (equal ends widened), and the lines as its pens have them.
        const float yMax = f->m_fYMax, yMin = f->m_fYMin;
        f->Pen(yMin);
        const double upper = f->m_dLevelUpper, lower = f->m_dLevelLower;
        const double lift = double(top - back.y) / (double(yMax) - yMin);
        const std::vector<int> x = f->Columns();
        const int bin0 = f->First();
        std::vector<size_t> ends;
        for (size_t i = 0; i < x.size(); ++i)
            if (i == 0 ? x[0] != back.x : x[i] != x[i - 1])
                ends.push_back(i);
        ASSERT_GT(ends.size(), 150u);
        auto base = [&](size_t i) { return f->Axis(int(i)) * f->YScale() + f->YOffset(); };
        // Each point's values: beside and on its own rows' boundaries (every twelfth row), the
        // pens' boundaries and the awkward ones, taken in turn by the points of several slices.
        auto valuesFor = [&](size_t i, size_t turn) {
            std::vector<float> v{-inf, inf, 3e38f, -3e38f, -0.0f, 0.0f, yMax, yMin, float(upper),
                                 float(lower)};
            auto near = [&](double d) {
                const float g = float(d);
                v.push_back(g);
                v.push_back(std::nextafter(g, -inf));
                v.push_back(std::nextafter(g, inf));
            };
            for (int row = top - 2; row <= back.y + 200; row += 12)
                near(yMin + (row + 0.5 - base(i)) / lift);
            for (int place = -1; place <= 65; place += 3)
                near(lower + (place - 0.5) * (upper - lower) / 63.0);
            return v[(turn * 7 + i) % v.size()];
        };
        for (size_t turn = 0; turn < 12; ++turn) {
            SCOPED_TRACE(::testing::Message() << "turn " << turn);
            std::fill(levels.begin(), levels.end(), -200.0f);
            std::vector<POINT> points{back};
            std::vector<float> pointLevels{0.0f};
            size_t start = 0;
            for (size_t e : ends) {
                // The point's level at its bin; the run's other bins lower, or not numbers.
                const float want = valuesFor(e, turn);
                for (size_t i = start; i < e; ++i)
                    levels[size_t(bin0) + i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : -inf;
                levels[size_t(bin0) + e] = want;
                const float m = std::clamp(want, yMin, yMax);
                points.push_back(POINT{x[e], PixelFromDouble(base(e) + (m - double(yMin)) * lift, 0)});
                pointLevels.push_back(m);
                start = e + 1;
            }
            Canvas drawn(800, 600), truth(800, 600);
            f->DrawOne(&drawn.dc, levels.data(), false, 0);
            f->DrawPathInPens(&truth.dc, points, pointLevels);
            ASSERT_EQ(*drawn.bitmap.GetImage(), *truth.bitmap.GetImage());
        }
    }
}

// A direction-1 slice of levels is the curve from the floor at its left end through the first
// bin and then a point at each bin that starts a new pixel column, at the highest level of the
// column before it, to the floor at its right end: every column change counts, wherever it falls
// among the bins.
TEST_F(WaterfallTest, ASliceHasOnePointAtTheFirstBinOfEveryColumn)
{
    std::vector<float> levels(2048);
    for (int bin = 0; bin < 2048; ++bin)
        levels[size_t(bin)] = float(-90.0 + 120.0 * std::fmod(bin * 0.6180339887, 1.0));
    for (int xAxis : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "axis " << xAxis);
        // Every level above the ramp: one pen.
        auto f = LevelFrame<MagnitudeSlice>(1, xAxis, 40.0f, -100.0f, -1000.0, -2000.0);
        Canvas drawn(800, 600);
        f->DrawOne(&drawn.dc, levels.data(), false, 1);
        const std::vector<int> x = f->Columns();
        const int first = f->First(), ya = 498, top = 200;
        std::vector<POINT> points{POINT{100, ya}, POINT{x[0], f->Pixel(levels[size_t(first)], ya, top)}};
        float high = -1e9f;
        for (size_t i = 0; i < x.size(); ++i) {
            if (i > 0 && x[i] != x[i - 1]) {
                points.push_back(POINT{x[i], f->Pixel(high, ya, top)});
                high = -1e9f;
            }
            high = std::max(high, levels[size_t(first) + i]);
        }
        ASSERT_GT(points.size(), 100u);
        points.push_back(POINT{700, ya});
        Canvas truth(800, 600);
        f->DrawPath(&truth.dc, points);
        EXPECT_EQ(*drawn.bitmap.GetImage(), *truth.bitmap.GetImage());
    }
}

TEST_F(WaterfallTest, ASliceColumnIsDrawnAtTheHighestLevelOfItsBins)
{
    // Peaks at every place in a column, zeros beside magnitudes far below zero's level, silent
    // columns, NaNs and negatives (no level), and a tiny magnitude alone.
    std::vector<float> magnitudes(2048);
    for (int bin = 0; bin < 2048; ++bin) {
        float v = 1e-3f * float(1 + bin % 7);
        if (bin % 5 == 4)
            v = 0.5f * float(1 + bin % 3);
        if (bin >= 300 && bin < 360)
            v = bin % 2 ? 1e-12f : 0.0f;
        else if (bin >= 360 && bin < 400)
            v = 0.0f;
        else if (bin >= 400 && bin < 420)
            v = bin % 2 ? -1.0f : std::numeric_limits<float>::quiet_NaN();
        else if (bin >= 420 && bin < 440)
            v = 1e-12f;
        magnitudes[size_t(bin)] = v;
    }
    // Below a bottom of -100 dB (and the lower level line at -80 dB) the tiny magnitudes lie
    // under the scale.
    struct Case {
        int direction;
        double reference;
        int xAxis;
        float bottom = -300.0f;
    } cases[] = {{0, 1.0, 1}, {1, 1.0, 1}, {0, 0.0, 0}, {1, 1e-3, 0},
                 {0, 1.0, 1, -100.0f}, {1, 1.0, 0, -100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " reference "
                                          << c.reference << " axis " << c.xAxis
                                          << " bottom " << c.bottom);
        auto f = Frame<MagnitudeSlice>(c.direction);
        f->m_dDBRef[0] = c.reference;
        f->SetXAxisType(c.xAxis);
        f->SetYRange(40.0f, c.bottom, 0);
        if (c.bottom > -300.0f) {
            f->m_dLevelUpper = -30.0;
            f->m_dLevelLower = -80.0;
        }
        f->SetSliceBins();
        f->PrepareAxis();
        Canvas drawn(800, 600);
        f->DrawOne(&drawn.dc, magnitudes.data(), true, c.direction);
        // The truth: every bin of a run given the highest of the run's levels in dB. Direction 1
        // runs are the bins of one column; in direction 0 a run ends at the bin that starts a
        // new column (the first column is the back point's).
        const std::vector<int> x = f->Columns();
        const int first = f->First();
        std::vector<float> levels(magnitudes.size(), -1000.0f);
        auto fill = [&](size_t from, size_t to) {
            float level = -std::numeric_limits<float>::infinity();
            for (size_t i = from; i <= to; ++i) {
                const float v = magnitudes[size_t(first) + i];
                if (v >= 0.0f)
                    level = std::max(level, float(ToDecibel(double(v), c.reference)));
            }
            for (size_t i = from; i <= to; ++i)
                levels[size_t(first) + i] = level;
        };
        size_t from = 0;
        int previous = c.direction == 0 ? 150 : x[0];
        if (c.direction == 1) {
            ASSERT_NE(x[0], x[1]);  // the first point takes the first bin alone
        }
        for (size_t i = c.direction == 0 ? 0 : 1; i < x.size(); ++i) {
            if (x[i] == previous)
                continue;
            if (c.direction == 0) {
                fill(from, i);
                from = i + 1;
            } else {
                fill(from, i - 1);
                from = i;
            }
            previous = x[i];
        }
        if (c.direction == 1)
            fill(from, x.size() - 1);
        Canvas truth(800, 600);
        f->DrawOne(&truth.dc, levels.data(), false, c.direction);
        EXPECT_EQ(*drawn.bitmap.GetImage(), *truth.bitmap.GetImage());
    }
}

// Direction-1 slices of magnitudes take each column's highest magnitude to dB as ToDecibel does,
// whatever its neighbours: magnitudes whose dB lie on and beside the rows' and pens' boundaries
// (a row and a pen a dB), at and beside the floor below which all draw alike, through every
// exponent and mantissa step, zeros, with tiny magnitudes below zero's level, negatives, NaNs,
// infinities, denormals; next to each other in every order; with a reference of 1, another and
// one too small to be divided out.
TEST_F(WaterfallTest, SlicesOfMagnitudesTakeEachColumnToDecibelsAsToDecibelDoes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        double reference;
        float bottom;
        double upper, lower;
    } cases[] = {{1.0, -100.0f, -17.0, -80.0}, {1e-3, -100.0f, -17.0, -80.0},
                 {1.0, -300.0f, -17.0, -280.0}, {1e-250, -100.0f, -17.0, -80.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "reference " << c.reference << " bottom " << c.bottom);
        std::vector<float> values{0.0f, -0.0f, nan, -1.0f, inf, std::numeric_limits<float>::max(),
                                  std::numeric_limits<float>::min(), 1e-45f, 1e-38f, 1e-30f};
        auto near = [&](double magnitude) {
            const float f = float(magnitude);
            values.push_back(f);
            values.push_back(std::nextafter(f, -inf));
            values.push_back(std::nextafter(f, inf));
        };
        const double ref = c.reference == 0.0 ? 1.0 : c.reference;
        for (double db = c.bottom - 3.5; db <= 200.0; db += 1.0)
            near(ref * std::pow(10.0, db / 20.0));
        for (double floor : {-101.0, -102.0, -281.0, -282.0})
            near(ref * std::pow(10.0, floor / 20.0));
        for (int e : {-40, -7, 0, 9})
            for (int step = 0; step < 256; step += 15)
                near(std::ldexp(1.0 + step / 256.0, e));
        auto f = Frame<MagnitudeSlice>(1);
        f->m_dDBRef[0] = c.reference;
        f->SetXAxisType(0);
        f->SetYRange(198.0f, c.bottom, 0);
        f->m_dLevelUpper = c.upper;
        f->m_dLevelLower = c.lower;
        f->SetSliceBins();
        f->PrepareAxis();
        std::vector<float> magnitudes(2048, 0.0f);
        Canvas first(800, 600);
        f->DrawOne(&first.dc, magnitudes.data(), false, 1);
        const std::vector<int> x = f->Columns();
        const int bin0 = f->First();
        const size_t columns = size_t(x.back() - x[0]);
        ASSERT_GT(columns, 400u);
        // A column's first bin holds its value; the others a smaller one, a zero, a NaN or a
        // negative, so that the highest decides (and a zero beside a tiny magnitude wins).
        for (size_t from = 0; from < values.size(); from += columns / 3) {
            SCOPED_TRACE(::testing::Message() << "from value " << from);
            for (size_t i = 0; i < x.size(); ++i) {
                const size_t column = size_t(x[i] - x[0]);
                const float v = values[(from + column) % values.size()];
                const bool head = i == 0 || x[i] != x[i - 1];
                const float others[] = {v * 0.5f, 0.0f, nan, -2.0f};
                magnitudes[size_t(bin0) + i] = head ? v : others[(i + column) % 4];
            }
            // The truth: each point's run of bins at the highest of their levels in dB.
            std::vector<float> levels(magnitudes.size(), -1000.0f);
            auto fill = [&](size_t a, size_t b) {
                float level = -inf;
                for (size_t i = a; i <= b; ++i) {
                    const float v = magnitudes[size_t(bin0) + i];
                    if (v >= 0.0f)
                        level = std::max(level, float(ToDecibel(double(v), c.reference)));
                }
                for (size_t i = a; i <= b; ++i)
                    levels[size_t(bin0) + i] = level;
            };
            ASSERT_NE(x[0], x[1]);
            size_t runFrom = 0;
            for (size_t i = 1; i < x.size(); ++i)
                if (x[i] != x[i - 1]) {
                    fill(runFrom, i - 1);
                    runFrom = i;
                }
            fill(runFrom, x.size() - 1);
            Canvas drawn(800, 600), truth(800, 600);
            f->DrawOne(&drawn.dc, magnitudes.data(), true, 1);
            f->DrawOne(&truth.dc, levels.data(), false, 1);
            ASSERT_EQ(*drawn.bitmap.GetImage(), *truth.bitmap.GetImage());
        }
    }
}

// Every point of a slice takes its level's pen as PenForLevel gives it: above the upper level
// line white, between the lines the ramp's pen of its place, below the lower line the lowest, and
// with the two lines at one level the pens of the lines moved apart by one on either side.
TEST_F(WaterfallTest, ASlicesPointsTakeThePenOfTheirLevel)
{
    struct Case {
        float level;
        double upper, lower;
    } cases[] = {{30.0f, -20.0, -80.0},  {-20.0f, -20.0, -80.0}, {-21.5f, -20.0, -80.0},
                 {-47.3f, -20.0, -80.0}, {-79.9f, -20.0, -80.0}, {-95.0f, -20.0, -80.0},
                 {-60.0f, -60.0, -60.0}, {-60.5f, -60.0, -60.0}, {-59.2f, -60.0, -60.0}};
    for (int direction : {0, 1})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "direction " << direction << " level " << c.level
                                              << " lines " << c.upper << " " << c.lower);
            auto f = LevelFrame<MagnitudeSlice>(direction, 1, 40.0f, -100.0f, c.upper, c.lower);
            const std::vector<float> levels(2048, c.level);
            Canvas canvas(800, 600);
            const COLORREF blank = canvas.At(0, 0);
            f->DrawOne(&canvas.dc, levels.data(), false, direction);
            std::set<COLORREF> drawn;
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x)
                    if (canvas.At(x, y) != blank)
                        drawn.insert(canvas.At(x, y));
            auto g = Frame<MagnitudeSlice>(direction);
            g->m_dLevelUpper = c.upper;
            g->m_dLevelLower = c.lower;
            EXPECT_EQ(drawn, std::set<COLORREF>{g->PenForLevel(c.level)->Color()});
        }
}

// --- level lines -----------------------------------------------------------------------------------

TEST_F(WaterfallTest, LevelLinesAreDraggedOrderedAndSharedWithTheOtherChannel)
{
    struct Case {
        double upper, lower;
        int press, release;
        double wantUpper, wantLower;
    } cases[] = {
        {20.0, -60.0, 120, 110, 30.0, -60.0},   // the upper line up by 10 px = 10 dB
        {20.0, -60.0, 200, 100, 40.0, 20.0},    // the lower line dragged above the upper: swapped
        {20.0, 18.0, 121, 150, 40.0, -100.0},   // both grabbed: equal limits reset the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        auto f = Frame(1);
        CFFT3DFrame& twin = m_owner->m_fft3DFrame[1];
        f->m_dLevelUpper = c.upper;
        f->m_dLevelLower = c.lower;
        Canvas canvas(800, 600);
        f->DrawColorScale(&canvas.dc, 100, 240, 40.0, -100.0, FALSE);
        const int x = f->m_rcColorBar.left + 4;
        // The colour scale takes press, drag and drop: no selection starts, no cursor moves.
        EXPECT_FALSE(f->OnLButtonDown(&canvas.dc, 0, POINT{x, c.press}, nullptr));
        ASSERT_TRUE(f->m_bGrabUpper || f->m_bGrabLower);
        EXPECT_FALSE(f->m_bDragging);
        POINT moved{x, (c.press + c.release) / 2};
        EXPECT_FALSE(f->Track(&canvas.dc, 0, &moved, 0));
        EXPECT_EQ(f->m_nLevelLineY, moved.y);
        EXPECT_FALSE(f->OnLButtonUp(&canvas.dc, 0, POINT{x, c.release}, nullptr));
        EXPECT_NEAR(f->m_dLevelUpper, c.wantUpper, 1e-9);
        EXPECT_NEAR(f->m_dLevelLower, c.wantLower, 1e-9);
        EXPECT_EQ(twin.m_dLevelUpper, f->m_dLevelUpper);
        EXPECT_EQ(twin.m_dLevelLower, f->m_dLevelLower);
        EXPECT_TRUE(f->m_bFullRedraw && twin.m_bFullRedraw);
        EXPECT_FALSE(f->m_bGrabUpper || f->m_bGrabLower);
    }
    // A press away from both lines is not the colour scale's.
    auto f = Frame(1);
    Canvas canvas(800, 600);
    f->m_dLevelUpper = 20.0;
    f->m_dLevelLower = -60.0;
    f->DrawColorScale(&canvas.dc, 100, 240, 40.0, -100.0, FALSE);
    EXPECT_FALSE(f->OnLButtonDown(&canvas.dc, 0, POINT{f->m_rcColorBar.left + 4, 150}, nullptr));
    EXPECT_FALSE(f->m_bGrabUpper || f->m_bGrabLower);
}

// --- live ------------------------------------------------------------------------------------------

TEST_F(WaterfallTest, LiveDirectionZeroFillsLeftToRightAndRestartsAfterN)
{
    auto f = Frame(0);
    f->SetInactive(1);
    m_owner->m_nRunMode = 1;
    audio.state.bCapturing = 1;
    for (int i = 0; i < 2048; ++i)
        m_spectrum[size_t(i)] = i == 200 ? 30.0f : -100.0f;
    Canvas canvas(800, 600);
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));  // the layout pass
    EXPECT_EQ(f->m_nSliceNo, 0);
    EXPECT_FALSE(f->m_bFullRedraw);
    std::vector<int> xs;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
        POINT back, front;
        int top;
        f->GetSlicePos(i, 20, &back, &front, &top);
        xs.push_back(back.x);
    }
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    EXPECT_TRUE(f->m_bFullRedraw);  // the next pass starts a new picture
    ASSERT_TRUE(f->Draw(&canvas.dc, nullptr));
    EXPECT_EQ(f->m_nSliceNo, 0);
    EXPECT_TRUE(source.reads.empty());
}

TEST_F(WaterfallTest, LiveDirectionOneScrollsByItsStepsAndRefillsTheStrips)
{
    auto f = Frame(1);
    f->SetInactive(1);
    m_owner->m_nRunMode = 1;
    for (int i = 0; i < 2048; ++i)
        m_spectrum[size_t(i)] = i == 200 ? 30.0f : -100.0f;
    MetricsDC rec(8, 16);
    ASSERT_TRUE(f->Draw(&rec, nullptr));
    rec.Clear();
    int sumX = 0, sumY = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f->Draw(&rec, nullptr));
        const auto scrolls = rec.Of(DCRecord::Op::Scroll);
        ASSERT_EQ(scrolls.size(), size_t(i + 1));
        const DCRecord& s = scrolls.back();
        sumX += s.dx;
        sumY += s.dy;
        EXPECT_EQ(s.rect.top, f->m_nBoxY[0] + 1);
        EXPECT_EQ(s.rect.bottom, f->m_nBoxY[3] - 1);
    }
    EXPECT_NEAR(sumX, f->m_nBoxX[0] - f->m_nBoxX[1], 1);
    EXPECT_NEAR(sumY, f->m_nBoxY[1] - f->m_nBoxY[3], 1);

    // On pixels: the interior moves by exactly (dx, dy) and the bottom strip is refilled.
    auto g = Frame(1);
    g->SetInactive(1);
    Canvas canvas(800, 600);
    ASSERT_TRUE(g->Draw(&canvas.dc, nullptr));
    ASSERT_TRUE(g->Draw(&canvas.dc, nullptr));
    const QImage before = canvas.bitmap.GetImage()->copy();
    const int dx = int(g->m_dScrollFracX + g->m_dScrollStepX);
    const int dy = int(g->m_dScrollFracY + g->m_dScrollStepY);
    ASSERT_TRUE(g->Draw(&canvas.dc, nullptr));
    const QImage& after = *canvas.bitmap.GetImage();
    const int px = g->m_nInnerX[0] + 40, py = g->m_nBoxY[2] - 20;
    EXPECT_EQ(after.pixel(px + dx, py + dy), before.pixel(px, py));
    EXPECT_EQ(platform::QRgbToColorRef(after.pixel(g->m_nInnerX[0] + 50, g->m_nBoxY[3] - 5)), kPlot);
}

// The area under a curve filled as column spans covers the pixels the polygon of the curve and
// the floor covers, whatever the pieces' slopes, on and partly off the bitmap.
TEST_F(WaterfallTest, TheAreaUnderACurveIsThePolygonsArea)
{
    struct Case {
        const char* what;
        int x0, step, count, floor, swing;
        unsigned seed;
    };
    const Case cases[] = {
        {"dense, steep", 10, 1, 300, 380, 300, 1},
        {"wide pieces", 5, 37, 9, 350, 340, 2},
        {"mixed widths", 0, 3, 120, 399, 200, 3},
        {"partly off the bitmap", -40, 7, 80, 420, 500, 4},
        {"level pieces", 20, 5, 50, 300, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<POINT> pts;
        unsigned r = c.seed;
        for (int i = 0; i < c.count; ++i) {
            r = r * 1103515245u + 12345u;
            const int step = c.step > 1 ? 1 + int((r >> 8) % unsigned(c.step)) : 1;
            // Without a swing, a few levels with level pieces between them.
            const int y = c.swing > 0 ? c.floor - int((r >> 16) % unsigned(c.swing + 1))
                                      : c.floor - 40 * int((r >> 16) % 4u);
            pts.push_back(POINT{(pts.empty() ? c.x0 : pts.back().x + step), y});
        }
        QImage pictures[2];
        for (int k = 0; k < 2; ++k) {
            Canvas canvas(400, 400);
            QImage& img = *canvas.bitmap.GetImage();
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x)
                    img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * y) & 0xFF));
            if (k == 0) {
                framedraw::FillUnderCurve(&canvas.dc, pts.data(), int(pts.size()), c.floor, kPlot);
            } else {
                std::vector<POINT> area = pts;
                area.push_back(POINT{pts.back().x, c.floor});
                area.push_back(POINT{pts.front().x, c.floor});
                CBrush fill(kPlot);
                CPen none(PS_NULL, 0, 0);
                canvas.dc.SelectObject(&fill);
                canvas.dc.SelectObject(&none);
                canvas.dc.Polygon(area.data(), int(area.size()));
            }
            pictures[k] = img.copy();
        }
        int differ = 0, filled = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                differ += pictures[0].pixel(x, y) != pictures[1].pixel(x, y);
                filled += platform::QRgbToColorRef(pictures[1].pixel(x, y)) == kPlot;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(filled, 100);
    }
}

// The levels of live slice t: a ridge that wanders and a floor that changes from slice to slice.
std::vector<float> LiveSlice(int t)
{
    std::vector<float> v(2048);
    for (int i = 0; i < 2048; ++i) {
        const double ridge = 35.0 - 0.02 * std::pow(i - (150.0 + 37.0 * (t % 9)), 2.0);
        v[size_t(i)] = float(std::max(ridge, -90.0 + 25.0 * std::sin(0.013 * i * (t % 5 + 1) + t)));
    }
    return v;
}

// A live scrolling pane, its slices drawn on a window's surface with those of a group waiting
// for the group's last pass (groups of 1 to 4, and of up to 17 at 100 slices, whose steps are
// fractions of a pixel), shows after each group the picture that one pass per slice draws on a
// bitmap, and asks for a repaint of every pixel it changed.
TEST_F(WaterfallTest, WaitingLiveSlicesOnTheWindowDrawWhatOnePassPerSliceDraws)
{
    struct Case {
        const char* what;
        bool chart;
        double skew;
        int slices;
        std::vector<int> sizes;
        int total;
    };
    const std::vector<int> few = {3, 1, 4, 2, 1, 3};
    const std::vector<int> many = {9, 1, 17, 4, 12, 2};
    for (const Case& c : {Case{"3-D, right skew", false, 0.6, 20, few, 70},
                          Case{"3-D, left skew", false, -0.6, 20, few, 70},
                          Case{"3-D, 100 slices", false, 0.262, 100, many, 150},
                          Case{"3-D, 100 slices, left skew", false, -0.3, 100, many, 150},
                          Case{"chart", true, 0.0, 20, few, 70}}) {
        SCOPED_TRACE(c.what);
        m_owner->m_nRunMode = 1;
        const auto make = [&]() -> std::unique_ptr<CFFT3DFrame> {
            std::unique_ptr<CFFT3DFrame> f;
            if (c.chart)
                f = Frame<CFFTMapFrame>(0);
            else
                f = Frame(1);
            f->SetInactive(1);
            f->m_dSkew = c.skew;
            f->SetSliceCount(c.slices);
            return f;
        };
        auto single = make();
        auto grouped = make();
        Canvas canvas(800, 600);
        QWidget view;
        auto surface = std::make_shared<platform::ScreenSurface>(&view);
        surface->Resize(QSize(800, 600), 1.0);
        surface->HoldRepaints();  // what the passes ask for stays pending
        CDC window;
        window.CreateWindowDC(surface);
        const QImage blank = [&] {
            platform::DrawLocker lock(surface->DrawLock());
            return surface->Image().copy();
        }();
        int t = 0;
        for (int g = 0; t < c.total; ++g) {
            const int count = c.sizes[size_t(g) % c.sizes.size()];
            for (int k = 0; k < count; ++k) {
                const std::vector<float> v = LiveSlice(t + k);
                std::copy(v.begin(), v.end(), m_spectrum.begin());
                ASSERT_TRUE(single->Draw(&canvas.dc, nullptr));
            }
            std::vector<float> waiting;
            std::vector<int> ticks;
            for (int k = 0; k + 1 < count; ++k) {
                const std::vector<float> v = LiveSlice(t + k);
                waiting.insert(waiting.end(), v.begin(), v.end());
                ticks.push_back(k);
            }
            const std::vector<float> last = LiveSlice(t + count - 1);
            std::copy(last.begin(), last.end(), m_spectrum.begin());
            grouped->SetWaitingSlices(count - 1, waiting.data(), 2048, ticks.data());
            ASSERT_TRUE(grouped->Draw(&window, nullptr));
            t += count;
            platform::DrawLocker lock(surface->DrawLock());
            const QImage& shown = surface->Image();
            const QImage& drawn = *canvas.bitmap.GetImage();
            int differ = 0, unasked = 0;
            const QRegion asked = surface->PendingRepaint();
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) {
                    differ += shown.pixel(x, y) != drawn.pixel(x, y);
                    unasked += shown.pixel(x, y) != blank.pixel(x, y) && !asked.contains(QPoint(x, y));
                }
            ASSERT_EQ(differ, 0) << "after slice " << t;
            ASSERT_EQ(unasked, 0) << "after slice " << t;
        }
        if (c.chart) {
            EXPECT_GE(grouped->m_nSliceNo, 40);  // the chart has scrolled
        }
        surface->ReleaseRepaints();
        surface->DetachOwner();
    }
}

// --- labels as recorded drawing ----------------------------------------------------------------------

std::vector<DCRecord> Texts(const MetricsDC& dc) { return dc.Of(DCRecord::Op::Text); }

TEST_F(WaterfallTest, EdgeLabelsOfEachKindAlignTickAndDoNotOverlap)
{
    struct Case {
        int kind, axis;
        int x0, y0, x1, y1;
        UINT align;
        int tickDx, tickDy;  // the tick's end relative to the edge point
        const char* unit;
    } cases[] = {
        {0, 0, 200, 100, 300, 500, TA_RIGHT, -4, 0, "Hz"},
        {1, 1, 200, 100, 300, 500, TA_LEFT, 4, 0, "Hz"},
        {2, 0, 100, 500, 700, 500, TA_CENTER, 0, 3, "Hz"},
        {2, 2, 100, 500, 700, 500, TA_CENTER, 0, 3, "scale"},
        {3, 1, 200, 100, 300, 500, TA_LEFT, 0, 0, "Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + c.axis);
        auto f = Frame(1);
        f->SetXAxisType(c.axis);
        f->SetSliceBins();
        f->m_nFloorLeft = 50;
        MetricsDC dc(8, 16);
        f->DrawEdgeLabels(&dc, c.x0, c.y0, c.x1, c.y1, c.kind);
        auto texts = Texts(dc);
        ASSERT_GE(texts.size(), 3u);
        // The unit is written first, so that the labels keep off it.
        std::rotate(texts.begin(), texts.begin() + 1, texts.end());
        EXPECT_EQ(texts.back().text, c.unit);
        const auto lines = dc.Of(DCRecord::Op::Line);
        ASSERT_EQ(lines.size(), texts.size() - 1);
        for (size_t i = 0; i + 1 < texts.size(); ++i) {
            EXPECT_EQ(texts[i].align, c.align);
            const POINT a = lines[i].points[0], b = lines[i].points[1];
            if (c.kind == 3) {
                EXPECT_EQ(b.x, 50);
            } else {
                EXPECT_EQ(b.x - a.x, c.tickDx);
                EXPECT_EQ(b.y - a.y, c.tickDy);
            }
        }
        // No two texts (the unit's included) share a pixel.
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const RECT a = dc.BoxAt(texts[i].points[0].x, texts[i].points[0].y, texts[i].text, texts[i].align);
                const RECT b = dc.BoxAt(texts[j].points[0].x, texts[j].points[0].y, texts[j].text, texts[j].align);
                EXPECT_FALSE(std::max(a.left, b.left) < std::min(a.right, b.right) &&
                             std::max(a.top, b.top) < std::min(a.bottom, b.bottom))
                    << texts[j].text << " / " << texts[i].text;
            }
    }
}

TEST_F(WaterfallTest, LayoutWritesTheTitleLevelAxisAndColourScaleTicks)
{
    auto f = Frame(1);
    f->SetYRange(40.0f, -100.0f, 0);
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->DrawLayout(&dc));
    const auto texts = Texts(dc);
    const auto title = std::find_if(texts.begin(), texts.end(),
                                    [](const DCRecord& r) { return r.text == "Ch1"; });
    ASSERT_NE(title, texts.end());
    EXPECT_EQ(title->align, TA_LEFT | TA_BOTTOM);
    EXPECT_EQ(title->points[0].x, f->m_nBoxX[0]);
    EXPECT_EQ(title->points[0].y, f->m_nBoxY[0]);
    // Colour-scale labels: one decimal, left-aligned at 7w, ticks from 6w to 5w.
    std::vector<std::string> scale;
    for (const DCRecord& r : texts)
        if (r.points[0].x == 7 * 8)
            scale.push_back(r.text);
    EXPECT_EQ(scale.front(), "-100.0");
    EXPECT_EQ(scale.back(), "40.0");
    int ticks = 0;
    for (const DCRecord& r : dc.Of(DCRecord::Op::Line))
        ticks += r.points[0].x == 6 * 8 && r.points[1].x == 5 * 8;
    EXPECT_EQ(ticks, int(scale.size()));
    // The level axis stands at the front in direction 1: its labels lie right of the front edge.
    const auto level = std::find_if(texts.begin(), texts.end(), [&](const DCRecord& r) {
        return r.points[0].x > f->m_nBoxX[3] && r.points[0].y <= f->m_nBoxY[3];
    });
    EXPECT_NE(level, texts.end());
}

TEST_F(WaterfallTest, SliceTimeLabelsFollowTheirSpacing)
{
    // Direction 1, full picture: one label per 6w of depth.
    auto f = Frame(1);
    MetricsDC dc(8, 16);
    ASSERT_TRUE(f->Draw(&dc, nullptr));
    const double dy = std::fabs((f->m_nBoxY[1] - f->m_nBoxY[3]) / 19.0);
    int labels = 0;
    for (const DCRecord& r : Texts(dc))
        labels += r.align == (TA_RIGHT | TA_BOTTOM);
    const int every = int(std::floor(48.0 / dy)) + 1;  // slices per label
    EXPECT_EQ(labels, (21 + every - 1) / every);
    // Each label is its own slice's time: the pass moves the analysis position through the span
    // (newest first, 0.5 s a slice), whatever position the controller analysed.
    std::vector<double> times;
    for (const DCRecord& r : Texts(dc))
        if (r.align == (TA_RIGHT | TA_BOTTOM))
            times.push_back(std::strtod(r.text.c_str(), nullptr));
    ASSERT_GE(times.size(), 2u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i - 1] - times[i], 0.5 * every, 1e-6) << i;

    // Direction 0, live: a label only where the last one has ended.
    auto g = Frame(0);
    g->SetInactive(1);
    m_owner->m_nRunMode = 1;
    MetricsDC live(8, 16);
    ASSERT_TRUE(g->Draw(&live, nullptr));
    live.Clear();
    std::vector<int> xs;
    for (int i = 0; i < 20; ++i) {
        const int end = g->m_nLabelEnd;
        ASSERT_TRUE(g->Draw(&live, nullptr));
        const auto t = Texts(live);
        if (!t.empty() && int(xs.size()) < int(t.size())) {
            xs.push_back(t.back().points[0].x);
            EXPECT_GT(t.back().points[0].x, end);
        }
    }
    EXPECT_GE(xs.size(), 2u);
    EXPECT_LT(xs.size(), 20u);
}

}  // namespace

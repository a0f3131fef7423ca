// The column walk of a curve with fewer columns than values against the search it replaced: a
// guess from the mapping's inverse for every column, moved until the mapping itself agrees.
#include "common/PixelColumns.h"
#include "tests/support/ColumnSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

int SearchedEnd(double scale, double offset, int c, int from, int last)
{
    return SearchedColumnEnd(scale, offset, c, from, last);
}

struct Mapping {
    const char* name;
    double scale, offset;
    int first, last;
};

const Mapping kMappings[] = {
    {"a live block over 640 columns", 640.0 / 4095.0, 60.0, 0, 4095},
    {"a spectrum over 640 columns", 640.0 / 2047.0, 300.0, 0, 2047},
    {"a long window, thousands a column", 1920.0 / 1999999.0, 10.0, 0, 1999999},
    {"a zoomed part", 400.0 / 1900.0, -3000.0 * 400.0 / 1900.0, 3000, 4900},
    {"just under one a column", 0.9, 0.0, 0, 3000},
    {"a scale next to 1", std::nextafter(1.0, 0.0), 0.5, 0, 5000},
    {"a scale 1 - 2^-30", 1.0 - std::ldexp(1.0, -30), 0.25, 0, 5000},
    {"boundaries on half pixels", 0.25, 0.5, 0, 4000},
    {"boundaries on half pixels, odd offset", 0.125, 10.5, 7, 3001},
    {"columns left of 0 (truncated toward 0)", 0.3, -700.25, 0, 4000},
    {"a negative offset on half pixels", 0.5, -1000.5, 0, 4001},
    {"far right: every column at the limit", 0.5, 3.0e8, 0, 4000},
    {"far left: every column at the limit", 0.5, -3.0e8, 0, 4000},
    {"crossing the limit", 0.75, double(kPixelLimit) - 1000.3, 0, 4000},
    {"a tiny scale: one column", 1e-9, 20.0, 0, 100000},
    {"a subnormal scale", 4.9e-324, 20.0, 0, 1000},
    {"one index", 0.5, 3.0, 17, 17},
    {"two indexes", 0.5, 3.0, 17, 18},
};

TEST(PixelColumnWalk, EveryColumnEndsWhereTheSearchEndedIt)
{
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.name);
        CPixelColumnWalk walk(m.scale, m.offset);
        // The columns one after another, as a curve walks them.
        int c = walk.Column(m.first), columns = 0;
        for (int i = m.first + 1;; ++columns) {
            const int end = walk.End(c, i, m.last);
            ASSERT_EQ(end, SearchedEnd(m.scale, m.offset, c, i, m.last)) << "column " << c;
            if (end > m.last)
                break;
            c = walk.Column(end);
            i = end + 1;
        }
        EXPECT_LE(columns, m.last - m.first + 1);
    }
}

TEST(PixelColumnWalk, TheColumnOfAnIndexIsTheRoundedMapping)
{
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.name);
        CPixelColumnWalk walk(m.scale, m.offset);
        for (int i = m.first; i <= std::min(m.last, m.first + 20000); ++i)
            ASSERT_EQ(walk.Column(i), PixelFromDouble(i * m.scale + m.offset, INT_MIN)) << i;
    }
}

TEST(PixelColumnWalk, ColumnsAskedOutOfTurnStillEndWhereTheSearchEndsThem)
{
    // A recording target draws the strokes with other calls between the columns; any order of
    // columns and starts gives the same ends.
    const Mapping& m = kMappings[0];
    CPixelColumnWalk walk(m.scale, m.offset);
    const int asked[][2] = {{60, 0}, {62, 0}, {61, 5}, {300, 100}, {301, 1500}, {700, 4095},
                            {59, 0}, {100, 4000}, {61, 0}};
    for (const auto& a : asked)
        EXPECT_EQ(walk.End(a[0], a[1], m.last), SearchedEnd(m.scale, m.offset, a[0], a[1], m.last))
            << a[0] << " from " << a[1];
}

}  // namespace

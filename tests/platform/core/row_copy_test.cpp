// Copying a row while the next row's lines are fetched leaves the destination equal to the source,
// whatever its length and the next row's, and writes nothing beyond the row, the next row included;
// a series of rows copied so arrives whole.
#include "platform/core/RowCopy.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

TEST(RowCopy, CopyRowAheadCopiesTheRowAndWritesNothingElse)
{
    struct Case {
        const char* what;
        std::size_t bytes;
        bool next;              // a next row is named
        std::size_t nextBytes;  // its length (0: as long as this one)
    } cases[] = {
        {"nothing to copy", 0, true, 0},
        {"shorter than a line", 63, true, 0},
        {"lines and a part", 200, true, 0},
        {"the last row of a part", 257, false, 0},
        {"a pane's row of pixels", 735 * 4, true, 0},
        {"the first row of the next band, longer", 100, true, 150},
        {"the first row of the next band, shorter", 300, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two rows of a destination with guards around them; the second is the next row.
        constexpr std::size_t kGuard = 80;
        const std::size_t stride = std::max(c.bytes, c.nextBytes) + 2 * kGuard;
        std::vector<std::uint8_t> src(c.bytes), dst(2 * stride, 0xA5);
        for (std::size_t i = 0; i < c.bytes; ++i)
            src[i] = std::uint8_t(i * 37 + 11);
        std::uint8_t* row = dst.data() + kGuard;
        if (c.nextBytes == 0)
            platform::CopyRowAhead(row, src.data(), c.bytes, c.next ? row + stride : nullptr);
        else
            platform::CopyRowAhead(row, src.data(), c.bytes, row + stride, c.nextBytes);
        for (std::size_t i = 0; i < dst.size(); ++i) {
            const bool inRow = i >= kGuard && i < kGuard + c.bytes;
            ASSERT_EQ(dst[i], inRow ? src[i - kGuard] : 0xA5) << "byte " << i;
        }
    }
}

// Rows handed over one after another (of different lengths, some empty) all arrive by Finish,
// each where it was sent, and nothing else is written.
TEST(RowCopy, RowCopiesAheadCopyEveryRowTheyTakeByFinish)
{
    constexpr std::size_t kStride = 400;
    const std::size_t lengths[] = {200, 0, 63, 257, 4, 300};
    constexpr std::size_t kRows = sizeof lengths / sizeof lengths[0];
    std::vector<std::uint8_t> src(kRows * kStride), dst(kRows * kStride, 0xA5);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = std::uint8_t(i * 29 + 7);
    {
        platform::RowCopiesAhead rows;
        for (std::size_t r = 0; r < kRows; ++r)
            rows.Copy(dst.data() + r * kStride + 16, src.data() + r * kStride, lengths[r]);
        rows.Finish();
        rows.Finish();  // nothing left
    }
    for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t i = 0; i < kStride; ++i) {
            const bool inRow = i >= 16 && i < 16 + lengths[r];
            ASSERT_EQ(dst[r * kStride + i], inRow ? src[r * kStride + i - 16] : 0xA5) << "row " << r << " byte " << i;
        }
}

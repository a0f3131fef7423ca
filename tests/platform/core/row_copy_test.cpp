// Copying a row while the next row's lines are fetched leaves the destination equal to the source,
// whatever its length, and writes nothing beyond the row, the next row included.
#include "platform/core/RowCopy.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

TEST(RowCopy, CopyRowAheadCopiesTheRowAndWritesNothingElse)
{
    struct Case {
        const char* what;
        std::size_t bytes;
        bool next;  // a next row is named
    } cases[] = {
        {"nothing to copy", 0, true},
        {"shorter than a line", 63, true},
        {"lines and a part", 200, true},
        {"the last row of a part", 257, false},
        {"a pane's row of pixels", 735 * 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two rows of a destination with guards around them; the second is the next row.
        constexpr std::size_t kGuard = 80;
        const std::size_t stride = c.bytes + 2 * kGuard;
        std::vector<std::uint8_t> src(c.bytes), dst(2 * stride, 0xA5);
        for (std::size_t i = 0; i < c.bytes; ++i)
            src[i] = std::uint8_t(i * 37 + 11);
        std::uint8_t* row = dst.data() + kGuard;
        platform::CopyRowAhead(row, src.data(), c.bytes, c.next ? row + stride : nullptr);
        for (std::size_t i = 0; i < dst.size(); ++i) {
            const bool inRow = i >= kGuard && i < kGuard + c.bytes;
            ASSERT_EQ(dst[i], inRow ? src[i - kGuard] : 0xA5) << "byte " << i;
        }
    }
}

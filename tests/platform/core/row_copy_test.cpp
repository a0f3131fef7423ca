// Copying a row onto one that mostly holds it already leaves the destination equal to the source,
// whatever its length and wherever the two differ, and touches nothing beyond the row.
#include "platform/core/RowCopy.h"

#include <cstdint>
#include <string>
#include <gtest/gtest.h>
#include <vector>

TEST(RowCopy, CopyWhereDiffersLeavesTheRowEqualToItsSourceAndNothingElseChanged)
{
    struct Case {
        const char* what;
        std::size_t bytes;
        std::vector<std::size_t> differ;  // the bytes of the row where the destination differs
    } cases[] = {
        {"nothing to copy", 0, {}},
        {"a row that is the same", 300, {}},
        {"shorter than a piece, its last byte", 63, {62}},
        {"the first and the last byte of a piece", 128, {0, 127}},
        {"a byte of each quarter of a piece", 64, {5, 21, 37, 53}},
        {"the tail after the last whole piece", 200, {192, 199}},
        {"every byte", 257, {}},
        {"a pane's row of pixels, here and there", 735 * 4, {4, 1000, 1001, 2047, 2048, 2939}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards around the row show a write beyond it.
        constexpr std::size_t kGuard = 80;
        std::vector<std::uint8_t> src(c.bytes), dst(c.bytes + 2 * kGuard, 0xA5);
        for (std::size_t i = 0; i < c.bytes; ++i) {
            src[i] = std::uint8_t(i * 37 + 11);
            dst[kGuard + i] = src[i];
        }
        if (std::string(c.what) == "every byte")
            for (std::size_t i = 0; i < c.bytes; ++i)
                dst[kGuard + i] = std::uint8_t(~src[i]);
        for (std::size_t i : c.differ)
            dst[kGuard + i] = std::uint8_t(src[i] ^ 0x40);
        platform::CopyWhereDiffers(dst.data() + kGuard, src.data(), c.bytes);
        for (std::size_t i = 0; i < c.bytes; ++i)
            ASSERT_EQ(dst[kGuard + i], src[i]) << "byte " << i;
        for (std::size_t i = 0; i < kGuard; ++i) {
            ASSERT_EQ(dst[i], 0xA5) << "before the row, byte " << i;
            ASSERT_EQ(dst[kGuard + c.bytes + i], 0xA5) << "after the row, byte " << i;
        }
    }
}

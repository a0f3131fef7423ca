// The zeroed page block behind the waveform window: zeroed, writable to its last byte, on a
// huge-page boundary when asked (the huge pages themselves are the system's to give), and a new
// allocation or Free gives back the block held before.
#include "platform/core/ZeroedPages.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(ZeroedPages, BlocksAreZeroedWritableAndAlignedAsAsked)
{
    struct Case {
        std::size_t bytes;
        bool huge;
    } cases[] = {{1, false}, {4096 * 3 + 7, false}, {1, true}, {(std::size_t(5) << 20) + 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, huge " << c.huge);
        platform::ZeroedPages pages;
        ASSERT_TRUE(pages.Allocate(c.bytes, c.huge));
        ASSERT_NE(pages.Data(), nullptr);
        EXPECT_EQ(pages.Size(), c.bytes);
        if (c.huge) {
            EXPECT_EQ(std::uintptr_t(pages.Data()) % platform::ZeroedPages::kHugePageBytes, 0u);
        }
        const unsigned char* bytes = static_cast<const unsigned char*>(pages.Data());
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < c.bytes; i += 997)
            nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        EXPECT_EQ(bytes[c.bytes - 1], 0);
        std::memset(pages.Data(), 0x5a, c.bytes);  // every byte asked for can be written
        EXPECT_EQ(bytes[c.bytes - 1], 0x5a);
    }
}

TEST(ZeroedPages, ANewBlockReplacesTheOldAndNothingIsRefusedSilently)
{
    platform::ZeroedPages pages;
    ASSERT_TRUE(pages.Allocate(std::size_t(3) << 20, true));
    std::memset(pages.Data(), 1, pages.Size());
    ASSERT_TRUE(pages.Allocate(std::size_t(1) << 20, true));  // zeroed again, not the old pages
    EXPECT_EQ(static_cast<const unsigned char*>(pages.Data())[12345], 0);
    EXPECT_EQ(pages.Size(), std::size_t(1) << 20);
    pages.Free();
    EXPECT_EQ(pages.Data(), nullptr);
    EXPECT_EQ(pages.Size(), 0u);
    EXPECT_FALSE(pages.Allocate(0, false));
    EXPECT_FALSE(pages.Allocate(~std::size_t(0) - 100, true));  // beyond any address space
    EXPECT_EQ(pages.Data(), nullptr);
}

}  // namespace

// The zeroed page block behind the waveform window: zeroed, writable to its last byte, on a
// huge-page boundary when asked (the huge pages themselves are the system's to give), and a new
// allocation or Free gives back the block held before.
#include "platform/core/ZeroedPages.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <string>
#include <unistd.h>
#include <vector>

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

// Laid out ahead: exactly the pages of the spans asked for are there afterwards, still zero, and
// the block is written and freed as before; spans outside the block are left out.
TEST(ZeroedPages, PrefaultLaysOutThePagesOfTheSpansAskedForAndNoOthers)
{
#ifdef MADV_POPULATE_WRITE
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    {
        void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        const bool populates = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
        munmap(probe, page);
        if (!populates)
            GTEST_SKIP() << "this kernel cannot populate pages (" << std::strerror(errno) << ")";
    }
    platform::ZeroedPages pages;
    ASSERT_TRUE(pages.Allocate(16 * page, false));
    // Pages 2 to 4 (a span that starts and ends inside a page), 9, and one past the end.
    pages.Prefault({{2 * page + 100, 2 * page + 10}, {9 * page, 1}, {20 * page, page}});
    pages.WaitPrefault();
    std::vector<unsigned char> resident(16);
    ASSERT_EQ(mincore(pages.Data(), 16 * page, resident.data()), 0);
    std::string map;
    for (unsigned char r : resident)
        map += (r & 1) ? 'x' : '.';
    EXPECT_EQ(map, "..xxx....x......");
    const unsigned char* bytes = static_cast<const unsigned char*>(pages.Data());
    for (std::size_t i = 0; i < 16 * page; i += 509)
        ASSERT_EQ(bytes[i], 0) << i;
    // A prefault still under way when the block goes is waited for.
    pages.Prefault({{0, 16 * page}});
    std::memset(pages.Data(), 7, 16 * page);
    ASSERT_TRUE(pages.Allocate(page, false));
    EXPECT_EQ(static_cast<const unsigned char*>(pages.Data())[0], 0);
#else
    GTEST_SKIP() << "no MADV_POPULATE_WRITE on this system";
#endif
}

}  // namespace

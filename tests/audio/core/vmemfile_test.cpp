#include "audio/core/VMemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

std::vector<BYTE> Pattern(int count, int start = 0)
{
    std::vector<BYTE> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        v[size_t(i)] = BYTE((start + i) % 251 + 1);
    return v;
}

}  // namespace

TEST(VMemFile, WriteSeekAndRead)
{
    CVMemFile f;
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(f.GetCapacity(), 300000);
    const std::vector<BYTE> data = Pattern(1000);
    EXPECT_EQ(f.Write(data.data(), 1000), 1000);
    EXPECT_EQ(f.GetSize(), 1000);
    EXPECT_EQ(f.GetPosition(), 1000);

    // A read at the written end copies nothing.
    std::vector<BYTE> buf(2000, 0xEE);
    EXPECT_EQ(f.Read(buf.data(), 10), 0);
    EXPECT_EQ(buf[0], 0xEE);

    EXPECT_EQ(f.Seek(0, 0), 0);
    EXPECT_EQ(f.Read(buf.data(), 2000), 1000);
    EXPECT_EQ(std::memcmp(buf.data(), data.data(), 1000), 0);
    EXPECT_EQ(buf[1000], 0xEE);
    EXPECT_EQ(f.GetPosition(), 1000);

    EXPECT_EQ(f.Seek(-400, 2), 600);
    EXPECT_EQ(f.Seek(50, 1), 650);
    EXPECT_EQ(f.Seek(7, 3), 650);  // unknown origin

    // Seeking back and writing keeps the high-water mark.
    f.Seek(0, 0);
    EXPECT_EQ(f.Write(data.data(), 10), 10);
    EXPECT_EQ(f.GetSize(), 1000);

    // A negative position neither reads nor writes.
    f.Seek(-5, 0);
    EXPECT_EQ(f.Read(buf.data(), 10), 0);
    EXPECT_EQ(f.Write(data.data(), 10), 0);
    EXPECT_EQ(f.GetSize(), 1000);
    EXPECT_TRUE(f.Close());
}

TEST(VMemFile, GrowsInStepsWithZeroedBytes)
{
    CVMemFile f;
    ASSERT_TRUE(f.Open());
    const std::vector<BYTE> data = Pattern(10);
    f.Seek(299989, 0);
    f.Write(data.data(), 10);  // ends at 299999
    EXPECT_EQ(f.GetCapacity(), 300000);
    f.Seek(299990, 0);
    f.Write(data.data(), 10);  // ends at 300000: the capacity always exceeds the end
    EXPECT_EQ(f.GetCapacity(), 600000);
    f.Seek(1000000, 0);
    EXPECT_EQ(f.Write(data.data(), 1), 1);
    EXPECT_EQ(f.GetCapacity(), 1200000);
    EXPECT_EQ(f.GetSize(), 1000001);

    std::vector<BYTE> buf(700000, 0xEE);
    f.Seek(300000, 0);
    ASSERT_EQ(f.Read(buf.data(), 700000), 700000);
    for (size_t i = 0; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0) << i;
}

// When the block cannot grow, a write copies only what fits inside it.
TEST(VMemFile, FailedGrowthWritesInsideTheBlock)
{
    CVMemFile f;
    f.SetCapacityLimit(300000);
    ASSERT_TRUE(f.Open());
    const std::vector<BYTE> data = Pattern(20);
    f.Seek(299990, 0);
    EXPECT_EQ(f.Write(data.data(), 20), 10);
    EXPECT_EQ(f.GetCapacity(), 300000);
    EXPECT_EQ(f.GetSize(), 300000);
    EXPECT_EQ(f.GetPosition(), 300000);
    EXPECT_EQ(f.Write(data.data(), 20), 0);
    f.Seek(400000, 0);
    EXPECT_EQ(f.Write(data.data(), 20), 0);
    EXPECT_EQ(f.GetSize(), 300000);

    std::vector<BYTE> buf(10);
    f.Seek(299990, 0);
    ASSERT_EQ(f.Read(buf.data(), 100), 10);
    EXPECT_EQ(std::memcmp(buf.data(), data.data(), 10), 0);

    CVMemFile none;
    none.SetCapacityLimit(0);
    EXPECT_FALSE(none.Open());
    EXPECT_EQ(none.Write(data.data(), 20), 0);
    EXPECT_EQ(none.Read(buf.data(), 10), 0);
}

// The capture path's ring protocol on a small ring (wrap after 40 bytes, 12-byte buffers): the
// newest block read back always equals the newest bytes written, zero-filled in front before
// the first wrap.
TEST(VMemFile, SmallRingMatchesReference)
{
    const int kLimit = 40, kBuf = 12;
    CVMemFile ring;
    ASSERT_TRUE(ring.Open());
    int writePos = 0;
    bool wrapped = false;
    std::deque<BYTE> history;
    int counter = 0;

    for (int step = 0; step < 30; ++step) {
        const std::vector<BYTE> data = Pattern(kBuf, counter);
        counter += kBuf;
        ASSERT_EQ(ring.Write(data.data(), kBuf), kBuf);
        history.insert(history.end(), data.begin(), data.end());
        writePos += kBuf;
        if (writePos > kLimit) {
            wrapped = true;
            writePos = 0;
            ring.Seek(0, 0);
        }
        EXPECT_LE(ring.GetSize(), kLimit + kBuf);

        for (int B : {4, 12, 20, 36, 48}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " block " << B);
            std::vector<BYTE> got(size_t(B), 0xEE);
            if (writePos > B) {
                ring.Seek(writePos - B, 0);
                ASSERT_EQ(ring.Read(got.data(), B), B);
            } else if (wrapped) {
                const int tail = B - writePos;
                ring.Seek(-tail, 2);
                ASSERT_EQ(ring.Read(got.data(), tail), tail);
                ring.Seek(0, 0);
                ASSERT_EQ(ring.Read(got.data() + tail, writePos), writePos);
            } else {
                std::fill(got.begin(), got.end(), 0);
                ring.Seek(0, 0);
                ASSERT_EQ(ring.Read(got.data() + (B - writePos), writePos), writePos);
            }
            std::vector<BYTE> want(size_t(B), 0);
            const int have = std::min<int>(B, int(history.size()));
            std::copy(history.end() - have, history.end(), want.end() - have);
            ASSERT_EQ(got, want);
            ring.Seek(writePos, 0);
        }
    }
    EXPECT_TRUE(wrapped);
}

TEST(VMemFile, ReopenReplacesTheBlock)
{
    CVMemFile f;
    ASSERT_TRUE(f.Open());
    const std::vector<BYTE> data = Pattern(100);
    f.Write(data.data(), 100);
    ASSERT_TRUE(f.Open());  // the old block is freed, the new one is empty and zeroed
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(f.GetPosition(), 0);
    f.Seek(100, 0);
    f.Write(data.data(), 1);
    std::vector<BYTE> buf(100, 0xEE);
    f.Seek(0, 0);
    ASSERT_EQ(f.Read(buf.data(), 100), 100);
    EXPECT_EQ(buf, std::vector<BYTE>(100, 0));
    // The destructor frees the block of a stream that was never closed.
}

namespace {

// An allocator that hands back memory full of old data, as a program that has used and freed
// blocks of this size gets it: every resize moves to a new block filled with 0xA5.
void* UsedMemoryRealloc(void* block, size_t oldSize, size_t newSize)
{
    void* p = std::malloc(newSize);
    if (!p)
        return nullptr;
    std::memset(p, 0xA5, newSize);
    if (block)
        std::memcpy(p, block, std::min(oldSize, newSize));
    std::free(block);
    return p;
}

}  // namespace

// The rings read the bytes between the written size and the capacity as silence, so a new block
// and every grown part are zero whatever the allocator hands back, and the written bytes move
// with the block.
TEST(VMemFile, NewAndGrownBytesAreZeroEvenFromUsedMemory)
{
    CVMemFile f;
    f.SetReallocator(&UsedMemoryRealloc);
    ASSERT_TRUE(f.Open());
    const std::vector<BYTE> data = Pattern(1000);
    ASSERT_EQ(f.Write(data.data(), 1000), 1000);
    f.Seek(1000000, 0);
    ASSERT_EQ(f.Write(data.data(), 1000), 1000);  // one move to a new block of used memory
    ASSERT_EQ(f.GetCapacity(), 1200000);

    std::vector<BYTE> buf(size_t(f.GetSize()), 0xEE);
    f.Seek(0, 0);
    ASSERT_EQ(f.Read(buf.data(), f.GetSize()), 1001000);
    EXPECT_EQ(std::memcmp(buf.data(), data.data(), 1000), 0);
    EXPECT_EQ(std::memcmp(buf.data() + 1000000, data.data(), 1000), 0);
    int stale = 0;
    for (size_t i = 1000; i < 1000000; ++i)
        stale += buf[i] != 0;
    EXPECT_EQ(stale, 0);

    f.Close();
    f.SetReallocator(nullptr);  // the ordinary allocator again
    ASSERT_TRUE(f.Open());
    f.Seek(299999, 0);
    ASSERT_EQ(f.Write(data.data(), 1), 1);
    EXPECT_EQ(f.GetCapacity(), 600000);
}

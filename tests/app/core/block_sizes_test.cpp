/*
 * Tests the block-size arithmetic of CBlockSizes. It covers buffer and block sizes per sample rate
 * with their two shift counts, and the refusal of unusable formats or indices with all outputs
 * untouched. It also covers the capture-time table with the settings remembered for a restart,
 * conversion from seconds to bytes in whole frames with clamping, and filling a byte range with
 * silence.
 */
#include "app/core/BlockSizes.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace {

WAVEFORMATEX Format(DWORD rate, WORD bits, WORD channels)
{
    return MakePcmFormat(DWORD(rate), WORD(bits), WORD(channels));
}

}  // namespace

// Frames per buffer follow the rate: 128 at 11025, 256 at 22050, 512 at 44100 and 48000, 1024 at
// 96000, 2048 at 192000, and 512 otherwise. Bytes are frames times the block align, block frames
// are the buffer frames shifted left by flag, and block samples are block frames shifted left by
// zero. For example, at 44100: 512 x 4 = 2048, 512 << 3 = 4096, 4096 << 1 = 8192.
TEST(BlockSizes, BlockRuleForEveryRate)
{
    struct Case {
        DWORD rate;
        WORD bits, channels;
        int flag, zero;
        int bufferBytes, blockFrames, blockSamples;
    } cases[] = {
        {11025, 16, 1, 0, 0, 256, 128, 128},
        {22050, 8, 2, 1, 2, 512, 512, 2048},
        {44100, 16, 2, 3, 1, 2048, 4096, 8192},
        {48000, 24, 2, 3, 0, 3072, 4096, 4096},
        {96000, 16, 2, 4, 1, 4096, 16384, 32768},
        {192000, 24, 1, 8, 2, 6144, 524288, 2097152},
        {8000, 16, 1, 2, 0, 1024, 2048, 2048},  // any other rate: 512 frames
    };
    for (const Case& c : cases) {
        CBlockSizes b;
        int bufferBytes = -1, blockFrames = -1;
        ASSERT_TRUE(b.ComputeBlockSizes(Format(c.rate, c.bits, c.channels), c.flag, c.zero, bufferBytes,
                                        blockFrames))
            << c.rate;
        EXPECT_EQ(bufferBytes, c.bufferBytes) << c.rate;
        EXPECT_EQ(blockFrames, c.blockFrames) << c.rate;
        EXPECT_EQ(b.m_nBlockSamples, c.blockSamples) << c.rate;
    }
}

// Every refused case must leave the outputs and m_nBlockSamples at their presets. Of the values
// shown, flags 9 and -1 and zero 3 are refused.
TEST(BlockSizes, ImpossibleFormatsAndIndicesAreRefused)
{
    WAVEFORMATEX noAlign = Format(44100, 16, 2);
    noAlign.nBlockAlign = 0;
    const WAVEFORMATEX sixChannels = Format(44100, 16, 6);
    const WAVEFORMATEX noChannels = Format(44100, 16, 0);
    struct Case {
        WAVEFORMATEX wfx;
        int flag, zero;
    } cases[] = {{noAlign, 3, 0},  {sixChannels, 3, 0}, {noChannels, 3, 0},
                 {Format(44100, 16, 2), 9, 0}, {Format(44100, 16, 2), -1, 0}, {Format(44100, 16, 2), 3, 3}};
    for (const Case& c : cases) {
        CBlockSizes b;
        b.m_nBlockSamples = 77;
        int bufferBytes = 5, blockFrames = 6;
        EXPECT_FALSE(b.ComputeBlockSizes(c.wfx, c.flag, c.zero, bufferBytes, blockFrames));
        EXPECT_EQ(bufferBytes, 5);
        EXPECT_EQ(blockFrames, 6);
        EXPECT_EQ(b.m_nBlockSamples, 77);
    }
    EXPECT_FALSE(CBlockSizes::IsUsableFormat(noAlign));
    EXPECT_TRUE(CBlockSizes::IsUsableFormat(Format(11025, 8, 1)));
}

// Indices 0 to 8 map to the table. An index outside that range returns the stored value and leaves
// it as it was, 372 after index 5.
TEST(BlockSizes, CaptureTimeTableAndOutOfRangeIndex)
{
    const int ms[] = {11, 23, 46, 93, 185, 372, 743, 1486, 2972};
    int stored = 0;
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(CBlockSizes::SetCaptureTime(i, stored), ms[i]);
        EXPECT_EQ(stored, ms[i]);
    }
    CBlockSizes::SetCaptureTime(5, stored);
    EXPECT_EQ(CBlockSizes::SetCaptureTime(-1, stored), 372);
    EXPECT_EQ(CBlockSizes::SetCaptureTime(9, stored), 372);
    EXPECT_EQ(stored, 372);
}

// Index 4 gives 185 ms, and the restart wait is that plus 1000, i.e. 1185.
TEST(BlockSizes, PrepareCaptureTimingRemembersTheSettings)
{
    CBlockSizes b;
    int captureMs = 0;
    b.PrepareCaptureTiming(4, 1, 96000, 24, captureMs);
    EXPECT_EQ(b.m_nOldBufferFlag, 4);
    EXPECT_EQ(b.m_nOldStereo, 1);
    EXPECT_EQ(b.m_nOldSampling, 96000);
    EXPECT_EQ(b.m_nOldBit, 24);
    EXPECT_EQ(captureMs, 185);
    EXPECT_EQ(b.m_nRestartWaitMs, 1185);
}

// Bytes are seconds x nAvgBytesPerSec / divisor, taken toward zero to whole block aligns; a
// divisor of 0 acts as 1 (0.5 x 176400 = 88200). 48000 x 4 / 9 = 21333.3 becomes 21332. 192000 x 6
// x 3000 = 3.456e9 clamps to the largest multiple of 6 in an int, and the negative case stops at
// INT_MIN + 2, the multiple of 6 nearest zero.
TEST(BlockSizes, TimeToBytes)
{
    WAVEFORMATEX noAlign = Format(44100, 16, 2);
    noAlign.nBlockAlign = 0;  // counts as 2
    struct Case {
        WAVEFORMATEX wfx;
        double seconds;
        int divisor;
        int bytes;
    } cases[] = {
        {Format(44100, 16, 2), 0.5, 0, 88200},
        {Format(48000, 16, 2), 1.0, 9, 21332},    // 21333 down to whole frames
        {Format(44100, 24, 2), 1.0, 7, 37800},    // 37800 is a multiple of 6
        {Format(44100, 24, 1), 0.1, 1, 13230},
        {noAlign, 0.00003, 1, 4},                 // 5.292 bytes -> 5 -> 4
        {Format(192000, 24, 2), 3000.0, 1, INT_MAX - INT_MAX % 6},  // clamped, not wrapped
        {Format(192000, 24, 2), 3000.0, 2, 1728000000},             // 3.456e9 / 2 fits
        {Format(192000, 24, 2), -3000.0, 1, INT_MIN + 2},  // toward zero to whole frames
        {Format(44100, 16, 2), 0.0, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBlockSizes::TimeToBytes(c.wfx, c.seconds, c.divisor), c.bytes)
            << c.seconds << " / " << c.divisor;
}

// 8-bit silence is 0x80, while 16- and 24-bit silence is 0x00. Bytes from first up to end - 1 are
// written, so first equal to end, first above end, or a negative first writes nothing.
TEST(BlockSizes, FillSilence)
{
    struct Case {
        WORD bits;
        int first, end;
        BYTE fill;
        int written;
    } cases[] = {{8, 10, 10, 0x80, 0}, {8, 10, 20, 0x80, 10}, {16, 0, 30, 0x00, 30},
                 {24, 20, 10, 0x00, 0}, {8, -4, 6, 0x80, 0}};
    for (const Case& c : cases) {
        std::vector<BYTE> buf(32, 0x55);
        CBlockSizes::FillSilence(Format(44100, c.bits, 1), buf.data(), c.first, c.end);
        int changed = 0;
        for (size_t i = 0; i < buf.size(); ++i) {
            const bool inside = int(i) >= c.first && int(i) < c.first + c.written;
            EXPECT_EQ(buf[i], inside ? c.fill : 0x55) << i;
            changed += buf[i] != 0x55;
        }
        EXPECT_EQ(changed, c.written);
    }
}

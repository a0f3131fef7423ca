/*
 * Tests the sample conversions between interleaved PCM bytes and per-channel float arrays, and the
 * 24-bit pack helpers. The tables show that full scale maps to ±100: a 16-bit code is divided by
 * 327.68, an 8-bit code has 128 taken off and is divided by 1.28, and a 24-bit code is divided by
 * 83886.08. Small helpers turn one code into its bytes and back, and run one-sample conversions,
 * so that a table row can name the expected code directly. The tests cover golden tables,
 * saturation and NaN, exhaustive round trips, stereo interleaving with odd frame counts, refused
 * formats, mean removal, and PcmChannelToFloat agreeing bit for bit with one channel of
 * PcmToFloat.
 */
#include "audio/core/WaveConvert.h"

#include <algorithm>
#include <iterator>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// One-channel or two-channel PCM format with the sample rate fixed at 44100, which no conversion
// test depends on.
WAVEFORMATEX Fmt(int channels, int bits)
{
    return MakePcmFormat(44100, WORD(bits), WORD(channels));
}

// Sample code v of a depth as its little-endian bytes (8 bit: the unsigned byte).
std::vector<BYTE> Bytes(int bits, int v)
{
    // One byte per 8 bits, so 8, 16 and 24 bits give 1, 2 and 3 bytes.
    std::vector<BYTE> b(std::size_t(bits / 8));
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = BYTE(std::uint32_t(v) >> (8 * i));
    return b;
}

// Inverse of Bytes: 8 bit comes back unsigned (0..255), 16 bit is sign-extended through int16_t,
// and 24 bit is sign-extended by Unpack24.
int Code(int bits, const BYTE* p)
{
    if (bits == 8)
        return p[0];
    if (bits == 16)
        return std::int16_t(WORD(p[0] | (p[1] << 8)));
    return Unpack24(p);
}

float FromPcm(int bits, int v)
{
    auto b = Bytes(bits, v);
    // c1 starts at 12345 so that a call which writes nothing shows up as a wrong value instead of
    // a lucky zero.
    float c1 = 12345.0f, c2 = 0.0f;
    // The mean is kept (TRUE) because removing the mean of a single sample would always give 0.
    EXPECT_EQ(PcmToFloat(Fmt(1, bits), b.data(), int(b.size()), &c1, &c2, TRUE), 1);
    return c1;
}

int ToPcm(int bits, float x)
{
    // The buffer is prefilled with 0xAA so that any byte the call leaves unwritten shows in the
    // decoded code.
    BYTE b[3] = {0xAA, 0xAA, 0xAA};
    // A mono format reads only the first array, so the same x is passed for both; one sample must
    // take exactly bits / 8 bytes.
    EXPECT_EQ(FloatToPcm(Fmt(1, bits), 1, &x, &x, b), bits / 8);
    return Code(bits, b);
}

}  // namespace

TEST(Pack24, SignExtensionAndDroppedHighBits)
{
    // Bit 23 is the sign: 00 00 80 is the lowest code, FF FF 7F the highest, and FF FF FF is -1.
    const BYTE neg[3] = {0x00, 0x00, 0x80}, max[3] = {0xFF, 0xFF, 0x7F}, m1[3] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Unpack24(neg), -8388608);
    EXPECT_EQ(Unpack24(max), 8388607);
    EXPECT_EQ(Unpack24(m1), -1);
    BYTE b[3];
    Pack24(-1, b);
    EXPECT_EQ(std::memcmp(b, m1, 3), 0);
    Pack24(0x12345678, b);  // bits above 23 dropped
    EXPECT_EQ(b[0], 0x78);
    EXPECT_EQ(b[1], 0x56);
    EXPECT_EQ(b[2], 0x34);
}

// Golden values computed in single precision (numpy float32).
TEST(PcmToFloat, TablePerDepth)
{
    // Example: 8-bit code 200 gives (200 - 128) / 1.28 = 56.25, and 16-bit code 12345 gives 12345
    // / 327.68 = 37.67395...
    struct Case { int bits; int code; float value; };
    const Case cases[] = {
        {8, 0, -100.0f}, {8, 1, -99.21875f}, {8, 127, -0.78125f}, {8, 128, 0.0f}, {8, 129, 0.78125f},
        {8, 200, 56.25f}, {8, 255, 99.21875f},
        {16, -32768, -100.0f}, {16, -12345, -37.6739501953125f}, {16, -1, -0.0030517578125f},
        {16, 0, 0.0f}, {16, 1, 0.0030517578125f}, {16, 12345, 37.6739501953125f},
        {16, 32767, 99.9969482421875f},
        {24, -8388608, -100.0f}, {24, -1234567, -14.717185974121094f}, {24, -1, -1.1920928955078125e-05f},
        {24, 1, 1.1920928955078125e-05f}, {24, 1234567, 14.717185974121094f},
        {24, 8388607, 99.99999237060547f},
    };
    // The comparison is exact, so the expected float must be the nearest single-precision result
    // and not merely close to it.
    for (const auto& c : cases)
        EXPECT_EQ(FromPcm(c.bits, c.code), c.value) << c.bits << " bit code " << c.code;
}

// In range: x * scale truncated toward zero; beyond full scale the ends of the range; NaN silence.
TEST(FloatToPcm, TablePerDepthWithSaturation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Column i of every row below is the code expected for xs[i], and the rows rely on this order.
    const float xs[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 12.345f, -12.345f, 50.0f, -50.0f, 99.2f,
                        99.9999f, -99.9999f, -100.0f, 100.0f, 150.0f, -1e6f, 1e30f, inf, -inf, nan};
    struct Row { int bits; int expect[20]; };
    // Worked cases: at 16 bits, 0.5 × 327.68 = 163.84 truncates to 163; at 8 bits, 12.345 × 1.28 =
    // 15.8 gives 15, plus 128 = 143, and -0.5 gives -0.64, which truncates to 0, so 128. Full
    // scale 100 clips to 32767, and NaN gives 0 (128 at 8 bits).
    const Row rows[] = {
        {8, {128, 128, 128, 129, 127, 143, 113, 192, 64, 254, 255, 1, 0, 255, 255, 0, 255, 255, 0, 128}},
        {16, {0, 163, -163, 327, -327, 4045, -4045, 16384, -16384, 32505, 32767, -32767, -32768, 32767,
              32767, -32768, 32767, 32767, -32768, 0}},
        {24, {0, 41943, -41943, 83886, -83886, 1035573, -1035573, 4194304, -4194304, 8321498, 8388599,
              -8388599, -8388608, 8388607, 8388607, -8388608, 8388607, 8388607, -8388608, 0}},
    };
    for (const auto& r : rows)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(ToPcm(r.bits, xs[i]), r.expect[i]) << r.bits << " bit, x = " << xs[i];
}

TEST(Conversion, ExhaustiveRoundTrip8And16Bit)
{
    for (int bits : {8, 16}) {
        // 8-bit codes are unsigned bytes and 16-bit codes are signed, so each depth walks its own
        // full range of 256 or 65536 codes.
        const int lo = bits == 8 ? 0 : -32768, hi = bits == 8 ? 255 : 32767;
        const int n = hi - lo + 1;
        std::vector<BYTE> pcm(std::size_t(n) * (bits / 8)), back(pcm.size());
        for (int i = 0; i < n; ++i) {
            auto b = Bytes(bits, lo + i);
            std::memcpy(&pcm[std::size_t(i) * b.size()], b.data(), b.size());
        }
        std::vector<float> c1(static_cast<std::size_t>(n)), c2(static_cast<std::size_t>(n));
        const WAVEFORMATEX w = Fmt(1, bits);
        // The mean is kept so that each float is the pure scaled code and the trip back can be
        // exact.
        ASSERT_EQ(PcmToFloat(w, pcm.data(), int(pcm.size()), c1.data(), c2.data(), TRUE), n);
        ASSERT_EQ(FloatToPcm(w, n, c1.data(), c2.data(), back.data()), int(pcm.size()));
        // Byte equality proves that every code survives the trip through float and back unchanged.
        EXPECT_EQ(pcm, back) << bits << " bit";
    }
}

// Stereo 16 bit goes four frames at a time with the rest one by one: every code in either
// channel, the rest lengths, and the float edges (saturation, NaN, truncation toward zero) give
// what one sample's arithmetic gives.
TEST(Conversion, Stereo16BitEveryCodeInEitherChannelAndEveryRestLength)
{
    // Channel 1 climbs from -32768 while channel 2 falls from 32767, so each of the 65536 codes
    // appears once in each channel.
    const int n = 65536;
    std::vector<BYTE> pcm(std::size_t(n) * 4);
    for (int i = 0; i < n; ++i) {
        const auto a = Bytes(16, i - 32768), b = Bytes(16, 32767 - i);
        std::memcpy(&pcm[std::size_t(i) * 4], a.data(), 2);
        std::memcpy(&pcm[std::size_t(i) * 4 + 2], b.data(), 2);
    }
    const WAVEFORMATEX w = Fmt(2, 16);
    // 65536, 65535, 65534 and 65533 leave 0, 3, 2 and 1 frames after the groups of four; 3 frames
    // makes no full group at all.
    for (int frames : {n, n - 1, n - 2, n - 3, 3}) {
        SCOPED_TRACE(frames);
        // Both arrays are prefilled with 7.0 so that a write past the requested frames can be
        // detected.
        std::vector<float> c1(std::size_t(n), 7.0f), c2(std::size_t(n), 7.0f);
        ASSERT_EQ(PcmToFloat(w, pcm.data(), frames * 4, c1.data(), c2.data(), TRUE), frames);
        for (int i = 0; i < frames; ++i) {
            // The expected value is the code divided by 327.68 in float, the same arithmetic a
            // single sample uses.
            ASSERT_EQ(c1[std::size_t(i)], float(i - 32768) / 327.68f) << i;
            ASSERT_EQ(c2[std::size_t(i)], float(32767 - i) / 327.68f) << i;
        }
        if (frames < n) {
            EXPECT_EQ(c2[std::size_t(frames)], 7.0f);  // nothing beyond the frames
        }
        // The 0xAA fill shows whether the first byte after the written frames is left alone.
        std::vector<BYTE> back(pcm.size(), 0xAA);
        ASSERT_EQ(FloatToPcm(w, frames, c1.data(), c2.data(), back.data()), frames * 4);
        EXPECT_EQ(std::memcmp(back.data(), pcm.data(), std::size_t(frames) * 4), 0);
        if (frames < n) {
            EXPECT_EQ(back[std::size_t(frames) * 4], 0xAA);
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The edges cover exact full scale, values just inside and past it, huge values, NaN, tiny
    // values near zero and infinity.
    const float edges[] = {100.0f, 99.9999f, -100.0f, -100.01f, 1e9f, -1e9f, nan, -0.004f,
                           0.004f, 50.0015f, -50.0015f, std::numeric_limits<float>::infinity()};
    const int m = int(std::size(edges));
    std::vector<float> l(edges, edges + m), r(edges, edges + m);
    // Reversing the right channel pairs each left edge with a different right edge, so the two
    // channels of one frame never share a value.
    std::reverse(r.begin(), r.end());
    std::vector<BYTE> out(std::size_t(m) * 4);
    ASSERT_EQ(FloatToPcm(w, m, l.data(), r.data(), out.data()), m * 4);
    for (int i = 0; i < m; ++i) {
        // Each stereo output code must match the one-sample result from ToPcm for the same float.
        EXPECT_EQ(Code(16, &out[std::size_t(i) * 4]), ToPcm(16, l[std::size_t(i)])) << l[std::size_t(i)];
        EXPECT_EQ(Code(16, &out[std::size_t(i) * 4 + 2]), ToPcm(16, r[std::size_t(i)])) << r[std::size_t(i)];
    }
}

TEST(Conversion, StereoInterleaveOrderAndCounts)
{
    struct Case { int channels, bits, bytes, frames; };
    // The byte count is cut down to whole frames: 9 bytes of 2-byte stereo 8-bit frames give 4
    // frames, and 10 bytes of 3-byte mono 24-bit frames give 3.
    const Case cases[] = {{1, 8, 7, 7}, {1, 16, 1000, 500}, {1, 24, 10, 3}, {2, 8, 9, 4},
                          {2, 16, 10, 2}, {2, 24, 600, 100}};
    std::vector<BYTE> pcm(1000);
    // An arbitrary byte pattern is enough, because only the returned frame counts are checked.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = BYTE(i * 37 + 11);
    std::vector<float> c1(600), c2(600);
    for (const auto& c : cases)
        EXPECT_EQ(PcmToFloat(Fmt(c.channels, c.bits), pcm.data(), c.bytes, c1.data(), c2.data(), TRUE), c.frames)
            << c.channels << " ch " << c.bits << " bit";

    // Stereo 24 bit: frame i holds channel 1 then channel 2.
    const BYTE frames[12] = {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    float a[2], b[2];
    // Frame 0 holds +1 and -1, and frame 1 holds the lowest and the highest 24-bit code.
    ASSERT_EQ(PcmToFloat(Fmt(2, 24), frames, 12, a, b, TRUE), 2);
    EXPECT_EQ(a[0], 1.0f / 83886.08f);
    EXPECT_EQ(b[0], -1.0f / 83886.08f);
    EXPECT_EQ(a[1], -100.0f);
    EXPECT_EQ(b[1], 8388607.0f / 83886.08f);
    BYTE out[12] = {};
    // Writing the floats back reproduces the twelve bytes exactly, channel 1 before channel 2 in
    // each frame.
    ASSERT_EQ(FloatToPcm(Fmt(2, 24), 2, a, b, out), 12);
    EXPECT_EQ(std::memcmp(out, frames, 12), 0);

    // 16-bit stereo output: 100 frames give 400 bytes, channel 1 first in each frame.
    std::vector<float> l(100, 50.0f), r(100, -50.0f);
    std::vector<BYTE> o(400);
    // 50 × 327.68 is exactly 16384, so the codes in this test involve no truncation.
    ASSERT_EQ(FloatToPcm(Fmt(2, 16), 100, l.data(), r.data(), o.data()), 400);
    EXPECT_EQ(Code(16, &o[0]), 16384);
    EXPECT_EQ(Code(16, &o[2]), -16384);

    // Mono reads and writes channel 1 only.
    const BYTE mono[2] = {0x00, 0x80};
    // m2 is preset to 7.0 to show that mono with the mean kept never writes the second array.
    float m1[2], m2[2] = {7.0f, 7.0f};
    ASSERT_EQ(PcmToFloat(Fmt(1, 16), mono, 2, m1, m2, TRUE), 1);
    EXPECT_EQ(m1[0], -100.0f);
    EXPECT_EQ(m2[0], 7.0f);
}

TEST(Conversion, UnsupportedFormatsConvertNothing)
{
    const BYTE pcm[16] = {};
    float c1[8], c2[8];
    BYTE out[16];
    // 12 and 32 bits, and 3 and 0 channels, are formats the converters refuse in both directions
    // by returning 0.
    for (auto w : {Fmt(1, 12), Fmt(1, 32), Fmt(3, 16), Fmt(0, 16)}) {
        EXPECT_EQ(PcmToFloat(w, pcm, 16, c1, c2, FALSE), 0);
        EXPECT_EQ(FloatToPcm(w, 4, c1, c2, out), 0);
    }
}

TEST(Conversion, MeanRemoval)
{
    // 16-bit stereo: channel 1 constant, channel 2 a ramp; both have their mean removed.
    const WAVEFORMATEX w = Fmt(2, 16);
    std::vector<BYTE> pcm;
    // Each frame is written as channel 1 = 1000 and channel 2 = 0, 100, 200, 300, each as two
    // little-endian bytes.
    for (int i = 0; i < 4; ++i)
        for (int v : {1000, 100 * i}) {
            pcm.push_back(BYTE(v));
            pcm.push_back(BYTE(v >> 8));
        }
    float c1[4], c2[4];
    // FALSE removes the mean, so constant channel 1 becomes all zeros.
    ASSERT_EQ(PcmToFloat(w, pcm.data(), int(pcm.size()), c1, c2, FALSE), 4);
    const float step = 100.0f / 327.68f;
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        sum += float(100 * i) / 327.68f;
    // The mean is summed in float in the same order, so the exact comparison below holds.
    const float mean = sum / 4.0f;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c1[i], 0.0f);
        EXPECT_EQ(c2[i], float(100 * i) / 327.68f - mean);
    }
    EXPECT_NEAR(c2[3] - c2[0], 3 * step, 1e-4);

    // Mono with mean removal treats both arrays: channel 2 keeps its shape, loses its mean.
    const BYTE mono[8] = {};
    // The mean of {1, 2, 3, 6} is 3, so m2 becomes {-2, -1, 0, 3}; in mono with the mean removed
    // the second array is still processed.
    float m1[4], m2[4] = {1.0f, 2.0f, 3.0f, 6.0f};
    ASSERT_EQ(PcmToFloat(Fmt(1, 16), mono, 8, m1, m2, FALSE), 4);
    EXPECT_EQ(m2[0], -2.0f);
    EXPECT_EQ(m2[3], 3.0f);

    // No bytes: returns 0 and leaves the arrays untouched.
    float u1[1] = {5.0f}, u2[1] = {6.0f};
    // Zero bytes means zero frames, and the arrays keep their values.
    EXPECT_EQ(PcmToFloat(w, pcm.data(), 0, u1, u2, FALSE), 0);
    EXPECT_EQ(u1[0], 5.0f);
    EXPECT_EQ(u2[0], 6.0f);
}

// One channel of a stereo block is the array PcmToFloat writes for it, bit for bit, in every
// depth, with and without the mean, for lengths with every rest of the four-frame steps; the
// other channel's array, the frames beyond the block and what no stereo block is stay untouched.
TEST(Conversion, OneChannelOfStereoIsPcmToFloatsArray)
{
    // 6 × 1003 bytes is enough for 1003 stereo 24-bit frames of 6 bytes each.
    std::vector<BYTE> pcm(6 * 1003);
    std::uint32_t x = 12345u;
    for (BYTE& b : pcm) {
        // A linear congruential step fills the data with pseudo-random bytes taken from the top
        // byte of the state, so the data is the same on every run.
        x = x * 1664525u + 1013904223u;
        b = BYTE(x >> 24);
    }
    for (int bits : {8, 16, 24})
        for (int frames : {1003, 1002, 1001, 1000, 3})
            for (BOOL keepMean : {TRUE, FALSE})
                for (int channel : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << bits << " bit, " << frames << " frames, keep mean "
                                                    << keepMean << ", channel " << channel);
                    const WAVEFORMATEX w = Fmt(2, bits);
                    const int bytes = frames * 2 * (bits / 8);
                    // 1004 entries is one more than the largest frame count, and the 7.0 fill
                    // marks every entry that must stay untouched.
                    std::vector<float> both[2] = {std::vector<float>(1004, 7.0f), std::vector<float>(1004, 7.0f)};
                    ASSERT_EQ(PcmToFloat(w, pcm.data(), bytes, both[0].data(), both[1].data(), keepMean), frames);
                    std::vector<float> one(1004, 7.0f);
                    ASSERT_EQ(PcmChannelToFloat(w, pcm.data(), bytes, channel, one.data(), keepMean), frames);
                    // All 1004 floats are compared bit for bit, so the untouched tail must agree
                    // as well.
                    EXPECT_EQ(std::memcmp(one.data(), both[channel].data(), one.size() * sizeof(float)), 0);
                }
    float out[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    // PcmChannelToFloat refuses mono, 12-bit and 3-channel formats.
    for (auto w : {Fmt(1, 16), Fmt(2, 12), Fmt(3, 16)})
        EXPECT_EQ(PcmChannelToFloat(w, pcm.data(), 16, 0, out, FALSE), 0);
    // Channel index 2 is out of range for stereo, and 3 bytes are less than one 4-byte frame; both
    // give 0.
    EXPECT_EQ(PcmChannelToFloat(Fmt(2, 16), pcm.data(), 16, 2, out, FALSE), 0);
    EXPECT_EQ(PcmChannelToFloat(Fmt(2, 16), pcm.data(), 3, 0, out, FALSE), 0);
    // None of the refused calls wrote to out.
    EXPECT_EQ(out[0], 7.0f);
}

/*
 * Table-driven checks of the common helpers: splitting POSIX-style paths into name, folder, stem
 * and extension, aligning frame counts to a block size, ordering pairs, comparing header bytes,
 * and a millisecond tick that wraps every 10,000 seconds. Each test walks fixed inputs and
 * compares each helper's result with a stated expectation, reporting the failing input through
 * SCOPED_TRACE or a streamed message.
 */
#include "common/CommonFunctions.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(PathParts, TableOfPosixPaths)
{
    // Each row gives, for one path, the expected result of every helper. csv is the path after
    // ReplaceExtension with "csv", so a path with no extension gains ".csv".
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* noExt;
        const char* ext;
        const char* csv;
    } cases[] = {
        {"/data/level.csv", "level.csv", "/data", "/data/level", "csv", "/data/level.csv"},
        {"/data/rec_Ch1.CSV", "rec_Ch1.CSV", "/data", "/data/rec_Ch1", "CSV", "/data/rec_Ch1.csv"},
        {"/data/a.b.wav", "a.b.wav", "/data", "/data/a.b", "wav", "/data/a.b.csv"},
        {"/data/TAKE.WaV", "TAKE.WaV", "/data", "/data/TAKE", "WaV", "/data/TAKE.csv"},
        {"/data/take.wave", "take.wave", "/data", "/data/take", "wave", "/data/take.csv"},
        // A dot in a folder name starts no extension.
        {"/data/take.1/rec", "rec", "/data/take.1", "/data/take.1/rec", "", "/data/take.1/rec.csv"},
        {"/data/my.dir/", "", "/data/my.dir", "/data/my.dir/", "", "/data/my.dir/.csv"},
        // Hidden files: the leading dot is part of the name.
        {"/home/u/.name", ".name", "/home/u", "/home/u/.name", "", "/home/u/.name.csv"},
        {"/home/u/.cfg.wav", ".cfg.wav", "/home/u", "/home/u/.cfg", "wav", "/home/u/.cfg.csv"},
        {"rec.wav", "rec.wav", "", "rec", "wav", "rec.csv"},
        {"rec", "rec", "", "rec", "", "rec.csv"},
        {"/rec.wav", "rec.wav", "", "/rec", "wav", "/rec.csv"},
        {"c:level.csv", "c:level.csv", "", "c:level", "csv", "c:level.csv"},  // ':' separates nothing
        {"", "", "", "", "", ".csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileNamePart(c.path), c.name);
        EXPECT_EQ(GetFolderPart(c.path), c.folder);
        EXPECT_EQ(RemoveExtension(c.path), c.noExt);
        EXPECT_EQ(GetExtension(c.path), c.ext);
        EXPECT_EQ(ReplaceExtension(c.path, "csv"), c.csv);
        // A WAV file's name: the extension "wav" in any case, nothing longer.
        const std::string ext = c.ext;
        // The expected value is TRUE only for rows whose extension is exactly "wav" or "WaV", so
        // "wave", "CSV" and an empty extension must all give FALSE.
        EXPECT_EQ(HasWaveExtension(c.path), ext == "wav" || ext == "WaV" ? TRUE : FALSE);
    }
}

TEST(Frames, AlignToBlock)
{
    struct Case {
        WORD align;
        int64 in;
        int64 out;
    } cases[] = {{4, 1002, 1000}, {4, -7, -4}, {4, 0, 0}, {6, 6'000'000'007, 6'000'000'006},
                 {0, 12345, 0}, {1, -3, -3}, {3, 2, 0}};
    for (const Case& c : cases) {
        WAVEFORMATEX f;
        f.nBlockAlign = c.align;
        EXPECT_EQ(AlignToBlock(f, c.in), c.out) << c.align << " " << c.in;
    }
}

TEST(Ordering, SortPairAndCompareBytes)
{
    int a = 5, b = 3;
    SortPair(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    double x = 2.5, y = -1.0;
    SortPair(x, y);
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, 2.5);
    // Any comparison with NaN is false, so neither value may move: m stays 1 and n stays NaN.
    double n = std::nan(""), m = 1.0;
    SortPair(m, n);
    EXPECT_EQ(m, 1.0);
    EXPECT_TRUE(std::isnan(n));

    const unsigned char riff[] = {'R', 'I', 'F', 'F', 0x24, 0, 0, 0};
    struct Case {
        const char* tag;
        int n;
        int result;
    } cases[] = {{"RIFF", 4, 0}, {"RF64", 4, 1}, {"RIFX", 3, 0}, {"RIFX", 4, 1}, {"xxxx", 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CompareBytes(riff, c.tag, c.n), c.result) << c.tag << c.n;
}

TEST(TickClock, WrapsEvery10000Seconds)
{
    // Rounds 1.7e12 down to a multiple of 10,000,000 ms, then adds one period. The tick is the
    // time modulo that period, kept non-negative, so −1 gives 9,999,999 and 3e12 + 5 gives 5.
    const int64 wrap = 1'700'000'000'000LL - (1'700'000'000'000LL % 10'000'000) + 10'000'000;  // a multiple
    EXPECT_EQ(GetTickMsAt(wrap - 1), 9'999'999);
    EXPECT_EQ(GetTickMsAt(wrap), 0);
    EXPECT_EQ(GetTickMsAt(wrap + 999), 999);
    EXPECT_EQ(GetTickMsAt(-1), 9'999'999);
    EXPECT_EQ(GetTickMsAt(int64(3'000'000'000) * 1000 + 5), 5);  // past 2038
    const int t = GetTickMs();
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 10'000'000);
    const int64 m0 = GetMonotonicMs();
    EXPECT_GE(GetMonotonicMs(), m0);
    // minor starts at −1 so the check shows whether GetOSVersion writes it at all.
    int major = 0, minor = -1;
    GetOSVersion(major, minor);
    EXPECT_GE(major, 6);
    EXPECT_EQ(minor, 0);
}

}  // namespace

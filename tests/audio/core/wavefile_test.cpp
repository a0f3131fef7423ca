/*
 * Tests the WAV and RF64 header writers, the file checker and its refusal texts, repair of a
 * recording's header, the block readers, and interoperability with libsndfile in both directions.
 * Builder assembles little-endian RIFF byte layouts by hand, and the WaveFileTest fixture writes
 * them into a temporary folder for CheckWaveFile or reads bytes back. The program's own header is
 * always kWaveHeaderBytes (98) long, with a TIM8 time chunk at 74 and the data header at 90.
 * CheckWaveFile returns an accepted flag, a message and an info record with data offset, length,
 * time, format and an RF64 flag. The last test crosses the 4 GiB limit on sparse files.
 */
#include "audio/core/WaveConvert.h"
#include "audio/core/WaveFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The expected refusal texts are compared byte for byte, and each one embeds the refused value
// (12, 32, 32000, 6, 3, 0 or 3) taken from the file.
const char* const kMsgBits12 =
    "このファイルのデータビットは 12 bit です。\nMarvolet は 8 bit か 16 bit  か 24 bit のデータのみサポートしています。";
const char* const kMsgBits32 =
    "このファイルのデータビットは 32 bit です。\nMarvolet は 8 bit か 16 bit  か 24 bit のデータのみサポートしています。";
const char* const kMsgRate32000 =
    "このファイルのサンプリング周波数は 32000 Hzです。\nMarvolet は 192KHz, 96KHz 48KHz 44.1KHz, 22.05KHz 11.025KHz "
    "のサンプリング周波数のデータのみサポートしています。";
const char* const kMsgChannels6 =
    "このファイルのチャンネル数は 6 です。\nMarvolet は 1 チャンネルか 2 チャンネルのデータのみサポートしています。";
// The alignment texts also embed the alignment the format calls for: 4 bytes for stereo 16 bit and
// 2 bytes for mono 16 bit.
const char* const kMsgAlign3 =
    "このファイルのブロックアラインは 3 バイトです。\nMarvolet はチャンネル数 × ビット数 / 8 (4 バイト) "
    "のデータのみサポートしています。";
const char* const kMsgAlign0 =
    "このファイルのブロックアラインは 0 バイトです。\nMarvolet はチャンネル数 × ビット数 / 8 (2 バイト) "
    "のデータのみサポートしています。";
const char* const kMsgTag3 =
    "このファイルのデータ形式 (フォーマットタグ 3) には対応していません。\nMarvolet は PCM のデータのみサポートしています。";

// The sample rate defaults to 44100 and can be set for the rate-refusal case and the interop
// tests.
WAVEFORMATEX Fmt(int channels, int bits, DWORD rate = 44100)
{
    return MakePcmFormat(DWORD(rate), WORD(bits), WORD(channels));
}

// Little-endian byte builder for hand-made files: the reader's cases need chunk layouts of other
// programs and broken ones, which the tests' WAV writer (tests/support/WaveWriter.h), bound to
// the program's own header, does not make.
struct Builder {
    // Bytes collected so far; Done copies them, so the builder itself is never changed.
    Bytes b;
    // Exactly four characters are copied and no terminator, as a RIFF chunk ID needs.
    Builder& Tag(const char* t) { b.insert(b.end(), t, t + 4); return *this; }
    Builder& U16(unsigned v) { for (int i = 0; i < 2; ++i) b.push_back(BYTE(v >> (8 * i))); return *this; }
    Builder& U32(std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i))); return *this; }
    Builder& U64(std::uint64_t v) { for (int i = 0; i < 8; ++i) b.push_back(BYTE(v >> (8 * i))); return *this; }
    Builder& Raw(const Bytes& d) { b.insert(b.end(), d.begin(), d.end()); return *this; }
    Builder& Fill(std::size_t n, BYTE v) { b.insert(b.end(), n, v); return *this; }
    // A chunk with its pad byte.
    Builder& Chunk(const char* id, const Bytes& payload)
    {
        // The size field counts only the payload; the pad byte that follows is not included, so a
        // 5-byte payload takes 8 + 5 + 1 = 14 bytes.
        Tag(id).U32(std::uint32_t(payload.size())).Raw(payload);
        if (payload.size() & 1)
            b.push_back(0);
        return *this;
    }
    // Writes a 24-byte fmt chunk (8 bytes of header and 16 of body) taken from w; the tag defaults
    // to 1 and can be set, for example to 3, for refusal cases.
    Builder& Fmt16(const WAVEFORMATEX& w, WORD tag = 1)
    {
        Tag("fmt ").U32(16).U16(tag).U16(w.nChannels).U32(w.nSamplesPerSec).U32(w.nAvgBytesPerSec);
        return U16(w.nBlockAlign).U16(w.wBitsPerSample);
    }
    // Patches the RIFF size at 4 (file length less 8).
    Bytes Done()
    {
        Bytes out = b;
        // The RIFF size counts everything after its own field, which is the file length less 8.
        const std::uint32_t n = std::uint32_t(out.size() - 8);
        for (int i = 0; i < 4; ++i)
            out[4 + std::size_t(i)] = BYTE(n >> (8 * i));
        return out;
    }
};

// Deterministic sample bytes; i * 7 + 3 wraps modulo 256.
Bytes Samples(std::size_t n)
{
    Bytes d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = BYTE(i * 7 + 3);
    return d;
}

class WaveFileTest : public ::testing::Test {
protected:
    // Temporary folder that holds every file one test writes.
    testsupport::TempDir m_dir;
    std::string Path(const char* name) const { return m_dir.FilePath(name); }
    // Truncates and writes the file, then returns its full path.
    std::string Write(const char* name, const Bytes& bytes) const
    {
        const std::string p = Path(name);
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
    // Every Check call writes to the same t.wav, replacing the previous case's file.
    WaveCheckResult Check(const Bytes& bytes) const { return CheckWaveFile(Write("t.wav", bytes)); }
    static Bytes ReadAll(const std::string& path, std::size_t n, std::size_t at = 0)
    {
        Bytes b(n);
        std::ifstream f(path, std::ios::binary);
        f.seekg(std::streamoff(at));
        f.read(reinterpret_cast<char*>(b.data()), std::streamsize(n));
        // A read that stops at the end of the file returns fewer bytes instead of zero padding.
        b.resize(std::size_t(f.gcount()));
        return b;
    }
};

// A plain 44-byte-header file.
Bytes Plain(const WAVEFORMATEX& w, const Bytes& data)
{
    // 12 bytes of RIFF header, 24 of fmt and 8 of data header put the data at offset 44.
    return Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(w).Chunk("data", data).Done();
}

}  // namespace

// --- headers ---------------------------------------------------------------------------------

TEST(WaveHeader, BothFormsByteExact)
{
    // The extensible tag and cbSize 22 are given to show that the writer ignores them and writes
    // plain PCM with an 18-byte fmt and cbSize 0.
    WAVEFORMATEX w = Fmt(2, 16, 48000);
    w.wFormatTag = WAVE_FORMAT_EXTENSIBLE;  // written as plain PCM with no extra bytes
    w.cbSize = 22;
    const int64 t = 0x0123456789ABCDEFLL;
    const std::uint32_t data = 0x00ABCDEFu;
    auto fmt18 = [](Builder& b) {
        // PCM, 2 channels, 48000 Hz, 192000 bytes per second (48000 × 4), alignment 4, 16 bits,
        // cbSize 0.
        b.U16(1).U16(2).U32(48000).U32(192000).U16(4).U16(16).U16(0);
    };
    Builder riff;
    // The RIFF size is data + 90, which is the 98-byte header less 8.
    riff.Tag("RIFF").U32(data + 90).Tag("WAVE").Tag("fmt ").U32(18);
    fmt18(riff);
    // The layout is 12 + 26 (fmt) = 38, plus the 36-byte DUMY filler = 74, plus the 16-byte TIM8 =
    // 90, plus the 8-byte data header = 98. DUMY holds the place that ds64 takes in the RF64 form.
    riff.Tag("DUMY").U32(28).Fill(28, 0).Tag("TIM8").U32(8).U64(std::uint64_t(t)).Tag("data").U32(data);
    ASSERT_EQ(riff.b.size(), 98u);
    BYTE h[kWaveHeaderBytes];
    BuildWaveHeader(h, w, data, t);
    EXPECT_EQ(Bytes(h, h + 98), riff.b);
    EXPECT_EQ(std::memcmp(h + 74, "TIM8", 4), 0);
    EXPECT_EQ(std::memcmp(h + 90, "data", 4), 0);

    const int64 big = 0x123456789LL;
    Builder rf;
    // RF64 sets its 32-bit RIFF size to all ones; ds64 carries the 64-bit RIFF size (big + 90),
    // the data size (big), the sample count (big / 4 at alignment 4) and a table length of 0.
    rf.Tag("RF64").U32(0xFFFFFFFFu).Tag("WAVE").Tag("ds64").U32(28).U64(std::uint64_t(big + 90))
        .U64(std::uint64_t(big)).U64(std::uint64_t(big / 4)).U32(0).Tag("fmt ").U32(18);
    fmt18(rf);
    // The 32-bit data size is also all ones, which points a reader to ds64.
    rf.Tag("TIM8").U32(8).U64(std::uint64_t(t)).Tag("data").U32(0xFFFFFFFFu);
    ASSERT_EQ(rf.b.size(), 98u);
    BuildRf64Header(h, w, big, t);
    EXPECT_EQ(Bytes(h, h + 98), rf.b);
    // The RIFF size, data size and sample count sit at 20, 28 and 36; the table length at 44.
    EXPECT_EQ(h[20], BYTE(big + 90));
    EXPECT_EQ(h[28], BYTE(big));
    EXPECT_EQ(h[36], BYTE(big / 4));
    EXPECT_EQ(h[44], 0);

    // A block alignment of 0 counts (and is written) as 4.
    WAVEFORMATEX z = Fmt(2, 16);
    // With alignment 0 the sample count is 400 / 4 = 100. The fmt body starts at 56 (12 + 36 + 8),
    // and the alignment sits 12 bytes into it.
    z.nBlockAlign = 0;
    BuildRf64Header(h, z, 400, t);
    EXPECT_EQ(h[36], 100);
    EXPECT_EQ(h[56 + 12], 4);
}

TEST(WaveHeader, ChoiceOfForm)
{
    // The RIFF form holds as long as data + 98 stays below 4294967295: 4294967196 bytes of data
    // still fit, and one more byte needs RF64.
    EXPECT_FALSE(NeedsRf64(0));
    EXPECT_FALSE(NeedsRf64(4294967295LL - 98 - 1));
    EXPECT_TRUE(NeedsRf64(4294967295LL - 98));
    EXPECT_TRUE(NeedsRf64(int64(1) << 40));
}

// --- checking files --------------------------------------------------------------------------

TEST_F(WaveFileTest, OwnFileReadsBack)
{
    const Bytes data = Samples(4000);
    const std::string p = Path("own.wav");
    {
        CRawFile f;
        ASSERT_TRUE(f.Open(p, CRawFile::modeCreate));
        // The header is written with zero sizes first, and 3996 bytes (666 frames of 6) follow at
        // offset 98.
        ASSERT_TRUE(WriteWaveFileHeader(f, Fmt(2, 24, 96000), 0, 0));  // placeholder
        ASSERT_TRUE(f.WriteAt(kWaveHeaderBytes, data.data(), data.size() - 4));
    }
    WaveFileInfo rec;
    // The rewrite takes the data length from the file's size and stores the given time in TIM8;
    // rec reports what was written.
    ASSERT_TRUE(RewriteRecordHeader(p, Fmt(2, 24, 96000), 1700000000, rec));
    EXPECT_EQ(rec.llDataOffset, 98);
    EXPECT_EQ(rec.llDataLength, 3996);
    EXPECT_FALSE(rec.bRf64);

    const WaveCheckResult r = CheckWaveFile(p);
    ASSERT_TRUE(r.bAccepted) << r.strMessage;
    EXPECT_EQ(r.info.llDataOffset, 98);
    EXPECT_EQ(r.info.llDataLength, 3996);
    EXPECT_TRUE(r.info.bHasTime);
    EXPECT_EQ(r.info.tStart, 1700000000);
    EXPECT_EQ(r.info.wfx.nSamplesPerSec, 96000u);
    EXPECT_EQ(r.info.wfx.nBlockAlign, 6);
    EXPECT_EQ(r.info.wfx.wBitsPerSample, 24);
    EXPECT_FALSE(r.info.bRf64);

    // A file that does not exist cannot be rewritten.
    EXPECT_FALSE(RewriteRecordHeader(Path("missing.wav"), Fmt(2, 16), 0, rec));
}

TEST_F(WaveFileTest, HandMadeLayouts)
{
    const WAVEFORMATEX w = Fmt(2, 16);
    const Bytes data = Samples(400);
    // The "fmt data" text inside bext checks that tags are found by walking chunks, not by
    // matching text inside a chunk's payload.
    Bytes bext(602, 'b');
    std::memcpy(bext.data() + 10, "fmt data", 8);  // tag texts inside another chunk
    // The LIST payload carries "data" and "TIM8" texts at 100 and 200, which must not be taken for
    // chunks.
    Bytes list(12000, ' ');
    std::memcpy(list.data(), "INFOICMT", 8);
    std::memcpy(list.data() + 100, "data", 4);
    std::memcpy(list.data() + 200, "TIM8", 4);
    // An odd length of 5 forces a pad byte after the chunk.
    Bytes odd(5, 'x');

    struct Case {
        const char* name;
        Bytes file;
        int64 offset, length;
        bool hasTime;
        int64 stamp;
    };
    // Offsets worked out: TIME then TIM8 gives 12 + 24 + 12 + 16 + 8 = 72; bext gives 12 + 610 +
    // 24 + 8 = 654; the odd junk chunk gives 12 + 14 + 24 + 8 = 58. The clamp cases keep only
    // whole 4-byte frames, so 403 or 402 bytes give 400.
    const Case cases[] = {
        {"plain 44-byte header", Plain(w, data), 44, 400, false, 0},
        {"TIME then TIM8: the later one",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(w).Tag("TIME").U32(4).U32(0xF0000000u)
             .Tag("TIM8").U32(8).U64(5000000000ULL).Chunk("data", data).Done(),
         72, 400, true, 5000000000LL},
        {"TIM8 then TIME: the later one, unsigned",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(w).Tag("TIM8").U32(8).U64(7)
             .Tag("TIME").U32(4).U32(0xF0000000u).Chunk("data", data).Done(),
         72, 400, true, 0xF0000000LL},
        {"bext before fmt",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Chunk("bext", bext).Fmt16(w).Chunk("data", data).Done(),
         12 + 8 + 602 + 24 + 8, 400, false, 0},
        {"12 kB LIST with a data text before the data",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(w).Chunk("LIST", list).Chunk("data", data).Done(),
         12 + 24 + 8 + 12000 + 8, 400, false, 0},
        {"odd chunk with pad byte, time chunk after the data",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Chunk("junk", odd).Fmt16(w).Chunk("data", data)
             .Tag("TIM8").U32(8).U64(42).Done(),
         12 + 14 + 24 + 8, 400, true, 42},
        {"declared data past the file end: clamped to whole frames",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(w).Tag("data").U32(100000).Raw(Samples(403)).Done(),
         44, 400, false, 0},
        {"unfinished recording: data size 0, data is the last chunk",
         Builder().Tag("RIFF").U32(90).Tag("WAVE").Fmt16(w).Tag("data").U32(0).Raw(Samples(402)).b,
         44, 400, false, 0},
        {"empty data followed by a chunk",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(w).Tag("data").U32(0).Chunk("LIST", Bytes(20, 'a')).Done(),
         44, 0, false, 0},
        {"broken chunk sizes: byte scan finds the tags",
         Builder().Tag("RIFF").U32(0).Tag("WAVE").Tag("fmt ").U32(0x7FFFFFFF).U16(1).U16(2).U32(44100)
             .U32(176400).U16(4).U16(16).Chunk("data", data).Done(),
         44, 400, false, 0},
    };
    for (const auto& c : cases) {
        const WaveCheckResult r = Check(c.file);
        ASSERT_TRUE(r.bAccepted) << c.name << ": " << r.strMessage;
        EXPECT_EQ(r.info.llDataOffset, c.offset) << c.name;
        EXPECT_EQ(r.info.llDataLength, c.length) << c.name;
        EXPECT_EQ(bool(r.info.bHasTime), c.hasTime) << c.name;
        if (c.hasTime) {
            EXPECT_EQ(r.info.tStart, c.stamp) << c.name;
        }
        EXPECT_EQ(r.info.wfx.nChannels, 2) << c.name;
        // cbSize is reported as 0 in every accepted case.
        EXPECT_EQ(r.info.wfx.cbSize, 0) << c.name;
    }
}

TEST_F(WaveFileTest, Rf64Lengths)
{
    const WAVEFORMATEX w = Fmt(1, 16);
    const Bytes data = Samples(1000);
    // Builds a mono 16-bit RF64 file, with or without ds64, followed by 1000 data bytes; frames
    // are 2 bytes.
    auto rf64 = [&](bool withDs64, std::uint64_t ds64Data, std::uint32_t dataSize) {
        Builder b;
        b.Tag("RF64").U32(0xFFFFFFFFu).Tag("WAVE");
        if (withDs64)
            b.Tag("ds64").U32(28).U64(0).U64(ds64Data).U64(0).U32(0);
        b.Fmt16(w).Tag("data").U32(dataSize).Raw(data);
        return b.b;
    };
    struct Case { const char* name; Bytes file; int64 length; };
    // The ds64 size is used only when the data field is all ones, a smaller data field wins, a
    // size past the file's end is cut to the 1000 bytes present, and without ds64 the 1001
    // trailing bytes give 1000 in whole frames.
    const Case cases[] = {
        {"size from ds64", rf64(true, 600, 0xFFFFFFFFu), 600},
        {"data size smaller than all ones wins", rf64(true, 600, 300), 300},
        {"ds64 beyond the file: clamped", rf64(true, 1ULL << 40, 0xFFFFFFFFu), 1000},
        {"no ds64: the rest of the file in whole frames", [&] { Bytes f = rf64(false, 0, 0xFFFFFFFFu); f.push_back(9); return f; }(), 1000},
    };
    for (const auto& c : cases) {
        const WaveCheckResult r = Check(c.file);
        ASSERT_TRUE(r.bAccepted) << c.name << ": " << r.strMessage;
        EXPECT_TRUE(r.info.bRf64) << c.name;
        EXPECT_EQ(r.info.llDataLength, c.length) << c.name;
    }
}

TEST_F(WaveFileTest, ExtensibleFormat)
{
    auto wavex = [](const BYTE sub0) {
        Builder b;
        // A 40-byte extensible fmt: tag 0xFFFE, 2 channels, 48000 Hz, alignment 6, 24 bits, cbSize
        // 22, 24 valid bits, channel mask 3, and a subformat whose first word is sub0.
        b.Tag("RIFF").U32(0).Tag("WAVE").Tag("fmt ").U32(40).U16(0xFFFE).U16(2).U32(48000).U32(288000)
            .U16(6).U16(24).U16(22).U16(24).U32(3).U16(sub0).U16(0).U16(0).U16(0x10);
        b.Raw({0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}).Chunk("data", Samples(60));
        return b.Done();
    };
    const WaveCheckResult pcm = Check(wavex(1));
    ASSERT_TRUE(pcm.bAccepted) << pcm.strMessage;
    EXPECT_EQ(pcm.info.wfx.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(pcm.info.wfx.cbSize, 0);
    // 12 bytes of RIFF header and 48 bytes of fmt chunk, then the 8-byte data header, put the data
    // at 68.
    EXPECT_EQ(pcm.info.llDataOffset, 12 + 48 + 8);
    const WaveCheckResult flt = Check(wavex(3));
    EXPECT_FALSE(flt.bAccepted);
    // The refusal names the outer tag 65534 (0xFFFE), not the subformat's word.
    EXPECT_EQ(flt.strMessage, "このファイルのデータ形式 (フォーマットタグ 65534) には対応していません。\n"
                              "Marvolet は PCM のデータのみサポートしています。");
}

TEST_F(WaveFileTest, RefusalsWithTheirTexts)
{
    const Bytes data = Samples(64);
    WAVEFORMATEX b12 = Fmt(1, 16), b32 = Fmt(1, 32), r32k = Fmt(2, 16, 32000), ch6 = Fmt(6, 16);
    b12.wBitsPerSample = 12;
    WAVEFORMATEX align3 = Fmt(2, 16), align0 = Fmt(1, 16);
    align3.nBlockAlign = 3;
    align0.nBlockAlign = 0;
    struct Case { const char* name; Bytes file; std::string text; };
    const Case cases[] = {
        {"12 bit", Plain(b12, data), kMsgBits12},
        {"32 bit", Plain(b32, data), kMsgBits32},
        {"32000 Hz", Plain(r32k, data), kMsgRate32000},
        {"6 channels", Plain(ch6, data), kMsgChannels6},
        {"block alignment 3", Plain(align3, data), kMsgAlign3},
        {"block alignment 0", Plain(align0, data), kMsgAlign0},
        {"float tag", Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(Fmt(1, 16), 3).Chunk("data", data).Done(), kMsgTag3},
        {"no RIFF", Bytes{'R', 'I', 'F'}, "RIFF タグが見つかりませんでした。"},
        {"no fmt", Builder().Tag("RIFF").U32(0).Tag("WAVE").Chunk("data", data).Done(), "fmt タグが見つかりませんでした。"},
        {"no data", Builder().Tag("RIFF").U32(0).Tag("WAVE").Fmt16(Fmt(1, 16)).Chunk("LIST", data).Done(), "data 部がありません。"},
    };
    for (const auto& c : cases) {
        const WaveCheckResult r = Check(c.file);
        EXPECT_FALSE(r.bAccepted) << c.name;
        EXPECT_EQ(r.strMessage, c.text) << c.name;
        // Every refusal comes with MB_OK as its box type.
        EXPECT_EQ(r.nBoxType, MB_OK) << c.name;
    }
    // A file that cannot be opened is refused without a message.
    const WaveCheckResult none = CheckWaveFile(Path("missing.wav"));
    EXPECT_FALSE(none.bAccepted);
    EXPECT_TRUE(none.strMessage.empty());
    EXPECT_FALSE(CheckWaveFile(m_dir.Path()).bAccepted);  // a folder
}

TEST_F(WaveFileTest, AHeaderCutShortAndAFileThatCannotBeOpenedSayWhy)
{
    BYTE h[kWaveHeaderBytes];
    // A full program header; each cut below leaves fewer than its 98 bytes.
    BuildWaveHeader(h, Fmt(2, 16), 0, 0);
    for (std::size_t cut : {16u, 20u, 30u, 35u}) {
        const WaveCheckResult r = Check(Bytes(h, h + cut));
        EXPECT_FALSE(r.bAccepted) << cut;
        // The message embeds the length of the cut file.
        EXPECT_EQ(r.strMessage, "このファイルのヘッダーは途中で切れています (ファイルの長さ " + std::to_string(cut) +
                                    " バイト)。\nWAVE ファイルとして読めません。")
            << cut;
    }
    // The reason of a failed open goes with the result, and into its message.
    ::mkfifo(Path("x.wav").c_str(), 0666);
    const struct {
        std::string path;
        int error;
    } opens[] = {{Path("missing.wav"), ENOENT}, {m_dir.Path(), EISDIR}, {Path("x.wav"), platform::kErrorNotRegularFile}};
    for (const auto& o : opens) {
        const WaveCheckResult r = CheckWaveFile(o.path);
        EXPECT_FALSE(r.bAccepted) << o.path;
        EXPECT_TRUE(r.strMessage.empty()) << o.path;
        EXPECT_EQ(r.nError, o.error) << o.path;
    }
    // The open-failure text consists of a fixed line, the path and the platform's text for the
    // error.
    EXPECT_EQ(OpenFailedText("/a/b.wav", ENOENT), "ファイルを開けませんでした。\n/a/b.wav\n" + platform::ErrorText(ENOENT));
}

TEST_F(WaveFileTest, ARecordingLeftWithoutItsFinalHeaderIsFoundAndGetsItsSizes)
{
    const WAVEFORMATEX w = Fmt(2, 16);
    const Bytes data = Samples(10003);  // 2500 frames and a part of one
    // Writes a stereo 16-bit recording with the time 1700000123, holding the first bytes of data,
    // with the header's data size set to declared.
    const auto Recording = [&](DWORD declared, std::size_t bytes) {
        const std::string path = Path("rec.wav");
        EXPECT_TRUE(testsupport::WriteWaveFile(path, w, Bytes(data.begin(), data.begin() + std::ptrdiff_t(bytes)),
                                               {.tStart = 1700000123, .headerDataBytes = declared}));
        return path;
    };
    const struct {
        const char* name;
        DWORD declared;
        std::size_t bytes;
        bool behind;
    } cases[] = {
        {"start placeholder", 0, 10003, true},
        {"header a second behind", 4000, 10003, true},
        {"finished", 10000, 10000, false},
        {"a part of a frame past the end", 10000, 10003, false},
        {"no data", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Recording(c.declared, c.bytes);
        EXPECT_EQ(RecordHeaderBehind(path), c.behind ? TRUE : FALSE);
        if (!c.behind)
            continue;
        // The repair sets the data size to the 2500 whole frames (10000 bytes), keeps the time and
        // truncates the file.
        ASSERT_TRUE(RepairRecordHeader(path));
        EXPECT_FALSE(RecordHeaderBehind(path));
        const WaveCheckResult r = CheckWaveFile(path);
        ASSERT_TRUE(r.bAccepted);
        EXPECT_EQ(r.info.llDataLength, 10000);
        EXPECT_EQ(r.info.tStart, 1700000123);
        const Bytes head = ReadAll(path, 8);
        // The RIFF size is read as little endian and must be 10000 + 90.
        EXPECT_EQ(head[4] | head[5] << 8 | head[6] << 16 | head[7] << 24, 10000 + 90);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 98 + 10000);  // the part of a frame is cut off
        SF_INFO info{};
        // libsndfile must also find 2500 frames in the repaired file.
        SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr);
        EXPECT_EQ(info.frames, 2500);
        sf_close(sf);
    }
    // A finished take a tagging tool appended a chunk to (of odd length, its pad missing) has
    // nothing left behind.
    const std::string tagged = Recording(10000, 10000);
    {
        std::ofstream f(tagged, std::ios::binary | std::ios::app);
        // 13 bytes: LIST, a size of 5 and five payload bytes, with no pad byte.
        f.write("LIST\x05\0\0\0INFOx", 13);
    }
    EXPECT_FALSE(RecordHeaderBehind(tagged));
    // A file of another layout with bytes after its data is no recording of ours.
    Bytes other = Plain(w, Samples(400));
    // A 44-byte-header file with 100 zero bytes after its data is not in the program's own layout,
    // so it is never reported as behind.
    other.insert(other.end(), 100, 0);
    EXPECT_FALSE(RecordHeaderBehind(Write("other.wav", other)));
    EXPECT_FALSE(RecordHeaderBehind(Path("missing.wav")));
}

TEST_F(WaveFileTest, OpenDataFileKeepsTheFileOpen)
{
    const std::string p = Write("d.wav", Plain(Fmt(2, 16), Samples(400)));
    CRawFile f;
    // OpenDataFile checks the file against the given format and leaves f open on acceptance.
    const WaveCheckResult r = OpenDataFile(f, p, Fmt(2, 16));
    ASSERT_TRUE(r.bAccepted);
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(r.info.llDataOffset, 44);
    EXPECT_EQ(r.info.llDataLength, 400);
    const std::string bad = Write("x.wav", Bytes(64, 'x'));
    const WaveCheckResult b = OpenDataFile(f, bad, Fmt(2, 16));
    EXPECT_FALSE(b.bAccepted);
    EXPECT_TRUE(b.strMessage.empty());
    // On a refusal f ends closed and the message is empty.
    EXPECT_FALSE(f.IsOpen());
}

// --- readers ---------------------------------------------------------------------------------

TEST_F(WaveFileTest, ReadBlockAndReadBytesZeroFillAndStayInTheBuffer)
{
    const Bytes data = Samples(8000);
    const std::string p = Write("r.wav", Plain(Fmt(2, 16), data));
    constexpr int kBlock = 4096;
    Bytes buf(kBlock + 64, 0xAA);

    // 100 bytes before the end: the full block count, the rest zero.
    EXPECT_EQ(ReadWaveBlock(p, 44, 8000, 7900, kBlock, buf.data(), kBlock), kBlock);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 100, data.begin() + 7900));
    EXPECT_TRUE(std::all_of(buf.begin() + 100, buf.begin() + kBlock, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(buf[kBlock], 0xAA);

    // At the end and with an unreadable file: 0, the whole buffer zeroed.
    std::fill(buf.begin(), buf.end(), 0xAA);
    // At the end of the data the whole buffer (kBlock + 10 bytes) is zeroed, not only the block.
    EXPECT_EQ(ReadWaveBlock(p, 44, 8000, 8000, kBlock, buf.data(), kBlock + 10), 0);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.begin() + kBlock + 10, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(buf[kBlock + 10], 0xAA);
    std::fill(buf.begin(), buf.end(), 0xAA);
    EXPECT_EQ(ReadWaveBlock(Path("missing.wav"), 44, 8000, 0, kBlock, buf.data(), kBlock), 0);
    EXPECT_EQ(buf[0], 0);

    // A block larger than the buffer is cut to the buffer.
    std::fill(buf.begin(), buf.end(), 0xAA);
    // A 1 MiB block is cut to the 1000-byte buffer, and the byte after it is left alone.
    EXPECT_EQ(ReadWaveBlock(p, 44, 8000, 0, 1 << 20, buf.data(), 1000), 1000);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 1000, data.begin()));
    EXPECT_EQ(buf[1000], 0xAA);

    // A data length longer than the file: the short read is zero-filled.
    std::fill(buf.begin(), buf.end(), 0xAA);
    // The declared 100000 bytes exceed the file, so at 7000 only 1000 bytes are real and the rest
    // are zero.
    EXPECT_EQ(ReadWaveBlock(p, 44, 100000, 7000, kBlock, buf.data(), kBlock), kBlock);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 1000, data.begin() + 7000));
    EXPECT_EQ(buf[1000], 0);

    // ReadBytes returns what it read and zeroes the rest of the count only.
    std::fill(buf.begin(), buf.end(), 0xAA);
    // At 7990, 10 bytes remain: 10 are returned, bytes 10..49 are zeroed and byte 50 is left
    // alone.
    EXPECT_EQ(ReadWaveBytes(p, 44, 8000, 7990, 50, buf.data(), int(buf.size())), 10);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 10, data.begin() + 7990));
    EXPECT_TRUE(std::all_of(buf.begin() + 10, buf.begin() + 50, [](BYTE b) { return b == 0; }));
    EXPECT_EQ(buf[50], 0xAA);
    EXPECT_EQ(ReadWaveBytes(p, 44, 8000, 8000, 50, buf.data(), int(buf.size())), 0);
    // A position at the end or before the start reads nothing.
    EXPECT_EQ(ReadWaveBytes(p, 44, 8000, -4, 50, buf.data(), int(buf.size())), 0);
    std::fill(buf.begin(), buf.end(), 0xAA);
    // A count of 5000 is cut to the buffer size of 20.
    EXPECT_EQ(ReadWaveBytes(p, 44, 8000, 0, 5000, buf.data(), 20), 20);
    EXPECT_EQ(buf[20], 0xAA);
}

// --- an independent reader: libsndfile ----------------------------------------------------------

namespace {

struct SndCase {
    const char* name;
    int format;
    int channels;
    int bits;
    bool extras;  // add strings (LIST), a bext and a custom chunk
};

// Sample code of frame i, channel c, within the depth's range.
int CodeAt(int i, int c, int bits)
{
    // range is 2^(bits - 1), so the codes run from -range to range - 1, for example -128..127 at 8
    // bits.
    const int range = 1 << (bits - 1);
    // The unsigned multiply wraps; the remainder modulo 2 × range spreads codes over the full
    // range for every frame and channel.
    return ((i * 2654435761u + unsigned(c) * 40503u) % unsigned(2 * range)) - range;
}

Bytes ExpectedBytes(int frames, int channels, int bits)
{
    Bytes b;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const int v = CodeAt(i, c, bits);
            // 8-bit WAV samples are unsigned, so the code is offset by 128; the other depths store
            // two's complement in little-endian order.
            if (bits == 8)
                b.push_back(BYTE(v + 128));
            else
                for (int k = 0; k < bits / 8; ++k)
                    b.push_back(BYTE(unsigned(v) >> (8 * k)));
        }
    return b;
}

}  // namespace

TEST_F(WaveFileTest, FilesWrittenByLibsndfileAreRead)
{
    const SndCase cases[] = {
        {"8 bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8, false},
        {"16 bit stereo with chunks", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 16, true},
        {"24 bit mono with chunks", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 24, true},
        {"24 bit stereo extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 24, false},
        {"16 bit stereo RF64 with chunks", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, 16, true},
    };
    constexpr int kFrames = 1001;
    for (const auto& c : cases) {
        const std::string p = Path("snd.wav");
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = c.channels;
        info.format = c.format;
        SNDFILE* sf = sf_open(p.c_str(), SFM_WRITE, &info);
        ASSERT_NE(sf, nullptr) << c.name << ": " << sf_strerror(nullptr);
        SF_BROADCAST_INFO bext{};
        char custom[] = "custom chunk payload";
        SF_CHUNK_INFO chunk{};
        if (c.extras) {
            // The title and the bext description contain tag texts, to check that text inside
            // chunks is never taken for a tag.
            sf_set_string(sf, SF_STR_TITLE, "data fmt TIM8 text");
            sf_set_string(sf, SF_STR_COMMENT, "a comment");
            std::strcpy(bext.description, "data");
            sf_command(sf, SFC_SET_BROADCAST_INFO, &bext, sizeof bext);
            std::strcpy(chunk.id, "CUST");
            chunk.id_size = 4;
            chunk.datalen = sizeof custom;
            chunk.data = custom;
            sf_set_chunk(sf, &chunk);
        }
        std::vector<int> s;
        for (int i = 0; i < kFrames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                s.push_back(int(unsigned(CodeAt(i, ch, c.bits)) << (32 - c.bits)));
        ASSERT_EQ(sf_writef_int(sf, s.data(), kFrames), kFrames) << c.name;
        sf_close(sf);

        const WaveCheckResult r = CheckWaveFile(p);
        ASSERT_TRUE(r.bAccepted) << c.name << ": " << r.strMessage;
        EXPECT_EQ(r.info.wfx.nChannels, c.channels) << c.name;
        EXPECT_EQ(r.info.wfx.wBitsPerSample, c.bits) << c.name;
        EXPECT_EQ(r.info.wfx.nSamplesPerSec, 48000u) << c.name;
        const int align = c.channels * c.bits / 8;
        EXPECT_EQ(r.info.llDataLength, int64(kFrames) * align) << c.name;
        // Only the RF64 container may set bRf64.
        EXPECT_EQ(bool(r.info.bRf64), (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) << c.name;
        // The bytes at the data offset are the samples written.
        EXPECT_EQ(ReadAll(p, std::size_t(kFrames) * align, std::size_t(r.info.llDataOffset)),
                  ExpectedBytes(kFrames, c.channels, c.bits)) << c.name;
    }
}

TEST_F(WaveFileTest, FilesWrittenHereAreReadByLibsndfile)
{
    struct Case { int channels, bits, subtype; };
    const Case cases[] = {{1, 8, SF_FORMAT_PCM_U8}, {2, 16, SF_FORMAT_PCM_16}, {2, 24, SF_FORMAT_PCM_24}};
    for (const auto& c : cases) {
        const WAVEFORMATEX w = Fmt(c.channels, c.bits, 22050);
        const int frames = 777;
        const Bytes pcm = ExpectedBytes(frames, c.channels, c.bits);
        const std::string p = Path("mine.wav");
        {
            CRawFile f;
            ASSERT_TRUE(f.Open(p, CRawFile::modeCreate));
            // The header is given the true data length and the time 1234, so the file is complete
            // without a rewrite.
            ASSERT_TRUE(WriteWaveFileHeader(f, w, int64(pcm.size()), 1234));
            ASSERT_TRUE(f.WriteAt(kWaveHeaderBytes, pcm.data(), pcm.size()));
        }
        SF_INFO info{};
        SNDFILE* sf = sf_open(p.c_str(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.subtype);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.samplerate, 22050);
        EXPECT_EQ(info.frames, frames);
        std::vector<int> s(std::size_t(frames * c.channels));
        EXPECT_EQ(sf_readf_int(sf, s.data(), frames), frames);
        // s[1] is frame 0 channel 1 in stereo and frame 1 channel 0 in mono; 1 / channels and 1 %
        // channels pick the same sample.
        EXPECT_EQ(s[1], int(unsigned(CodeAt(1 / c.channels, 1 % c.channels, c.bits)) << (32 - c.bits)));
        EXPECT_EQ(s.back(), int(unsigned(CodeAt(frames - 1, c.channels - 1, c.bits)) << (32 - c.bits)));
        sf_close(sf);
    }
}

// --- the 4 GiB boundary, on sparse files ------------------------------------------------------

TEST_F(WaveFileTest, RecordingHeaderAtTheFourGigabyteBoundary)
{
    const WAVEFORMATEX w = Fmt(1, 8);
    struct Case { int64 fileLength; bool rf64; const char* tag; };
    // Data lengths are 4294967196 and 4294967197 bytes (file length less 98), just either side of
    // the RF64 limit.
    const Case cases[] = {{4294967294LL, false, "RIFF"}, {4294967295LL, true, "RF64"}};
    for (const auto& c : cases) {
        const std::string p = Path("big.wav");
        {
            CRawFile f;
            ASSERT_TRUE(f.Open(p, CRawFile::modeCreate));
            ASSERT_TRUE(WriteWaveFileHeader(f, w, 0, 0));
            const BYTE last = 0x55;
            // Writing only the last byte leaves a sparse file whose length is set but which
            // occupies little space.
            ASSERT_TRUE(f.WriteAt(c.fileLength - 1, &last, 1));
        }
        struct stat st {};
        ASSERT_EQ(stat(p.c_str(), &st), 0);
        // st_blocks counts 512-byte units; more than 1 GiB allocated means the holes were filled,
        // so the test skips.
        if (int64(st.st_blocks) * 512 > (int64(1) << 30))
            GTEST_SKIP() << "the file system has no sparse files";
        WaveFileInfo rec;
        ASSERT_TRUE(RewriteRecordHeader(p, w, 99, rec));
        EXPECT_EQ(bool(rec.bRf64), c.rf64);
        const Bytes head = ReadAll(p, 98);
        EXPECT_EQ(std::memcmp(head.data(), c.tag, 4), 0);
        const int64 dataBytes = c.fileLength - 98;

        const WaveCheckResult r = CheckWaveFile(p);
        ASSERT_TRUE(r.bAccepted) << r.strMessage;
        EXPECT_EQ(r.info.llDataOffset, 98);
        EXPECT_EQ(r.info.llDataLength, dataBytes);
        EXPECT_EQ(r.info.tStart, 99);
        BYTE b[4] = {1, 1, 1, 1};
        // Reading 4 bytes from the last data byte gets the written 0x55, and the 3 bytes past the
        // end are zero-filled.
        EXPECT_EQ(ReadWaveBlock(p, r.info.llDataOffset, r.info.llDataLength, dataBytes - 1, 4, b, 4), 4);
        EXPECT_EQ(b[0], 0x55);
        EXPECT_EQ(b[1], 0);

        SF_INFO info{};
        SNDFILE* sf = sf_open(p.c_str(), SFM_READ, &info);
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, c.rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV);
        // Mono 8-bit frames are 1 byte, so the frame count equals the data length.
        EXPECT_EQ(info.frames, dataBytes);
        sf_close(sf);
        // The file is removed so that the next case starts from a new empty file.
        std::remove(p.c_str());
    }
}

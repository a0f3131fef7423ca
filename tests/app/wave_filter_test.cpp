// The live digital filter's decisions and the filtered monitor: which blocks are filtered with
// which design, the panel title, silent channels, the playback and saving pair, and the monitor
// file played behind the capture.
#include "WaveWndFixture.h"

#include "audio/ProgressSink.h"
#include "audio/core/WaveConvert.h"
#include "common/IIRFilterObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace wavewnd_test;

namespace {

std::vector<float> Tone(int n, double f, double rate, double amp)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = float(amp * std::sin(2.0 * M_PI * f * i / rate));
    return v;
}

// What a freshly designed filter makes of a block.
std::vector<float> Reference(const std::vector<float>& in, float f1, float f2, float fs)
{
    CIIRFilterObj filter;
    EXPECT_TRUE(filter.Setup(f1, f2, fs));
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = float(filter.Filter(double(in[i])));
    return out;
}

bool Same(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class FilterTest : public WaveWndTest {
protected:
    void SetUp() override
    {
        WaveWndTest::SetUp();
        Wave().m_dlgFilter.m_onTitle = [this](const std::string& t) { m_titles.push_back(t); };
    }
    void TearDown() override
    {
        Wave().m_dlgFilter.m_onTitle = nullptr;
        WaveWndTest::TearDown();
    }
    std::vector<std::string> m_titles;
};

}  // namespace

TEST_F(FilterTest, TheLiveFilterDecidesPerBlockAndNeverRunsOnAStaleDesign)
{
    CWaveWnd& w = Wave();
    w.m_wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<float> tone = Tone(4096, 1500.0, 44100.0, 50.0);
    const struct Row {
        const char* name;
        int enable, f1, f2;
        double level;
        const char* title;  // null: the title does not change
        bool filtered;      // by a fresh design of f1, f2
    } rows[] = {
        {"off", 0, 1000, 2000, 1.0, nullptr, false},
        {"cut-offs 5 Hz apart", 1, 1000, 1005, 1.0, nullptr, false},
        {"a band over everything", 1, 5, 22045, 1.0, nullptr, false},
        {"band-stop, first block", 1, 1000, 2000, 1.0, "Digital Filter OK", true},
        {"tolerance only", 1, 1000, 2000, 0.5, "Digital Filter OK", true},
        {"a design that fails", 1, 1000, 1040, 0.5, "Digital Filter NG", false},
        {"low-pass", 1, 0, 3000, 0.5, "Digital Filter OK", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        w.m_dlgFilter.m_bEnable = r.enable;
        w.m_dlgFilter.m_nFreq1 = r.f1;
        w.m_dlgFilter.m_nFreq2 = r.f2;
        w.m_dlgFilter.m_dCutoffLevel = r.level;
        m_titles.clear();
        std::vector<float> ch1 = tone, ch2(tone.size(), 0.0f);
        w.DigitalFilter(int(tone.size()), ch1.data(), ch2.data());
        if (r.filtered)
            EXPECT_TRUE(Same(ch1, Reference(tone, float(r.f1), float(r.f2), 44100.0f)));
        else
            EXPECT_TRUE(Same(ch1, tone));
        // A silent channel stays bit-identical and its filter does not run.
        EXPECT_TRUE(std::all_of(ch2.begin(), ch2.end(), [](float v) { return v == 0.0f && !std::signbit(v); }));
        EXPECT_EQ(w.m_iirLive[1].m_sec[0].s1, 0.0);
        if (r.title) {
            ASSERT_EQ(m_titles.size(), 1u);
            EXPECT_EQ(m_titles[0], r.title);
        } else {
            EXPECT_TRUE(m_titles.empty());
        }
        if (r.title) {
            // The applied copy follows the settings; all four filters share the outcome.
            EXPECT_EQ(w.m_dlgFilterApplied.m_nFreq1, r.f1);
            EXPECT_EQ(w.m_dlgFilterApplied.m_dCutoffLevel, r.level);
            for (const CIIRFilterObj* f : {&w.m_iirLive[1], &w.m_iirPlay[0], &w.m_iirPlay[1]})
                EXPECT_EQ(f->IsOn(), w.m_iirLive[0].IsOn());
        }
    }

    // The next block of an unchanged setting runs on from the state the last one left.
    w.m_dlgFilter.m_nFreq1 = 1000;
    w.m_dlgFilter.m_nFreq2 = 2000;
    std::vector<float> a = tone, b = tone, z(tone.size(), 0.0f);
    w.DigitalFilter(int(a.size()), a.data(), z.data());
    w.DigitalFilter(int(b.size()), b.data(), z.data());
    std::vector<float> both = tone;
    both.insert(both.end(), tone.begin(), tone.end());
    const std::vector<float> ref = Reference(both, 1000.0f, 2000.0f, 44100.0f);
    EXPECT_TRUE(Same(b, std::vector<float>(ref.begin() + std::ptrdiff_t(tone.size()), ref.end())));
    // A new rate designs again.
    w.m_wfx = MakePcmFormat(48000, 16, 2);
    std::vector<float> c = tone;
    w.DigitalFilter(int(c.size()), c.data(), z.data());
    EXPECT_EQ(w.m_nFilterRate, 48000);
    EXPECT_TRUE(Same(c, Reference(tone, 1000.0f, 2000.0f, 48000.0f)));
}

TEST_F(FilterTest, ThePlaybackAndSavingPairFilterPcmInPlace)
{
    CWaveWnd& w = Wave();
    w.m_wfx = MakePcmFormat(44100, 16, 1);
    const std::vector<float> tone = Tone(1024, 1500.0, 44100.0, 50.0);
    std::vector<BYTE> pcm(2048);
    FloatToPcm(w.m_wfx, 1024, tone.data(), nullptr, pcm.data());
    w.m_dlgFilter.m_bEnable = 1;
    w.m_dlgFilter.m_nFreq1 = 1000;
    w.m_dlgFilter.m_nFreq2 = 2000;

    // Played blocks only with "play" on.
    std::vector<BYTE> played = pcm;
    w.FilterPlayBlock(played.data(), int(played.size()));
    EXPECT_EQ(played, pcm);
    w.m_dlgFilter.m_bPlay = 1;
    w.FilterPlayBlock(played.data(), int(played.size()));
    std::vector<float> in(1024), dummy(1024);
    PcmToFloat(w.m_wfx, pcm.data(), 2048, in.data(), dummy.data(), TRUE);
    std::vector<BYTE> expected(2048);
    const std::vector<float> ref = Reference(in, 1000.0f, 2000.0f, 44100.0f);
    FloatToPcm(w.m_wfx, 1024, ref.data(), nullptr, expected.data());
    EXPECT_EQ(played, expected);

    // A saved chunk that is first and last starts and ends on a reset pair: twice the same.
    w.m_dlgFilter.m_bPlay = 0;
    std::vector<BYTE> s1 = pcm, s2 = pcm;
    w.FilterSaveBlock(int(s1.size()), s1.data(), 3);
    w.FilterSaveBlock(int(s2.size()), s2.data(), 3);
    EXPECT_EQ(s1, expected);
    EXPECT_EQ(s2, expected);
    // Switched off, nothing changes.
    w.m_dlgFilter.m_bEnable = 0;
    std::vector<BYTE> s3 = pcm;
    w.FilterSaveBlock(int(s3.size()), s3.data(), 3);
    EXPECT_EQ(s3, pcm);

    // A stereo chunk: each channel through its own filter, as one sample after the other would.
    w.m_dlgFilter.m_bEnable = 1;
    w.m_wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<float> low = Tone(1500, 900.0, 44100.0, 70.0), high = Tone(1500, 1700.0, 44100.0, 40.0);
    std::vector<BYTE> stereo(6000), want(6000);
    FloatToPcm(w.m_wfx, 1500, low.data(), high.data(), stereo.data());
    std::vector<float> l(1500), r(1500);
    PcmToFloat(w.m_wfx, stereo.data(), 6000, l.data(), r.data(), TRUE);
    const std::vector<float> lf = Reference(l, 1000.0f, 2000.0f, 44100.0f);
    const std::vector<float> rf = Reference(r, 1000.0f, 2000.0f, 44100.0f);
    FloatToPcm(w.m_wfx, 1500, lf.data(), rf.data(), want.data());
    w.FilterSaveBlock(int(stereo.size()), stereo.data(), 3);
    EXPECT_EQ(stereo, want);
}

TEST_F(FilterTest, TheFilteredMonitorPlaysTheFilteredInputEightBuffersBehind)
{
    const int B = 12288;  // 2048 frames of 24-bit stereo
    const std::vector<BYTE> source = Pattern(std::size_t(B) * 60, 11);
    ASSERT_TRUE(OpenIn(192000, 24, 1, source));
    ASSERT_TRUE(Wave().StartMonitor());
    Buffers(20);
    EXPECT_EQ(Wave().m_hWaveOut, nullptr);
    Wave().m_dlgFilter.m_bEnable = 1;
    Wave().m_dlgFilter.m_bPlay = 1;
    Buffers(1);  // the capture's 21st buffer starts the monitor at 21 - 8 buffers
    ASSERT_NE(Wave().m_hWaveOut, nullptr);
    EXPECT_EQ(Wave().m_bFilterPlaying, 1);
    EXPECT_EQ(Wave().m_bFilterPlayOn, 1);
    Buffers(4);
    EXPECT_EQ(Wave().m_bMonitoring, 1);
    // "play" off stops the output on the next buffer; the capture goes on.
    Wave().m_dlgFilter.m_bPlay = 0;
    Buffers(1);
    EXPECT_EQ(Wave().m_hWaveOut, nullptr);
    EXPECT_EQ(Wave().m_bFilterPlaying, 0);
    EXPECT_EQ(Wave().m_bMonitoring, 1);
    const std::vector<BYTE> sink = AudioSim::Sink(0).bytes;
    // On again; a monitor stop then closes the output before the file.
    Wave().m_dlgFilter.m_bPlay = 1;
    Buffers(2);
    ASSERT_NE(Wave().m_hWaveOut, nullptr);
    Wave().StopMonitor();
    EXPECT_EQ(Wave().m_hWaveOut, nullptr);
    EXPECT_FALSE(Wave().m_fileFilter.IsOpen());
    EXPECT_EQ(Wave().m_bFilterPlaying, 0);

    const std::vector<BYTE> file = ReadAll(Wave().m_strTempFilter);
    ASSERT_GE(file.size(), std::size_t(28) * B);
    ASSERT_GE(sink.size(), std::size_t(4) * B);
    EXPECT_TRUE(std::equal(sink.begin(), sink.begin() + 4 * B, file.begin() + 13 * B));
    // The file holds the filtered input, not the raw one.
    EXPECT_FALSE(std::equal(file.begin() + 21 * B, file.begin() + 22 * B, source.begin() + 21 * B));
    EXPECT_TRUE(m_boxes.Log().empty());
}

namespace {

// The scripted file I/O that also counts the calls that move or use a file's position.
class CountingFileIO : public platform::ScriptedFileIO {
public:
    int seeks = 0, writes = 0, positionedWrites = 0;
    off_t Seek(int fd, off_t offset, int whence) override
    {
        ++seeks;
        return ScriptedFileIO::Seek(fd, offset, whence);
    }
    ssize_t Write(int fd, const void* buffer, std::size_t count) override
    {
        ++writes;
        return ScriptedFileIO::Write(fd, buffer, count);
    }
    ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override
    {
        ++positionedWrites;
        return ScriptedFileIO::WriteAt(fd, buffer, count, offset);
    }
};

}  // namespace

TEST_F(FilterTest, TheMonitorFileHoldsEveryBufferAsWrittenWhileTheCaptureRunsWithOneWriteABuffer)
{
    struct Case {
        int rate, bits, stereo, buffers;
    };
    // 2048 and 12288 bytes a buffer: past the lap's end (2,304,000 bytes) and into the next.
    for (const Case c : {Case{44100, 16, 1, 1130}, Case{192000, 24, 1, 192}}) {
        SCOPED_TRACE(c.rate);
        const std::vector<BYTE> source = Pattern(std::size_t(3) << 20, 5);
        ASSERT_TRUE(OpenIn(c.rate, c.bits, c.stereo, source));
        ASSERT_TRUE(Wave().StartMonitor());
        const int B = BufBytes();
        CountingFileIO io;
        {
            platform::ScopedSeam seam(platform::SetFileIO, &io);
            Buffers(c.buffers);
        }
        ASSERT_EQ(Wave().m_bFilterWrapped, 1);
        const int lap = Wave().m_nFilterRingLen;
        ASSERT_EQ(lap % B, 0);
        const int lapBuffers = lap / B;
        ASSERT_LT(lapBuffers, c.buffers);
        // Each buffer once, at its place, without a seek; nothing else was written.
        EXPECT_EQ(io.positionedWrites, c.buffers);
        EXPECT_EQ(io.seeks, 0);
        EXPECT_EQ(io.writes, 0);
        // The file as a crash now would leave it (still open, never closed or flushed): the
        // new lap's buffers, then the rest of the old lap, each the buffer taken to floats and
        // back to PCM.
        const std::vector<BYTE> file = ReadAll(Wave().m_strTempFilter);
        ASSERT_EQ(file.size(), std::size_t(lap));
        std::vector<float> ch1(static_cast<std::size_t>(B)), ch2(static_cast<std::size_t>(B));
        std::vector<BYTE> pcm(static_cast<std::size_t>(B));
        for (int b = 0; b < c.buffers; ++b) {
            const int frames = PcmToFloat(Wave().m_wfx, source.data() + std::size_t(b) * B, B, ch1.data(), ch2.data(), TRUE);
            ASSERT_EQ(FloatToPcm(Wave().m_wfx, frames, ch1.data(), ch2.data(), pcm.data()), B);
            if (b + lapBuffers < c.buffers)
                continue;  // overwritten by the new lap
            const std::size_t at = std::size_t(b < lapBuffers ? b : b - lapBuffers) * B;
            ASSERT_TRUE(std::equal(pcm.begin(), pcm.end(), file.begin() + std::ptrdiff_t(at))) << "buffer " << b;
        }
        Wave().StopMonitor();
    }
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(FilterTest, AMonitorStartedThreeBuffersAfterAWrapReadsFiveBuffersBeforeTheLapsEnd)
{
    const int B = 12288;
    const std::vector<BYTE> source = Pattern(std::size_t(B) * 200, 12);
    ASSERT_TRUE(OpenIn(192000, 24, 1, source));
    ASSERT_TRUE(Wave().StartMonitor());
    Buffers(187);
    EXPECT_EQ(Wave().m_bFilterWrapped, 0);
    Buffers(1);  // 188 x 12288 = 2,310,144 passes 2,304,000
    EXPECT_EQ(Wave().m_bFilterWrapped, 1);
    EXPECT_EQ(Wave().m_nFilterRingLen, 188 * B);
    EXPECT_EQ(Wave().m_nFilterWritePos, 0);
    Buffers(2);
    Wave().m_dlgFilter.m_bEnable = 1;
    Wave().m_dlgFilter.m_bPlay = 1;
    Buffers(1);  // write position 3 B: the reader starts at the lap's end less 5 B
    ASSERT_NE(Wave().m_hWaveOut, nullptr);
    Buffers(9);
    const std::vector<BYTE> sink = AudioSim::Sink(0).bytes;
    Wave().StopMonitor();
    const std::vector<BYTE> file = ReadAll(Wave().m_strTempFilter);
    ASSERT_EQ(file.size(), std::size_t(188) * B);
    ASSERT_GE(sink.size(), std::size_t(9) * B);
    // The last five buffers of the old lap, then the three of the new lap written before the
    // start, then what was not written yet when the buffers were filled: silence.
    EXPECT_TRUE(std::equal(sink.begin(), sink.begin() + 5 * B, file.begin() + (188 - 5) * B));
    EXPECT_TRUE(std::equal(sink.begin() + 5 * B, sink.begin() + 8 * B, file.begin()));
    EXPECT_TRUE(std::all_of(sink.begin() + 8 * B, sink.begin() + 9 * B, [](BYTE b) { return b == 0; }));
}

namespace {

// The playback-and-saving pair on a stereo file of two tones, one per channel.
class FilterPairTest : public FilterTest {
protected:
    static constexpr int kF1 = 1000, kF2 = 2000;

    // Interleaved 16-bit stereo: 1500 Hz on channel 1, 600 Hz on channel 2.
    static std::vector<BYTE> TwoTones(const WAVEFORMATEX& wfx, int frames)
    {
        const std::vector<float> a = Tone(frames, 1500.0, 44100.0, 40.0), b = Tone(frames, 600.0, 44100.0, 30.0);
        std::vector<BYTE> pcm(std::size_t(frames) * wfx.nBlockAlign);
        FloatToPcm(wfx, frames, a.data(), b.data(), pcm.data());
        return pcm;
    }
    // The bytes as each channel's own freshly designed filter gives them.
    static std::vector<BYTE> FilteredAlone(const WAVEFORMATEX& wfx, const std::vector<BYTE>& pcm)
    {
        const int frames = int(pcm.size() / wfx.nBlockAlign);
        std::vector<float> ch1(static_cast<std::size_t>(frames)), ch2(static_cast<std::size_t>(frames));
        PcmToFloat(wfx, pcm.data(), int(pcm.size()), ch1.data(), ch2.data(), TRUE);
        const std::vector<float> out1 = Reference(ch1, float(kF1), float(kF2), 44100.0f);
        const std::vector<float> out2 = Reference(ch2, float(kF1), float(kF2), 44100.0f);
        std::vector<BYTE> out(pcm.size());
        FloatToPcm(wfx, frames, out1.data(), out2.data(), out.data());
        return out;
    }
    void FilterOn(int play)
    {
        Wave().m_dlgFilter.m_bEnable = 1;
        Wave().m_dlgFilter.m_bPlay = play;
        Wave().m_dlgFilter.m_nFreq1 = kF1;
        Wave().m_dlgFilter.m_nFreq2 = kF2;
    }
    std::vector<BYTE> Data(const std::string& path)
    {
        const std::vector<BYTE> all = ReadAll(path);
        return all.size() > kWaveHeaderBytes ? std::vector<BYTE>(all.begin() + kWaveHeaderBytes, all.end())
                                             : std::vector<BYTE>{};
    }
};

}  // namespace

TEST_F(FilterPairTest, AStereoPlayFiltersEachChannelThroughItsOwnFilter)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<BYTE> data = TwoTones(wfx, 2048 * 6 + 500);
    ASSERT_TRUE(OpenOut(WriteWave("tones.wav", wfx, data)));
    FilterOn(1);
    PlayTo(0);
    ASSERT_TRUE(Wave().StartPlay(0));
    for (int guard = 0; Wave().m_hWaveOut && guard < 100; ++guard)
        Buffers(1);
    EXPECT_EQ(Wave().m_hWaveOut, nullptr);
    const std::vector<BYTE> sink = AudioSim::Sink(0).bytes;
    ASSERT_GE(sink.size(), data.size());
    const std::vector<BYTE> expected = FilteredAlone(wfx, data);
    ASSERT_TRUE(expected != data);  // the filter changes both tones
    const std::vector<BYTE> played(sink.begin(), sink.begin() + std::ptrdiff_t(data.size()));
    // Channel by channel, so that a fault shows which channel it is in.
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        std::size_t differ = 0;
        for (std::size_t i = std::size_t(ch) * 2; i < data.size(); i += 4)
            differ += played[i] != expected[i] || played[i + 1] != expected[i + 1];
        EXPECT_EQ(differ, 0u);
    }
    EXPECT_TRUE(m_boxes.Log().empty());
}

// A saved range starts from a reset pair whatever used the pair before it: a filtered play, a
// cancelled or failed save, or a save of whole chunks that had no last chunk to reset it after.
// Each is compared with the range as the window saved it first, with nothing run before.
TEST_F(FilterPairTest, ASavedRangeIsTheSameWhateverRanBeforeIt)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const int chunk = CWaveWnd::kRangeChunkBytes;
    const std::string source = WriteWave("tones.wav", wfx, TwoTones(wfx, 650000));  // two chunks and a rest
    const int64 from = 400000, to = from + chunk + 52000;                          // a whole chunk and a rest
    auto saveRange = [&](const std::string& target, int64 start, int64 end, int cancelAt) {
        ScriptedProgressRunner runner;
        runner.CancelAtChunk(cancelAt);
        return runner.Run([&](IProgressSink& s) { return Wave().SaveRange(target, start, end, s); });
    };
    ASSERT_TRUE(Obj().OpenWave(source));
    FilterOn(1);
    ASSERT_TRUE(saveRange(Path("fresh.wav"), from, to, 0));
    const std::vector<BYTE> fresh = Data(Path("fresh.wav"));
    ASSERT_EQ(int64(fresh.size()), to - from);

    const struct Row {
        const char* name;
        std::function<void()> before;
    } rows[] = {
        {"a filtered play", [&] {
             ASSERT_TRUE(OpenOut(source));
             PlayTo(0);
             ASSERT_TRUE(Wave().StartPlay(0));
             Buffers(6);
             Wave().StopPlay(TRUE);
             AudioSim::RunUntilQuiet();
         }},
        {"a cancelled save", [&] { EXPECT_FALSE(saveRange(Path("cancelled.wav"), 0, 1LL << 40, 1)); }},
        {"a failed save", [&] {
             platform::FileFaultPlan plan;
             plan.writeLimit = chunk + chunk / 2;
             SetPlan(plan);
             EXPECT_FALSE(saveRange(Path("failed.wav"), 0, 1LL << 40, 0));
             SetPlan(platform::FileFaultPlan{});
             EXPECT_EQ(m_boxes.Log().size(), 1u);
         }},
        {"a save of whole chunks", [&] { EXPECT_TRUE(saveRange(Path("whole.wav"), 0, 2 * int64(chunk), 0)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.before();
        const std::string target = Path("range.wav");
        ASSERT_TRUE(saveRange(target, from, to, 0));
        const std::vector<BYTE> saved = Data(target);
        ASSERT_EQ(saved.size(), fresh.size());
        const auto differ = std::mismatch(saved.begin(), saved.end(), fresh.begin());
        EXPECT_EQ(differ.first - saved.begin(), saved.end() - saved.begin()) << "first byte that differs";
        m_boxes.Clear();
    }
}

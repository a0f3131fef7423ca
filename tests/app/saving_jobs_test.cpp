// The long file jobs: a range of the current file saved as a new WAV file, the wavelet band
// filter over a whole file, and the copy or move of the current file. Each replaces its target
// only when it completed.
#include "WaveWndFixture.h"

#include "audio/ProgressSink.h"
#include "platform/StringTable.h"
#include "audio/core/WaveConvert.h"
#include "platform/core/ScopedSeam.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

using namespace wavewnd_test;

namespace {

// The header time stamp written into every source here. A saved range's stamp moves by whole
// seconds of its start. 441000 bytes at 176400 a second is 2.5 s, which gives kStamp + 2, and
// 1000000 bytes gives 5.67 s, so kStamp + 5.
constexpr int64 kStamp = 1700000000;

class SavingJobsTest : public WaveWndTest {
protected:
    // The sample bytes that follow the 98-byte header of the files these tests write. A file no
    // longer than that header gives an empty vector.
    static std::vector<BYTE> Data(const std::string& path)
    {
        const std::vector<BYTE> all = ReadAll(path);
        return all.size() > 98 ? std::vector<BYTE>(all.begin() + 98, all.end()) : std::vector<BYTE>{};
    }

    ScriptedProgressRunner m_runner;
    // It is declared after m_runner, so it is built with a live runner and destroyed before the
    // runner is.
    platform::ScopedSeam m_runnerSeam{SetProgressRunner, &m_runner};
};

}  // namespace

TEST_F(SavingJobsTest, ARangeSavesExactlyItsBytesWithTheCountAndTheStampInItsHeader)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<BYTE> data = Pattern(3000000, 7);
    const std::string source = WriteWave("source.wav", wfx, data, kStamp);
    ASSERT_TRUE(Obj().OpenWave(source));
    // The cases are read around a chunk of 1248000 bytes, half of 2496000. 1000003 is cut down to
    // the whole frame at 1000000, giving 999996 bytes from 4. The end 9000000 is clipped to the
    // 3000000 bytes of data, giving 2000000.
    const struct Case {
        int64 start, end;
        int64 bytes;
        int64 stamp;
    } cases[] = {
        {0, 1000000, 1000000, kStamp},          // one rest chunk
        {0, 2496000, 2496000, kStamp},          // two full chunks, no rest
        {0, 1248004, 1248004, kStamp},          // a chunk and one frame
        {4, 1000003, 1000000 - 4, kStamp},      // an unaligned end
        {1000000, 9000000, 2000000, kStamp + 5}, // an end past the data
        {441000, 441000 + 88200, 88200, kStamp + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const std::string target = Path("range.wav");
        ASSERT_TRUE(RunWithProgress([&](IProgressSink& s) { return Wave().SaveRange(target, c.start, c.end, s); }));
        const WaveCheckResult r = CheckWaveFile(target);
        ASSERT_TRUE(r.bAccepted);
        EXPECT_EQ(r.info.llDataLength, c.bytes);
        EXPECT_EQ(r.info.tStart, c.stamp);
        const std::vector<BYTE> saved = Data(target);
        ASSERT_EQ(int64(saved.size()), c.bytes);
        // Besides the count in the header, the bytes themselves must be the source's, taken from
        // offset start.
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), data.begin() + c.start));
    }
    // With the filter on, the same range saved twice gives the same file.
    Wave().m_dlgFilter.m_bEnable = 1;
    Wave().m_dlgFilter.m_nFreq1 = 1000;
    Wave().m_dlgFilter.m_nFreq2 = 2000;
    ASSERT_TRUE(RunWithProgress([&](IProgressSink& s) { return Wave().SaveRange(Path("f1.wav"), 0, 2600000, s); }));
    ASSERT_TRUE(RunWithProgress([&](IProgressSink& s) { return Wave().SaveRange(Path("f2.wav"), 0, 2600000, s); }));
    EXPECT_EQ(ReadAll(Path("f1.wav")), ReadAll(Path("f2.wav")));
    EXPECT_NE(Data(Path("f1.wav")), std::vector<BYTE>(data.begin(), data.begin() + 2600000));
    // The wrapper makes the saved range the current file.
    Wave().m_dlgFilter.m_bEnable = 0;
    // This is the path that needs no sink. Afterwards the window's own file and length follow the
    // new file.
    EXPECT_TRUE(Wave().SaveRangeWithProgress(Path("cur.wav"), 0, 4000));
    EXPECT_EQ(Obj().WavePath(), Path("cur.wav"));
    EXPECT_EQ(Wave().m_llDataLength, 4000);
}

TEST_F(SavingJobsTest, AFailedOrCancelledJobLeavesTheSourceTheOldTargetAndTheFolderAsTheyWere)
{
    // Each job's source is just long enough for two chunks and for the 2 MB fault limits below to
    // strike inside the job: 3 MB for the range and the wavelet filter, past two 10 MB copy chunks
    // for the copy and the move. The range is saved from the current file.
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::string source = WriteWave("source.wav", wfx, Pattern(3000000, 3), kStamp);
    const std::string large = WriteWave("large.wav", wfx, Pattern(21000000, 3), kStamp);
    ASSERT_TRUE(Obj().OpenWave(source));
    const std::string target = Path("target.wav");
    const std::vector<BYTE> oldTarget = Pattern(5000, 11);
    // Snapshots of both sources. Every failure row must leave them byte-identical, and for the
    // move that means large.wav must still exist.
    const std::vector<BYTE> sourceBytes = ReadAll(source);
    const std::vector<BYTE> largeBytes = ReadAll(large);
    // Wavelet 11 with every gain at 0.5 makes the filter job really rewrite the samples instead of
    // passing them through.
    Wave().m_nWavelet = 11;
    std::fill(std::begin(Wave().m_dWaveletGain), std::end(Wave().m_dWaveletGain), 0.5);

    // The exact box texts the copy and the move must show for the full-disk row and the cancel
    // rows. The range and wavelet jobs take theirs from the string table, and their cancel text is
    // empty, so a cancel there must show no box.
    const std::string copyFull = "ディスクスペースが足りないので、ファイルが作れません。";
    const std::string ioError = std::string("ファイルの保存でエラーが発生しました。\n") + platform::ErrorText(EIO);
    const std::string copyCancel = "ファイルの保存がキャンセルされました。";
    struct Job {
        const char* name;
        std::function<BOOL(IProgressSink&)> run;
        std::string fullText, cancelText;
        bool exdev;
        // The jobs hold references, so source, large and their snapshots must outlive the jobs
        // array. They are declared above it.
        const std::string& from;
        const std::vector<BYTE>& fromBytes;
    };
    const Job jobs[] = {
        {"range", [&](IProgressSink& s) { return Wave().SaveRange(target, 0, 1LL << 40, s); }, LoadString(41515), "",
         false, source, sourceBytes},
        {"wavelet", [&](IProgressSink& s) { return Wave().WaveletFilterFile(source, target, s); }, LoadString(41515),
         "", false, source, sourceBytes},
        {"copy", [&](IProgressSink& s) { return Obj().CopyOrMoveFile(large, target, FALSE, s); }, copyFull, copyCancel,
         false, large, largeBytes},
        {"move", [&](IProgressSink& s) { return Obj().CopyOrMoveFile(large, target, TRUE, s); }, copyFull, copyCancel,
         true, large, largeBytes},
    };
    // A write limit, a read limit, a cancel at the first progress look, and a close at the last
    // look, which is counted per job.
    enum Row { kFull, kReadError, kCancelFirst, kCloseLast };
    for (const Job& job : jobs) {
        // A complete run to a scratch target counts the job's chunks.
        {
            const std::string scratch = Path("scratch.wav");
            // CancelAtChunk(0) means no cancel, so this run completes and Chunks() afterwards
            // counts every look the job makes.
            m_runner.CancelAtChunk(0);
            platform::FileFaultPlan plan;
            // Making any rename of large.wav fail with EXDEV stops the move from finishing by
            // rename, so it has to copy in chunks that the faults can strike.
            if (job.exdev) {
                plan.renameErrno = EXDEV;
                plan.renameFromContains = "large.wav";
            }
            SetPlan(plan);
            const BOOL ok = RunWithProgress([&](IProgressSink& s) {
                // The move's scratch run copies instead (FALSE), so large.wav stays in place for
                // the rows that follow.
                return std::string(job.name) == "range"     ? Wave().SaveRange(scratch, 0, 1LL << 40, s)
                       : std::string(job.name) == "wavelet" ? Wave().WaveletFilterFile(source, scratch, s)
                                                            : Obj().CopyOrMoveFile(large, scratch, FALSE, s);
            });
            SetPlan(platform::FileFaultPlan{});
            ASSERT_TRUE(ok) << job.name;
            std::filesystem::remove(scratch);
        }
        const int chunks = m_runner.Chunks();
        // At least two looks are needed, or kCancelFirst and kCloseLast would hit the same look
        // and test one case twice.
        ASSERT_GE(chunks, 2) << job.name;
        for (Row row : {kFull, kReadError, kCancelFirst, kCloseLast}) {
            SCOPED_TRACE(::testing::Message() << job.name << " row " << int(row));
            {
                CRawFile f;
                // The old target is rewritten for every row, so each row checks against the same
                // 5000 bytes it started with.
                ASSERT_TRUE(f.Open(target, CRawFile::modeCreate));
                ASSERT_TRUE(f.WriteAt(0, oldTarget.data(), oldTarget.size()));
            }
            // The folder listing taken here must match afterwards, so a failed job may leave no
            // temporary or partial file beside the target.
            const std::set<std::string> before = Folder();
            platform::FileFaultPlan plan;
            if (job.exdev) {
                plan.renameErrno = EXDEV;
                plan.renameFromContains = "large.wav";
            }
            if (row == kFull)
                plan.writeLimit = 2000000;
            if (row == kReadError)
                plan.readLimit = 2000000;
            // The look to cancel at: 1 for kCancelFirst, the counted total for kCloseLast, and 0
            // for no cancel in the fault rows.
            m_runner.CancelAtChunk(row == kCancelFirst ? 1 : row == kCloseLast ? chunks : 0);
            m_boxes.Clear();
            SetPlan(plan);
            EXPECT_FALSE(RunWithProgress(job.run));
            SetPlan(platform::FileFaultPlan{});
            // The cancel point is reset at once so that it cannot carry over into the next scratch
            // run.
            m_runner.CancelAtChunk(0);
            // Both cancel rows expect the job's cancel text, and an empty text means no box at
            // all.
            const std::string text = row == kFull ? job.fullText : row == kReadError ? ioError : job.cancelText;
            if (text.empty()) {
                EXPECT_TRUE(m_boxes.Log().empty());
            } else {
                ASSERT_EQ(m_boxes.Log().size(), 1u);
                EXPECT_EQ(m_boxes.Log()[0].text, text);
            }
            EXPECT_EQ(Folder(), before);
            EXPECT_EQ(ReadAll(target), oldTarget);
            EXPECT_EQ(ReadAll(job.from), job.fromBytes);
        }
    }
}

// The dialog closed while the job works on its last (or only) chunk is noticed after that chunk,
// before the target is replaced: the job fails quietly and the old target stays as it was.
TEST_F(SavingJobsTest, ACloseDuringTheLastChunkCommitsNothing)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    // One wavelet block in bytes: 4 bytes a frame here times the block's frame count.
    const int64 waveletBlock = int64(wfx.nBlockAlign) * CWaveWnd::kWaveletBlockFrames;
    const std::string target = Path("target.wav");
    const std::vector<BYTE> oldTarget = Pattern(5000, 11);
    const struct Case {
        const char* name;
        bool wavelet;
        std::size_t bytes;
    } cases[] = {
        {"range, one short chunk", false, 40000},
        {"range, a whole chunk and a rest", false, std::size_t(CWaveWnd::kRangeChunkBytes) + 1000},
        {"range, two whole chunks", false, std::size_t(CWaveWnd::kRangeChunkBytes) * 2},
        {"wavelet, one short block", true, 40000},
        {"wavelet, blocks and a rest", true, std::size_t(waveletBlock) * 3 + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = WriteWave("source.wav", wfx, Pattern(c.bytes, 5), kStamp);
        ASSERT_TRUE(Obj().OpenWave(source));
        const int64 chunk = c.wavelet ? waveletBlock : CWaveWnd::kRangeChunkBytes;
        // One look comes after each whole chunk and one at the end. 40000 bytes under one chunk
        // gives 0 + 1 = 1. A chunk plus 1000 gives 2, and exactly two chunks gives 3, since the
        // look at the end still comes after the last whole chunk.
        const int lastLook = int(int64(c.bytes) / chunk) + 1;  // one look after each whole chunk, one at the end
        const auto job = [&](IProgressSink& s) {
            return c.wavelet ? Wave().WaveletFilterFile(source, target, s) : Wave().SaveRange(target, 0, 1LL << 40, s);
        };
        for (const bool cancel : {true, false}) {
            {
                CRawFile f;
                ASSERT_TRUE(f.Open(target, CRawFile::modeCreate));
                ASSERT_TRUE(f.WriteAt(0, oldTarget.data(), oldTarget.size()));
            }
            const std::set<std::string> before = Folder();
            m_boxes.Clear();
            // Cancelling at the last look leaves only the step that replaces the target, so the
            // old file must survive it.
            m_runner.CancelAtChunk(cancel ? lastLook : 0);
            const BOOL done = RunWithProgress(job);
            m_runner.CancelAtChunk(0);
            // Both runs make the same number of looks: the cancel at the last look does not cut
            // the work short, it only stops the commit.
            EXPECT_EQ(m_runner.Chunks(), lastLook);
            // A close during the last chunk fails quietly, with no box on either run.
            EXPECT_TRUE(m_boxes.Log().empty());
            if (cancel) {
                EXPECT_FALSE(done);
                EXPECT_TRUE(ReadAll(target) == oldTarget) << "the old target was replaced";
                EXPECT_EQ(Folder(), before);
            } else {
                EXPECT_TRUE(done);
                EXPECT_EQ(int64(ReadAll(target).size()), int64(c.bytes) + kWaveHeaderBytes);
            }
        }
    }
}

TEST_F(SavingJobsTest, ARangeIsNotSavedOverItsSourceByAnyOtherName)
{
    const std::string source = WriteWave("source.wav", MakePcmFormat(44100, 16, 2), Pattern(40000, 2), kStamp);
    const std::vector<BYTE> bytes = ReadAll(source);
    ASSERT_TRUE(Obj().OpenWave(source));
    std::filesystem::create_symlink(source, Path("sym.wav"));
    std::filesystem::create_hard_link(source, Path("hard.wav"));
    // A symbolic link, a path through ".", a hard link and the path itself all name the source
    // file. Each must be refused with the same box, and the source must be left untouched.
    for (const std::string& same : {Path("sym.wav"), Path(".") + "/source.wav", Path("hard.wav"), source}) {
        m_boxes.Clear();
        EXPECT_FALSE(RunWithProgress([&](IProgressSink& s) { return Wave().SaveRange(same, 0, 20000, s); })) << same;
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41511));
        EXPECT_EQ(ReadAll(source), bytes);
    }
    // Another case is another file.
    EXPECT_TRUE(RunWithProgress([&](IProgressSink& s) { return Wave().SaveRange(Path("SOURCE.wav"), 0, 20000, s); }));
    // Compares the 20000 bytes after the 98-byte header with the source's first 20000 data bytes,
    // so the rest of the header is not checked here.
    EXPECT_EQ(Data(Path("SOURCE.wav")), std::vector<BYTE>(bytes.begin() + 98, bytes.begin() + 98 + 20000));
    EXPECT_EQ(ReadAll(source), bytes);
}

TEST_F(SavingJobsTest, UnitWaveletGainsGiveTheFileBackAndTheHeaderUnchanged)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    // A power-of-two run of frames plus a rest of 1000, 4 bytes each at 16-bit stereo.
    const int frames = 16384 + 1000;
    const std::string source = WriteWave("source.wav", wfx, Pattern(std::size_t(frames) * 4, 8), kStamp);
    const std::vector<BYTE> in = ReadAll(source);
    std::fill(std::begin(Wave().m_dWaveletGain), std::end(Wave().m_dWaveletGain), 1.0);
    // Every wavelet index from 1 to 16 with all gains at 1 must give the file back. The header
    // must stay byte-identical and each sample may be off by at most 1.
    for (int index = 1; index < 17; ++index) {
        SCOPED_TRACE(index);
        Wave().m_nWavelet = index;
        const std::string target = Path("out.wav");
        ASSERT_TRUE(RunWithProgress([&](IProgressSink& s) { return Wave().WaveletFilterFile(source, target, s); }));
        const std::vector<BYTE> out = ReadAll(target);
        ASSERT_EQ(out.size(), in.size());
        EXPECT_TRUE(std::equal(in.begin(), in.begin() + 98, out.begin()));
        int worst = 0;
        for (std::size_t i = 98; i + 1 < in.size(); i += 2) {
            // Little-endian 16-bit samples, sign-extended through int16_t before the difference is
            // taken.
            const int a = int(int16_t(in[i] | (in[i + 1] << 8)));
            const int b = int(int16_t(out[i] | (out[i + 1] << 8)));
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, 1);
    }
}

TEST_F(SavingJobsTest, EachGainScalesExactlyItsBandOfTheTransformAtEveryRate)
{
    const int n = 16384;
    for (DWORD rate : {11025u, 44100u, 192000u}) {
        // For gain g ≥ b the zeroed band is [n >> (g−b+1), n >> (g−b)). Gain b is [8192, 16384),
        // gain b+1 is [4096, 8192), and gain 14 is the coarse head [0, n >> (14−b)), at least one
        // coefficient wide. A gain below b, such as 0 when b > 0, should change no coefficient.
        const int b = CWaveWnd::FirstWaveletBand(rate);
        const WAVEFORMATEX wfx = MakePcmFormat(rate, 16, 1);
        // Noise at a quarter of full scale, so that no band removed makes the output clip.
        std::vector<float> noise(n);
        std::uint32_t seed = rate;
        for (float& v : noise) {
            // A linear congruential step seeded by the rate, so each rate gets its own fixed noise
            // from run to run.
            seed = seed * 1664525u + 1013904223u;
            // seed >> 16 lies in 0..65535. Minus 32768 and divided by 32768 gives [−1, 1), and
            // times 25 gives ±25, a quarter of the full scale of 100.
            v = float(int(seed >> 16) - 32768) / 32768.0f * 25.0f;
        }
        std::vector<BYTE> pcm(std::size_t(n) * 2);
        FloatToPcm(wfx, n, noise.data(), nullptr, pcm.data());
        std::vector<float> x(n), dummy(n), cx(n);
        // The reference coefficients come from the PCM round trip, so x is exactly what the filter
        // reads and no input rounding counts against the tolerance.
        PcmToFloat(wfx, pcm.data(), n * 2, x.data(), dummy.data(), TRUE);
        CWaveletFilterBank bank;
        bank.Transform(x.data(), n, TRUE, 11, cx.data());
        for (int gain : {0, b, b + 1, 13, 14}) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, gain " << gain);
            int lo = 0, hi = 0;  // the band of the gain; empty below the first band
            if (gain == 14) {
                hi = std::max(1, n >> (14 - b));
            } else if (gain >= b) {
                lo = n >> (gain - b + 1);
                hi = n >> (gain - b);
            }
            Wave().m_wfx = wfx;
            Wave().m_nWavelet = 11;
            std::fill(std::begin(Wave().m_dWaveletGain), std::end(Wave().m_dWaveletGain), 1.0);
            Wave().m_dWaveletGain[gain] = 0.0;
            std::vector<BYTE> out = pcm;
            Wave().WaveletFilterBlock(out.data(), int(out.size()));
            std::vector<float> y(n), cy(n);
            PcmToFloat(wfx, out.data(), n * 2, y.data(), dummy.data(), TRUE);
            bank.Transform(y.data(), n, TRUE, 11, cy.data());
            // The output is truncated to 16 bits (full scale is 100): a coefficient over s
            // samples may move by up to sqrt(s) steps of 100 / 32768.
            int wrong = 0;
            for (int i = 0; i < n; ++i) {
                // Coefficient i at level floor(log2 i) spans n >> level samples, and coefficient 0
                // spans all n. For example, i = 5 gives level 2 and 4096 samples, so the tolerance
                // is 2 × 64 × 100 / 32768 ≈ 0.39.
                const int support = i == 0 ? n : n >> int(std::floor(std::log2(double(i))));
                const float tolerance = 2.0f * std::sqrt(float(support)) * 100.0f / 32768.0f + 1e-4f;
                const float expected = i >= lo && i < hi ? 0.0f : cx[i];
                wrong += std::fabs(cy[i] - expected) > tolerance;
            }
            // Every coefficient must match: zero inside the band, and unchanged outside it within
            // the tolerance.
            EXPECT_EQ(wrong, 0);
        }
    }
}

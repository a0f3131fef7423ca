// Capture in the audio window on the simulated sound card: what a recording file holds, the
// rings and their wrap, pause, the status line, the size limit from the free space, stale
// notices, the start failures and the fault table of a running recording.
#include "WaveWndFixture.h"

#include "audio/core/WaveConvert.h"
#include "ui/CommonUi.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

using namespace wavewnd_test;

namespace {

// Reads a little-endian 32-bit value from four bytes starting at `at`, with no bounds check, so
// the caller must know `at + 3` is inside `b`; bytes 00 08 00 00 give 2048.
DWORD Get32(const std::vector<BYTE>& b, std::size_t at)
{
    return DWORD(b[at]) | (DWORD(b[at + 1]) << 8) | (DWORD(b[at + 2]) << 16) | (DWORD(b[at + 3]) << 24);
}
// Joins two little-endian 32-bit halves with the low word first, which is how the RIFF and ds64
// header fields checked below are laid out.
std::uint64_t Get64(const std::vector<BYTE>& b, std::size_t at)
{
    return std::uint64_t(Get32(b, at)) | (std::uint64_t(Get32(b, at + 4)) << 32);
}

// Adds nothing to WaveWndTest; it only gives these capture tests a suite of their own.
class CaptureTest : public WaveWndTest {};

}  // namespace

TEST_F(CaptureTest, ARecordingHoldsTheHeaderAndExactlyTheBytesOfItsBuffers)
{
    // Sixty buffers of source, of which only 25 are consumed. With 16-bit stereo input a 2048-byte
    // buffer is 512 frames of 4 bytes.
    const std::vector<BYTE> source = Pattern(2048 * 60);
    ASSERT_TRUE(OpenIn(44100, 16, 1, source));
    // A fixed start stamp, expected later in the header's TIM8 chunk and in the frame set's time
    // stamp.
    Wave().m_tStart = 1700000123;
    // After the stop, the shown position is one analysis block before the end: 51200 − 16384 =
    // 34816.
    Wave().m_nAnalysisBytes = 16384;
    ASSERT_TRUE(Wave().StartRecord());
    EXPECT_EQ(Wave().m_bRecording, 1);
    Buffers(25);
    EXPECT_EQ(Wave().m_llRecorded, 25 * 2048);
    EXPECT_EQ(Wave().m_llCaptured, 25 * 2048);
    ASSERT_TRUE(Wave().StopRecord());
    EXPECT_EQ(Wave().m_hWaveIn, nullptr);
    EXPECT_EQ(Wave().m_bRecording, 0);
    EXPECT_FALSE(Wave().m_rings[0].IsOpen());
    EXPECT_FALSE(Wave().m_fileFilter.IsOpen());

    const std::vector<BYTE> file = ReadAll(RecordPath());
    // A 98-byte header followed by exactly the 25 buffers: 98 + 51200 bytes.
    ASSERT_EQ(file.size(), 98u + 25 * 2048);
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    // The data chunk's size field occupies the header's last four bytes, just before the data at
    // 98.
    EXPECT_EQ(Get32(file, 94), 25u * 2048);
    EXPECT_EQ(std::memcmp(&file[74], "TIM8", 4), 0);
    // The stamp sits eight bytes after the TIM8 id, past the chunk's id and size fields.
    EXPECT_EQ(Get64(file, 82), 1700000123u);
    EXPECT_TRUE(std::equal(file.begin() + 98, file.end(), source.begin()));

    // Our own reader, libsndfile and soxi must all count the same 25 × 512 frames.
    const ReaderView r = ReadWithAllThree(RecordPath());
    EXPECT_TRUE(r.oursAccepted);
    EXPECT_EQ(r.oursFrames, 25 * 512);
    EXPECT_EQ(r.sndfileFrames, 25 * 512);
    EXPECT_EQ(r.soxiSamples, 25 * 512);

    // The finished recording is shown as a played file: its last block, its stamp.
    EXPECT_EQ(Wave().m_llDataLength, 25 * 2048);
    EXPECT_EQ(Wave().m_llPosition, 25 * 2048 - 16384);
    EXPECT_EQ(Obj().m_frames.m_tTimeStamp, 1700000123);
    EXPECT_EQ(Obj().m_frames.m_bHasTimeStamp, 1);
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(CaptureTest, TheRingsHoldTheConvertedSamplesAndWrapAfterPassingTheirLength)
{
    // 512 frames a buffer: 2048 bytes of floats per channel and buffer.
    const std::vector<BYTE> source = Pattern(2048 * 1130);
    ASSERT_TRUE(OpenIn(44100, 16, 1, source));
    ASSERT_TRUE(Wave().StartMonitor());
    // Each buffer adds 512 floats × 4 = 2048 bytes per channel, so 1125 buffers reach 2304000, the
    // ring's length. Reaching the length alone does not wrap.
    Buffers(1125);
    EXPECT_EQ(Wave().m_nRingWritePos[0], 2304000);  // exactly the length: not yet
    EXPECT_EQ(Wave().m_bRingWrapped[0], 0);
    // The 1126th buffer is written whole at 2304000 and only then does the position return to 0.
    // That is why the ring's size ends at 2304000 + 2048 = 2306048.
    Buffers(1);
    EXPECT_EQ(Wave().m_nRingWritePos[0], 0);
    EXPECT_EQ(Wave().m_bRingWrapped[0], 1);
    EXPECT_EQ(Wave().m_bRingWrapped[1], 1);
    EXPECT_EQ(Wave().m_rings[0].GetSize(), 2306048);

    // The ring's first buffer is the first buffer converted (mean kept).
    std::vector<float> ch1(512), ch2(512), ring(512);
    // Converts the first source buffer the way capture does, keeping the mean. Ring 1 is compared
    // with the second channel's output.
    PcmToFloat(Wave().m_wfx, source.data(), 2048, ch1.data(), ch2.data(), TRUE);
    Wave().m_rings[1].Seek(0, 0);
    ASSERT_EQ(Wave().m_rings[1].Read(ring.data(), 2048), 2048);
    EXPECT_EQ(std::memcmp(ring.data(), ch2.data(), 2048), 0);
    // After the wrap, the next buffer lands at the ring's start, so the position becomes 2048.
    Buffers(1);
    EXPECT_EQ(Wave().m_nRingWritePos[1], 2048);
    Wave().StopMonitor();
    EXPECT_FALSE(Wave().m_rings[0].IsOpen());
    // Monitoring must never create the recording file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(RecordPath())));  // never touched
}

namespace {

// Counts every call through CountingRealloc; tests reset it before each start.
int g_ringReallocs = 0;

// Matches the reallocator signature the rings accept, ignores the old size and forwards to
// std::realloc, so only the count is added.
void* CountingRealloc(void* block, size_t, size_t newSize)
{
    ++g_ringReallocs;
    return std::realloc(block, newSize);
}

}  // namespace

TEST_F(CaptureTest, TheRingsTakeTheirWholeLapAtTheStartAndAreNotReallocatedWhileBuffersCome)
{
    struct Case {
        int rate, bits, stereo;
    };
    // Three formats, given as rate, bits and stereo flag: 16-bit stereo, 24-bit stereo at 192 kHz
    // and 8-bit mono. Their buffer and lap sizes differ.
    for (const Case c : {Case{44100, 16, 1}, Case{192000, 24, 1}, Case{11025, 8, 0}}) {
        SCOPED_TRACE(c.rate);
        const std::vector<BYTE> source = Pattern(8 << 20);  // more than a lap of every format
        ASSERT_TRUE(OpenIn(c.rate, c.bits, c.stereo, source));
        // The counter is installed before the start so that the allocations made at the start are
        // counted too.
        for (CVMemFile& ring : Wave().m_rings)
            ring.SetReallocator(&CountingRealloc);
        g_ringReallocs = 0;
        ASSERT_TRUE(Wave().StartMonitor());
        const int64 before = Wave().m_llCaptured;  // a monitor start counts from 0
        EXPECT_EQ(before, 0);
        const int atStart = g_ringReallocs;
        // Two rings, each allowed its first block and one growth.
        EXPECT_LE(atStart, 4);  // per ring the first block and its one growth
        const int bufferBytes = Wave().m_nBuf[CWaveWnd::kBufBytes];
        // Bytes one channel's floats take per buffer. For example, 2048 buffer bytes / 4-byte
        // frames = 512 frames, × 4 = 2048.
        const int floatBytes = bufferBytes / Wave().m_wfx.nBlockAlign * int(sizeof(float));
        // The capacity must exceed a lap plus one buffer, because the buffer that crosses the
        // length is written past it before the position wraps.
        for (const CVMemFile& ring : Wave().m_rings)
            EXPECT_GT(ring.GetCapacity(), CWaveWnd::kRingBytes + floatBytes);
        // Past the end of the first lap and into the second.
        int buffers = 0;
        // Feeds buffers in groups of 50 until the first ring wraps. The cap of 100000 buffers
        // stops the loop if it never does.
        while (!Wave().m_bRingWrapped[0] && buffers < 100000) {
            Buffers(50);
            buffers += 50;
        }
        Buffers(3);
        EXPECT_EQ(Wave().m_bRingWrapped[0], 1);
        EXPECT_EQ(Wave().m_bRingWrapped[1], 1);
        // No reallocation is allowed anywhere in the run, before or after the wrap.
        EXPECT_EQ(g_ringReallocs, atStart);
        // A monitor start counts from 0, so every buffer fed shows up as captured bytes.
        EXPECT_EQ(Wave().m_llCaptured - before, int64(buffers + 3) * bufferBytes);
        // The newest buffer is where the capture left it: the first samples of the third
        // buffer of the new lap, converted.
        std::vector<float> ch1(size_t(floatBytes / 4)), ch2(ch1.size()), ring(ch1.size());
        // The newest buffer's offset in the source is the total captured minus one buffer.
        const int64 at = Wave().m_llCaptured - before - bufferBytes;
        PcmToFloat(Wave().m_wfx, source.data() + at, bufferBytes, ch1.data(), ch2.data(), TRUE);
        // The last floatBytes before ring 0's write position must be that buffer's first channel.
        Wave().m_rings[0].Seek(Wave().m_nRingWritePos[0] - floatBytes, 0);
        ASSERT_EQ(Wave().m_rings[0].Read(ring.data(), floatBytes), floatBytes);
        EXPECT_EQ(std::memcmp(ring.data(), ch1.data(), size_t(floatBytes)), 0);
        Wave().StopMonitor();
        // Puts back the default reallocator, so the rings stop calling the counter after this
        // format.
        for (CVMemFile& ring : Wave().m_rings)
            ring.SetReallocator(nullptr);
    }
}

TEST_F(CaptureTest, PauseMovesTheRingsButNotTheFile)
{
    const std::vector<BYTE> source = Pattern(2048 * 40);
    ASSERT_TRUE(OpenIn(44100, 16, 1, source));
    ASSERT_TRUE(Wave().StartRecord());
    Buffers(5);
    // From here on, buffers still reach the rings but not the file.
    Wave().Pause();
    Buffers(5);
    EXPECT_EQ(Wave().m_llRecorded, 5 * 2048);
    EXPECT_EQ(Wave().m_nRingWritePos[0], 10 * 2048);
    // Resumes by clearing the flag directly.
    Wave().m_bPaused = 0;
    Buffers(5);
    ASSERT_TRUE(Wave().StopRecord());
    EXPECT_EQ(Wave().m_llCaptured, 15 * 2048);
    const std::vector<BYTE> file = ReadAll(RecordPath());
    // The file holds buffers 0–4 and 10–14; the paused buffers 5–9 are left out.
    ASSERT_EQ(file.size(), 98u + 10 * 2048);
    EXPECT_TRUE(std::equal(file.begin() + 98, file.begin() + 98 + 5 * 2048, source.begin()));
    EXPECT_TRUE(std::equal(file.begin() + 98 + 5 * 2048, file.end(), source.begin() + 10 * 2048));
}

TEST_F(CaptureTest, StatusLinesAreWrittenInTheCLocale)
{
    // Tries a comma-decimal locale. If none is installed, the test still checks the output in the
    // C locale, then skips.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    platform::FileFaultPlan plan;
    // One hour of 48 kHz 16-bit stereo (192000 bytes a second), which gives the 1h00m00s available
    // and 659.2 Mbytes free.
    plan.freeBytes = 192000LL * 3600;
    SetPlan(plan);
    CWaveWnd& w = Wave();
    w.m_wfx = MakePcmFormat(48000, 16, 2);
    w.m_strRecordFile = RecordPath();
    // 1920000 bytes at 192000 a second is 10 s; 1920000 / 1048576 is the 1.831 Mbytes shown.
    w.m_llRecorded = 1920000;
    w.ShowRecordStatus(FALSE);
    const std::string record = Obj().m_strStatusText;
    w.m_wfx = MakePcmFormat(44100, 16, 2);
    // Two seconds of 44.1 kHz stereo with the position at one second: 176400 bytes played and
    // 176400 left.
    w.m_llDataLength = 352800;
    w.m_llPosition = 176400;
    w.ShowPlayStatus(FALSE);
    const std::string play = Obj().m_strStatusText;
    // The strings were built while the comma locale was active; they must still use dots.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(record, "録音可能時間 1h00m00s    録音時間 0h00m10s    残り容量 659.2 Mbytes    録音容量 1.831 Mbytes");
    EXPECT_EQ(play, "残り再生時間 0h00m01s    再生時間 0h00m01s    残り再生容量 0.2 Mbytes    再生容量 0.168 Mbytes");
    if (!comma)
        GTEST_SKIP() << "no comma-decimal locale installed; checked in the C locale only";
}

TEST_F(CaptureTest, TheSizeLimitLeavesTenMegabytesFreeAndEndsTheRecordingThroughAStop)
{
    const std::vector<BYTE> source = Pattern(2048 * 20);
    const struct {
        int64 free;
        int buffers;
    } cases[] = {{10485760 + 3 * 2048, 3}, {10485760 + 3 * 2048 - 1, 2}, {10485760, 0}, {100, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        platform::FileFaultPlan plan;
        plan.freeBytes = c.free;
        SetPlan(plan);
        ASSERT_TRUE(OpenIn(44100, 16, 1, source));
        const int stops = Wave().m_nStopRequests;
        ASSERT_TRUE(Wave().StartRecord());
        // The limit is free space minus 10 MiB, and it stays negative for the 100-byte case.
        EXPECT_EQ(Wave().m_llRecordLimit, c.free - 10485760);
        // Six buffers are more than any case allows, so each case must end through a stop.
        Buffers(6);
        EXPECT_EQ(Wave().m_nStopRequests, stops + 1);
        EXPECT_EQ(Wave().m_bRecording, 0);
        EXPECT_EQ(Wave().m_hWaveIn, nullptr);
        // A recording ended by the limit is shown as a loaded file.
        EXPECT_EQ(Wave().m_bFileLoaded, 1);
        const std::vector<BYTE> file = ReadAll(RecordPath());
        ASSERT_EQ(file.size(), 98u + std::size_t(c.buffers) * 2048);
        EXPECT_EQ(Get32(file, 94), DWORD(c.buffers * 2048));
        EXPECT_TRUE(std::equal(file.begin() + 98, file.end(), source.begin()));
        // Why it ended, once (and that nothing was recorded when nothing was).
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        // rfind with position 0 tests for a prefix. The message differs depending on whether any
        // buffer was recorded.
        EXPECT_EQ(m_boxes.Log()[0].text.rfind(c.buffers ? "録音先の空き容量が残り少なくなったため、録音を終了しました。"
                                                        : "録音先の空き容量が足りないため、何も録音されませんでした。",
                                              0),
                  0u);
        m_boxes.Clear();
    }
}

TEST_F(CaptureTest, NoticesOfAnEarlierRunAreDroppedUntouched)
{
    const std::vector<BYTE> source = Pattern(2048 * 20);
    ASSERT_TRUE(OpenIn(44100, 16, 1, source));
    ASSERT_TRUE(Wave().StartMonitor());
    // Three buffers are filled, but their notices stay queued until after the stop and the
    // restart.
    AudioSim::AdvanceFrames(3 * 512);  // three buffers filled, their notices not yet handled
    Wave().StopMonitor();
    ASSERT_TRUE(OpenIn(44100, 16, 1, source));
    ASSERT_TRUE(Wave().StartMonitor());
    // A reset and a second sizing start new sessions: what was filled before is not counted.
    AudioSim::AdvanceFrames(2 * 512);
    // A reset, a second header sizing and a fresh start begin new sessions inside one run. The
    // notices processed next all belong to earlier sessions.
    ASSERT_EQ(Wave().m_hWaveIn->Reset(), platform::AUDIO_OK);
    ASSERT_TRUE(Wave().AllocHeaders(CWaveWnd::kIn));
    for (int i = 0; i < Wave().m_nBuf[CWaveWnd::kBufInAlloc]; ++i)
        ASSERT_EQ(Wave().m_hWaveIn->AddBuffer(i), platform::AUDIO_OK);
    ASSERT_EQ(Wave().m_hWaveIn->Start(), platform::AUDIO_OK);
    AudioSim::RunUntilQuiet();
    EXPECT_EQ(Wave().m_llCaptured, 0);
    EXPECT_EQ(Wave().m_nRingWritePos[0], 0);
    // Only buffers of the current session are counted.
    Buffers(2);
    EXPECT_EQ(Wave().m_llCaptured, 2 * 2048);
    Wave().StopMonitor();
    // A buffer filled after the stop must not add to the count either.
    AudioSim::AdvanceFrames(512);
    AudioSim::RunUntilQuiet();
    EXPECT_EQ(Wave().m_llCaptured, 2 * 2048);
}

TEST_F(CaptureTest, AStartThatFailsClosesEverythingAndKeepsTheOldRecording)
{
    const std::vector<BYTE> old = Pattern(5000, 7);
    const std::vector<BYTE> source = Pattern(2048 * 10);
    const struct Case {
        const char* name;
        bool record;
        // A null message means the expected text is AudioErrorText(AUDIO_ERROR).
        const char* message;  // null: the device layer's text
    } cases[] = {
        {"add", true, nullptr},
        {"rings", true, "Record Start Error"},
        {"rings", false, "Monitor Start Error"},
        {"filter file", true, "Record Start Error"},
        {"filter file", false, "Record Start Error"},
        {"recording file", true, "テンポラリーファイルを作れませんでした。\r\nメニュー[表示]-[設定] [録音] タブからテンポラリーファイルを変更してください。"},
        {"free space", true, "録音先の空き容量を調べられないため、録音を開始できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.record ? " (record)" : " (monitor)"));
        {
            // The old recording is rewritten for every case, so a start that touched it shows up.
            std::ofstream f(RecordPath(), std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
        }
        ASSERT_TRUE(OpenIn(44100, 16, 1, source));
        platform::FileFaultPlan plan;
        const std::string name = c.name;
        if (name == "add")
            AudioSim::Faults().addStatus = platform::AUDIO_ERROR;
        // Capping ring 1 at 1000 bytes makes its allocation at the start fail.
        if (name == "rings")
            Wave().m_rings[1].SetCapacityLimit(1000);
        if (name == "filter file" || name == "recording file") {
            plan.openErrno = EACCES;
            // The open fails with EACCES only for a path containing this name, so the other files
            // still open.
            plan.openPathContains = name == "filter file" ? "tempfilter.dat" : "temp.wav";
        }
        if (name == "free space")
            plan.freeSpaceErrno = EIO;
        SetPlan(plan);
        m_boxes.Clear();
        EXPECT_FALSE(c.record ? Wave().StartRecord() : Wave().StartMonitor());
        // The faults are cleared right after the start, so the checks below and the next case run
        // without them.
        SetPlan(platform::FileFaultPlan{});
        AudioSim::Faults() = platform::AudioSimFaults{};
        Wave().m_rings[1].SetCapacityLimit(INT_MAX);

        EXPECT_EQ(Wave().m_hWaveIn, nullptr);
        EXPECT_EQ(Wave().m_bRecording, 0);
        EXPECT_EQ(Wave().m_bMonitoring, 0);
        EXPECT_FALSE(Wave().m_rings[0].IsOpen());
        EXPECT_FALSE(Wave().m_rings[1].IsOpen());
        EXPECT_FALSE(Wave().m_fileFilter.IsOpen());
        EXPECT_FALSE(Wave().m_fileRec.IsOpen());
        // A failed start must leave the earlier recording byte for byte.
        EXPECT_EQ(ReadAll(RecordPath()), old);
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        if (c.message)
            EXPECT_EQ(m_boxes.Log()[0].text.rfind(c.message, 0), 0u) << m_boxes.Log()[0].text;
        else
            EXPECT_EQ(m_boxes.Log()[0].text, platform::AudioErrorText(platform::AUDIO_ERROR));
        // Buffers that come now find nothing running.
        Buffers(2);
        EXPECT_EQ(Wave().m_llCaptured, 0);
    }
}

TEST_F(CaptureTest, AFaultEndsTheRecordingOnItsBufferAndKeepsEveryWholeFrameBeforeIt)
{
    const int B = 2048;
    const std::vector<BYTE> source = Pattern(std::size_t(B) * 40);
    // Each buffer writes B bytes to the filtered-monitor file, then B to the recording; the
    // recording's header is 98 bytes. K bytes in, buffer 6's recording write fails.
    const int64 atBuffer6 = 98 + 2LL * 5 * B + B;
    const struct Case {
        const char* name;
        int writeErrno;
        int64 writeLimit;
        int64 loseAfterFrames;
        bool filteredOutputFails;
        int64 dataBytes;  // what the file keeps
        bool ends;
    } cases[] = {
        {"ENOSPC, part of a buffer", ENOSPC, atBuffer6 + B / 2 + 1, -1, false, 5LL * B + B / 2, true},
        {"EDQUOT", EDQUOT, atBuffer6, -1, false, 5LL * B, true},
        {"EFBIG", EFBIG, atBuffer6, -1, false, 5LL * B, true},
        {"EIO", EIO, atBuffer6 + 4, -1, false, 5LL * B + 4, true},
        {"input lost", 0, -1, 5 * 512 + 100, false, 5LL * B, true},
        {"filtered output fails", 0, -1, -1, true, 10LL * B, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        ASSERT_TRUE(OpenIn(44100, 16, 1, source));
        platform::FileFaultPlan plan;
        plan.writeLimit = c.writeLimit;
        // The cases with no errno set get ENOSPC in the plan.
        plan.writeErrno = c.writeErrno ? c.writeErrno : ENOSPC;
        SetPlan(plan);
        AudioSim::Faults().loseAfterFrames = c.loseAfterFrames;
        if (c.filteredOutputFails) {
            Wave().m_dlgFilter.m_bEnable = 1;
            Wave().m_dlgFilter.m_bPlay = 1;
            AudioSim::Faults().writeStatus = platform::AUDIO_ERROR;
        }
        const int stops = Wave().m_nStopRequests;
        ASSERT_TRUE(Wave().StartRecord());
        Buffers(10);
        // In the filtered-output case, the output device is closed and filtered playback turned
        // off, while the recording runs on.
        if (!c.ends) {
            EXPECT_EQ(Wave().m_bRecording, 1);
            EXPECT_EQ(Wave().m_hWaveOut, nullptr);
            EXPECT_EQ(Wave().m_bFilterPlaying, 0);
            EXPECT_EQ(Wave().m_bFilterPlayOn, 0);
            Wave().StopRecord();
        }
        AudioSim::Faults() = platform::AudioSimFaults{};
        SetPlan(platform::FileFaultPlan{});
        Wave().m_dlgFilter.m_bEnable = Wave().m_dlgFilter.m_bPlay = 0;

        // A stop request is made only in the cases where the fault ends the recording.
        EXPECT_EQ(Wave().m_nStopRequests, stops + (c.ends ? 1 : 0));
        EXPECT_EQ(Wave().m_hWaveIn, nullptr);
        EXPECT_EQ(Wave().m_bRecording, 0);
        EXPECT_FALSE(Wave().m_fileRec.IsOpen());
        EXPECT_FALSE(Wave().m_fileFilter.IsOpen());
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        const std::string& text = m_boxes.Log()[0].text;
        if (c.writeErrno) {
            EXPECT_EQ(text, std::string("録音ファイルに書き込めないため、録音を終了しました。\n") + RecordPath() + "\n" +
                                platform::ErrorText(c.writeErrno));
        } else {
            EXPECT_EQ(text, platform::AudioErrorText(c.filteredOutputFails ? platform::AUDIO_ERROR
                                                                           : platform::AUDIO_DEVICE_LOST));
            // A lost input is told when the recording has ended (before any save question); the
            // filtered output's failure inside the handler, shown after it.
            EXPECT_EQ(m_boxes.Log()[0].deferred, c.filteredOutputFails);
        }

        const std::vector<BYTE> file = ReadAll(RecordPath());
        ASSERT_EQ(int64(file.size()), 98 + c.dataBytes);
        EXPECT_EQ(Get32(file, 94), DWORD(c.dataBytes));
        // The RIFF size is the file size minus 8: 98 + data − 8.
        EXPECT_EQ(Get32(file, 4), DWORD(c.dataBytes + 90));
        EXPECT_EQ(c.dataBytes % 4, 0);
        EXPECT_TRUE(std::equal(file.begin() + 98, file.end(), source.begin()));
        const ReaderView r = ReadWithAllThree(RecordPath());
        EXPECT_EQ(r.oursFrames, c.dataBytes / 4);
        EXPECT_EQ(r.sndfileFrames, c.dataBytes / 4);
        EXPECT_EQ(r.soxiSamples, c.dataBytes / 4);
    }
}

TEST_F(CaptureTest, ARecordingPastFourGigabytesGetsTheRf64HeaderThatAllReadersAccept)
{
    const int B = 2048;
    const std::vector<BYTE> source = Pattern(std::size_t(B) * 20);
    platform::FileFaultPlan plan;
    // One TiB free, so the size limit never ends this recording.
    plan.freeBytes = 1LL << 40;
    SetPlan(plan);
    ASSERT_TRUE(OpenIn(44100, 16, 1, source));
    ASSERT_TRUE(Wave().StartRecord());
    Buffers(3);
    // Between two buffers the file grows, sparsely, to three buffers short of the RIFF limit.
    const int64 grown = (4294967295LL - 98 - 3 * B) / 4 * 4;
    ASSERT_TRUE(Wave().m_fileRec.SetLength(98 + grown));
    // Moves to the end, so the next buffer is appended after the grown length.
    ASSERT_EQ(Wave().m_fileRec.Seek(0, platform::File::end), 98 + grown);
    // The counters are set to match the grown file, as if that much had been recorded.
    Wave().m_llDeviceBytes = Wave().m_llRecorded = grown;
    Buffers(5);
    ASSERT_TRUE(Wave().StopRecord());
    const int64 data = grown + 5LL * B;
    EXPECT_EQ(Wave().m_llDataLength, data);
    EXPECT_TRUE(Wave().m_bRf64);

    CRawFile f;
    ASSERT_TRUE(f.Open(RecordPath(), CRawFile::modeRead));
    ASSERT_EQ(f.Length(), 98 + data);
    std::vector<BYTE> header(98);
    ASSERT_EQ(f.ReadAt(0, header.data(), 98), 98u);
    EXPECT_EQ(std::memcmp(header.data(), "RF64", 4), 0);
    EXPECT_EQ(std::memcmp(&header[12], "ds64", 4), 0);
    // The ds64 chunk holds the 64-bit RIFF size, the data size and the frame count, data / 4.
    EXPECT_EQ(Get64(header, 20), std::uint64_t(data + 90));
    EXPECT_EQ(Get64(header, 28), std::uint64_t(data));
    EXPECT_EQ(Get64(header, 36), std::uint64_t(data / 4));
    // The 32-bit data size is set to all ones, and readers take the real size from ds64.
    EXPECT_EQ(Get32(header, 94), 0xFFFFFFFFu);
    std::vector<BYTE> tail(5 * B);
    // The five buffers after the growth are source buffers 3–7. They follow the grown data.
    ASSERT_EQ(f.ReadAt(98 + grown, tail.data(), tail.size()), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), source.begin() + 3 * B));
    // The first three buffers stay at the start of the data.
    std::vector<BYTE> head(3 * B);
    ASSERT_EQ(f.ReadAt(98, head.data(), head.size()), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), source.begin()));
    f.Close();

    // soxi reads all of the data past 4 GiB to count the samples: it is given the time it needs.
    const ReaderView r = ReadWithAllThree(RecordPath(), 540000);
    EXPECT_TRUE(r.oursAccepted);
    EXPECT_EQ(r.oursFrames, data / 4);
    EXPECT_EQ(r.sndfileFrames, data / 4);
    EXPECT_EQ(r.soxiSamples, data / 4);
    // Removes the multi-gigabyte file.
    QFile::remove(QString::fromStdString(RecordPath()));
}

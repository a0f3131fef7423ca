// The controller's device commands on the simulated sound card, and the question whether an
// unsaved recording is to be saved (close, open, a new recording).
#include "WaveWndFixture.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/StringTable.h"
#include "platform/core/ScopedSeam.h"

#include <algorithm>
#include <filesystem>

using namespace wavewnd_test;

namespace {

class DeviceCommandsTest : public RecordCommandsTest {
protected:
    // A recording of n buffers, stopped with the question answered by answer.
    void Record(int n, int answer)
    {
        ASSERT_TRUE(Obj().StartRecord());
        Buffers(n);
        m_boxes.Answer(answer);
        ASSERT_EQ(Obj().Stop(), 1);
    }
    int RunMode() { return Obj().m_frames.m_nRunMode; }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
};

}  // namespace

TEST_F(DeviceCommandsTest, TheCommandsSetTheFlagsAndTheRunModeAsTheTableSays)
{
    const std::string file = WriteWave("play.wav", MakePcmFormat(44100, 16, 2), Pattern(2048 * 40, 2));
    ASSERT_TRUE(Obj().OpenWave(file));

    // Monitor twice: the second stops the device only; Stop resets the run mode.
    Obj().ToggleMonitor();
    EXPECT_EQ(Wave().m_bMonitoring, 1);
    EXPECT_EQ(RunMode(), 1);
    Buffers(2);
    Obj().ToggleMonitor();
    EXPECT_EQ(Wave().m_bMonitoring, 0);
    EXPECT_EQ(Wave().m_hWaveIn, nullptr);
    EXPECT_EQ(RunMode(), 1);
    EXPECT_EQ(Obj().Stop(), 0);
    EXPECT_EQ(RunMode(), 0);
    // The monitoring changed neither the current file nor the unsaved flag.
    EXPECT_EQ(Obj().WavePath(), file);
    EXPECT_EQ(Obj().m_bUnsaved, 0);

    // Record twice: the second does nothing; the recording file is the current file.
    ASSERT_TRUE(Obj().StartRecord());
    EXPECT_FALSE(Obj().StartRecord());
    EXPECT_EQ(Wave().m_bRecording, 1);
    EXPECT_EQ(Obj().WavePath(), RecordPath());
    EXPECT_EQ(Obj().m_bUnsaved, 1);
    EXPECT_EQ(RunMode(), 1);
    Buffers(3);
    m_boxes.Clear();
    m_boxes.Answer(IDNO);
    EXPECT_EQ(Obj().Stop(), 1);
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41458));
    EXPECT_EQ(Wave().m_bRecording, 0);
    EXPECT_EQ(Wave().m_bFileLoaded, 1);
    EXPECT_EQ(Obj().m_bUnsaved, 0);
    EXPECT_EQ(RunMode(), 0);

    // Play, Pause, Stop: the paused play ends like a running one.
    ASSERT_TRUE(Obj().OpenWave(file));
    Obj().Play();
    EXPECT_EQ(Wave().m_bPlaying, 1);
    EXPECT_EQ(RunMode(), 2);
    Buffers(2);
    Obj().TogglePause();
    EXPECT_EQ(Wave().m_bPaused, 1);
    EXPECT_EQ(Wave().m_bPlaying, 0);
    EXPECT_EQ(Obj().Stop(), 0);
    EXPECT_EQ(RunMode(), 0);
    EXPECT_EQ(Wave().m_bPlayRequested, 0);
    // The pause flag stays: Play only requests; the next Pause releases and plays.
    Obj().Play();
    EXPECT_EQ(Wave().m_bPlaying, 0);
    EXPECT_EQ(Wave().m_bPlayRequested, 1);
    Obj().TogglePause();
    EXPECT_EQ(Wave().m_bPaused, 0);
    EXPECT_EQ(Wave().m_bPlaying, 1);
    EXPECT_EQ(Obj().Stop(), 0);

    // Range play: aligned loop bounds, repeat play, Stop back to idle.
    Obj().PlayRange(1001, 40003);
    EXPECT_EQ(Wave().m_bRepeatPlay, 1);
    EXPECT_EQ(Wave().m_llLoopStart, 1000);
    EXPECT_EQ(Wave().m_llLoopEnd, 40000);
    EXPECT_EQ(Obj().Stop(), 0);
    EXPECT_EQ(Wave().m_bRepeatPlay, 0);
    EXPECT_EQ(RunMode(), 0);

    // Rewind at 0 stays at 0; fast forward near the end stops a frame before it.
    PlayTo(0);
    Obj().Rewind();
    EXPECT_EQ(Wave().m_llPosition, 0);
    PlayTo(Wave().m_llDataLength - 8);
    Obj().FastForward();
    EXPECT_EQ(Wave().m_llPosition, Wave().m_llDataLength - 4);
}

TEST_F(DeviceCommandsTest, AFailingDeviceChangesNoFlagAndCloseWaitsOnlyAfterACapture)
{
    const std::string file = WriteWave("play.wav", MakePcmFormat(22050, 16, 1), Pattern(4096, 2));
    ASSERT_TRUE(Obj().OpenWave(file));
    const WAVEFORMATEX before = Obj().m_wfx;
    for (auto status : {platform::AUDIO_ERROR}) {
        AudioSim::Faults().openStatus = status;
        m_boxes.Clear();
        EXPECT_FALSE(Obj().StartRecord());
        Obj().ToggleMonitor();
        Obj().Play();
        EXPECT_EQ(m_boxes.Log().size(), 3u);
        AudioSim::Faults() = platform::AudioSimFaults{};
        AudioSim::Faults().startStatus = platform::AUDIO_ERROR;
        EXPECT_FALSE(Obj().StartRecord());
        Obj().ToggleMonitor();
        AudioSim::Faults() = platform::AudioSimFaults{};
        EXPECT_EQ(Wave().m_bRecording, 0);
        EXPECT_EQ(Wave().m_bMonitoring, 0);
        EXPECT_EQ(Wave().m_bPlaying, 0);
        EXPECT_EQ(Wave().m_bFileLoaded, 1);
        EXPECT_EQ(Obj().m_bUnsaved, 0);
        EXPECT_EQ(Obj().WavePath(), file);
        EXPECT_EQ(Wave().m_strFile, file);
        EXPECT_EQ(Obj().m_wfx.nSamplesPerSec, before.nSamplesPerSec);
        EXPECT_EQ(Wave().m_wfx.nChannels, 1);
        EXPECT_EQ(RunMode(), 0);
    }

    auto closeTakes = [&] {
        const int64 t0 = platform::Clock().MonotonicMs();
        Obj().OnClose();
        return platform::Clock().MonotonicMs() - t0;
    };
    Obj().Play();
    ASSERT_EQ(Wave().m_bPlaying, 1);
    EXPECT_LT(closeTakes(), 450);
    Obj().ToggleMonitor();
    ASSERT_EQ(Wave().m_bMonitoring, 1);
    EXPECT_GE(closeTakes(), 500);
    EXPECT_EQ(Wave().m_bMonitoring, 0);
}

TEST_F(DeviceCommandsTest, ARecordingEndedByAFullDiskStaysUnsavedAndANewRecordingAsksFirst)
{
    platform::FileFaultPlan plan;
    plan.writeLimit = 98 + 3 * 2048;
    SetPlan(plan);
    Obj().m_nStereo = 0;  // 44100 Hz 16-bit mono: 1024-byte buffers
    ASSERT_TRUE(Obj().StartRecord());
    Buffers(10);
    SetPlan(platform::FileFaultPlan{});
    EXPECT_EQ(Wave().m_bRecording, 0);
    EXPECT_EQ(Obj().m_bUnsaved, 1);
    EXPECT_EQ(RunMode(), 0);
    // The full disk was reported; no save question came.
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_NE(m_boxes.Log()[0].text, LoadString(41458));
    const std::vector<BYTE> kept = ReadAll(RecordPath());
    ASSERT_GT(kept.size(), 98u);

    m_boxes.Clear();
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(Obj().StartRecord());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41458));
    EXPECT_EQ(Wave().m_bRecording, 0);
    EXPECT_EQ(Obj().m_bUnsaved, 1);
    EXPECT_EQ(ReadAll(RecordPath()), kept);
}

TEST_F(DeviceCommandsTest, TheSaveQuestionSavesTheRecordingFileOrStopsTheClose)
{
    enum SaveAs { kOk, kCancelled, kFailing };
    const struct Case {
        int answer;
        SaveAs saveAs;
        bool otherCurrent;  // another file was opened after the recording
        bool goesOn;
        int unsaved;
        bool targetHoldsRecording;
    } cases[] = {
        {IDCANCEL, kOk, false, false, 1, false},
        {IDCANCEL, kOk, true, false, 1, false},
        {IDNO, kOk, false, true, 0, false},
        {IDNO, kOk, true, true, 0, false},
        {IDYES, kOk, false, true, 0, true},
        {IDYES, kOk, true, true, 0, true},
        {IDYES, kCancelled, false, true, 1, false},
        {IDYES, kCancelled, true, true, 1, false},
        {IDYES, kFailing, false, false, 1, false},
        {IDYES, kFailing, true, false, 1, false},
    };
    const std::string other = WriteWave("other.wav", MakePcmFormat(44100, 16, 2), Pattern(8192, 9));
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << row);
        const std::string target = Path(("saved" + std::to_string(row++) + ".wav").c_str());
        Record(3, IDCANCEL);
        ASSERT_EQ(Obj().m_bUnsaved, 1);
        const std::vector<BYTE> recording = ReadAll(RecordPath());
        if (c.otherCurrent) {
            ASSERT_TRUE(Obj().OpenWave(other));
        }
        m_boxes.Clear();
        m_boxes.Answer(c.answer);
        if (c.saveAs == kCancelled)
            m_dialogs.CancelFile();
        else
            m_dialogs.AnswerFile(target);
        platform::FileFaultPlan plan;
        if (c.saveAs == kFailing)
            plan.renameErrno = EACCES;
        SetPlan(plan);
        EXPECT_EQ(Obj().QuerySaveRecording(), c.goesOn ? TRUE : FALSE);
        SetPlan(platform::FileFaultPlan{});
        EXPECT_EQ(Obj().m_bUnsaved, c.unsaved);
        if (c.targetHoldsRecording) {
            EXPECT_EQ(ReadAll(target), recording);
            EXPECT_FALSE(Exists(RecordPath()));  // moved
            EXPECT_EQ(Obj().WavePath(), c.otherCurrent ? other : target);
        } else {
            EXPECT_FALSE(Exists(target));
            EXPECT_EQ(ReadAll(RecordPath()), recording);
            EXPECT_EQ(Obj().WavePath(), c.otherCurrent ? other : RecordPath());
        }
        if (c.saveAs == kFailing && c.answer == IDYES) {
            EXPECT_EQ(m_boxes.Log().size(), 2u);  // the question, then why the save failed
        }
        // The take is forgotten before the next row: neither flagged nor marked in the settings.
        Obj().m_bUnsaved = 0;
        Obj().MarkUnsavedRecording("");
        m_dialogs = platform::ScriptedDialogs{};
    }
}

TEST_F(DeviceCommandsTest, SavingTheCurrentFileCopiesAnOpenedFileAndLeavesItsSourceAlone)
{
    const std::vector<BYTE> data = Pattern(30000, 4);
    const std::string file = WriteWave("take.wav", MakePcmFormat(44100, 16, 2), data);
    const std::vector<BYTE> bytes = ReadAll(file);
    ASSERT_TRUE(Obj().OpenWave(file));
    // Onto itself (also through "./" and a symbolic link): nothing is copied, the file reloads.
    std::filesystem::create_symlink(file, Path("link.wav"));
    for (const std::string& same : {file, Path(".") + "/take.wav", Path("link.wav")}) {
        EXPECT_TRUE(Obj().SaveWave(same)) << same;
        EXPECT_EQ(ReadAll(file), bytes);
    }
    // A name in another case is another file.
    ASSERT_TRUE(Obj().SaveWave(Path("TAKE.wav")));
    EXPECT_EQ(ReadAll(Path("TAKE.wav")), bytes);
    EXPECT_EQ(ReadAll(file), bytes);
    EXPECT_EQ(Obj().WavePath(), Path("TAKE.wav"));
}

// The save question from each caller that could drop the take: only a No (or a save) lets
// anything record over it, and a close asks once.
TEST_F(DeviceCommandsTest, OnlyNoLetsTheNextCaptureRecordOverAnUnsavedTake)
{
    enum Caller { kRecord, kRestart, kCloseWhileRecording, kCloseAfterRecording };
    enum Reply { kYesThenCancelledSaveAs, kCancel, kNo };
    const struct Case {
        Caller caller;
        Reply reply;
        bool goesOn;  // a new take records, the capture restarts, the close goes on
        int unsaved;
    } cases[] = {
        {kRecord, kYesThenCancelledSaveAs, false, 1},
        {kRecord, kCancel, false, 1},
        {kRecord, kNo, true, 1},
        {kRestart, kYesThenCancelledSaveAs, false, 1},
        {kRestart, kCancel, false, 1},
        {kCloseWhileRecording, kCancel, false, 1},
        {kCloseWhileRecording, kYesThenCancelledSaveAs, true, 1},
        {kCloseWhileRecording, kNo, true, 0},
        {kCloseAfterRecording, kCancel, false, 1},
        {kCloseAfterRecording, kYesThenCancelledSaveAs, true, 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << row++);
        if (c.caller == kRecord || c.caller == kCloseAfterRecording)
            Record(3, IDCANCEL);
        else {
            ASSERT_TRUE(Obj().StartRecord());
            Buffers(3);
        }
        m_boxes.Clear();
        m_boxes.Answer(c.reply == kNo ? IDNO : c.reply == kCancel ? IDCANCEL : IDYES);
        if (c.reply == kYesThenCancelledSaveAs)
            m_dialogs.CancelFile();
        std::vector<BYTE> take = ReadAll(RecordPath());
        BOOL goesOn = FALSE;
        switch (c.caller) {
        case kRecord:
            goesOn = Obj().StartRecord();
            break;
        case kRestart:
            Obj().PrepareCaptureTiming();
            Obj().m_nSampling = 48000;
            Obj().RestartCaptureIfChanged();
            Obj().m_nSampling = 44100;
            goesOn = Wave().m_bRecording;
            take = ReadAll(RecordPath());  // finalised by the restart's stop
            EXPECT_TRUE(CheckWaveFile(RecordPath()).bAccepted);
            break;
        case kCloseWhileRecording:
        case kCloseAfterRecording:
            goesOn = Obj().OnClose();
            EXPECT_FALSE(Wave().m_bRecording);
            if (c.caller == kCloseWhileRecording)
                take = ReadAll(RecordPath());  // finalised by the close's stop
            break;
        }
        EXPECT_EQ(goesOn, c.goesOn ? TRUE : FALSE);
        ASSERT_EQ(m_boxes.Log().size(), 1u);  // asked once
        EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41458));
        EXPECT_EQ(Obj().m_bUnsaved, c.unsaved);
        if (Wave().m_bRecording) {
            m_boxes.Answer(IDNO);
            Obj().Stop();
        } else {
            EXPECT_EQ(ReadAll(RecordPath()), take);  // nothing recorded over it
        }
        // The take is forgotten before the next row: neither flagged nor marked in the settings.
        Obj().m_bUnsaved = 0;
        Obj().MarkUnsavedRecording("");
        m_dialogs = platform::ScriptedDialogs{};
    }
}

// Monitoring takes over the format and the file name; when it ends, by its own command or by
// Stop, the loaded file is read in its own format again: the step, the play and the 3-D pane's
// blocks are the file's bytes at their positions.
TEST_F(DeviceCommandsTest, AFileIsReadInItsOwnFormatAfterMonitoring)
{
    const struct Format {
        int rate, bits, channels;
    } formats[] = {{22050, 8, 1}, {44100, 16, 2}, {44100, 24, 2}, {48000, 16, 1}, {96000, 24, 1}};
    int row = 0;
    for (const Format& f : formats) {
        for (const bool byStop : {false, true}) {
            SCOPED_TRACE(::testing::Message() << f.rate << " Hz " << f.bits << " bit " << f.channels
                                              << (byStop ? " ch, Stop" : " ch, monitor off"));
            const WAVEFORMATEX wfx = MakePcmFormat(DWORD(f.rate), WORD(f.bits), WORD(f.channels));
            const std::vector<BYTE> data = Pattern(std::size_t(f.rate) * wfx.nBlockAlign * 2, 11 + row);
            const std::string file = WriteWave(("f" + std::to_string(row++) + ".wav").c_str(), wfx, data);
            ASSERT_TRUE(Obj().OpenWave(file));
            const std::vector<int> sizes(std::begin(Wave().m_nBuf), std::end(Wave().m_nBuf));

            Obj().ToggleMonitor();  // 44100 Hz 16-bit stereo from the settings
            ASSERT_EQ(Wave().m_bMonitoring, 1);
            Buffers(2);
            Obj().OnIdle();
            if (byStop)
                Obj().Stop();
            else
                Obj().ToggleMonitor();
            ASSERT_EQ(Wave().m_bMonitoring, 0);
            Obj().m_frames.WaitDrawThread();
            for (const WAVEFORMATEX* now : {&Obj().m_wfx, &Wave().m_wfx, &Obj().m_frames.m_wfx}) {
                EXPECT_EQ(now->nSamplesPerSec, wfx.nSamplesPerSec);
                EXPECT_EQ(now->nBlockAlign, wfx.nBlockAlign);
                EXPECT_EQ(now->wBitsPerSample, wfx.wBitsPerSample);
            }
            EXPECT_EQ(Wave().m_strFile, file);
            EXPECT_EQ(Wave().m_bFileLoaded, 1);
            for (int i : {int(CWaveWnd::kBufBytes), int(CWaveWnd::kBufBlockFrames), int(CWaveWnd::kBufBlockBytes),
                          int(CWaveWnd::kBufOutCount)})
                EXPECT_EQ(Wave().m_nBuf[i], sizes[std::size_t(i)]) << "block size " << i;

            const int align = wfx.nBlockAlign;
            const int frames = Wave().m_nBuf[CWaveWnd::kBufBlockFrames];
            auto expectFileBytesAt = [&](int64 pos, const char* what) {
                EXPECT_EQ(pos % align, 0) << what << " off frame at " << pos;
                const std::size_t n = std::min<std::size_t>(std::size_t(align) * frames, data.size() - pos);
                EXPECT_TRUE(std::equal(data.begin() + pos, data.begin() + pos + n, Wave().m_pBlockBuf))
                    << what << " at " << pos;
            };
            // Fast forward: half a block of the file's frames, drawn from the file.
            Obj().FastForward();
            EXPECT_EQ(Wave().m_llPosition, int64(align) * frames / 2 / align * align);
            expectFileBytesAt(Wave().m_llPosition, "step");
            // The 3-D pane's blocks.
            std::vector<float> ch0(static_cast<std::size_t>(frames)), ch1(static_cast<std::size_t>(frames));
            EXPECT_EQ(Obj().m_pWaterfallSource->BlockBytes(), align * frames);
            const int64 at = int64(align) * 1000;
            Obj().m_pWaterfallSource->ReadFilteredBlock(at, ch0.data(), ch1.data());
            expectFileBytesAt(at, "3-D block");
            // The play, from the stepped position: the block now heard.
            Obj().m_frames.m_llAnalysisPos = -1;  // set by the pump's next block
            Obj().Play();
            ASSERT_EQ(Wave().m_bPlaying, 1);
            for (int i = 0; i < 400 && Obj().m_frames.m_llAnalysisPos <= 0 && Wave().m_bPlaying; ++i) {
                Buffers(1);
                Obj().OnIdle();
                Obj().m_frames.WaitDrawThread();
            }
            EXPECT_GT(Obj().m_frames.m_llAnalysisPos, 0);
            expectFileBytesAt(Obj().m_frames.m_llAnalysisPos, "play");
            Obj().Stop();
            Obj().m_frames.WaitDrawThread();
        }
    }
}

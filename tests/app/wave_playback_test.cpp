// Playback in the audio window into the simulated sound card's sink: the data then silence,
// the end of a play, repeat play, a position moved during play, pause and resume, and starts
// that fail.
#include "WaveWndFixture.h"

#include <algorithm>

using namespace wavewnd_test;

namespace {

// Adds to the window fixture a way to drive the simulated card one buffer's worth of frames at a
// time, and a copy of what the card's first sink has received.
class PlaybackTest : public WaveWndTest {
protected:
    // Plays buffer after buffer until the play ends (or a guard number of buffers).
    int PlayToTheEnd(int guard = 400)
    {
        int n = 0;
        // The loop ends when the window drops its output handle, which happens at the end of a
        // play; the guard stops a play that never ends by itself, such as repeat play. The count
        // returned lets a test compare the buffers driven with the data's buffers.
        while (Wave().m_hWaveOut && n < guard) {
            AudioSim::AdvanceFrames(BufFrames());
            // Running until quiet after each advance lets the window handle the card's notice and
            // queue the next buffer before the handle is checked again.
            AudioSim::RunUntilQuiet();
            ++n;
        }
        return n;
    }
    std::vector<BYTE> Sink() { return AudioSim::Sink(0).bytes; }
};

}  // namespace

TEST_F(PlaybackTest, APlayGivesTheDataThenSilenceAndEndsByItself)
{
    const struct Case {
        WAVEFORMATEX wfx;
        std::size_t bytes;
        BYTE silence;
    } cases[] = {
        {MakePcmFormat(44100, 16, 2), 2048 * 10 + 1000, 0x00},
        {MakePcmFormat(11025, 8, 1), 100, 0x80},  // shorter than one 128-byte buffer
        {MakePcmFormat(48000, 24, 2), 3072 * 3, 0x00},
    };
    // Each case writes its own file, plays it from 0 and checks both the bytes heard and every
    // flag the end of a play resets.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wfx.nSamplesPerSec);
        const std::vector<BYTE> data = Pattern(c.bytes, 3);
        const std::string path = WriteWave("play.wav", c.wfx, data);
        ASSERT_TRUE(OpenOut(path));
        // A non-zero run mode is set so that the check below shows the end of the play putting it
        // back to 0.
        Obj().m_frames.m_nRunMode = 2;
        PlayTo(0);
        ASSERT_TRUE(Wave().StartPlay(0));
        EXPECT_EQ(Wave().m_bPlaying, 1);
        EXPECT_EQ(Wave().m_bPlayRequested, 1);
        EXPECT_TRUE(Wave().m_fileView.IsOpen());
        const int buffers = PlayToTheEnd();
        const int B = BufBytes(), Q = Wave().m_nBuf[CWaveWnd::kBufOutCount];
        // Q + 1 silent buffers are queued after the data; the notice after them ends it.
        const int dataBuffers = int((c.bytes + B - 1) / B);
        // Example: 2048 * 10 + 1000 bytes with B = 2048 is 11 data buffers, so 13 buffers are
        // driven; 100 bytes with B = 128 is 1 data buffer, so 3.
        EXPECT_EQ(buffers, dataBuffers + 2);
        EXPECT_EQ(Wave().m_nSilentBuffers, Q + 2);
        const std::vector<BYTE> sink = Sink();
        ASSERT_GE(sink.size(), c.bytes);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), sink.begin()));
        // The silence byte is 0x80 for 8-bit PCM, which is unsigned, and 0x00 for the signed 16-
        // and 24-bit formats.
        EXPECT_TRUE(std::all_of(sink.begin() + std::ptrdiff_t(c.bytes), sink.end(),
                                [&](BYTE b) { return b == c.silence; }));
        // After a play ends by itself the position is back at 0 and the output state is 2, unlike
        // the 1 left by a lost device.
        EXPECT_EQ(Wave().m_llPosition, 0);
        EXPECT_EQ(Obj().m_frames.m_nRunMode, 0);
        EXPECT_EQ(Wave().m_nState[CWaveWnd::kOut], 2);
        EXPECT_EQ(Wave().m_bPlaying, 0);
        EXPECT_EQ(Wave().m_bPlayRequested, 0);
        EXPECT_EQ(Wave().m_hWaveOut, nullptr);
        EXPECT_FALSE(Wave().m_file.IsOpen());
        EXPECT_FALSE(Wave().m_fileView.IsOpen());
        EXPECT_TRUE(m_boxes.Log().empty());
    }
}

TEST_F(PlaybackTest, RepeatPlayJumpsBackOnceTheQueuedSoundHasPassedTheLoopEnd)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<BYTE> data = Pattern(176400 * 4, 5);
    ASSERT_TRUE(OpenOut(WriteWave("long.wav", wfx, data)));
    // At 44100 Hz, 16-bit stereo, a second is 176400 bytes, so the loop covers the second second
    // of the data.
    Wave().m_llLoopStart = 176400;  // 1 s to 2 s
    Wave().m_llLoopEnd = 352800;
    // Mode 1 starts repeat play, which shows in m_bRepeatPlay while m_bPlaying stays 0.
    ASSERT_TRUE(Wave().StartPlay(1));
    EXPECT_EQ(Wave().m_bRepeatPlay, 1);
    EXPECT_EQ(Wave().m_bPlaying, 0);
    const int B = BufBytes(), Q = Wave().m_nBuf[CWaveWnd::kBufOutCount];
    for (int i = 0; i < 250; ++i) {
        AudioSim::AdvanceFrames(BufFrames());
        AudioSim::RunUntilQuiet();
        // The read position may run past the loop end only by the buffers queued ahead of the
        // card, never further.
        ASSERT_LE(Wave().m_llPosition, 352800 + int64(Q + 1) * B);
    }
    // Buffer k read the loop start + k B; the first k with the loop end below that less the
    // Q queued buffers is floor(176400 / B) + Q + 1, and the next buffer starts again.
    const std::size_t lap = std::size_t(176400 / B + Q + 1) * B;
    const std::vector<BYTE> sink = Sink();
    ASSERT_GE(sink.size(), 2 * lap);
    EXPECT_TRUE(std::equal(sink.begin(), sink.begin() + std::ptrdiff_t(lap), data.begin() + 176400));
    EXPECT_TRUE(std::equal(sink.begin() + std::ptrdiff_t(lap), sink.begin() + std::ptrdiff_t(2 * lap),
                           data.begin() + 176400));
    Wave().StopPlay(TRUE);
    EXPECT_EQ(Wave().m_bRepeatPlay, 0);
    EXPECT_FALSE(Wave().m_file.IsOpen());

    // With the loop end at the data end the silence after the data plays before the jump.
    const std::vector<BYTE> shortData = Pattern(2048 * 5, 6);
    ASSERT_TRUE(OpenOut(WriteWave("short.wav", wfx, shortData)));
    Wave().m_llLoopStart = 0;
    // With the loop end at the data end, the jump back waits for the silent buffers after the
    // data, unlike the first loop, where it comes straight after the loop end.
    Wave().m_llLoopEnd = int64(shortData.size());
    ASSERT_TRUE(Wave().StartPlay(1));
    for (int i = 0; i < 80; ++i) {
        AudioSim::AdvanceFrames(BufFrames());
        AudioSim::RunUntilQuiet();
    }
    const std::vector<BYTE> loop = Sink();
    // 5 data buffers, the silent ones (the one whose fill goes back to the start is silent
    // too: Q + 2), then the data again.
    const std::size_t period = std::size_t(5 + Q + 2) * B;
    ASSERT_GE(loop.size(), period + shortData.size());
    EXPECT_TRUE(std::equal(shortData.begin(), shortData.end(), loop.begin()));
    EXPECT_TRUE(std::all_of(loop.begin() + std::ptrdiff_t(shortData.size()), loop.begin() + std::ptrdiff_t(period),
                            [](BYTE b) { return b == 0; }));
    EXPECT_TRUE(std::equal(shortData.begin(), shortData.end(), loop.begin() + std::ptrdiff_t(period)));
    EXPECT_EQ(Wave().m_bRepeatPlay, 1);  // repeat play never ends by itself
    Wave().StopPlay(TRUE);
}

TEST_F(PlaybackTest, APositionMovedDuringPlayIsReadFromOnTheNextBuffer)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<BYTE> data = Pattern(176400 * 3, 8);
    ASSERT_TRUE(OpenOut(WriteWave("move.wav", wfx, data)));
    ASSERT_TRUE(Wave().StartPlay(0));
    const int B = BufBytes(), Q = Wave().m_nBuf[CWaveWnd::kBufOutCount];
    for (int i = 0; i < 3; ++i) {
        AudioSim::AdvanceFrames(BufFrames());
        AudioSim::RunUntilQuiet();
    }
    // The position is rounded down to a whole 4-byte frame: 300001 becomes 300000.
    ASSERT_TRUE(Wave().SetPosition(300001));
    EXPECT_EQ(Wave().m_llPosition, 300000);  // whole frames
    for (int i = 0; i < Q + 2; ++i) {
        AudioSim::AdvanceFrames(BufFrames());
        AudioSim::RunUntilQuiet();
    }
    const std::vector<BYTE> sink = Sink();
    // The three buffers played before the move and the buffers already queued, Q + 3 in all, still
    // hold data read from the start; the first byte read from 300000 follows them.
    const std::size_t at = std::size_t(Q + 3) * B;
    ASSERT_GE(sink.size(), at + B);
    EXPECT_TRUE(std::equal(sink.begin(), sink.begin() + std::ptrdiff_t(at), data.begin()));
    EXPECT_TRUE(std::equal(sink.begin() + std::ptrdiff_t(at), sink.begin() + std::ptrdiff_t(at + B),
                           data.begin() + 300000));
    Wave().StopPlay(TRUE);
    PlayTo(176400);
    // Out of play, 176400 bytes at 44100 frames of 4 bytes a second is exactly 1.0 s.
    EXPECT_EQ(Wave().GetPositionSec(), 1.0);
}

TEST_F(PlaybackTest, PauseAndResumePlayEveryByteOnce)
{
    const WAVEFORMATEX wfx = MakePcmFormat(48000, 16, 2);
    const std::vector<BYTE> data = Pattern(192000 * 2, 9);
    const std::string path = WriteWave("pause.wav", wfx, data);
    ASSERT_TRUE(OpenOut(path));
    ASSERT_TRUE(Wave().StartPlay(0));
    for (int i = 0; i < 7; ++i) {
        AudioSim::AdvanceFrames(BufFrames());
        AudioSim::RunUntilQuiet();
    }
    std::vector<BYTE> heard = Sink();
    Wave().Pause();
    EXPECT_EQ(Wave().m_bPaused, 1);
    EXPECT_EQ(Wave().m_bPlayRequested, 1);  // the Play button stays down
    EXPECT_EQ(Wave().m_bPlaying, 0);
    EXPECT_EQ(Wave().m_hWaveOut, nullptr);
    // The position after a pause equals the bytes the card received, so a start from it repeats
    // nothing and skips nothing.
    EXPECT_EQ(Wave().m_llPosition, int64(heard.size()));
    // Resuming is a new start from the position.
    Wave().m_bPaused = 0;
    ASSERT_TRUE(OpenOut(path));
    ASSERT_TRUE(Wave().StartPlay(0));
    PlayToTheEnd();
    const std::vector<BYTE> rest = Sink();
    heard.insert(heard.end(), rest.begin(), rest.end());
    ASSERT_GE(heard.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), heard.begin()));
    // What follows the data is zero, the silence of 16-bit PCM.
    EXPECT_TRUE(std::all_of(heard.begin() + std::ptrdiff_t(data.size()), heard.end(), [](BYTE b) { return b == 0; }));
}

TEST_F(PlaybackTest, AStartThatFailsLeavesNothingOpen)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::string path = WriteWave("fail.wav", wfx, Pattern(2048 * 30, 4));
    const struct Case {
        const char* name;
        bool deviceWrite;
        const char* message;
    } cases[] = {
        {"device write", true, nullptr},
        {"second handle", false, "Play Start Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenOut(path));
        m_boxes.Clear();
        platform::FileFaultPlan plan;
        if (c.deviceWrite) {
            // The device rejects the first buffer written, so the start fails after the device was
            // opened.
            AudioSim::Faults().writeStatus = platform::AUDIO_ERROR;
        } else {
            // OpenOut has already opened the file, so this fault hits only a further open of the
            // same path during the start.
            plan.openErrno = EMFILE;
            plan.openPathContains = "fail.wav";
        }
        SetPlan(plan);
        EXPECT_FALSE(Wave().StartPlay(0));
        // The faults are cleared before the checks so that they cannot reach the next case or
        // test.
        SetPlan(platform::FileFaultPlan{});
        AudioSim::Faults() = platform::AudioSimFaults{};
        EXPECT_EQ(Wave().m_hWaveOut, nullptr);
        EXPECT_FALSE(Wave().m_file.IsOpen());
        EXPECT_FALSE(Wave().m_fileView.IsOpen());
        EXPECT_EQ(Wave().m_bPlaying, 0);
        EXPECT_EQ(Wave().m_bPlayRequested, 0);
        // Exactly one message box: the fixed start error for the file case, the audio layer's own
        // text for the device case.
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        if (c.message)
            EXPECT_EQ(m_boxes.Log()[0].text, c.message);
        else
            EXPECT_EQ(m_boxes.Log()[0].text, platform::AudioErrorText(platform::AUDIO_ERROR));
    }
}

TEST_F(PlaybackTest, AVanishedDeviceEndsThePlayThroughAStopWithTheLayersText)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    ASSERT_TRUE(OpenOut(WriteWave("lost.wav", wfx, Pattern(2048 * 100, 2))));
    // The loss comes a little past five times 512 frames, inside the eight advances below.
    AudioSim::Faults().loseAfterFrames = 512 * 5 + 10;
    const int stops = Wave().m_nStopRequests;
    ASSERT_TRUE(Wave().StartPlay(0));
    for (int i = 0; i < 8; ++i) {
        AudioSim::AdvanceFrames(BufFrames());
        AudioSim::RunUntilQuiet();
    }
    // The lost device ends the play through exactly one stop request, leaving the output state at
    // 1 rather than the 2 of a normal end.
    EXPECT_EQ(Wave().m_nStopRequests, stops + 1);
    EXPECT_EQ(Wave().m_nState[CWaveWnd::kOut], 1);
    EXPECT_EQ(Wave().m_hWaveOut, nullptr);
    EXPECT_EQ(Wave().m_bPlaying, 0);
    EXPECT_FALSE(Wave().m_file.IsOpen());
    EXPECT_FALSE(Wave().m_fileView.IsOpen());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, platform::AudioErrorText(platform::AUDIO_DEVICE_LOST));
    EXPECT_EQ(m_boxes.Log()[0].icon, UINT(MB_ICONEXCLAMATION));
}

TEST_F(PlaybackTest, AFileCutByAnotherProgramWhileItPlaysEndsThePlayAndSaysSo)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<BYTE> data = Pattern(2048 * 40, 7);
    // Both a normal play and repeat play must end on a cut file; the loop end at the full data
    // size keeps repeat play from jumping back before the cut is reached.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const std::string path = WriteWave("cut.wav", wfx, data);
        ASSERT_TRUE(OpenOut(path));
        Obj().m_frames.m_nRunMode = 2;
        PlayTo(0);
        Wave().m_llLoopStart = 0;
        Wave().m_llLoopEnd = int64(data.size());
        m_boxes.Clear();
        ASSERT_TRUE(Wave().StartPlay(mode));
        AudioSim::AdvanceFrames(BufFrames());
        AudioSim::RunUntilQuiet();
        // Cut in the middle of the next buffer to be read.
        const int64 cut = Wave().m_llReadPos + 1000;
        // The file is shortened while it is open, so the read of the next buffer comes up short.
        std::filesystem::resize_file(path, std::uintmax_t(98 + cut));
        // Ending before the guard shows the play stopped by itself, repeat play included.
        EXPECT_LT(PlayToTheEnd(), 400);
        EXPECT_EQ(Wave().m_hWaveOut, nullptr);
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        EXPECT_EQ(m_boxes.Log()[0].text, "ファイルが途中で終わっているため、再生を終了しました。\n" + path);
        // Everything up to the cut sounded.
        const std::vector<BYTE> sink = Sink();
        ASSERT_GE(sink.size(), std::size_t(cut));
        // Every byte before the cut was played before the play ended.
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + cut, sink.begin()));
        // The simulator is reset and the simulated card installed again, so the next mode starts
        // from empty sinks and no faults.
        AudioSim::ResetAll();
        ASSERT_TRUE(testsupport::UseSimulatedSoundCard());
    }
}

// The popup commands that repeat-play a selection (the waveform's and the 3-D or time-frequency
// frames' selected times) and the unfiltered save of the waveform window the panes show.
#include "WaveWndFixture.h"

#include "audio/ProgressSink.h"
#include "res/Menus.h"

#include <filesystem>

using namespace wavewnd_test;

namespace {

class RepeatPlayTest : public WaveWndTest {
protected:
    // The scripted runner is installed before the source opens, so any progress job the fixture
    // starts from here on runs through it. The source is 400000 bytes of 16-bit stereo, 4 bytes a
    // frame, so 100000 frames, or about 2.27 s at 176400 bytes a second.
    void SetUp() override
    {
        WaveWndTest::SetUp();
        SetProgressRunner(&m_runner);
        m_source = WriteWave("source.wav", MakePcmFormat(44100, 16, 2), Pattern(400000, 6));
        ASSERT_TRUE(Obj().OpenWave(m_source));
    }
    void TearDown() override
    {
        // The runner pointer is cleared before the base teardown, so nothing still holds the
        // address of m_runner, which goes away with the fixture.
        SetProgressRunner(nullptr);
        WaveWndTest::TearDown();
    }
    std::string m_source;
    ScriptedProgressRunner m_runner;
};

}  // namespace

TEST_F(RepeatPlayTest, ThePopupCommandsRepeatTheSelectionOfTheFrameThatOpenedTheMenu)
{
    // Each row sets both the waveform drag and the map frame's times, so the command has to choose
    // by the kind of frame that opened the menu and not by whichever selection exists.
    CFrameSet& f = Obj().m_frames;
    CWaveFrame& wave = f.m_waveFrame[1];
    // Scale 1 and offset 0 make the drag pixels in the rows map straight onto frames.
    wave.m_dXScale = 1.0;
    wave.m_dXOffset = 0.0;
    const struct Row {
        const char* name;
        UINT id;
        int kind, ch;
        int dragFrom, dragTo;        // waveform frame pixels (1 px = 1 frame)
        float timeFrom, timeTo;      // selected seconds of the map frame
        bool plays;
        int64 loopStart, loopEnd;    // expected; -1: the frame set's wave selection
    } rows[] = {
        {"waveform selection", res::ID_WAVE_REPEAT_PLAY, FRAME_WAVE, 1, 3000, 1000, 0, 0, true, -1, -1},
        {"no waveform selection", res::ID_WAVE_REPEAT_PLAY, FRAME_WAVE, 1, 500, 500, 0, 0, false, 0, 0},
        {"waveform command on the map", res::ID_WAVE_REPEAT_PLAY, FRAME_MAP, 0, 3000, 1000, 0.5f, 0.25f, false, 0, 0},
        {"selected times", res::ID_TIME_REPEAT_PLAY, FRAME_MAP, 0, 0, 0, 0.5f, 0.25f, true, 44100, 88200},
        {"time command on the waveform", res::ID_TIME_REPEAT_PLAY, FRAME_WAVE, 1, 3000, 1000, 0.5f, 0.25f, false, 0, 0},
    };
    // Rows 3 and 5 leave a valid selection in the other frame while the command comes from the
    // wrong kind of frame, and each expects nothing to play.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        wave.m_ptDragStart = POINT{r.dragFrom, 0};
        wave.m_ptDragEnd = POINT{r.dragTo, 0};
        f.m_fftMapFrame[0].m_fSelTimeFrom = r.timeFrom;
        f.m_fftMapFrame[0].m_fSelTimeTo = r.timeTo;
        // Row 4's loop comes from the times: 0.25 s and 0.5 s at 176400 bytes a second give 44100
        // and 88200, with the reversed times put in order.
        int64 a = r.loopStart, b = r.loopEnd;
        // The -1 rows read the expected loop back from GetWaveSelection, and ASSERT_LT shows that
        // the reversed drag 3000→1000 yields ordered ends.
        if (a < 0) {
            f.m_nContextKind = FRAME_WAVE;
            f.m_nActiveCh = 1;
            ASSERT_TRUE(f.GetWaveSelection(&a, &b));
            ASSERT_LT(a, b);
        }
        Obj().OnFrameCommand(r.id, r.kind, r.ch);
        EXPECT_EQ(Wave().m_bRepeatPlay, r.plays ? 1 : 0);
        EXPECT_EQ(f.m_nRunMode, r.plays ? 2 : 0);
        if (r.plays) {
            EXPECT_EQ(Wave().m_llLoopStart, a);
            EXPECT_EQ(Wave().m_llLoopEnd, b);
        }
        // Each row is stopped and the simulated audio drained, so the next row starts with nothing
        // playing.
        Obj().Stop();
        AudioSim::RunUntilQuiet();
    }
}

TEST_F(RepeatPlayTest, TheShownWaveformWindowIsSavedUnfilteredAndTheFilterSwitchComesBack)
{
    const std::vector<BYTE> source = ReadAll(m_source);
    const struct Row {
        const char* name;
        int64 start, end;  // the shown window; -1 none
        int filterOn;
        BOOL result;
    } rows[] = {
        {"filter on", 4000, 4000 + 88200, 1, TRUE},
        {"filter off", 0, 176400, 0, TRUE},
        {"no window shown", -1, -1, 1, FALSE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The file is reopened for each row because a successful save makes the target the current
        // file, and the next row would otherwise save from shown.wav.
        ASSERT_TRUE(Obj().OpenWave(m_source));
        Wave().m_dlgFilter.m_bEnable = r.filterOn;
        Wave().m_dlgFilter.m_nFreq1 = 1000;
        Wave().m_dlgFilter.m_nFreq2 = 2000;
        Obj().m_frames.m_llDispStart = r.start;
        Obj().m_frames.m_llDispEnd = r.end;
        const std::string target = Path("shown.wav");
        // The target is removed first, so the no-window row's check that it doesn't exist is not
        // fooled by the file from an earlier row.
        std::filesystem::remove(target);
        EXPECT_EQ(Wave().SaveRangeNoFilter(target), r.result);
        // The filter switch must come back to its row value whether or not the save succeeded.
        EXPECT_EQ(Wave().m_dlgFilter.m_bEnable, r.filterOn);
        if (!r.result) {
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_EQ(Obj().WavePath(), m_source);
            continue;
        }
        const std::vector<BYTE> saved = ReadAll(target);
        // With the filter on, the window is 4000 to 92200, so the file is kWaveHeaderBytes plus
        // 88200 bytes, copied raw from source offset 4000.
        ASSERT_EQ(int64(saved.size()), kWaveHeaderBytes + (r.end - r.start));
        EXPECT_TRUE(std::equal(saved.begin() + kWaveHeaderBytes, saved.end(),
                               source.begin() + kWaveHeaderBytes + r.start));
        EXPECT_EQ(Obj().WavePath(), target);
    }
}

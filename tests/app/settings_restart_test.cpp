// After OK in the settings sheet a running capture whose FFT size or format changed stops, waits
// the old capture time plus one second and starts again; other changes leave it running. A play
// keeps the buffer count its device holds while the FFT size changes. A new recording target
// chosen while the recording file holds a take waits for the next recording.
#include "tests/app/SettingsSheetScript.h"
#include "tests/app/WaveWndFixture.h"

#include "app/dialogs/FFTDetail.h"
#include "app/dialogs/LumidorSheet.h"
#include "app/dialogs/SettingsPage.h"
#include "platform/AudioCore.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/StringTable.h"
#include "platform/core/ScopedSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace wavewnd_test {
namespace {

using settings_test::Ok;
using settings_test::Script;

class SettingsRestartTest : public WaveWndTest {
protected:
    void Edit(const Script& script) { settings_test::RunSettings(Obj(), script); }
    void Monitor()
    {
        ASSERT_TRUE(OpenIn(44100, 16, 1, Pattern(400000)));
        ASSERT_TRUE(Wave().StartMonitor());
        Buffers(4);
    }
    // Runs the command whose script changes something and presses OK, and checks that the
    // capture stops, stays stopped until the old capture time plus one second has passed and
    // then runs again. waitMs: the old capture time plus one second.
    void EditExpectingRestart(const Script& change, int waitMs, bool recording)
    {
        const int opens = platform::AudioCounters().opens;
        int checks = 0;
        auto running = [&] { return recording ? Wave().m_bRecording : Wave().m_bMonitoring; };
        Edit([&](CLumidorSheet& s) {
            change(s);
            QTimer::singleShot(0, [&] {
                EXPECT_FALSE(running());
                EXPECT_EQ(platform::AudioCounters().opens, opens);
                m_clock.Advance(waitMs - 1);
                QTimer::singleShot(0, [&] {
                    EXPECT_FALSE(running());
                    EXPECT_EQ(platform::AudioCounters().opens, opens);
                    ++checks;
                    m_clock.Advance(1);
                });
            });
            Ok(s);
        });
        EXPECT_EQ(checks, 1);
        EXPECT_TRUE(running());
        EXPECT_EQ(platform::AudioCounters().opens, opens + 1);
    }
    // A new recording file chosen on the recording page of the settings, then OK.
    void ChooseTarget(const std::string& path)
    {
        m_dialogs.AnswerFile(path);
        Edit([](CLumidorSheet& s) {
            s.Tabs()->setCurrentIndex(CLumidorSheet::kRec);
            s.findChild<QAbstractButton*>("targetButton")->click();
            Ok(s);
        });
    }
    platform::ManualClock m_clock{1000000, 1000000};
    platform::ScopedSeam m_clockSeam{platform::SetClock, &m_clock};
};

TEST_F(SettingsRestartTest, ANewFFTSizeRestartsMonitoringAfterTheOldCaptureTimePlusOneSecond)
{
    Monitor();
    const int opens = platform::AudioCounters().opens;
    int checks = 0;
    Edit([&](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
        s.findChild<QAbstractButton*>("bufferFlag5")->click();
        // Inside the restart wait: stopped, not yet open again.
        QTimer::singleShot(0, [&] {
            EXPECT_FALSE(Wave().m_bMonitoring);
            EXPECT_EQ(platform::AudioCounters().opens, opens);
            m_clock.Advance(93 + 1000 - 1);
            QTimer::singleShot(0, [&] {
                EXPECT_FALSE(Wave().m_bMonitoring);
                EXPECT_EQ(platform::AudioCounters().opens, opens);
                ++checks;
                m_clock.Advance(1);
            });
        });
        Ok(s);
    });
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(Wave().m_bMonitoring);
    EXPECT_EQ(platform::AudioCounters().opens, opens + 1);
    EXPECT_EQ(Wave().m_nBuf[CWaveWnd::kBufFlag], 5);
    EXPECT_EQ(Obj().m_frames.m_nRunMode, 1);
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(SettingsRestartTest, OtherChangesAndCancelLeaveMonitoringRunning)
{
    const std::pair<const char*, Script> cases[] = {
        {"zero interpolation",
         [](CLumidorSheet& s) {
             s.Tabs()->setCurrentIndex(CLumidorSheet::kFFTDetail);
             s.m_pFFTDetail->m_comboZero->setCurrentIndex(1);
             Ok(s);
         }},
        {"window",
         [](CLumidorSheet& s) {
             s.Tabs()->setCurrentIndex(CLumidorSheet::kFFTDetail);
             s.m_pFFTDetail->m_comboWinFunc->setCurrentIndex(2);
             Ok(s);
         }},
        {"3-D count",
         [](CLumidorSheet& s) {
             s.Tabs()->setCurrentIndex(CLumidorSheet::kFFT3D);
             s.findChild<CStepEdit*>("specTime")->Edit()->setText("300");
             Ok(s);
         }},
        {"cancel",
         [](CLumidorSheet& s) {
             s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
             s.findChild<QAbstractButton*>("bufferFlag6")->click();
             s.reject();
         }},
    };
    Monitor();
    for (const auto& [what, script] : cases) {
        const int opens = platform::AudioCounters().opens;
        const int closes = platform::AudioCounters().closes;
        Edit(script);
        EXPECT_TRUE(Wave().m_bMonitoring) << what;
        EXPECT_EQ(platform::AudioCounters().opens, opens) << what;
        EXPECT_EQ(platform::AudioCounters().closes, closes) << what;
    }
    EXPECT_EQ(Obj().m_frames.Zero, 1);
    EXPECT_EQ(Obj().m_frames.WinFunc, 2);
    EXPECT_EQ(Obj().m_frames.n3DSpecTime, 300);
    EXPECT_EQ(Wave().m_nBuf[CWaveWnd::kBufFlag], 3);
}

TEST_F(SettingsRestartTest, ANewFFTSizeDuringRecordingRecordsAgain)
{
    // The record command: the take is unsaved while it runs.
    AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(Pattern(400000), false));
    Obj().m_strTempWave = RecordPath();
    ASSERT_TRUE(Obj().StartRecord());
    Buffers(4);
    m_boxes.Answer(IDNO);
    Edit([&](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
        s.findChild<QAbstractButton*>("bufferFlag4")->click();
        QTimer::singleShot(0, [&] {
            EXPECT_FALSE(Wave().m_bRecording);
            m_clock.Advance(1093);
        });
        Ok(s);
    });
    EXPECT_TRUE(Wave().m_bRecording);
    EXPECT_EQ(Obj().WavePath(), RecordPath());
    // The save question came once, before the new recording.
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, "WAVE ﾌｧｲﾙ は保存されていません。\n保存しますか？");
    EXPECT_EQ(Obj().m_bUnsaved, 1);
}

// The rate, the bits and the channel count chosen on the recording page restart monitoring with
// the new format; the target path alone does not.
TEST_F(SettingsRestartTest, ANewCaptureFormatRestartsMonitoringWithIt)
{
    Obj().m_nSampling = 44100;
    Obj().m_nBit = 16;
    Obj().m_nStereo = 1;
    Monitor();
    const struct {
        const char* control;
        int rate, bits, channels;
    } cases[] = {
        {"sampling3", 48000, 16, 2},
        {"bit2", 48000, 24, 2},
        {"stereo0", 48000, 24, 1},
        {"sampling1", 22050, 24, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        EditExpectingRestart(
            [&](CLumidorSheet& s) {
                s.Tabs()->setCurrentIndex(CLumidorSheet::kRec);
                s.findChild<QAbstractButton*>(c.control)->click();
            },
            93 + 1000, false);
        EXPECT_EQ(Wave().m_wfx.nSamplesPerSec, DWORD(c.rate));
        EXPECT_EQ(Wave().m_wfx.wBitsPerSample, c.bits);
        EXPECT_EQ(Wave().m_wfx.nChannels, c.channels);
        EXPECT_EQ(Obj().m_wfx.nSamplesPerSec, DWORD(c.rate));
        // The device runs at the new rate: a tenth of a second is a tenth of its frames.
        const std::int64_t before = AudioSim::FramesProcessed(platform::AudioDir::Input, 0);
        AudioSim::AdvanceMs(100);
        AudioSim::RunUntilQuiet();
        EXPECT_EQ(AudioSim::FramesProcessed(platform::AudioDir::Input, 0) - before, c.rate / 10);
    }
    // Only the target: no restart.
    const int opens = platform::AudioCounters().opens;
    const int closes = platform::AudioCounters().closes;
    m_dialogs.AnswerFile(Path("other.wav"));
    Edit([](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kRec);
        s.findChild<QAbstractButton*>("targetButton")->click();
        Ok(s);
    });
    EXPECT_TRUE(Wave().m_bMonitoring);
    EXPECT_EQ(platform::AudioCounters().opens, opens);
    EXPECT_EQ(platform::AudioCounters().closes, closes);
    EXPECT_EQ(Obj().m_strTempWave, Path("other.wav"));
    EXPECT_TRUE(m_boxes.Log().empty());
}

// A new target chosen during a recording: the save question still moves the take from the old
// file, the next recording writes the new one, and shut-down stores the one waiting.
TEST_F(SettingsRestartTest, ANewTargetDuringARecordingWaitsForTheNextRecording)
{
    const std::string oldPath = Path("old.wav"), newPath = Path("new.wav"), saved = Path("saved.wav");
    const std::string third = Path("third.wav");
    auto chooseTarget = [&](const std::string& path) {
        m_dialogs.AnswerFile(path);
        Edit([](CLumidorSheet& s) {
            s.Tabs()->setCurrentIndex(CLumidorSheet::kRec);
            s.findChild<QAbstractButton*>("targetButton")->click();
            Ok(s);
        });
    };
    Obj().m_strTempWave = oldPath;
    AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(Pattern(400000), false));
    ASSERT_TRUE(Obj().StartRecord());
    Buffers(4);
    chooseTarget(newPath);
    EXPECT_TRUE(Wave().m_bRecording);  // the target alone restarts nothing
    EXPECT_EQ(Obj().m_strTempWave, oldPath);
    SettingData shown;
    Obj().GetSettings(shown);
    EXPECT_EQ(shown.TempFileName2, newPath);

    m_boxes.Answer(IDYES);
    m_dialogs.AnswerFile(saved);
    Obj().Stop();
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(Obj().m_bUnsaved, 0);
    EXPECT_FALSE(std::filesystem::exists(oldPath));  // moved, not copied
    const WaveCheckResult take = CheckWaveFile(saved);
    EXPECT_TRUE(take.bAccepted);
    EXPECT_GT(take.info.llDataLength, 0);
    EXPECT_FALSE(std::filesystem::exists(newPath));

    ASSERT_TRUE(Obj().StartRecord());
    EXPECT_EQ(Obj().m_strTempWave, newPath);
    EXPECT_EQ(Obj().WavePath(), newPath);
    Buffers(2);
    EXPECT_TRUE(std::filesystem::exists(newPath));
    // Another target while this take runs, then the program ends: the waiting one is stored.
    chooseTarget(third);
    EXPECT_EQ(Obj().m_strTempWave, newPath);
    Obj().StopForQuit();
    EXPECT_TRUE(CheckWaveFile(newPath).bAccepted);
    m_view.reset();
    EXPECT_EQ(GetProfileString("Parameter", "TempFileName2", ""), third);
}

// A new target chosen while a stopped take is still unsaved (its save question was cancelled):
// the next recording's question saves the take from the old file, and that recording writes the
// new one.
TEST_F(SettingsRestartTest, ANewTargetChosenOverAnUnsavedTakeWaitsForTheNextRecording)
{
    const std::string oldPath = Path("old.wav"), newPath = Path("new.wav"), saved = Path("saved.wav");
    Obj().m_strTempWave = oldPath;
    AudioSim::SetSource(0, platform::AudioSimSource::MakeScript(Pattern(400000), false));
    ASSERT_TRUE(Obj().StartRecord());
    Buffers(4);
    m_boxes.Answer(IDCANCEL);
    Obj().Stop();
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(Obj().m_bUnsaved, 1);
    const std::vector<BYTE> take = ReadAll(oldPath);
    ASSERT_TRUE(CheckWaveFile(oldPath).bAccepted);
    ASSERT_GT(take.size(), std::size_t(kWaveHeaderBytes));

    ChooseTarget(newPath);
    EXPECT_FALSE(std::filesystem::exists(newPath));
    EXPECT_TRUE(ReadAll(oldPath) == take) << "the take changed";

    m_boxes.Answer(IDYES);
    m_dialogs.AnswerFile(saved);
    ASSERT_TRUE(Obj().StartRecord());
    ASSERT_EQ(m_boxes.Log().size(), 2u);
    EXPECT_EQ(m_boxes.Log()[1].text, LoadString(41458));
    EXPECT_TRUE(ReadAll(saved) == take) << "not the take";
    EXPECT_FALSE(std::filesystem::exists(oldPath));  // moved, not copied
    EXPECT_EQ(Obj().WavePath(), newPath);
    Buffers(2);
    EXPECT_TRUE(std::filesystem::exists(newPath));
    m_boxes.Answer(IDNO);
    Obj().Stop();
    EXPECT_TRUE(CheckWaveFile(newPath).bAccepted);
    EXPECT_TRUE(ReadAll(saved) == take) << "not the take";
}

// A short file plays while the FFT size goes from 3 to 8: its play still ends after the buffers
// its device holds plus one of silence, not after the new, larger count.
TEST_F(SettingsRestartTest, APlayEndsAfterItsOwnBuffersWhenTheFFTSizeGrows)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 1);
    const std::string path = WriteWave("short.wav", wfx, Pattern(2048 * 3));
    ASSERT_TRUE(Obj().OpenWave(path));
    ASSERT_TRUE(OpenOut(path));
    ASSERT_TRUE(Wave().PrepareBuffers(CWaveWnd::kOut));
    ASSERT_TRUE(Wave().StartPlay(0));
    const int held = Wave().m_nBuf[CWaveWnd::kBufOutAlloc];
    ASSERT_EQ(held, 12);  // 6 per byte of a frame up to index 3
    Edit([](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
        s.findChild<QAbstractButton*>("bufferFlag8")->click();
        Ok(s);
    });
    ASSERT_GT(Wave().m_nBuf[CWaveWnd::kBufOutCount], held);
    ASSERT_TRUE(Wave().m_bPlaying);
    // 3 buffers of sound, then the silent ones; the end comes once the held count has passed.
    int played = 0;
    while (Wave().m_bPlaying && played < 200) {
        AudioSim::AdvanceFrames(512);
        AudioSim::RunUntilQuiet();
        ++played;
    }
    EXPECT_FALSE(Wave().m_bPlaying);
    EXPECT_LE(played, 3 + held + 2 + held);
}

// The FFT size grows during a play: the position now heard and the stop's step back still count
// the buffers the device was given when the play started, not the new, larger count.
TEST_F(SettingsRestartTest, TheHeardPositionCountsThePlaysOwnBuffersAfterTheFFTSizeGrows)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 1);
    ASSERT_TRUE(Obj().OpenWave(WriteWave("long.wav", wfx, Pattern(2048 * 400))));
    Obj().SetSingleLayout();
    Obj().ShowPowerSpectrum();  // no waveform pane: the stop steps back by buffers
    Obj().Play();
    ASSERT_TRUE(Wave().m_bPlaying);
    const int held = Wave().m_nBuf[CWaveWnd::kBufOutAlloc];
    Edit([](CLumidorSheet& s) {
        s.Tabs()->setCurrentIndex(CLumidorSheet::kMeasTime);
        s.findChild<QAbstractButton*>("bufferFlag8")->click();
        Ok(s);
    });
    ASSERT_GT(Wave().m_nBuf[CWaveWnd::kBufOutCount], held);
    ASSERT_TRUE(Wave().m_bPlaying);
    Buffers(held + 20);
    ASSERT_TRUE(Wave().m_bPlaying);
    ASSERT_EQ(Wave().m_nSilentBuffers, 0);
    const int64 B = BufBytes();
    const int64 pos = Wave().m_llPosition;
    ASSERT_GT(pos, (held + 2) * B);
    Obj().OnIdle();
    Obj().m_frames.WaitDrawThread();
    EXPECT_EQ(Obj().m_frames.m_llAnalysisPos, pos - held * B);
    Obj().Stop();
    EXPECT_EQ(Wave().m_llPosition, pos - (held + 2) * B);
}

}  // namespace
}  // namespace wavewnd_test

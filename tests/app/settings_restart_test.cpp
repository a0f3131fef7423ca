// After OK in the settings sheet a running capture whose FFT size changed stops, waits the old
// capture time plus one second and starts again; other changes leave it running. A play keeps
// the buffer count its device holds while the FFT size changes.
#include "tests/app/WaveWndFixture.h"

#include "app/dialogs/FFTDetail.h"
#include "app/dialogs/LumidorSheet.h"
#include "app/dialogs/SettingsPage.h"
#include "platform/AudioCore.h"
#include "platform/Clock.h"
#include "platform/core/ScopedSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace wavewnd_test {
namespace {

using Script = std::function<void(CLumidorSheet&)>;

class SettingsRestartTest : public WaveWndTest {
protected:
    void Edit(Script script)
    {
        QTimer::singleShot(0, [script] {
            auto* sheet = qobject_cast<CLumidorSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            script(*sheet);
            if (sheet->isVisible())
                sheet->reject();
        });
        Obj().EditSettings();
    }
    void Monitor()
    {
        ASSERT_TRUE(OpenIn(44100, 16, 1, Pattern(400000)));
        ASSERT_TRUE(Wave().StartMonitor());
        Buffers(4);
    }
    platform::ManualClock m_clock{1000000, 1000000};
    platform::ScopedSeam m_clockSeam{platform::SetClock, &m_clock};
};

void Ok(CLumidorSheet& s) { s.findChild<QAbstractButton*>("okButton")->click(); }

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
    ASSERT_TRUE(OpenIn(44100, 16, 1, Pattern(400000)));
    Obj().m_strTempWave = RecordPath();
    ASSERT_TRUE(Wave().StartRecord());
    Buffers(4);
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
    EXPECT_EQ(Obj().m_strWavePath, RecordPath());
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

}  // namespace
}  // namespace wavewnd_test

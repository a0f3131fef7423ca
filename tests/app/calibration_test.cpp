// The calibration command on the simulated sound card: the layout it sets, monitoring under the
// dialog, the coefficients the "校正" buttons derive, what OK and Cancel store, the restore of the
// waveform range, and the pump turns the dialog's timer runs.
#include "ModalDriver.h"
#include "WaveWndFixture.h"

#include "app/dialogs/CorrectDlg.h"
#include "platform/Launcher.h"
#include "ui/CommonUi.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace wavewnd_test;
using modal_test::InOuterLoop;
using modal_test::WhenShown;

namespace {

// A message box that lets the dialog's timer tick while it is open.
class TickingBoxes : public platform::ScriptedMessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, UINT type) override
    {
        if (onShow)
            onShow();
        return ScriptedMessageBoxes::Show(text, caption, type);
    }
    std::function<void()> onShow;
};

class CalibrationTest : public WaveWndTest {
protected:
    void SetUp() override
    {
        WaveWndTest::SetUp();
        Prepare();
    }
    // The stored calibration and display settings each case starts from.
    void Prepare()
    {
        CFrameSet& f = Obj().m_frames;
        f.m_dTimeConst[0] = 0.125;
        f.m_dTimeConst[1] = 2.0;
        f.m_dCorrectConst[0] = f.m_dCorrectConst[1] = 0.1;
        f.m_dSignalDB[0] = f.m_dSignalDB[1] = 90.0;
        f.DBConst[0] = f.DBConst[1] = 1e-5;
        f.Wave16Min = -40;
        f.Wave16Max = 60;
        f.WaveAutoScaleFlg = 1;
        f.m_nFrameMode = 0;
        f.m_nFrameKind[0] = FRAME_FFT2D;
        f.m_nFrameKind[1] = FRAME_WAVE;
        f.m_nChMode = 0;
    }
    // About two seconds of sound (16 response times of 0.125 s), five buffers before each tick
    // of the dialog's timer.
    void Feed(CCorrectDlg* dlg, int ticks = 40)
    {
        for (int i = 0; i < ticks; ++i) {
            Buffers(5);
            Obj().m_frames.WaitDrawThread();
            dlg->OnTimer();
        }
        Obj().m_frames.WaitDrawThread();
    }
    static QLineEdit* Edit(CCorrectDlg* dlg, const char* name) { return dlg->findChild<QLineEdit*>(name); }
    static void Click(CCorrectDlg* dlg, const char* name) { dlg->findChild<QAbstractButton*>(name)->click(); }
    double LargestPeak(int ch)
    {
        const CFrameSet& f = Obj().m_frames;
        double m = 0.0;
        for (int i = 0; i < f.m_nPeakCount[ch]; ++i)
            m = std::max(m, double(f.m_peaks[ch][i].level));
        return m;
    }
    // The meter's reading of a settled tone of amplitude amp (full scale 1.0) on channel ch.
    float MeterReading(int ch, double amp)
    {
        Obj().m_frames.m_dTimeConst[ch] = 0.125;
        Obj().m_wfx = MakePcmFormat(44100, 16, 2);
        Obj().ResetMeters();
        std::vector<float> tone(44100);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = float(100.0 * amp * std::sin(2.0 * M_PI * 1000.0 * double(i) / 44100.0));
        return Obj().ComputeLevel(int(tone.size()), tone.data(), ch);
    }
    void ExpectRestored()
    {
        const CFrameSet& f = Obj().m_frames;
        EXPECT_EQ(Wave().m_bMonitoring, 0);
        EXPECT_EQ(f.Wave16Min, -40);
        EXPECT_EQ(f.Wave16Max, 60);
        EXPECT_EQ(f.WaveAutoScaleFlg, 1);
        // The calibration layout stays.
        EXPECT_EQ(f.m_nFrameMode, 2);
        EXPECT_EQ(f.m_nChMode, 2);
        EXPECT_EQ(f.m_nSelectFrame, 1);
        EXPECT_EQ(f.m_nFrameKind[0], FRAME_WAVE);
        EXPECT_EQ(f.m_nFrameKind[1], FRAME_FFT2D);
    }
};

}  // namespace

TEST_F(CalibrationTest, TheCalibrateButtonsDeriveTheReferencesAndOnlyOkStoresThem)
{
    struct Row {
        const char* name;
        int ch;
        double amp;
        const char* dB;
        int peaksWanted;  // the peak list's length (0: an empty list)
        bool ok;
        double coefficient;  // expected after "校正"
        bool peaks;
        double time2;      // channel 2's stored response time
        int time2Radio;    // ... the radio it selects
        double time2Ok;    // ... and what OK stores
        const char* message = nullptr;  // the message "校正" shows (none: no message)
        int bits = 16;                  // the capture's word length
        double otherAmp = 0.5;           // the tone on the other channel
    };
    const double rms1 = 100.0 * (32767.0 / 32768.0) / std::sqrt(2.0);
    const Row rows[] = {
        // A silent input from the start keeps the coefficient OK would otherwise refuse as 0.
        {"channel 1, silent input, OK", 0, 0.0, "94", 0, true, 0.1, false, 0.125, 0, 0.125,
         CCorrectDlg::kNoSignalMessage},
        // At 24 bits one step lies below the meter's floor, which silence reads.
        {"channel 1, silent 24-bit input, OK", 0, 0.0, "94", 0, true, 0.1, false, 0.125, 0, 0.125,
         CCorrectDlg::kNoSignalMessage, 24},
        {"channel 1, 94 dB, OK", 0, 1.0, "94", 10, true, rms1 / std::pow(10.0, 4.7), true, 2.0, 3, 10.0},
        {"channel 2, 80 dB, no peak, OK", 1, 0.25, "80", 0, true, 0.25 * rms1 / 1e4, false, 0.125, 0, 0.125},
        // Channel 1 silent, with no peak of its own: channel 2 counts its own peaks.
        {"channel 2 alone, 94 dB, OK", 1, 1.0, "94", 10, true, rms1 / std::pow(10.0, 4.7), true, 0.125, 0, 0.125,
         nullptr, 16, 0.0},
        {"channel 1, Cancel after calibrating", 0, 1.0, "94", 10, false, rms1 / std::pow(10.0, 4.7), true, 2.0, 3, 2.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Prepare();
        m_boxes.Clear();
        Obj().m_frames.NoOfPeak = r.peaksWanted;
        Obj().m_frames.m_dTimeConst[1] = r.time2;
        Obj().m_nBit = r.bits;
        const double amp1 = r.ch == 0 ? r.amp : r.otherAmp, amp2 = r.ch == 1 ? r.amp : r.otherAmp;
        AudioSim::SetSource(0, platform::AudioSimSource::MakeTone(1000.0, amp1, 1000.0, amp2));
        double peak = 0.0;
        WhenShown<CCorrectDlg> driver([&](CCorrectDlg* dlg) {
            dlg->Timer().stop();
            EXPECT_EQ(Wave().m_bMonitoring, 1);
            EXPECT_EQ(Obj().m_wfx.wBitsPerSample, r.bits);
            // A stored 2 s shows "10".
            EXPECT_TRUE(dlg->findChild<QAbstractButton*>(QStringLiteral("time2Radio%1").arg(r.time2Radio))->isChecked());
            EXPECT_TRUE(dlg->findChild<QAbstractButton*>("time1Radio0")->isChecked());
            Feed(dlg);
            peak = LargestPeak(r.ch);
            EXPECT_EQ(peak > 0.0, r.peaks);
            Edit(dlg, r.ch == 0 ? "signalDB1Edit" : "signalDB2Edit")->setText(r.dB);
            Click(dlg, r.ch == 0 ? "calib1Button" : "calib2Button");
            if (r.message) {
                EXPECT_EQ(m_boxes.Log().size(), 1u);
                if (!m_boxes.Log().empty()) {
                    EXPECT_EQ(m_boxes.Log()[0].text, r.message);
                }
            } else {
                EXPECT_TRUE(m_boxes.Log().empty());
            }
            EXPECT_NEAR(dlg->m_dCorrectConst[r.ch], r.coefficient, r.coefficient * 2e-3);
            EXPECT_EQ(dlg->m_dCorrectConst[1 - r.ch], 0.1);
            // The coefficient's field shows its six digits that count, from its start.
            QLineEdit* coefficient = Edit(dlg, r.ch == 0 ? "correct1Edit" : "correct2Edit");
            EXPECT_EQ(coefficient->text().toStdString(), FormatC("%.6g", dlg->m_dCorrectConst[r.ch]));
            EXPECT_LE(coefficient->text().size(), 12);
            EXPECT_EQ(coefficient->cursorPosition(), 0);
            if (r.peaks)
                EXPECT_NEAR(dlg->m_dDBConst[r.ch], peak / std::pow(10.0, std::atof(r.dB) / 20.0), 1e-12);
            else
                EXPECT_EQ(dlg->m_dDBConst[r.ch], 1e-5);
            Click(dlg, r.ok ? "okButton" : "cancelButton");
            // OK takes every field as shown, so nothing further is refused.
            EXPECT_EQ(m_boxes.Log().size(), r.message ? 1u : 0u);
            if (dlg->isVisible())
                dlg->reject();
        });
        InOuterLoop([&] { Obj().Calibrate(); });
        ASSERT_TRUE(driver.Shown());
        ExpectRestored();
        const CFrameSet& f = Obj().m_frames;
        if (!r.ok) {
            EXPECT_EQ(f.m_dCorrectConst[r.ch], 0.1);
            EXPECT_EQ(f.DBConst[r.ch], 1e-5);
            EXPECT_EQ(f.m_dSignalDB[r.ch], 90.0);
            EXPECT_EQ(f.m_dTimeConst[1], r.time2Ok);
            continue;
        }
        EXPECT_NEAR(f.m_dCorrectConst[r.ch], r.coefficient, r.coefficient * 2e-3);
        EXPECT_EQ(f.m_dSignalDB[r.ch], std::atof(r.dB));
        EXPECT_EQ(f.m_dTimeConst[0], 0.125);
        EXPECT_EQ(f.m_dTimeConst[1], r.time2Ok);
        if (r.peaks)
            EXPECT_NEAR(20.0 * std::log10(peak / f.DBConst[r.ch]), 94.0, 0.1);
        else
            EXPECT_EQ(f.DBConst[r.ch], 1e-5);
        if (r.amp > 0.0) {
            EXPECT_NEAR(MeterReading(r.ch, r.amp), std::atof(r.dB), 0.1);
        }
    }
}

TEST_F(CalibrationTest, ARefusedFieldChangesNothingAndNoPumpTurnRunsUnderItsMessage)
{
    TickingBoxes boxes;
    platform::ScopedSeam boxesSeam(platform::SetMessageBoxes, &boxes);
    AudioSim::SetSource(0, platform::AudioSimSource::MakeTone(1000.0, 1.0, 1000.0, 1.0));
    WhenShown<CCorrectDlg> driver([&](CCorrectDlg* dlg) {
        EXPECT_TRUE(dlg->Timer().isActive());
        EXPECT_EQ(dlg->Timer().interval(), 200);
        dlg->Timer().stop();
        // Under the dialog the idle hook runs no turn; each tick runs one.
        const int hookTurns = Obj().m_nIdleTurns;
        // The rings hold a whole block (less one buffer) before the ticks count.
        const CWaveWnd& w = Obj().m_wave;
        while (w.m_nRingWritePos[0] + w.m_nBuf[CWaveWnd::kBufBytes] / w.m_wfx.nBlockAlign * 4 <
               w.m_nBuf[CWaveWnd::kBufBlockFrames] * 4)
            Buffers(1);
        for (int i = 0; i < 3; ++i) {
            Buffers(1);
            QApplication::processEvents();
            Obj().m_frames.WaitDrawThread();
            const int analyses = Obj().m_nAnalyses;
            dlg->OnTimer();
            Obj().m_frames.WaitDrawThread();
            EXPECT_EQ(Obj().m_nAnalyses, analyses + 1);
        }
        EXPECT_EQ(Obj().m_nIdleTurns, hookTurns);
        // 301 dB is refused with its message; a tick while it is open runs nothing.
        Buffers(1);
        int analysesUnderBox = -1;
        boxes.onShow = [&] {
            const int before = Obj().m_nAnalyses;
            dlg->OnTimer();
            analysesUnderBox = Obj().m_nAnalyses - before;
        };
        const QString before = Edit(dlg, "correct1Edit")->text();
        Edit(dlg, "signalDB1Edit")->setText("301");
        Click(dlg, "calib1Button");
        ASSERT_EQ(boxes.Log().size(), 1u);
        EXPECT_EQ(boxes.Log()[0].text, "-300 から 300 までの数値を入力してください。");
        EXPECT_EQ(analysesUnderBox, 0);
        EXPECT_EQ(Edit(dlg, "correct1Edit")->text(), before);
        EXPECT_EQ(dlg->m_dSignalDB[0], 90.0);
        // OK with the field refused keeps the dialog open.
        Click(dlg, "okButton");
        EXPECT_TRUE(dlg->isVisible());
        boxes.onShow = nullptr;
        Click(dlg, "cancelButton");
    });
    InOuterLoop([&] { Obj().Calibrate(); });
    ASSERT_TRUE(driver.Shown());
    ExpectRestored();
    EXPECT_EQ(Obj().m_frames.m_dSignalDB[0], 90.0);
    EXPECT_EQ(Obj().m_frames.m_dCorrectConst[0], 0.1);
}

TEST_F(CalibrationTest, NoDialogWhenMonitoringCannotStartAndTheLevelButtonStartsTheRecordingControl)
{
    // A capture device that cannot be opened: its message, no dialog, the restore.
    AudioSim::Faults().openStatus = platform::AUDIO_BUSY;
    {
        WhenShown<CCorrectDlg> driver([&](CCorrectDlg* dlg) { dlg->reject(); });
        InOuterLoop([&] { Obj().Calibrate(); });
        EXPECT_FALSE(driver.Shown());
    }
    EXPECT_FALSE(m_boxes.Log().empty());
    ExpectRestored();
    AudioSim::Faults().openStatus = platform::AUDIO_OK;

    // Button 1268 runs the recording-level program of the table, through the launcher.
    const std::string bin = Path("bin");
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/pavucontrol") << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(bin + "/pavucontrol", std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", bin.c_str(), 1);
    platform::ScriptedLauncher launcher;
    platform::ScopedSeam launcherSeam(platform::SetLauncher, &launcher);
    CQuorvelObj::LevelMixerCommand expected;
    const BOOL found = CQuorvelObj::FindLevelMixer(TRUE, expected);
    CCorrectDlg dlg;
    dlg.m_pObj = &Obj();
    dlg.Timer().stop();
    dlg.findChild<QAbstractButton*>("recLevelButton")->click();
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(expected.program, bin + "/pavucontrol");
    ASSERT_EQ(launcher.programs.size(), 1u);
    EXPECT_EQ(launcher.programs[0].program, expected.program);
    EXPECT_EQ(launcher.programs[0].arguments, expected.arguments);
}

// The live half of the program on the simulated sound card in real time, driven through the menus
// as a user drives it: recording and saving, monitoring with the meter and the live pictures,
// playing a file, the filter panel on the played signal, and calibration against the card's tone.
#include "LiveProgramFixture.h"
#include "ModalDriver.h"

#include "app/dialogs/CorrectDlg.h"
#include "app/dialogs/DegitalFilterDlg.h"
#include "platform/ScreenSurface.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace live_test;

namespace {

class LiveTest : public LiveProgramTest {
protected:
    // The meter's reading of a tone of amplitude amp (full scale 1.0) on channel ch: the RMS
    // of the samples as floats (full scale 100) over the channel's level reference.
    double ToneLevelDb(int ch, double amp) const
    {
        const double rms = 100.0 * amp * (32767.0 / 32768.0) / std::sqrt(2.0);
        return 20.0 * std::log10(rms / m_frame->GetActiveView()->m_obj.m_frames.m_dCorrectConst[ch]);
    }
    // The largest bin of the spectrum last computed for channel ch, and the bin of freq Hz.
    int PeakBin(int ch)
    {
        const CFrameSet& f = Obj().m_frames;
        const float* s = f.m_pSpectrum[ch];
        return int(std::max_element(s + 1, s + f.m_nSpecPoints) - s);
    }
    int BinOf(double freq)
    {
        const CFrameSet& f = Obj().m_frames;
        return int(std::lround(freq * 2.0 * f.m_nSpecPoints / double(f.m_wfx.nSamplesPerSec)));
    }
    // The drawn spectrum's level in dB around the bin of freq Hz (the largest of five bins);
    // a drawing pass with a dB axis has converted the store to dB.
    double LevelAt(int ch, double freq)
    {
        const CFrameSet& f = Obj().m_frames;
        const int b = BinOf(freq);
        float m = -1e30f;
        for (int i = std::max(1, b - 2); i <= std::min(f.m_nSpecPoints - 1, b + 2); ++i)
            m = std::max(m, f.m_pSpectrum[ch][i]);
        return f.m_bSpecInDB ? double(m) : 20.0 * std::log10(std::max(double(m), 1e-30));
    }
    // Runs for seconds and then until the next drawing pass has ended.
    void RunAndSettle(double seconds)
    {
        RunFor(seconds);
        Obj().m_frames.WaitDrawThread();
    }
    QImage Picture()
    {
        Obj().m_frames.WaitDrawThread();
        CQuorvelView* view = Frame().GetActiveView();
        platform::DrawLocker lock(view->Surface()->DrawLock());
        return view->Surface()->Image().copy();
    }
};

// Reads a WAV file with libsndfile: its format and each channel as doubles (full scale 1.0).
struct Recording {
    SF_INFO info{};
    std::vector<double> channel[2];
};
Recording ReadRecording(const std::string& path)
{
    Recording r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (!f)
        return r;
    std::vector<double> all(std::size_t(r.info.frames) * std::size_t(r.info.channels));
    sf_readf_double(f, all.data(), r.info.frames);
    sf_close(f);
    for (int c = 0; c < std::min(r.info.channels, 2); ++c)
        for (sf_count_t i = 0; i < r.info.frames; ++i)
            r.channel[c].push_back(all[std::size_t(i) * std::size_t(r.info.channels) + std::size_t(c)]);
    return r;
}

}  // namespace

TEST_F(LiveTest, RecordForTwoSecondsAndSaveAsKeepsTheToneWithoutALostBuffer)
{
    Record(2.0);
    const WAVEFORMATEX capture = Wave().m_wfx;
    const std::string target = Path("take.wav");
    SaveAs(target);
    ASSERT_EQ(Obj().WavePath(), target);

    const Recording r = ReadRecording(target);
    ASSERT_EQ(r.info.channels, int(capture.nChannels));
    ASSERT_EQ(r.info.samplerate, int(capture.nSamplesPerSec));
    const int subtype = r.info.format & SF_FORMAT_SUBMASK;
    EXPECT_EQ(subtype, capture.wBitsPerSample == 8 ? SF_FORMAT_PCM_U8
                       : capture.wBitsPerSample == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
    const double seconds = double(r.info.frames) / double(r.info.samplerate);
    EXPECT_NEAR(seconds, 2.0, 0.3);
    // Each channel is the card's tone throughout: a lost, repeated or zeroed buffer would break
    // the phase or the level of the fit.
    const double freq[2] = {1000.0, 440.0};
    const double amp[2] = {std::pow(10.0, -6.0 / 20.0), std::pow(10.0, -12.0 / 20.0)};
    for (int c = 0; c < r.info.channels; ++c) {
        SCOPED_TRACE(c);
        ASSERT_GT(r.channel[c].size(), std::size_t(r.info.samplerate));
        EXPECT_LT(WorstResidualDb(r.channel[c], r.info.samplerate, freq[c]), -60.0);
        double peak = 0.0;
        for (double v : r.channel[c])
            peak = std::max(peak, std::abs(v));
        EXPECT_NEAR(20.0 * std::log10(peak), 20.0 * std::log10(amp[c]), 0.1);
    }
}

TEST_F(LiveTest, MonitoringShowsTheTonesLevelAndItsSpectrumPeakUntilStopped)
{
    Choose(res::cmd::ID_LAYOUT_VERTICAL);  // both panes, the spectrum below
    Choose("表示(&V)", "第二ﾌﾚｰﾑを選択(&S)");
    Choose("表示(&V)", "ﾊﾟﾜｰｽﾍﾟｸﾄﾙ表示(&F)");
    StartMonitoring();
    const double want[2] = {ToneLevelDb(0, std::pow(10.0, -6.0 / 20.0)), ToneLevelDb(1, std::pow(10.0, -12.0 / 20.0))};
    // The meter settles within its response time; the guard only bounds a stuck program.
    const bool settled = RunUntil([&] {
        return std::abs(Obj().m_meter.m_fLevel[0] - want[0]) < 0.5 && std::abs(Obj().m_meter.m_fLevel[1] - want[1]) < 0.5;
    });
    EXPECT_TRUE(settled) << Obj().m_meter.m_fLevel[0] << " " << Obj().m_meter.m_fLevel[1] << " want " << want[0]
                         << " " << want[1];
    const QImage before = Picture();
    RunAndSettle(0.3);
    EXPECT_EQ(PeakBin(0), BinOf(1000.0));
    EXPECT_EQ(PeakBin(1), BinOf(440.0));
    EXPECT_NE(Picture(), before) << "the live picture moves";

    StopDevice();
    EXPECT_EQ(Wave().m_bMonitoring, 0);
    const int analyses = Obj().m_nAnalyses;
    RunFor(0.3);
    EXPECT_EQ(Obj().m_nAnalyses, analyses) << "nothing is analysed after 停止";
}

TEST_F(LiveTest, EveryLivePictureMovesWhileMonitoring)
{
    Choose(res::cmd::ID_LAYOUT_SINGLE);  // one pane
    const char* kinds[] = {"WAVE波形表示(&W)", "ﾊﾟﾜｰｽﾍﾟｸﾄﾙ表示(&F)", "伝達関数表示(&N)", "FFT三次元波形表示(&3)",
                           "FFT時間周波数ﾁｬｰﾄ(&C)"};
    // A sweep, so that every picture has something new to show.
    platform::AudioSimSource sweep;
    std::string error;
    ASSERT_TRUE(AudioSim::Parse("sweep", sweep, error)) << error;
    AudioSim::SetSource(0, sweep);
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        Choose("表示(&V)", kind);
        StartMonitoring();
        RunAndSettle(0.25);
        const QImage a = Picture();
        RunAndSettle(0.25);
        const QImage b = Picture();
        EXPECT_NE(a, b);
        StopDevice();
    }
}

#ifdef MARVOLET_DEMO_WAV
TEST_F(LiveTest, PlayingTheDemoKeepsTimeAndCountsWhatIsHeard)
{
    Open(MARVOLET_DEMO_WAV);
    AudioSim::ClearSink(0);
    const int64 bytesPerSec = int64(Wave().m_wfx.nAvgBytesPerSec);
    ASSERT_GT(bytesPerSec, 0);
    const auto started = std::chrono::steady_clock::now();
    PlayFor(1.0);
    Obj().m_frames.WaitDrawThread();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The heard position follows the wall clock.
    const double heard = double(HeardBytes()) / double(bytesPerSec);
    EXPECT_NEAR(heard, elapsed, 0.2) << "heard " << heard << " s after " << elapsed << " s";
    // "再生容量" counts the bytes handed to the card: what was played plus the queued buffers.
    const double counted = StatusNumber("再生容量") * 1048576.0;
    const double played = double(AudioSim::Sink(0).bytes.size());
    const double queued = double(Wave().m_nBuf[CWaveWnd::kBufOutCount] + 1) * Wave().m_nBuf[CWaveWnd::kBufBytes];
    EXPECT_GE(counted, played - 0.001 * 1048576.0) << StatusLine().toStdString();
    EXPECT_LE(counted, played + queued + 0.001 * 1048576.0) << StatusLine().toStdString();
    EXPECT_NEAR(played / double(bytesPerSec), elapsed, 0.2);
    // What was played is the file from its start.
    std::vector<BYTE> head(4096);
    ASSERT_EQ(Wave().ReadBytes(MARVOLET_DEMO_WAV, 0, int(head.size()), head.data()), int(head.size()));
    ASSERT_GE(AudioSim::Sink(0).bytes.size(), head.size());
    const auto& sink = AudioSim::Sink(0).bytes;
    const auto found = std::search(sink.begin(), sink.end(), head.begin(), head.end());
    EXPECT_TRUE(found == sink.begin()) << "the file's start found at " << (found - sink.begin()) << " of " << sink.size();
    Command("再生(&P)", "中止(&S)");
    EXPECT_EQ(Wave().m_bPlaying, 0);
}
#endif

TEST_F(LiveTest, TheFilterPanelChangesTheSpectrumOfAPlayedFile)
{
    Open(WriteTone("tone.wav", 2, 8.0));
    PlayFor(0.5);
    RunAndSettle(0.3);
    const double open = LevelAt(0, 1000.0);

    // The panel on, a low-pass at 300 Hz: the tone's bin drops by the filter's stop band.
    Command("編集(&E)", "ﾃﾞｼﾞﾀﾙﾌｨﾙﾀｰ(&D)...");
    CDegitalFilterDlg* panel = Obj().m_pFilterDlg;
    ASSERT_NE(panel, nullptr);
    const auto set = [&](const char* edit, const char* apply, const char* value) {
        panel->findChild<QLineEdit*>(edit)->setText(value);
        panel->findChild<QPushButton*>(apply)->click();
    };
    set("freq1Edit", "freq1Apply", "0");
    set("freq2Edit", "freq2Apply", "300");
    QCheckBox* enable = panel->findChild<QCheckBox*>("enableCheck");
    if (!enable->isChecked())
        enable->click();
    ASSERT_TRUE(Wave().m_dlgFilter.m_bEnable);
    EXPECT_EQ(Wave().m_dlgFilter.m_nFreq1, 0);
    EXPECT_EQ(Wave().m_dlgFilter.m_nFreq2, 300);
    EXPECT_TRUE(m_boxes.Log().empty()) << m_boxes.Log().front().text;
    RunAndSettle(0.5);
    const double filtered = LevelAt(0, 1000.0);
    EXPECT_LT(filtered, open - 30.0) << "open " << open << " filtered " << filtered;

    // Off again: the tone is back.
    enable->click();
    ASSERT_FALSE(Wave().m_dlgFilter.m_bEnable);
    RunAndSettle(0.5);
    EXPECT_NEAR(LevelAt(0, 1000.0), open, 1.0);

    // A picture made on demand (paused, the block at the position read from the file) follows
    // the panel as well.
    Command("再生(&P)", "一時停止(&A)");
    enable->click();
    Obj().Redraw();
    Obj().m_frames.WaitDrawThread();
    EXPECT_LT(LevelAt(0, 1000.0), open - 30.0);
}

TEST_F(LiveTest, CalibrationAgainstTheCardsToneMakesTheMeterReadTheTypedLevel)
{
    using modal_test::InOuterLoop;
    using modal_test::WhenShown;
    bool calibrated = false;
    WhenShown<CCorrectDlg> driver([&](CCorrectDlg* dlg) {
        // The dialog monitors the card while it is open; the meter settles under it.
        RunFor(1.5);
        Obj().m_frames.WaitDrawThread();
        dlg->findChild<QLineEdit*>("signalDB1Edit")->setText("94");
        dlg->findChild<QAbstractButton*>("calib1Button")->click();
        calibrated = true;
        dlg->findChild<QAbstractButton*>("okButton")->click();
    });
    InOuterLoop([&] { Command("測定(&M)", "校正(&C)..."); });
    ASSERT_TRUE(driver.Shown());
    ASSERT_TRUE(calibrated);
    EXPECT_EQ(Wave().m_bMonitoring, 0);

    StartMonitoring();
    const bool reads = RunUntil([&] { return std::abs(Obj().m_meter.m_fLevel[0] - 94.0f) < 0.5f; });
    EXPECT_TRUE(reads) << Obj().m_meter.m_fLevel[0];
}

TEST_F(LiveTest, APlayThatReachesTheEndStopsByItselfAfterPlayingEveryByte)
{
    const std::string file = WriteTone("short.wav", 2, 1.0);
    Open(file);
    AudioSim::ClearSink(0);
    StartPlay();
    EXPECT_TRUE(RunUntil([&] { return !Wave().m_bPlaying; })) << "the play ends at the end of the file";
    EXPECT_EQ(Obj().m_frames.m_nRunMode, 0);
    std::vector<BYTE> data(std::size_t(Wave().m_llDataLength));
    ASSERT_EQ(Wave().ReadBytes(file, 0, int(data.size()), data.data()), int(data.size()));
    const auto& sink = AudioSim::Sink(0).bytes;
    ASSERT_GE(sink.size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), sink.begin())) << "the card played the file from its start to its end";
}

// A take kept unsaved ("いいえ" to the save question) is the current file: 再生 plays it, and the
// waveform pane, which showed the whole of the file opened before, shows the take while it plays.
TEST_F(LiveTest, ATakeKeptUnsavedIsWhatTheWaveformPaneShowsWhileItPlays)
{
    Open(WriteTone("before.wav", 2, 10.0));  // 1 kHz on both channels, as long as the pane
    ASSERT_EQ(Obj().m_frames.m_nFrameKind[0], FRAME_WAVE);
    Command("測定(&M)", "録音(&R)");
    ASSERT_EQ(Wave().m_bRecording, 1);
    RunFor(3.0);
    StopDevice(IDNO);
    ASSERT_EQ(Obj().WavePath(), Obj().m_strTempWave);
    const Recording take = ReadRecording(Obj().m_strTempWave);
    ASSERT_GT(take.info.frames, 44100);
    StartPlay();
    RunFor(0.5);
    Obj().m_frames.WaitDrawThread();
    ASSERT_EQ(Wave().m_bPlaying, 1);

    // The pane's window holds the take from where it starts (full scale 100), and silence past
    // the take's end, where the file before still had its tone.
    const CFrameSet& f = Obj().m_frames;
    const int align = int(Wave().m_wfx.nBlockAlign);
    ASSERT_GT(align, 0);
    ASSERT_GE(f.m_llDispStart, 0);
    const int64 first = f.m_llDispStart / align;
    ASSERT_LT(first, int64(take.info.frames));
    ASSERT_GT(f.m_nWindowLen, int(take.info.frames - first));
    for (int c = 0; c < take.info.channels; ++c) {
        SCOPED_TRACE(c);
        int wrong = 0, loud = 0;
        for (int i = 0; i < f.m_nWindowLen; ++i) {
            const int64 frame = first + i;
            const double shown = f.m_pWaveWindow[c][i];
            if (frame < int64(take.info.frames))
                wrong += std::abs(shown - 100.0 * take.channel[c][std::size_t(frame)]) > 0.01;
            else
                loud += shown != 0.0;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(loud, 0);
    }
}

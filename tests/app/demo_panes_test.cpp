// What the panes show on the demo recording in the real main window, offscreen: each pane
// reports the position it shows whatever the pane beside it draws, a double click marks the
// picked time in the clicked pane at once, the last slices of the 3-D and chart pictures end at
// the data's end, and the arrow keys during a playback with a 3-D pane and a chart wait for the
// drawing thread (run under ThreadSanitizer too); after a monitoring or a recording the waveform
// pane shows the file that plays, and a repeat play of the shown stretch repeats the file.
#include "tests/app/DemoWindowFixture.h"

#include "platform/Clock.h"
#include "platform/StringTable.h"

#include <QTest>
#include <sndfile.h>

#include <cmath>

#ifdef MARVOLET_DEMO_WAV
namespace {

class DemoPanesTest : public DemoWindowTest {
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int ch = 0; ch < 2; ++ch)
            m_rms[ch] = Set().m_waveFrame[ch].m_dRms;
        ASSERT_GT(m_rms[0], 1.0);
    }
    // The kind command of the 表示 menu for the selected pane.
    static void ShowKind(CQuorvelObj& obj, int kind)
    {
        switch (kind) {
        case FRAME_WAVE: obj.ShowWave(); break;
        case FRAME_FFT2D: obj.ShowPowerSpectrum(); break;
        case FRAME_TRANS: obj.ShowTransferFunction(); break;
        case FRAME_FFT3D: obj.Show3D(); break;
        default: obj.ShowTimeFreqChart(); break;
        }
    }
    static void Layout(CQuorvelObj& obj, int layout)
    {
        if (layout == 1)
            obj.SetHorizontalLayout();
        else
            obj.SetVerticalLayout();
    }
    // The layout and the kinds of both panes through the display commands.
    void Show(int layout, int kind0, int kind1)
    {
        Layout(Obj(), layout);
        Obj().SelectFirstFrame();
        ShowKind(Obj(), FRAME_TRANS);  // out of the way of either kind
        Obj().SelectSecondFrame();
        ShowKind(Obj(), kind1);
        Obj().SelectFirstFrame();
        ShowKind(Obj(), kind0);
        Settle();
        ASSERT_EQ(Set().m_nFrameKind[0], kind0);
        ASSERT_EQ(Set().m_nFrameKind[1], kind1);
    }
    double m_rms[2] = {0.0, 0.0};
};

TEST_F(DemoPanesTest, EachPaneReportsThePositionItShowsWhateverThePaneBesideIt)
{
    struct Case {
        int layout, kind0, kind1;
    } cases[] = {
        {2, FRAME_MAP, FRAME_WAVE},   {2, FRAME_FFT3D, FRAME_WAVE}, {1, FRAME_MAP, FRAME_WAVE},
        {1, FRAME_FFT3D, FRAME_FFT2D}, {2, FRAME_MAP, FRAME_FFT2D}, {2, FRAME_WAVE, FRAME_FFT3D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layout) + " " + std::to_string(c.kind0) + " " + std::to_string(c.kind1));
        Show(c.layout, c.kind0, c.kind1);
        // The spectrum's title and the waveform's play line and RMS read this position.
        EXPECT_EQ(Set().m_llAnalysisPos, 0);
        if (c.kind0 == FRAME_WAVE || c.kind1 == FRAME_WAVE) {
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR(Set().m_waveFrame[ch].m_dRms, m_rms[ch], 1e-6) << ch;
        }
    }
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(DemoPanesTest, ADoubleClickMarksThePickedTimeInTheClickedPaneAtOnce)
{
    const CWaveFrame& wave = Set().m_waveFrame[0];
    const RECT rc = wave.m_rcPlot;
    const QPoint p(rc.left + (rc.right - rc.left) * 3 / 10, (rc.top + rc.bottom) / 2);
    QTest::mouseDClick(View(), Qt::LeftButton, {}, p);
    ASSERT_TRUE(Set().m_overlays[0].bInUse[0]);
    // Read before any queued redraw runs: the marker's column is there already.
    const QImage img = Screen();
    const QRgb marker = platform::ColorRefToQRgb(Set().m_overlays[0].color);
    int best = 0;
    for (int x = p.x() - 4; x <= p.x() + 4; ++x) {
        int n = 0;
        for (int y = rc.top + 1; y < rc.bottom; ++y)
            n += img.pixel(x, y) == marker;
        best = std::max(best, n);
    }
    EXPECT_GT(best, (rc.bottom - rc.top) * 3 / 4);
    Settle();
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(DemoPanesTest, TheLastSliceOfA3DOrChartPictureEndsAtTheDataEnd)
{
    const int64 length = Obj().m_wave.m_llDataLength;
    const int64 block = int64(Obj().m_wave.m_nBuf[CWaveWnd::kBufBlockFrames]) * Obj().m_wave.m_wfx.nBlockAlign;
    ASSERT_GT(block, 0);
    for (int kind : {FRAME_MAP, FRAME_FFT3D}) {
        SCOPED_TRACE(kind);
        // The whole recording shown beside the waveform.
        Show(2, FRAME_WAVE, kind);
        ASSERT_GE(Set().m_llDispEnd, length - block);
        const CFFT3DFrame& f = kind == FRAME_MAP ? Set().m_fftMapFrame[0] : Set().m_fft3DFrame[0];
        ASSERT_GT(f.StoredSlices(), 10);
        int64 last = -1;
        for (int k = 0; k < f.StoredSlices(); ++k) {
            EXPECT_LE(f.StoredPosition(k) + block, length) << k;  // no zero-filled block
            last = std::max(last, f.StoredPosition(k));
        }
        // The picture still runs up to the end, one slice step short at most.
        EXPECT_GT(last + block + 2 * Set().m_nSliceStep, length);
    }
}

}  // namespace

// The arrow keys change the shown range while a playback keeps the 3-D pane and the chart live
// on the drawing thread: each handler waits for the pass before it writes what the pass reads.
TEST_F(DemoWindowTest, PanesDuringPlaybackArrowKeysWaitForTheDrawingThread)
{
    ASSERT_TRUE(testsupport::UseSimulatedSoundCard());
    CFrameSet& set = Obj().m_frames;
    Obj().SetVerticalLayout();
    Obj().SelectFirstFrame();
    Obj().Show3D();
    Obj().SelectSecondFrame();
    Obj().ShowTimeFreqChart();
    Settle();
    Obj().Play();
    ASSERT_EQ(Obj().m_wave.m_bPlaying, 1);
    const int passes = set.m_nPasses;
    // Keys between the live passes until a few passes have run (or a generous time is up).
    for (int i = 0; i < 300 && (i < 24 || set.m_nPasses < passes + 3); ++i) {
        QTest::qWait(5);
        Obj().OnIdle();  // the pump's turn: a live pass starts on the drawing thread
        QTest::keyClick(View(), i % 3 == 2 ? Qt::Key_Right : i % 2 ? Qt::Key_Up : Qt::Key_Down);
    }
    const int during = set.m_nPasses;
    Obj().Stop();
    Settle();
    EXPECT_GT(during, passes);
    EXPECT_GT(set.m_dWaveRange[0], 0.0);
    EXPECT_TRUE(m_boxes.Log().empty());
}

namespace {

// A WAV file's channels as libsndfile reads them, on the panes' scale (full scale 100).
struct FileSamples {
    int channels = 0;
    std::vector<double> ch[2];
};
FileSamples ReadSamples(const std::string& path)
{
    FileSamples r;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return r;
    std::vector<double> all(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_double(f, all.data(), info.frames);
    sf_close(f);
    r.channels = std::min(info.channels, 2);
    for (int c = 0; c < r.channels; ++c)
        for (sf_count_t i = 0; i < info.frames; ++i)
            r.ch[c].push_back(100.0 * all[std::size_t(i) * std::size_t(info.channels) + std::size_t(c)]);
    return r;
}

}  // namespace

// 再生 after a capture has ended shows the played file in the waveform pane: the pane's window
// holds the file's samples from where it starts, silence past the file's end, and the effective
// value is that of the block now heard. The window shown before the capture covered the demo's
// first ten seconds; a monitoring ended with 停止 leaves a flat line in the pane.
TEST_F(DemoWindowTest, AfterACaptureTheWaveformPaneShowsTheFileThatPlays)
{
    platform::ManualClock clock(1000000, 1000000);
    platform::ScopedSeam clockSeam(platform::SetClock, &clock);
    platform::AudioSim::SetSource(0, platform::AudioSim::ProgramDefault());
    // One buffer of the card's time and one turn of the pump, drawn: every turn's picture is due.
    const auto turn = [&] {
        platform::AudioSim::AdvanceFrames(1024);
        platform::AudioSim::RunUntilQuiet();
        QApplication::processEvents();
        clock.Advance(1000);
        Set().WaitDrawThread();
        Obj().OnIdle();
        Set().WaitDrawThread();
    };
    enum How { kMonitorStop, kMonitorAgain, kRecordNo, kRecordYes };
    const char* const names[] = {"ﾓﾆﾀｰ, 停止", "ﾓﾆﾀｰ, ﾓﾆﾀｰ", "録音, 停止, いいえ", "録音, 停止, はい"};
    for (const How how : {kMonitorStop, kMonitorAgain, kRecordNo, kRecordYes}) {
        SCOPED_TRACE(names[how]);
        OpenFile(MARVOLET_DEMO_WAV);
        Settle();
        ASSERT_EQ(Set().m_llDispStart, 0);
        if (how == kMonitorStop || how == kMonitorAgain) {
            StartMonitoring();
            for (int i = 0; i < 40; ++i)
                turn();
            if (how == kMonitorStop)
                Stop();
            else
                Choose(res::cmd::ID_MONITOR);
        } else {
            StartRecording();
            for (int i = 0; i < 130; ++i)  // about three seconds
                turn();
            if (how == kRecordYes)
                m_dialogs.AnswerFile(Path("take.wav"));
            Stop(how == kRecordYes ? IDYES : IDNO);
            ASSERT_EQ(Obj().WavePath(), how == kRecordYes ? Path("take.wav") : Obj().m_strTempWave);
        }
        ASSERT_FALSE(Obj().DeviceRunning());
        Settle();
        const FileSamples file = ReadSamples(Obj().WavePath());
        ASSERT_EQ(file.channels, 2);
        ASSERT_GT(file.ch[0].size(), std::size_t(44100));

        // Played until the heard position lies half a second inside the pane's window.
        Play();
        const int align = int(Wave().m_wfx.nBlockAlign);
        const int64 half = int64(Wave().m_wfx.nAvgBytesPerSec) / 2;
        ASSERT_GT(align, 0);
        const auto inside = [&] { return Set().m_llDispStart >= 0 && Set().m_llAnalysisPos >= Set().m_llDispStart + half; };
        for (int i = 0; i < 400 && (i == 0 || !inside()); ++i)
            turn();
        ASSERT_EQ(Wave().m_bPlaying, 1);
        const CFrameSet& f = Set();
        ASSERT_GE(f.m_llDispStart, 0);
        ASSERT_GE(f.m_llAnalysisPos, f.m_llDispStart + half);
        ASSERT_LT(f.m_llAnalysisPos, f.m_llDispEnd);
        const int64 first = f.m_llDispStart / align;
        const int64 frames = int64(file.ch[0].size());
        ASSERT_LT(first, frames);
        const int heard = int((f.m_llAnalysisPos - f.m_llDispStart) / align);
        const int block = Wave().m_nBuf[CWaveWnd::kBufBlockFrames];
        // The window reaches past the block now heard (a flat line of one block does not).
        EXPECT_GT(f.m_nWindowLen, heard + block);
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c);
            int wrong = 0;
            for (int i = 0; i < f.m_nWindowLen; ++i) {
                const int64 at = first + i;
                const double want = at < frames ? file.ch[c][std::size_t(at)] : 0.0;
                wrong += std::abs(f.m_pWaveWindow[c][i] - want) > 0.01;
            }
            EXPECT_EQ(wrong, 0) << "of " << f.m_nWindowLen << " samples from " << f.m_llDispStart;
            // "Effective Value": the RMS of the block now heard.
            double sum = 0.0;
            for (int i = heard; i <= heard + block; ++i) {
                const int64 at = first + i;
                const double v = at < frames ? file.ch[c][std::size_t(at)] : 0.0;
                sum += v * v;
            }
            const double rms = std::sqrt(sum / double(block + 1));
            EXPECT_GT(rms, 1.0);
            EXPECT_NEAR(f.m_waveFrame[c].m_dRms, rms, 0.01 * rms);
        }
        Stop();
        Settle();
    }
    // Nothing but the two recordings' save questions.
    ASSERT_EQ(m_boxes.Log().size(), 2u);
    for (const auto& box : m_boxes.Log())
        EXPECT_EQ(box.text, LoadString(41458));
}

// 繰り返し再生 right after a monitoring ended with 停止 repeats the stretch of the file that the
// waveform pane shows at the position, as before the monitoring, not an empty one at the start.
TEST_F(DemoWindowTest, RepeatingTheShownStretchAfterAMonitoringRepeatsTheFile)
{
    const int64 shownStart = Set().m_llDispStart, shownEnd = Set().m_llDispEnd;
    ASSERT_GT(shownEnd, shownStart + int64(Wave().m_wfx.nAvgBytesPerSec));
    platform::AudioSim::SetSource(0, platform::AudioSim::ProgramDefault());
    StartMonitoring();
    for (int i = 0; i < 20; ++i) {
        platform::AudioSim::AdvanceFrames(1024);
        platform::AudioSim::RunUntilQuiet();
        Obj().OnIdle();
        Set().WaitDrawThread();
    }
    Stop();
    Choose(res::cmd::ID_REPEAT_PLAY);
    ASSERT_EQ(Wave().m_bRepeatPlay, 1);
    EXPECT_EQ(Wave().m_llLoopStart, shownStart);
    EXPECT_EQ(Wave().m_llLoopEnd, shownEnd);
    EXPECT_EQ(Set().m_llDispStart, shownStart);
    EXPECT_EQ(Set().m_llDispEnd, shownEnd);
    Stop();
    Settle();
    EXPECT_TRUE(m_boxes.Log().empty());
}

// Past a short file's data the waveform is silence in every format (8-bit silence is 0x80, not
// the 0x00 of the others): the window shows the file's half-scale samples, then a flat line.
TEST_F(DemoWindowTest, PastAShortFilesDataTheWaveformIsSilenceInEveryFormat)
{
    const int frames = 22050;  // half a second of the ten the pane shows
    for (const WORD bits : {WORD(8), WORD(16), WORD(24)}) {
        SCOPED_TRACE(bits);
        const int bytes = bits / 8;
        std::vector<BYTE> data(std::size_t(frames * bytes), 0);
        for (int i = 0; i < frames; ++i)
            data[std::size_t(i * bytes + bytes - 1)] = bits == 8 ? 0xC0 : 0x40;  // +1/2 full scale
        const std::string path = Path("short" + std::to_string(bits) + ".wav");
        ASSERT_TRUE(testsupport::WriteWaveFile(path, MakePcmFormat(44100, bits, 1), data));
        OpenFile(path);
        Settle();
        const CFrameSet& f = Set();
        ASSERT_GT(f.m_nWindowLen, 2 * frames);
        EXPECT_FLOAT_EQ(f.m_pWaveWindow[0][frames - 1], 50.0f);
        int notSilent = 0;
        for (int i = frames; i < f.m_nWindowLen; ++i)
            notSilent += f.m_pWaveWindow[0][i] != 0.0f;
        EXPECT_EQ(notSilent, 0);
    }
}

#endif

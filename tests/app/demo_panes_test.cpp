// What the panes show on the demo recording in the real main window, offscreen: each pane
// reports the position it shows whatever the pane beside it draws, a double click marks the
// picked time in the clicked pane at once, the last slices of the 3-D and chart pictures end at
// the data's end, and the arrow keys during a playback with a 3-D pane and a chart wait for the
// drawing thread (run under ThreadSanitizer too).
#include "tests/app/DemoWindowFixture.h"

#include <QTest>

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
#endif

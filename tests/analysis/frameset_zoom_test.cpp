// The frame set's zoom and selection commands: the time zoom of the 3-D and map frames, the
// spectrum of a waveform selection, the selections' byte ranges and the analysis at a
// double-clicked time.
#include "FrameTestSupport.h"
#include "common/CommonFunctions.h"
#include "res/Strings.h"

namespace {

// Fixture that builds a CFrameSet over a chosen wave format, owned by the fake audio window, with
// the string resources registered so message box texts can be compared.
class ZoomTest : public FrameSetTest {
protected:
    void SetUp() override
    {
        FrameSetTest::SetUp();
        res::RegisterStrings();
    }
    // The format is copied into the fixture first because SetOwner receives its address, so it
    // must outlive the set; SetupFrames(0) runs only after Init has succeeded.
    CFrameSet& Start(const WAVEFORMATEX& fmt)
    {
        m_format = fmt;
        m_set = std::make_unique<CFrameSet>();
        m_set->SetOwner(&m_format, m_wave.Handle(), nullptr);
        EXPECT_TRUE(m_set->Init());
        m_started = true;
        m_set->SetupFrames(0);
        return *m_set;
    }
    FakeAudioWindow m_wave;
};

// With 2 channels of 24 bits at 48000 Hz a second is 6 × 48000 = 288000 bytes, so 20000 s lands at
// 5760000000 bytes, beyond 32 bits. The selections are given reversed: the frequency range comes
// out as 500..2000 after truncation, and the time range as 20030 − 20000 = 30.
TEST_F(ZoomTest, TimeZoomPushesBothStacksAndMovesThePositionIn64Bits)
{
    CFrameSet& set = Start(Format(2, 24, 48000));
    set.m_nContextKind = FRAME_FFT3D;
    set.m_nActiveCh = 1;
    CWaveFrame& f = set.m_fft3DFrame[1];
    f.m_fSelFrom = 2000.7f;
    f.m_fSelTo = 500.2f;
    f.m_fSelTimeFrom = 20030.0f;
    f.m_fSelTimeTo = 20000.0f;
    m_wave.state.llPosition = 999;
    set.m_llDispStart = 5;
    ASSERT_TRUE(set.ZoomTime());
    EXPECT_EQ(set.m_nFreqZoomDepth, 1);
    EXPECT_EQ(set.FreqMin[1], 500);
    EXPECT_EQ(set.FreqMax[1], 2000);
    EXPECT_EQ(set.m_nZoomDepth, 1);
    EXPECT_EQ(set.m_llZoomStack[0], 999);
    EXPECT_DOUBLE_EQ(set.m_dWaveRange[1], 30.0);
    EXPECT_EQ(m_wave.state.llPosition, AlignToBlock(set.m_wfx, int64(20000) * 288000));
    EXPECT_EQ(m_wave.state.llPosition, 5760000000LL);
    EXPECT_EQ(set.m_llDispStart, -1);

    // A full time stack keeps its positions and overwrites the top range.
    set.m_nZoomDepth = 9;
    set.m_llZoomStack[8] = 42;
    f.m_fSelTimeTo = 20001.0f;
    ASSERT_TRUE(set.ZoomTime());
    EXPECT_EQ(set.m_nZoomDepth, 9);
    EXPECT_EQ(set.m_llZoomStack[8], 42);
    EXPECT_DOUBLE_EQ(set.m_dWaveRange[9], 29.0);

    // The frequency depth decides, even with room on the time stack; wrong kinds are silent.
    set.m_nZoomDepth = 0;
    set.m_nFreqZoomDepth = 9;
    EXPECT_FALSE(set.ZoomTime());
    EXPECT_EQ(set.m_nZoomDepth, 0);
    ASSERT_EQ(m_boxes.Log().size(), 1u) << m_boxes.Log()[0].text;
    EXPECT_EQ(m_boxes.Log()[0].text, "これ以上拡大できません。");
    set.m_nFreqZoomDepth = 0;
    set.m_nContextKind = FRAME_FFT2D;
    EXPECT_FALSE(set.ZoomTime());
    int64 a = 0, b = 0;
    EXPECT_FALSE(set.GetTimeSelection(&a, &b));
    EXPECT_EQ(m_boxes.Log().size(), 1u);

    // Map frame times are in seconds and arrive reversed: 1.0 × 288000 and 2.5 × 288000 give the
    // ascending byte pair 288000, 720000.
    set.m_nContextKind = FRAME_MAP;
    set.m_fftMapFrame[1].m_fSelTimeFrom = 2.5f;
    set.m_fftMapFrame[1].m_fSelTimeTo = 1.0f;
    ASSERT_TRUE(set.GetTimeSelection(&a, &b));
    EXPECT_EQ(a, 288000);
    EXPECT_EQ(b, 720000);
}

// The drag runs from pixel count−1 back to 0 at one pixel per sample, so a selection of count
// points is made with its ends reversed. The block repeats (i % 100) − 50, scaled by channel
// number + 1.
class SelectionTest : public ZoomTest {
protected:
    // A block of the given length with a waveform frame mapping one pixel to one sample, and
    // a drag over count samples.
    CFrameSet& WithSelection(int count)
    {
        CFrameSet& set = Start(Format(2, 16, 44100));
        set.m_nBlockLen = FRAME_STORE_FLOATS;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < FRAME_STORE_FLOATS; ++i)
                set.m_pBlock[ch][i] = float((i % 100) - 50) * (ch + 1);
        CWaveFrame& f = set.m_waveFrame[0];
        f.SetData(set.m_nBlockLen, set.m_pBlock[0]);
        f.m_dXScale = 1.0;
        f.m_dXOffset = 0.0;
        f.m_ptDragStart = POINT{count - 1, 5};
        f.m_ptDragEnd = POINT{0, 5};
        set.m_nContextKind = FRAME_WAVE;
        set.m_nActiveCh = 0;
        // 441000 × 4 bytes is 441000 frames of 2 × 16 bits, i.e. 10 s at 44100 Hz, which is where
        // the overlay name "10.000 sec" comes from.
        set.m_llAnalysisPos = 441000 * 4;
        return set;
    }
};

// One point fewer than the store holds is accepted. It switches to mode 2 with a spectrum in pane
// 1 and fills an overlay used by both channels.
TEST_F(SelectionTest, TheLargestSelectionBecomesAnOverlayOfEachChannel)
{
    CFrameSet& set = WithSelection(2303999);
    set.m_nFrameMode = 0;
    ASSERT_TRUE(set.AnalyseSelection());
    EXPECT_EQ(set.m_nFrameMode, 2);
    EXPECT_EQ(set.m_nFrameKind[1], FRAME_FFT2D);
    EXPECT_EQ(set.m_nSelPoints, 2303999);
    // Channel 1 at index 99 holds (99 − 50) × 2 = 98, the raw sample of the block.
    EXPECT_EQ(set.m_pSpectrum[1][99], 98.0f);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_GT(set.CalcSpectrum(ch), 0);
    }
    EXPECT_EQ(set.m_overlays[0].bInUse[0], 1);
    EXPECT_EQ(set.m_overlays[0].bInUse[1], 1);
    EXPECT_EQ(set.m_overlays[0].name, "10.000 sec");
    EXPECT_TRUE(m_boxes.Log().empty());
}

// A selection of exactly the store's length is refused with one box and leaves no overlay or
// pending selection. In an FFT2D context the refusal shows no box at all.
TEST_F(SelectionTest, SelectionsOfTheStoresLengthAreRefused)
{
    CFrameSet& set = WithSelection(2304000);
    EXPECT_FALSE(set.AnalyseSelection());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, "時間範囲が大きすぎます。３秒以内に設定してください。");
    EXPECT_EQ(set.m_bOverlayMode, 0);
    EXPECT_EQ(set.m_bSelectionPending[0], 0);
    set.m_nContextKind = FRAME_FFT2D;
    m_boxes = platform::ScriptedMessageBoxes();
    EXPECT_FALSE(set.AnalyseSelection());
    EXPECT_TRUE(m_boxes.Log().empty());
}

// With a file loaded the selection is placed in the file. The display starts at 20 s (3528000
// bytes) and the drag starts 44100 pixels in, i.e. 1 s later at 21 s. Its end lies 999 frames
// further on, which is 3996 bytes.
TEST_F(SelectionTest, AWindowSelectionIsNamedAfterItsPlaceInTheFile)
{
    CFrameSet& set = WithSelection(1000);
    m_wave.state.bFileLoaded = 1;
    set.m_nWindowLen = 441000;
    set.m_llDispStart = 44100 * 4 * 20;  // the window starts at 20 s
    CWaveFrame& f = set.m_waveFrame[0];
    f.m_ptDragStart = POINT{44100, 0};
    f.m_ptDragEnd = POINT{44100 + 999, 0};
    ASSERT_TRUE(set.AnalyseSelection());
    EXPECT_EQ(set.m_llSelectionPos, 44100 * 4 * 21);
    int64 a = 0, b = 0;
    ASSERT_TRUE(set.GetWaveSelection(&a, &b));
    EXPECT_EQ(a, 44100 * 4 * 21);
    EXPECT_EQ(b, 44100 * 4 * 21 + 999 * 4);
}

// Each row gives the layout before the double click and what should follow. A pane of −1 means
// both panes are redrawn and −2 marks the wavelet layout. On refusal the pane stays at 7 and the
// kinds are unchanged.
TEST_F(ZoomTest, AnalysisAtTimeSendsTheSpectrumToTheOtherPane)
{
    struct Case {
        int mode, kind0, kind1, context;
        BOOL result;
        int pane, modeAfter, kind0After, kind1After;
    } cases[] = {
        {2, 0, 1, 0, TRUE, 1, 2, 0, 1},    // waveform above: the spectrum below
        {1, 1, 0, 0, TRUE, 0, 1, 1, 0},    // waveform on the right: the spectrum left
        {0, 0, 1, 0, TRUE, -1, 2, 0, 1},   // one pane: two, both redrawn
        {3, 5, 5, 0, TRUE, -2, 2, 1, 5},   // the wavelet layout
        {2, 3, 2, 3, TRUE, 1, 2, 3, 1},    // a 3-D pane double-clicked
        {1, 2, 4, 4, TRUE, 0, 1, 1, 4},    // a map pane in pane 1
        {2, 1, 0, 1, FALSE, 7, 2, 1, 0},   // a spectrum double-clicked: nothing
        {2, 0, 1, 5, FALSE, 7, 2, 0, 1},
    };
    CFrameSet& set = Start(Format(2, 16, 44100));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.context);
        set.m_nFrameMode = c.mode;
        set.m_nFrameKind[0] = c.kind0;
        set.m_nFrameKind[1] = c.kind1;
        set.m_nContextKind = c.context;
        set.m_bOverlayMode = 0;
        // Both spectrum positions start at 5 so that seeing −1 afterwards shows that pane 0's
        // position was cleared.
        set.m_llSpecPos[0] = set.m_llSpecPos[1] = 5;
        m_wave.state.llPosition = 1234;
        m_wave.state.llPickedPos = -1;
        int pane = 7;
        // 2.50001 s × 44100 = 110250.44 frames, which truncates to 110250, i.e. 441000 bytes at 4
        // bytes per frame. The picked time records the window position 1234 that was current
        // before the click.
        EXPECT_EQ(set.AnalyseAtTime(2.50001, &pane), c.result);
        EXPECT_EQ(pane, c.pane);
        EXPECT_EQ(set.m_nFrameMode, c.modeAfter);
        EXPECT_EQ(set.m_nFrameKind[0], c.kind0After);
        EXPECT_EQ(set.m_nFrameKind[1], c.kind1After);
        if (!c.result) {
            EXPECT_EQ(m_wave.state.llPickedPos, -1);
            continue;
        }
        EXPECT_EQ(m_wave.state.llPickedPos, 110250 * 4);
        EXPECT_EQ(m_wave.state.llPickedAt, 1234);
        EXPECT_EQ(set.m_bOverlayMode, 1);
        EXPECT_EQ(set.m_bOverlayRequest[1], 1);
        EXPECT_EQ(set.m_llSpecPos[0], -1);
    }
}

// A frame that records which of its pointer slots were called.
struct StubFrame : CWaveFrame {
    std::vector<std::string> calls;
    BOOL OnRButtonUp(CDC*, UINT, POINT, QWidget*) override { return Log("RUp"); }
    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return Log("RDown"); }
    BOOL OnLButtonUp(CDC*, UINT, POINT, QWidget*) override { return Log("LUp"); }
    BOOL Track(CDC*, UINT, POINT*, int) override { return Log("Move"); }
    BOOL OnLButtonDblClk(CDC*, UINT, POINT, QWidget*) override { return Log("Dbl"); }
    BOOL OnLButtonDown(CDC*, UINT, POINT, QWidget*) override { return Log("LDown"); }
    BOOL Log(const char* what)
    {
        calls.push_back(what);
        return TRUE;
    }
};

// In mode 2 the 400×300 graph is split into an upper and a lower pane: y 50 lies in the waveform
// pane and y 250 in the spectrum pane. A move with the left button held still goes to the pane
// that was pressed, and a right press during the drag is refused.
TEST_F(ZoomTest, APressAndItsReleaseReachTheSameFrameAndOtherButtonsWait)
{
    CFrameSet& set = Start(Format(2, 16, 44100));
    StubFrame stubs[2];  // pane 0 (waveform) and pane 1 (spectrum) of channel 1
    set.m_pFrames[0][FRAME_WAVE] = &stubs[0];
    set.m_pFrames[0][FRAME_FFT2D] = &stubs[1];
    set.m_nFrameMode = 2;  // one pane above the other
    set.m_nFrameKind[0] = FRAME_WAVE;
    set.m_nFrameKind[1] = FRAME_FFT2D;
    set.m_nChMode = 0;
    set.m_rcGraph.left = 0;
    set.m_rcGraph.right = 400;
    set.m_rcGraph.top = 0;
    set.m_rcGraph.bottom = 300;
    MetricsDC dc(8, 16);
    constexpr UINT MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002;  // the view's key flags
    const POINT upper{100, 50}, lower{100, 250};
    EXPECT_TRUE(set.OnLButtonDown(&dc, MK_LBUTTON, upper, nullptr));
    EXPECT_TRUE(set.OnMouseMove(&dc, MK_LBUTTON, lower, nullptr));
    EXPECT_FALSE(set.OnRButtonDown(&dc, MK_LBUTTON | MK_RBUTTON, lower, nullptr));
    EXPECT_FALSE(set.OnRButtonUp(&dc, MK_LBUTTON, lower, nullptr));
    EXPECT_TRUE(set.OnLButtonUp(&dc, 0, lower, nullptr));
    EXPECT_EQ(stubs[0].calls, (std::vector<std::string>{"LDown", "Move", "LUp"}));
    EXPECT_TRUE(stubs[1].calls.empty());
    // A double click while a button is held reaches no frame.
    EXPECT_TRUE(set.OnRButtonDown(&dc, MK_RBUTTON, upper, nullptr));
    EXPECT_FALSE(set.OnLButtonDblClk(&dc, MK_RBUTTON, upper, nullptr));
    EXPECT_TRUE(set.OnRButtonUp(&dc, 0, upper, nullptr));
    EXPECT_EQ(stubs[0].calls, (std::vector<std::string>{"LDown", "Move", "LUp", "RDown", "RUp"}));
    // With no button held the pointer goes by position again, and a double click passes.
    EXPECT_TRUE(set.OnMouseMove(&dc, 0, lower, nullptr));
    EXPECT_TRUE(set.OnLButtonDblClk(&dc, 0, lower, nullptr));
    EXPECT_EQ(stubs[1].calls, (std::vector<std::string>{"Move", "Dbl"}));
    EXPECT_EQ(set.m_nContextKind, FRAME_FFT2D);
    // The stubs live on the stack, so the set's pointers to them are cleared before they are
    // destroyed.
    for (int k : {FRAME_WAVE, FRAME_FFT2D})
        set.m_pFrames[0][k] = nullptr;
}

}  // namespace

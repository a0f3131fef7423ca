// The graph frame base: setters, coordinate and data helpers, the class tree's slots, start-up
// and shut-down.
#include "FrameTestSupport.h"
#include "ui/CommonUi.h"

#include <cmath>
#include <limits>

namespace {

TEST_F(FrameTest, SettersOrderTheirValuesAndRefuseEmptyInput)
{
    auto f = Make<CWaveFrame>();
    f->SetRange(7.9f, 2.2f);
    EXPECT_EQ(f->m_nFirst, 2);
    EXPECT_EQ(f->m_nLast, 7);
    f->SetRange(1e20f, -1e20f);  // out of int's range: saturated, not undefined
    EXPECT_EQ(f->m_nFirst, std::numeric_limits<int>::min());
    EXPECT_EQ(f->m_nLast, std::numeric_limits<int>::max());

    EXPECT_TRUE(f->SetFrameRect(300, 90, 20, 10));
    EXPECT_EQ(f->m_rcFrame.left, 20);
    EXPECT_EQ(f->m_rcFrame.top, 10);
    EXPECT_EQ(f->m_rcFrame.right, 300);
    EXPECT_EQ(f->m_rcFrame.bottom, 90);
    EXPECT_FALSE(f->SetFrameRect(5, 5, 5, 90));
    EXPECT_FALSE(f->SetFrameRect(5, 7, 60, 7));
    EXPECT_EQ(f->m_rcFrame.left, 20);
    EXPECT_EQ(f->m_rcFrame.right, 300);

    float data[4] = {};
    EXPECT_TRUE(f->SetData(4, data));
    EXPECT_FALSE(f->SetData(0, data + 1));
    EXPECT_FALSE(f->SetData(9, nullptr));
    EXPECT_EQ(f->m_nPoints, 4);
    EXPECT_EQ(f->m_pData, data);
    EXPECT_FALSE(f->SetOverlayData(nullptr));
    EXPECT_EQ(f->m_pData2, nullptr);

    f->SetLevelRange(12, 3);
    EXPECT_EQ(f->m_nLevelFrom, 3);
    EXPECT_EQ(f->m_nLevelTo, 12);
    f->SetLevelYRange(-5.0, 40.0);
    EXPECT_EQ(f->m_dLevelMax, 40.0);
    EXPECT_EQ(f->m_dLevelMin, -5.0);
}

TEST_F(FrameTest, YRangeResetsTheColourLevelsOnADbChangeAndElseKeepsThemInside)
{
    auto f = Make<CWaveFrame>();
    struct Step {
        int db;
        float a, b;
        double upper, lower;  // colour-scale levels after the call
    } steps[] = {
        {1, 100.0f, 0.0f, 100.0, 0.0},   // first call: reset to the limits
        {1, 80.0f, 20.0f, 80.0, 20.0},   // same flag: clamped inside
        {1, 120.0f, -10.0f, 80.0, 20.0}, // wider limits do not widen the levels
        {0, 10.0f, -5.0f, 10.0, -5.0},   // flag changed: reset
        {0, 3.0f, 4.0f, 4.0, 3.0},       // ordered limits, clamped levels
    };
    for (const Step& s : steps) {
        f->m_bDB = s.db;
        f->SetYRange(s.a, s.b, 1);
        SCOPED_TRACE(s.a);
        EXPECT_EQ(f->m_fYMax, std::max(s.a, s.b));
        EXPECT_EQ(f->m_fYMin, std::min(s.a, s.b));
        EXPECT_EQ(f->m_dLevelUpper, s.upper);
        EXPECT_EQ(f->m_dLevelLower, s.lower);
        EXPECT_EQ(f->m_nLastDBFlag, s.db);
    }
}

TEST_F(FrameTest, HitTestChecksThePlotInPressModesAndClampsInTheOthers)
{
    auto f = Make<CWaveFrame>();
    f->m_rcPlot = RECT{10, 20, 110, 220};
    struct Case {
        int mode, x, y;
        BOOL hit;
        int ex, ey;
    } cases[] = {
        {1, 10, 20, TRUE, 10, 20},     {3, 110, 220, TRUE, 110, 220}, {5, 9, 100, FALSE, 9, 100},
        {1, 50, 221, FALSE, 50, 221},  {0, 9, 100, TRUE, 10, 100},    {2, 500, 221, TRUE, 110, 220},
        {0, -40, -40, TRUE, 10, 20},   {4, 60, 70, TRUE, 60, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 1000 + c.x);
        int x = c.x, y = c.y;
        EXPECT_EQ(f->HitTest(&x, &y, c.mode), c.hit);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
    }
}

TEST_F(FrameTest, PointToSampleCountsFromTheShownWindowOrThePlayPosition)
{
    FakeAudioWindow wave;
    wave.state.llPosition = 4000;
    struct Case {
        int frameClass, align;
        double scale, offset;
        int x;
        int64 expected;
        int storedAlign;
    } cases[] = {
        {0, 4, 0.0, 0.0, 500, 100, 4},      // no scale: the base, m_llDispStart / 4
        {0, 0, 0.0, 0.0, 500, 100, 4},      // alignment 0 counts as 4 and is stored
        {0, 4, 2.0, 10.0, 30, 110, 4},      // base + (30 - 10) / 2
        {0, 4, 2.0, 10.0, 13, 101, 4},      // truncated toward zero
        {0, 4, 0.5, 0.0, -1000, 0, 4},      // negative results give 0
        {1, 2, 1.0, 0.0, 7, 2007, 2},       // other classes: from the play position
        {3, 0, 1.0, 0.0, 0, 1000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto f = Make<CWaveFrame>();
        f->SetWaveWnd(wave.Handle());
        m_owner->m_llDispStart = 400;
        f->m_nFrameClass = c.frameClass;
        f->m_wfx.nBlockAlign = WORD(c.align);
        f->m_dXScale = c.scale;
        f->m_dXOffset = c.offset;
        EXPECT_EQ(f->PointToSample(c.x), c.expected);
        EXPECT_EQ(f->m_wfx.nBlockAlign, c.storedAlign);
    }
    auto f = Make<CWaveFrame>();
    f->m_dXScale = 1e-300;  // a quotient far beyond int's range saturates
    m_owner->m_llDispStart = 0;
    EXPECT_EQ(f->PointToSample(100), std::numeric_limits<int>::max());
    EXPECT_EQ(f->IndexInBlock(-5), 0);
    f->m_wfx.nSamplesPerSec = 0;
    EXPECT_EQ(f->IndexToSeconds(44100), 0.0f);
}

TEST_F(FrameTest, FindMinMaxClampsTheRangeAndWidensByShownSeriesOnly)
{
    auto f = Make<CWaveFrame>();
    std::vector<float> data(100), hold(100), avg(100);
    for (int i = 0; i < 100; ++i) {
        data[i] = float(i % 11) - 3.0f;  // -3 .. +7
        hold[i] = 20.0f;
        avg[i] = -30.0f;
    }
    data[99] = 1000.0f;  // the last point is never included
    f->SetData(100, data.data());
    f->m_pData2 = hold.data();
    f->m_pData3 = avg.data();
    struct Case {
        int first, last, withSeries, showHold, showAverage;
        float max, min;
        int storedFirst, storedLast;
    } cases[] = {
        {0, 99, 1, 0, 0, 7.0f, -3.0f, 0, 98},
        {0, 99, 0, 0, 0, 7.0f, -7.0f, 0, 98},  // symmetric about zero
        {-5, 99, 1, 1, 0, 20.0f, -3.0f, 0, 98},
        {0, 99, 1, 0, 1, 7.0f, -30.0f, 0, 98},
        {0, 99, 0, 1, 1, 7.0f, -7.0f, 0, 98},  // series only with withSeries
        {3, 3, 1, 0, 0, 0.0f, 0.0f, 3, 3},
        {0, -1, 1, 0, 0, -3.0f, -3.0f, 0, -1},  // an empty range reads index 0 only
        {150, 160, 1, 0, 0, 7.0f, 7.0f, 150, 98},  // past the data: the last point read is 98
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first * 100 + c.withSeries * 10 + c.showHold);
        f->m_nFirst = c.first;
        f->m_nLast = c.last;
        f->m_bShowPeakHold = c.showHold;
        f->m_bShowAverage = c.showAverage;
        float hi = 0, lo = 0;
        f->FindMinMax(&hi, &lo, c.withSeries);
        EXPECT_EQ(hi, c.max);
        EXPECT_EQ(lo, c.min);
        EXPECT_EQ(f->m_nFirst, c.storedFirst);
        EXPECT_EQ(f->m_nLast, c.storedLast);
    }
    CWaveFrame empty;
    float hi = 0, lo = 0;
    empty.FindMinMax(&hi, &lo, 1);
    EXPECT_EQ(hi, 100.0f);
    EXPECT_EQ(lo, -100.0f);
}

TEST_F(FrameTest, RmsClampsItsBoundsToTheData)
{
    auto f = Make<CWaveFrame>();
    float v[4] = {3.0f, 4.0f, 0.0f, 0.0f};
    f->SetData(2, v);
    EXPECT_DOUBLE_EQ(f->CalcRms(v, 0, 1), std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(f->CalcRms(v, 5000, -7), std::sqrt(12.5));  // clamped, then ordered
    EXPECT_DOUBLE_EQ(f->CalcRms(v, 1, 1000), 4.0);
    EXPECT_EQ(f->CalcRms(nullptr, 0, 1), 0.0);
}

// What each slot of each class does on a frame not yet drawn: "nothing" slots give TRUE and
// draw nothing; slots whose handling comes with the frame's own drawing give FALSE.
TEST_F(FrameSetTest, SlotsOfTheClassTreeAnswerThroughTheBasePointer)
{
    CFrameSet& set = Started();
    enum { RUp, RDown, LUp, Trk, Dbl, LDown };
    // Per kind: OnRButtonUp, OnRButtonDown, OnLButtonUp, Track, OnLButtonDblClk, OnLButtonDown.
    const BOOL expected[FRAME_KINDS][6] = {
        {FALSE, FALSE, FALSE, FALSE, FALSE, FALSE},  // waveform: RButtonDown gives m_bDrawn
        {FALSE, TRUE, FALSE, FALSE, TRUE, FALSE},    // spectrum
        {FALSE, TRUE, FALSE, FALSE, TRUE, FALSE},    // transfer function
        {FALSE, TRUE, FALSE, FALSE, FALSE, FALSE},   // 3-D: RButtonDown starts a rotation
        {TRUE, TRUE, FALSE, FALSE, FALSE, FALSE},    // map: a right click without zoom levels
        {TRUE, TRUE, TRUE, FALSE, TRUE, TRUE},       // wavelet
    };
    for (int kind = 0; kind < FRAME_KINDS; ++kind) {
        CWaveFrame* f = set.m_pFrames[1][kind];
        SCOPED_TRACE(kind);
        MetricsDC dc(8, 16);
        POINT p{50, 50};
        EXPECT_EQ(f->OnRButtonUp(&dc, 0, p, nullptr), expected[kind][RUp]);
        EXPECT_EQ(f->OnRButtonDown(&dc, 0, p, nullptr), expected[kind][RDown]);
        EXPECT_EQ(f->OnLButtonUp(&dc, 0, p, nullptr), expected[kind][LUp]);
        EXPECT_EQ(f->Track(&dc, 0, &p, 0), expected[kind][Trk]);
        EXPECT_EQ(f->OnLButtonDblClk(&dc, 0, p, nullptr), expected[kind][Dbl]);
        EXPECT_EQ(f->OnLButtonDown(&dc, 0, p, nullptr), expected[kind][LDown]);
        f->DrawMarkers(&dc);
        EXPECT_TRUE(dc.Records().empty()) << dc.Dump();
        f->m_bDrawn = 1;
        // The 3-D frame still rotates: no second rotation starts.
        EXPECT_EQ(f->OnRButtonDown(&dc, 0, p, nullptr),
                  kind == FRAME_WAVE ? TRUE : kind == FRAME_FFT3D ? FALSE : expected[kind][RDown]);
    }
}

TEST_F(FrameSetTest, FramesDrawTheirBackgroundAndThePlotBoxOfTheirClass)
{
    CFrameSet& set = Started();
    set.SetupFrames(0);
    for (int kind = 0; kind < FRAME_KINDS; ++kind) {
        CWaveFrame* f = set.m_pFrames[0][kind];
        SCOPED_TRACE(kind);
        f->SetFrameRect(0, 0, 400, 300);
        MetricsDC dc(8, 16);
        // Without data the waveform draws its plot box and axes, and without a spectrum the
        // spectrum classes their axes only, reporting FALSE; the waterfall and the chart draw
        // their layout and, with no file loaded, report that they drew no slices; the wavelet
        // frame draws the box of its one strip. Every frame draws clipped to itself.
        const bool noData = kind == FRAME_WAVE || f->m_nFrameClass == FRAME_CLASS_SPECTRUM ||
                            kind == FRAME_FFT3D || kind == FRAME_MAP;
        EXPECT_EQ(f->Draw(&dc, nullptr), noData ? FALSE : TRUE);
        std::vector<DCRecord> drawn;
        for (const DCRecord& r : dc.Records())
            if (r.op != DCRecord::Op::Clip)
                drawn.push_back(r);
        ASSERT_GE(drawn.size(), 2u);
        // The waveform, spectrum and transfer frames draw their plot box first and fill the
        // background only around it; the others fill the whole frame first.
        const bool boxFirst = kind == FRAME_WAVE || kind == FRAME_FFT2D || kind == FRAME_TRANS;
        EXPECT_EQ(drawn[0].op, boxFirst ? DCRecord::Op::Rectangle : DCRecord::Op::FillRect);
        if (boxFirst) {
            EXPECT_EQ(drawn[1].op, DCRecord::Op::FillRect);
        }
        if (kind == FRAME_FFT3D)
            continue;
        const bool box =
            f->m_nFrameClass <= FRAME_CLASS_SPECTRUM || kind == FRAME_WAVELET || kind == FRAME_MAP;
        EXPECT_EQ(dc.Of(DCRecord::Op::Rectangle).size(), box ? 1u : 0u);
    }
}

TEST_F(FrameSetTest, ExitWritesBackTheSkewAndDepthThatWereRead)
{
    platform::SetProfileFile(m_profile);
    WriteProfileDouble("3DWave", "dXFPar", 0.5);
    WriteProfileDouble("3DWave", "dYFPar", 0.25);
    CFrameSet& set = Started();
    for (int ch = 0; ch < 2; ++ch)
        for (CWaveFrame* f : set.m_pFrames[ch]) {
            EXPECT_EQ(f->m_dSkew, 0.5);
            EXPECT_EQ(f->m_dDepth, 0.25);
        }
    set.m_fft3DFrame[0].m_dSkew = 0.9;  // a rotation in a 3-D frame
    set.m_fft3DFrame[1].m_dDepth = 0.7;
    set.Exit();
    m_started = false;
    EXPECT_EQ(GetProfileDouble("3DWave", "dXFPar", 0.0), 0.5);
    EXPECT_EQ(GetProfileDouble("3DWave", "dYFPar", 0.0), 0.25);
}

TEST_F(FrameSetTest, AFreshProfileGivesTheDefaultSkewAndDepth)
{
    CFrameSet& set = Started();
    EXPECT_EQ(set.m_waveletFrame[1].m_dSkew, 0.262);
    EXPECT_EQ(set.m_waveFrame[0].m_dDepth, 0.134);
    EXPECT_EQ(set.m_waveFrame[0].m_nCursor, -1);
    EXPECT_EQ(set.m_waveFrame[0].m_nPoints, 4096);
    EXPECT_EQ(set.m_waveFrame[0].m_rcFrame.right, 200);
    EXPECT_EQ(set.m_transFrame[0].m_pContext, static_cast<IFrameContext*>(&set));
}

}  // namespace

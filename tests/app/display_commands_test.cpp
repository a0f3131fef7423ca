// The display commands on a started controller: the pane-kind switches before the command
// states are shown, the channel toggles, the pane under a point, the layouts with their resets
// and selected pane, the graph kinds and the reset of the spectrum holds and overlays.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// Each test gets a controller view whose profile is a fresh file in a temporary folder and whose
// message boxes are scripted. SetUp stops the test if the folder is unusable or the controller did
// not start.
class DisplayCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_obj.IsStarted());
    }
    // Every store of both channels filled with a recognisable value.
    void FillStores(float value)
    {
        CFrameSet& f = m_obj.m_frames;
        for (int ch = 0; ch < 2; ++ch) {
            std::fill(f.m_pPeakHold[ch], f.m_pPeakHold[ch] + FRAME_STORE_FLOATS, value);
            std::fill(f.m_pAverage[ch], f.m_pAverage[ch] + FRAME_STORE_FLOATS, value);
            std::fill(f.m_pAverageSum[ch], f.m_pAverageSum[ch] + FRAME_STORE_FLOATS, value);
            std::fill(f.m_pSpectrum[ch], f.m_pSpectrum[ch] + FRAME_STORE_FLOATS, value);
        }
        f.m_nAverageExtent = FRAME_STORE_FLOATS;
        f.m_nPeakHoldFilled = FRAME_STORE_FLOATS;
        f.m_nAverageCount = 7;
        f.m_nTransCount = 9;
        f.m_tPeakHoldStart = 11;
        f.m_tAverageHoldStart = 12;
    }
    // True when every float of one store equals v. The tests expect -200 in a cleared peak hold
    // and 0 in cleared averages.
    static bool All(const float* p, float v)
    {
        return std::all_of(p, p + FRAME_STORE_FLOATS, [v](float x) { return x == v; });
    }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    // Declared after m_dir because it reads the folder's path while being built.
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, m_dir.filePath("Marvolet.ini").toStdString()};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    // Declared after both seams, so the view and its controller are built with the temporary
    // profile and scripted boxes in place, and destroyed before those are removed.
    CQuorvelView m_view;
    CQuorvelObj& m_obj = m_view.m_obj;
};

// Short names for the pane kinds so that the case tables fit on one line.
constexpr int W = FRAME_WAVE, S = FRAME_FFT2D, T = FRAME_TRANS, D = FRAME_FFT3D, M = FRAME_MAP;

}  // namespace

TEST_F(DisplayCommandsTest, PaneKindsAreMadeConsistentBeforeTheStatesAreShown)
{
    struct Case {
        const char* what;
        int layout, selected, kind0, kind1, blockSamples;
        int after0, after1;
    } cases[] = {
        {"both waveform side by side: the selected pane shows the spectrum", 1, 1, W, W, 8192, W, S},
        {"both waveform stacked, first selected", 2, 0, W, W, 8192, S, W},
        {"both 3-D: the selected pane shows the waveform", 1, 0, D, D, 8192, W, D},
        {"both transfer", 2, 1, T, T, 8192, T, W},
        {"different kinds stay", 1, 0, T, D, 8192, T, D},
        {"one pane: the hidden pane may repeat the kind", 0, 0, S, S, 8192, S, S},
        {"3-D over 131072 samples beside the waveform: spectrum", 1, 1, W, D, 262144, W, S},
        {"time-frequency over 131072 beside the spectrum: waveform", 2, 0, M, S, 262144, W, S},
        {"exactly 131072 samples keep the 3-D graph", 1, 0, D, W, 131072, D, W},
        {"the unselected pane falls back too", 1, 0, W, M, 262144, W, S},
        {"the single pane falls back", 0, 0, D, S, 262144, W, S},
        {"wavelet layout: nothing moves", 3, 0, D, D, 262144, D, D},
    };
    CFrameSet& f = m_obj.m_frames;
    // Each row sets the layout, the selected pane, both kinds and the block length, then
    // normalizes once. Two panes of one kind are split, and the selected pane takes the other
    // kind. Above 131072 samples a 3-D or time-frequency pane falls back, while exactly 131072
    // keeps it. Layout 0 keeps a repeated hidden kind and layout 3 changes nothing. The selected
    // pane is expected to stay the same in every row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.m_nFrameMode = c.layout;
        f.m_nSelectFrame = c.selected;
        f.m_nFrameKind[0] = c.kind0;
        f.m_nFrameKind[1] = c.kind1;
        m_obj.m_sizes.m_nBlockSamples = c.blockSamples;
        m_obj.NormalizePaneKinds();
        EXPECT_EQ(f.m_nFrameKind[0], c.after0);
        EXPECT_EQ(f.m_nFrameKind[1], c.after1);
        EXPECT_EQ(f.m_nSelectFrame, c.selected);
    }
}

TEST_F(DisplayCommandsTest, ChannelTogglesAlwaysLeaveAChannelAnalysed)
{
    struct Case {
        int before, after1, after2;
    } cases[] = {{0, 1, 2}, {1, 2, 0}, {2, 1, 0}, {3, 3, 3}};
    CFrameSet& f = m_obj.m_frames;
    // From modes 0, 1 and 2, ToggleChannel1 gives 1, 2 and 1, and ToggleChannel2 gives 2, 0 and 0.
    // Both leave mode 3 as it is. The stores are refilled each round so the reset checks see fresh
    // values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        f.m_nChMode = c.before;
        FillStores(5.0f);
        m_obj.ToggleChannel1();
        EXPECT_EQ(f.m_nChMode, c.after1);
        // The holds start afresh, with their timers.
        EXPECT_TRUE(All(f.m_pPeakHold[1], -200.0f));
        EXPECT_TRUE(All(f.m_pAverage[0], 0.0f));
        EXPECT_LE(f.m_nAverageCount, 1);  // the redraw's own pass counts once
        EXPECT_EQ(f.m_nTransCount, 0);
        // The peak-hold timer restarts, so it no longer holds the 11 that FillStores wrote.
        EXPECT_NE(f.m_tPeakHoldStart, 11);
        // Mode and transfer count are set again so ToggleChannel2 starts from the same point, and
        // its clearing of the transfer count can be seen.
        f.m_nChMode = c.before;
        f.m_nTransCount = 4;
        m_obj.ToggleChannel2();
        EXPECT_EQ(f.m_nChMode, c.after2);
        EXPECT_EQ(f.m_nTransCount, 0);
    }
    // Twice Channel 1 from channel 1 alone: channel 2, then both.
    f.m_nChMode = 0;
    m_obj.ToggleChannel1();
    m_obj.ToggleChannel1();
    EXPECT_EQ(f.m_nChMode, 2);
}

TEST_F(DisplayCommandsTest, ThePaneUnderAPointSplitsTheRectangleRoundingTowardZero)
{
    struct Case {
        int layout, left, top, right, bottom;
        POINT point;
        int pane;
    } cases[] = {
        {0, 0, 0, 101, 51, {100, 50}, 0},
        {3, 0, 0, 101, 51, {100, 50}, 0},
        {1, 3, 1, 10, 8, {5, 7}, 0},     // (3 + 10) / 2 = 6
        {1, 3, 1, 10, 8, {6, 0}, 1},
        {2, 3, 1, 10, 8, {9, 3}, 0},     // (1 + 8) / 2 = 4
        {2, 3, 1, 10, 8, {0, 4}, 1},
        {1, -7, 0, 0, 9, {-3, 0}, 1},    // -7 / 2 is -3, not -4
        {1, -7, 0, 0, 9, {-4, 0}, 0},
        {2, 0, -9, 5, 0, {0, -4}, 1},
    };
    CFrameSet& f = m_obj.m_frames;
    // Layouts 0 and 3 give pane 0 for any point. Layout 1 splits left and right at (left + right)
    // / 2; layout 2 splits top and bottom at (top + bottom) / 2. A point on the middle belongs to
    // pane 1. Division rounds toward zero, so for -7..0 the middle is -3: x = -3 falls in pane 1
    // and x = -4 in pane 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.point.x << "," << c.point.y);
        f.m_nFrameMode = c.layout;
        f.m_rcGraph.left = c.left;
        f.m_rcGraph.top = c.top;
        f.m_rcGraph.right = c.right;
        f.m_rcGraph.bottom = c.bottom;
        EXPECT_EQ(m_obj.FrameFromPoint(c.point), c.pane);
    }
}

TEST_F(DisplayCommandsTest, LayoutsSetTheirPaneChoiceAndLeavingTheWaveletPaneResetsTheStores)
{
    CFrameSet& f = m_obj.m_frames;
    struct Case {
        void (CQuorvelObj::*command)();
        int layout, selectedAfter, transCountAfter;
    } cases[] = {
        {&CQuorvelObj::SetSingleLayout, 0, 0, 0},
        {&CQuorvelObj::SetHorizontalLayout, 1, 1, 9},
        {&CQuorvelObj::SetVerticalLayout, 2, 1, 9},
    };
    // Every round starts in the wavelet layout with pane 1 selected and full stores. Leaving that
    // layout must clear the peak holds and averages of both channels but keep both hold timers.
    // Only the single layout also clears the transfer count and selects pane 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        f.m_nFrameKind[0] = W;
        f.m_nFrameKind[1] = S;
        m_obj.SetWaveletLayout();
        EXPECT_EQ(f.m_nFrameMode, 3);
        f.m_nSelectFrame = 1;
        FillStores(5.0f);
        (m_obj.*c.command)();
        EXPECT_EQ(f.m_nFrameMode, c.layout);
        EXPECT_EQ(f.m_nSelectFrame, c.selectedAfter);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_TRUE(All(f.m_pPeakHold[ch], -200.0f));
            EXPECT_TRUE(All(f.m_pAverage[ch], 0.0f));
            EXPECT_TRUE(All(f.m_pAverageSum[ch], 0.0f));
        }
        EXPECT_LE(f.m_nAverageCount, 1);  // the redraw's own pass counts once
        EXPECT_EQ(f.m_nTransCount, c.transCountAfter);
        // The hold timers run on.
        EXPECT_EQ(f.m_tPeakHoldStart, 11);
        EXPECT_EQ(f.m_tAverageHoldStart, 12);

        // Between two-pane layouts nothing is reset.
        FillStores(5.0f);
        m_obj.SetVerticalLayout();
        m_obj.SetHorizontalLayout();
        EXPECT_TRUE(All(f.m_pPeakHold[0], 5.0f));
        EXPECT_GE(f.m_nAverageCount, 7);
    }
}

TEST_F(DisplayCommandsTest, TwoPaneLayoutsNeverShowOneKindTwice)
{
    CFrameSet& f = m_obj.m_frames;
    struct Case {
        int kind, after0, after1;
    } cases[] = {{S, W, S}, {W, W, S}, {D, W, D}};
    // With one kind in both slots, the horizontal layout puts the waveform in pane 0. Pane 1 keeps
    // its kind unless that kind is the waveform, in which case it shows the spectrum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_obj.SetSingleLayout();
        f.m_nFrameKind[0] = f.m_nFrameKind[1] = c.kind;
        m_obj.SetHorizontalLayout();
        EXPECT_EQ(f.m_nFrameKind[0], c.after0);
        EXPECT_EQ(f.m_nFrameKind[1], c.after1);
    }
}

TEST_F(DisplayCommandsTest, GraphKindsChangeTheSelectedPaneAndResetWhatTheyShow)
{
    CFrameSet& f = m_obj.m_frames;
    m_obj.SetVerticalLayout();
    struct Case {
        void (CQuorvelObj::*command)();
        int kind;
        bool resetsHolds, resetsTrans, reloadsWave;
    } cases[] = {
        {&CQuorvelObj::ShowWave, W, false, false, true},
        {&CQuorvelObj::ShowPowerSpectrum, S, true, false, false},
        {&CQuorvelObj::ShowTransferFunction, T, true, true, false},
        {&CQuorvelObj::Show3D, D, false, false, false},
        {&CQuorvelObj::ShowTimeFreqChart, M, false, false, false},
    };
    // Both panes start on the next kind modulo FRAME_WAVELET, which differs from the command's
    // kind, so any change can only be on the selected pane. m_bRedraw is cleared first so that a
    // reload is seen setting it. Every command is expected to move both spectrum positions to -1.
    for (int selected = 0; selected < 2; ++selected) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "pane " << selected << " kind " << c.kind);
            f.m_nSelectFrame = selected;
            const int other = (c.kind + 1) % FRAME_WAVELET;
            f.m_nFrameKind[0] = f.m_nFrameKind[1] = other;
            FillStores(5.0f);
            f.m_bRedraw = 0;
            f.m_llSpecPos[0] = f.m_llSpecPos[1] = 40;
            (m_obj.*c.command)();
            EXPECT_EQ(f.m_nFrameKind[selected], c.kind);
            EXPECT_EQ(f.m_nFrameKind[1 - selected], other);
            EXPECT_EQ(f.m_llSpecPos[0], -1);
            EXPECT_EQ(f.m_llSpecPos[1], -1);
            // Only the spectrum and transfer commands clear the peak hold and the averages, and
            // only the transfer command clears the transfer count.
            EXPECT_EQ(All(f.m_pPeakHold[1], -200.0f), c.resetsHolds);
            if (c.resetsHolds)
                EXPECT_LE(f.m_nAverageCount, 1);  // the redraw's own pass counts once
            else
                EXPECT_GE(f.m_nAverageCount, 7);
            EXPECT_EQ(f.m_nTransCount, c.resetsTrans ? 0 : 9);
            if (c.reloadsWave) {
                EXPECT_EQ(f.m_bRedraw, 1);
            }
        }
    }
    // Pane selection alone changes nothing else.
    m_obj.SelectFirstFrame();
    EXPECT_EQ(f.m_nSelectFrame, 0);
    m_obj.SelectSecondFrame();
    EXPECT_EQ(f.m_nSelectFrame, 1);
}

TEST_F(DisplayCommandsTest, ResetSpectrumEmptiesHoldsAndOverlaysAndEndsOverlayMode)
{
    CFrameSet& f = m_obj.m_frames;
    std::vector<float> data(1024, 3.0f);
    for (int overlayMode = 0; overlayMode < 2; ++overlayMode) {
        SCOPED_TRACE(overlayMode);
        // Two overlays are added with one of them selected, in overlay mode and out of it. The
        // reset must free every slot, drop the selection, leave overlay mode and restart the
        // average-hold timer.
        f.AddOverlay(0, data.data(), 1024, "a", 44100, 0, 1.0);
        f.AddOverlay(1, data.data(), 1024, "a", 44100, 0, 1.0);
        f.m_nSelOverlay = 0;
        f.m_bOverlayMode = overlayMode;
        FillStores(5.0f);
        m_obj.ResetSpectrum();
        EXPECT_EQ(f.m_bOverlayMode, 0);
        EXPECT_EQ(f.m_nSelOverlay, -1);
        for (const OverlaySpectrum& slot : f.m_overlays)
            EXPECT_FALSE(slot.bInUse[0] || slot.bInUse[1]);
        EXPECT_TRUE(All(f.m_pPeakHold[0], -200.0f));
        EXPECT_LE(f.m_nAverageCount, 1);
        EXPECT_EQ(f.m_nTransCount, 0);
        EXPECT_NE(f.m_tAverageHoldStart, 12);
    }
}

// CWaveletFrame: the wavelet levels of one channel's current block as strips under the original
// wave, each strip with its limits beside it and its frequency band to the right, and a time axis
// with grid lines through all strips. The frame only draws: it never marks itself drawn, so the
// shared pointer tracking leaves it alone.
#pragma once

#include "analysis/WaveFrame.h"

class CWaveletFrame : public CWaveFrame {
public:
    ~CWaveletFrame() override = default;
    // The base's start-up, then class 2, kind 5 and empty level ranges.
    void Init(IFrameContext* context);
    // The same body as the spectrum frame's.
    void Exit() { CWaveFrame::Exit(); }

    BOOL OnRButtonUp(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonUp(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonDblClk(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    // Double-buffered with memDC, even during a repeat play.
    BOOL Draw(CDC* target, CDC* memDC) override;
    void DrawMarkers(CDC*) override {}

    BOOL DrawGraph(CDC* dc);
    // With fillAround, the frame's background is filled around the strips (the pass did not fill
    // the frame first).
    void DrawStrips(CDC* dc, int left, int top, int right, int bottom, float* wave, float* coeffs,
                    int withLimits, int withNames, BOOL fillAround = FALSE);
    void FillAroundStrips(CDC* dc, int left, int right, int strips);
    // Symmetric ranges of the wave strip and of each shown level (one for all levels with
    // m_bCommonScale).
    void CalcStripRanges(float* yMax, float* yMin, float* levelMax, float* levelMin, float* wave,
                         float* coeffs);
    void DrawStripLabels(CDC* dc, int left, int right);
    void DrawStrip(CDC* dc, int left, int top, int right, int bottom, float* values, int count,
                   float yMax, float yMin, int isLevel);
    BOOL DrawTimeAxis(CDC* dc, int left, int right, int strips);

    // The deepest level shown at a sample rate (0: no limit of its own).
    static int LevelLimit(int rate);
    // The string ids of the two band labels of level (1..15) at rate.
    static void BandStringIds(int rate, int level, UINT* first, UINT* second);

    // For tests: the strips' boxes, then the grid's and the strips' lines drawn one by one,
    // each grid line after its label (the reference way), instead of a call a strip on pixels.
    static void DrawLinesOneByOne(bool oneByOne);

    static constexpr int kStrips = 16;
    float m_fLevelMax[kStrips] = {};
    float m_fLevelMin[kStrips] = {};
    int m_nStripTop[kStrips] = {};
    int m_nStripBottom[kStrips] = {};

private:
    // The number of level strips of the last DrawStrips.
    int m_nLevelStrips = 0;
};

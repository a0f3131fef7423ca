// CFFT3DFrame: the 3-D waterfall of successive spectra of one channel, and the base of the
// time-frequency chart. A box seen at an oblique angle: its floor spans frequency and time, and
// every analysis block stands on it as one level profile (a slice), drawn through a floating
// horizon so that nearer slices hide what lies behind them.
//
// Direction 0 ("3DDirection" 0): time runs along the back edge from left to right, frequency from
// the back (first shown bin) to the front (last shown bin). Direction 1: frequency runs along the
// front edge, time from the back (oldest) to the front (newest).
//
// Outside live operation a picture is built from the WAV file: one block per slice, read,
// converted, filtered from a reset state, transformed and turned into dB. The frame keeps what it
// analysed (the slice store) and draws later passes from it for as long as no analysis input
// changes.
#pragma once

#include "analysis/FFT2DFrame.h"
#include "analysis/WaterfallSliceStore.h"
#include "common/OctaveBands.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Where the waterfall gets its blocks: the loaded file through the audio window, or a test's own.
class IWaterfallSource {
public:
    virtual ~IWaterfallSource() = default;
    // The audio window's position, data length (bytes of sound data) and block size in bytes.
    virtual int64 Position() const = 0;
    virtual void SetPosition(int64 pos) = 0;
    virtual int64 DataLength() const = 0;
    virtual int BlockBytes() const = 0;
    // Reads the block at pos and converts it to floats with the mean removed (ch1 gets channel 2,
    // or nothing for mono); both filters of the input pair are reset and the live filter, when it
    // is on, runs over the block. Returns the bytes read.
    virtual int ReadFilteredBlock(int64 pos, float* ch0, float* ch1) = 0;
    // ReadFilteredBlock for a reader of one channel (0: ch0, 1: ch1) only: that array as
    // ReadFilteredBlock leaves it; the other may be left as it was (a picture shows one channel,
    // and the other's conversion and mean cost as much). Either writes at most one float per
    // byte of the block into each array.
    virtual int ReadFilteredChannel(int64 pos, int channel, float* ch0, float* ch1)
    {
        (void)channel;
        return ReadFilteredBlock(pos, ch0, ch1);
    }
    // seconds / divisor as a block-aligned byte count.
    virtual int TimeToBytes(double seconds, int divisor) const = 0;
    // Everything of the live filter that changes what a block becomes, as text.
    virtual std::string FilterKey() const = 0;
    // Changes whenever another file is opened or a recording ends.
    virtual int64 Generation() const = 0;
    // A picture's reads come between BeginReads and EndReads; a source may keep its file open
    // in between rather than open it for every block.
    virtual void BeginReads() {}
    virtual void EndReads() {}
};

// The source the frames read; returns the one installed before (nullptr removes it).
IWaterfallSource* SetWaterfallSource(IWaterfallSource* source);
IWaterfallSource* WaterfallSource();

// Every band of the finest octave table plus an open band at each end.
constexpr int kWaterfallBandSlots = kTwelfthOctaveBandCount + 2;

class CFFT3DFrame : public CFFT2DFrame {
public:
    CFFT3DFrame();
    ~CFFT3DFrame() override;

    // The spectrum frame's start-up, then class 3, kind 3, no horizon, a full redraw pending and
    // the two slice buffers allocated (zeroed). Skew and depth are clamped to [-1, 1] and [0, 1];
    // a value that is not a number gives the default.
    void Init(IFrameContext* context);
    void Exit();

    // --- virtual operations --------------------------------------------------------------------
    BOOL OnRButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL OnRButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    // The colour scale first (FALSE when it took the event), then the rotation, else the cursor.
    BOOL Track(CDC* dc, UINT flags, POINT* point, int mode) override;
    BOOL OnLButtonDblClk(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    // The pass: the full picture (idle), the play line (repeat play) or one live slice. The 3-D
    // pane draws straight into target; memDC is not used.
    BOOL Draw(CDC* target, CDC* memDC) override;
    void DrawMarkers(CDC* dc) override;

    // --- geometry ------------------------------------------------------------------------------
    // x: back-left, front-left, back-right, front-right; inner the same order as m_nInnerX
    // (front-left, front-right, back-left, back-right). FALSE when the plot is too narrow. In
    // direction 0 a negative skew is stored as 0.
    BOOL CalcBoxX(int* x, int* inner);
    // y: top, back floor, front level top, front floor. FALSE when the plot is too low.
    BOOL CalcBoxY(int* y, int part = 0);
    // Direction 0: the back and front floor points of slice i of n, and the level top.
    void GetSlicePos(int i, int n, POINT* back, POINT* front, int* top) const;

    // --- the floating horizon and the slices ---------------------------------------------------
    // A horizon covering every column up to the frame's right edge, every entry at the frame's
    // bottom.
    void ResetHorizon();
    int HorizonAt(int x) const;
    // One segment through the horizon; columns outside the frame are neither drawn nor stored.
    void DrawHorizonSegment(CDC* dc, int x0, int y0, int x1, int y1);
    // The segments from start through points[0..count-1] in turn, the one to points[k] in
    // pens[k], as DrawHorizonSegment draws each with that pen selected; *current is the DC's
    // pen, before and after.
    void DrawHorizonPath(CDC* dc, POINT start, const POINT* points, CPen* const* pens, int count,
                         CPen** current);
    // DrawHorizonPath on a raster target with every pen thin and solid (LevelPensJoin), in the
    // pens' colours: the spans written straight into a memory DC's image, else kept for
    // FlushLines.
    void DrawHorizonSpans(CDC* dc, POINT start, const POINT* points, const COLORREF* colors,
                          int count);
    // Whether the level pens (m_penWhite, m_penLevel) all draw a slice's pieces as column spans.
    bool LevelPensJoin() const;
    // Direction 0: the slice whose frequency axis runs from back to front (levels[bin]).
    void DrawSliceAlongDepth(CDC* dc, const float* levels, POINT back, POINT front, int top);
    // Direction 1: the slice along the floor from xLeft to xRight at floor y yFloor.
    void DrawSpectrumSlice(CDC* dc, const float* levels, int xLeft, int xRight, int yFloor,
                           int yTop, BOOL hidden);

    // --- pictures ------------------------------------------------------------------------------
    BOOL DrawFull(CDC* dc);
    // The live pass: the waiting slices in turn, then m_pData's, each as a pass of its own
    // would draw it (DrawLiveTurn).
    BOOL DrawLive(CDC* dc);
    BOOL DrawLiveTurn(CDC* dc, const float* levels);
    // Analyses taken while live since the last pass, which drew none of them: count slices of
    // points levels each (as m_pData holds them) and the millisecond clock when each was taken.
    // The next live pass draws them before its own slice and forgets them.
    void SetWaitingSlices(int count, const float* levels, int points, const int* ticks)
    {
        m_nWaiting = levels && ticks && points > 0 ? std::max(0, count) : 0;
        m_pWaiting = levels;
        m_nWaitingPoints = points;
        m_pWaitingTicks = ticks;
    }
    void DrawPlayLine(CDC* dc);
    void DrawSliceTimeHorizontal(CDC* dc, const float* levels);
    void DrawSliceFreqHorizontal(CDC* dc, const float* levels, int k, int n);
    void DrawSlicesTimeHorizontal(CDC* dc);
    void DrawSlicesFreqHorizontal(CDC* dc);
    void ScrollAndDrawSlice(CDC* dc, const float* levels);
    // The live picture's box, which each slice scrolls, and the scroll of the next slice (the
    // fractions of a pixel carried on).
    RECT LiveScrollArea() const;
    POINT NextLiveScroll();
    // The parts of the bottom strip that a slice's scroll of d uncovers and no fill covers (up to
    // four rectangles into parts): they keep what they held. Returns how many.
    int UnfilledStrip(POINT d, RECT* parts) const;
    // What follows a slice's scroll of d: the strips filled, the slice, its label and the box's
    // edges, all moved by shift (where later scrolls take them).
    void DrawScrolledSlice(CDC* dc, const float* levels, POINT d, POINT shift);
    // The waiting slices and m_pData's with one scroll of the box for all of them, the picture
    // the slices one by one draw; FALSE, with nothing drawn, where that cannot be done.
    bool DrawLiveSlicesAtOnce(CDC* dc);
    // The box WriteSliceTimeLabel would write its text into.
    RECT SliceTimeLabelBox(CDC* dc, int x, int y, UINT align);
    double GetSliceTime() const;
    // Drops the slice store (a file opened, a recording ended).
    void DropStore() { m_slices.Drop(); }
    // The slices of the store, oldest drawn first (levels by bin, as shown); 0 and null without a
    // store.
    int StoredSlices() const { return m_slices.Slices(); }
    const float* StoredSlice(int k) const { return m_slices.Levels(k); }
    int64 StoredPosition(int k) const { return m_slices.Position(k); }
    // Blocks analysed since construction (the store's savings are counted with it).
    int64 AnalysedBlocks() const { return m_slices.AnalysedBlocks(); }

    // --- layout, box and colour scale ----------------------------------------------------------
    // Fills the frame (on screen) and draws the box, the axes and the colour scale.
    BOOL DrawLayout(CDC* dc);
    void DrawBox(CDC* dc, const int* x, const int* y, BOOL fill);
    // The box's filled face (the polygon DrawBox fills) for corners x, y.
    void BoxFace(const int* x, const int* y, POINT* face) const;
    void DrawFreqAxis(CDC* dc, int x0, int y0, int x1, int y1, int kind);
    void DrawEdgeLabels(CDC* dc, int x0, int y0, int x1, int y1, int kind);
    void DrawColorScale(CDC* dc, int top, int bottom, double max, double min, BOOL labels);
    // The strip DrawColorScale fills (on screen): the bar and, with labels, their texts.
    RECT ColorScaleStrip(BOOL labels) const;
    void GetLevelLinePos(int* upper, int* lower) const;
    // mode 0 moved, 1 pressed, 2 released; TRUE while a level line is being dragged.
    BOOL TrackColorScale(CDC* dc, POINT point, int mode);
    void DrawLevelLine(CDC* dc, int y);
    void MoveLevelLine(CDC* dc, int y);
    // Set by the controller's wiring: analyse and draw the pane under a point again.
    void (*m_pRedrawPane)(CFFT3DFrame* frame, POINT point) = nullptr;

    // --- pointer: cursor and selection on the floor, readout, rotation, zoom back ------------
    // mode 0 starts the drag, 1 follows the pointer, 2 ends it (the outline stays on screen).
    BOOL TrackRotation(CDC* dc, POINT point, int mode);
    // The cross-hair and the selection on the floor; *point comes back clamped onto it.
    BOOL MoveCursor(CDC* dc, POINT* point, int mode);
    using CFFT2DFrame::SetCursorFreq;
    // The cursor of a spectrum pane at freq Hz and time seconds.
    void SetCursorFreq(CDC* dc, double freq, double time);
    // kind 1: the 3-D frame's place at the box top, 2: the chart's at the plot's top right.
    void DrawCursorText(CDC* dc, double freq, double time, int kind);
    void DrawSelection(CDC* dc, int frontX, int sideX, POINT point, int mode);
    using CWaveFrame::HitTest;
    // Press and double click must lie on the floor; other modes clamp onto it. frontX: where the
    // line through the point along the depth axis meets the front edge; sideX: the floor's left
    // side at the point's height.
    BOOL HitTest(POINT* point, int mode, int* frontX, int* sideX) const;
    void ProjectPoint(int x, int y, int* frontX, int* sideX) const;
    int DepthLineX(int y, int xf) const;
    BOOL CalcSelectionCorners(POINT p1, POINT p2, POINT* corners) const;
    // Seconds at p of from..to, counted from the drawn span's start.
    double PointToTime(int p, int from, int to) const;
    double PointToFreq(int p, int from, int to) const;
    int FreqToPoint(double f, int from, int to) const;
    // The box without fill for the current skew and depth, inverted.
    void DrawBoxOutline(CDC* dc);
    // One level back on each zoom stack that has one; FALSE (and nothing changed) when both are
    // empty.
    BOOL ZoomBack();

    // The axis coordinate of every shown bin (index bin - m_nFirst), for one picture.
    std::vector<double> m_axis;
    void PrepareAxis();

    // --- own fields ----------------------------------------------------------------------------
    POINT m_ptSelPoly[4];
    double m_dLabelDepth = 0.0;
    int m_nBandPrevX[kWaterfallBandSlots] = {};
    int m_nBandPrevY[kWaterfallBandSlots] = {};
    int m_bBandPrevValid = 0;
    double m_dDepthAtDrag = 0.0;
    double m_dSkewAtDrag = 0.0;
    POINT m_ptRotateStart;
    double m_dScrollFracX = 0.0, m_dScrollFracY = 0.0;
    double m_dScrollStepX = 0.0, m_dScrollStepY = 0.0;
    int m_nFloorLeft = 0, m_nFloorRight = 0;
    int m_nFloorBack = 0, m_nFloorFront = 0;
    int m_nDepthDx = 0;
    int m_nInnerX[4] = {};
    int m_nLabelEnd = 0;
    int m_nBoxX[4] = {};
    int m_nBoxY[4] = {};
    std::vector<int> m_horizon;
    int64 m_llSpanStart = 0, m_llSpanEnd = 0;
    struct FreeFloats {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float[], FreeFloats> m_pSlice[2];
    int m_bGrabUpper = 0, m_bGrabLower = 0;
    int m_nLevelLineY = 0;
    RECT m_rcColorBar;
    // The repeat-play line on screen and its end points.
    int m_bPlayLineOn = 0;
    POINT m_ptPlayLine[2];
    // The selection shape on screen (XOR), and the cross-hair's side x.
    int m_bSelShapeOn = 0;
    int m_nCrossSideX = 0;

    // m_nFirst and m_nLast from the shown range for the frame's own bins, kept inside the
    // spectrum the frame analyses.
    void SetSliceBins();

protected:
    // The run mode of the frame set (the frame's own without one).
    int RunMode() const;
    // The pane (0 or 1) showing this frame's kind.
    int PaneOfThisKind() const;
    // Asks the controller to analyse and draw pane again (-1: the whole view).
    void RedrawPane(int pane) const;
    // The full picture's analysis runs as in this direction; each analysed slice k of n is drawn
    // by DrawStoredSlice.
    virtual int SliceDirection() const { return m_nDirection; }
    virtual void DrawStoredSlice(CDC* dc, const float* levels, int k, int n);
    // The repeat-play line inverted away and, for a drawn span, drawn where place puts it for
    // the analysis position at fraction t of the span.
    void MovePlayLine(CDC* dc, const std::function<void(double t, POINT* ends)>& place);
    // A 2-pixel line in its colour for every overlay of this channel with a capture time, where
    // place puts it for fraction t of the drawn span (false: not shown).
    void DrawMarkerLines(CDC* dc, const std::function<bool(double t, POINT* ends)>& place);
    double AxisOfBin(int bin) const { return m_axis[bin - m_nFirst]; }
    int LevelPixel(double v, int ya, int yTop) const;
    // Changes the pen when v's differs from *current (joined spans keep their own colours).
    void SelectLevelPen(CDC* dc, float v, CPen** current);
    // A visible piece of the horizon: drawn at once, or, while a slice joins its lines, added
    // as the column spans of its pixels in the pen's colour (a piece that is not a thin solid
    // line between neighbouring columns is drawn at once, after the spans before it).
    // FlushLines draws the spans kept so far in one call.
    void HorizonLine(CDC* dc, int ax, int ay, int bx, int by);
    void FlushLines(CDC* dc);
    // Rows a..b of column x in color after the spans kept so far (joined to the last when it
    // is the same column and colour and they touch).
    void AddSpan(int x, int64 a, int64 b, COLORREF color);
    // While it lives, the slice's horizon pieces are joined on a raster target; a slice draws
    // thousands of one-pixel pieces, and each call to the DC has its own cost.
    class JoinedLines {
    public:
        JoinedLines(CFFT3DFrame& frame, CDC* dc);
        ~JoinedLines();
        JoinedLines(const JoinedLines&) = delete;
        JoinedLines& operator=(const JoinedLines&) = delete;

    private:
        CFFT3DFrame& m_frame;
        CDC* m_dc;
    };
    // Runs the re-analysis or the store for one full picture of either direction.
    void DrawSlicesFromFile(CDC* dc);
    void DrawBandAlongDepth(CDC* dc, const float* levels, POINT back, POINT front, int top);
    void DrawBandsHidden(CDC* dc, const float* levels, int xLeft, int xRight, int ya, int yTop);
    void DrawBandsFilled(CDC* dc, const float* levels, int xLeft, int xRight, int ya, int yTop);
    void DrawLineFilled(CDC* dc, const float* levels, int xLeft, int xRight, int ya, int yTop);
    void StoreCorners(const int* x, const int* y, const int* inner);
    void WriteSliceTimeLabel(CDC* dc, int x, int y, UINT align);

    // While a full picture draws, the levels its slices hand on are the analysed magnitudes,
    // which are shown in dB when m_bDB against m_dMagnitudeRef. A drawing that takes the
    // highest level of each run of bins takes the run's highest magnitude to dB once (dB rises
    // with the magnitude, so that is the highest of the run's dB values); ShownLevels gives the
    // other drawings every shown bin in dB.
    bool m_bMagnitudes = false;
    double m_dMagnitudeRef = 1.0;
    std::vector<float> m_shown;
    const float* ShownLevels(const float* levels);
    // Whether levels are magnitudes whose runs go to dB as they are drawn.
    bool RunsInDecibels() const { return m_bMagnitudes && m_bDB && m_dMagnitudeRef >= 0.0; }

    // The slices of the last full picture.
    CWaterfallSliceStore m_slices;
    // The waiting slices (SetWaitingSlices), and while one of them is drawn the clock its time
    // label is read at.
    int m_nWaiting = 0;
    const float* m_pWaiting = nullptr;
    int m_nWaitingPoints = 0;
    const int* m_pWaitingTicks = nullptr;
    bool m_bSliceTickSet = false;
    int m_nSliceTick = 0;
    // Forgets the waiting slices at the end of a pass, whatever the pass drew.
    struct ForgetWaiting {
        CFFT3DFrame& frame;
        ~ForgetWaiting() { frame.m_nWaiting = 0; }
    };
    // Calls turn(levels) for each waiting slice, its clock set, then for m_pData; the waiting
    // slices are forgotten. Returns m_pData's turn's result.
    template <class Turn>
    BOOL ForEachLiveTurn(Turn&& turn)
    {
        const int waiting = std::exchange(m_nWaiting, 0);
        for (int k = 0; k < waiting; ++k) {
            m_bSliceTickSet = true;
            m_nSliceTick = m_pWaitingTicks[k];
            turn(m_pWaiting + size_t(k) * size_t(m_nWaitingPoints));
        }
        m_bSliceTickSet = false;
        return turn(static_cast<const float*>(m_pData));
    }
    // The column spans of the horizon pieces joined so far (HorizonLine): the first m_nSpans
    // of m_spans, whose storage only grows (a slice joins hundreds of pieces, a pass hundreds
    // of thousands); and whether pieces are joined.
    std::vector<platform::ColumnSpan> m_spans;
    size_t m_nSpans = 0;
    bool m_bJoinLines = false;
    // The kept spans are already written (DrawHorizonSpans): FlushLines only records them.
    bool m_bSpansWritten = false;
    // The pixel column of each shown bin in the slice being drawn.
    std::vector<int> m_binX;
    // The shown bins' pixel columns of a slice whose m_dXOffset is start - lead at the scale
    // m_dXScale, and the bins from 1 on whose column differs from the one before them. The
    // slices of one picture share scale and lead and differ in an integer start; their columns
    // are those of the first one moved by the difference of the starts, wherever the values the
    // columns are cut from lie clear of whole numbers: then the table made for the first serves
    // every slice. columns points into the table; each column is columns[i] + shift.
    struct SliceBins {
        const int* columns;
        int shift;
        const int* runs;     // 0, then the changes
        const int* runColumns;  // the column (less shift) of each run's first bin
        int count;           // of runs
    };
    SliceBins SliceColumns(int count, int start, double lead);
    struct BinColumnTable {
        const double* axis = nullptr;
        int count = 0;
        unsigned generation = 0;
        double scale = 0.0, lead = 0.0;
        int start = 0;
        bool shifts = false;
        int low = 0, high = 0;
        std::vector<int> columns, runs, runColumns;
    };
    BinColumnTable m_binTable;
    unsigned m_nAxisGeneration = 0;  // counts PrepareAxis's new axes
    // What the last axis PrepareAxis made depends on, and that axis: a picture whose shown bins,
    // point count, sample rate and axis type are the last one's takes it again (a logarithm per
    // shown bin saved) and keeps its columns' table, unless m_axis was changed in between.
    struct AxisInputs {
        int first = 0, count = -1, points = 0, xAxis = -1;
        DWORD rate = 0;
        bool operator==(const AxisInputs&) const = default;
    };
    AxisInputs m_axisInputs;
    std::vector<double> m_axisMade;
    // A live slice drawn filled lands moved by this (DrawLiveSlicesAtOnce).
    POINT m_ptSliceShift{0, 0};
    // The scrolls of the slices of a live pass, and where the later ones take each slice.
    std::vector<POINT> m_liveSteps, m_liveShifts;
};

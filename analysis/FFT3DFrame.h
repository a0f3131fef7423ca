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
#include "common/OctaveBands.h"

#include <cstdlib>
#include <memory>
#include <string>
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
    // seconds / divisor as a block-aligned byte count.
    virtual int TimeToBytes(double seconds, int divisor) const = 0;
    // Everything of the live filter that changes what a block becomes, as text.
    virtual std::string FilterKey() const = 0;
    // Changes whenever another file is opened or a recording ends.
    virtual int64 Generation() const = 0;
};

// The source the frames read; returns the one installed before (nullptr removes it).
IWaterfallSource* SetWaterfallSource(IWaterfallSource* source);
IWaterfallSource* WaterfallSource();

// Every band of the finest octave table plus an open band at each end.
constexpr int kWaterfallBandSlots = kTwelfthOctaveBandCount + 2;
// Above this a frame keeps no slice store.
constexpr int64 kWaterfallStoreLimit = 64ll * 1024 * 1024;

class CFFT3DFrame : public CFFT2DFrame {
public:
    CFFT3DFrame();
    ~CFFT3DFrame() override;

    // The spectrum frame's start-up, then class 3, kind 3, no horizon, a full redraw pending and
    // the two slice buffers allocated (zeroed). Skew and depth are clamped to [-1, 1] and [0, 1];
    // a value that is not a number gives the default.
    void Init(CFrameSet* owner);
    void Exit();

    // --- virtual operations --------------------------------------------------------------------
    BOOL OnRButtonUp(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL Track(CDC* dc, UINT flags, POINT* point, int mode) override;
    BOOL OnLButtonDblClk(CDC*, UINT, POINT, QWidget*) override { return NotYet(); }
    BOOL OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    // The pass: the full picture (idle), the play line (repeat play) or one live slice. The 3-D
    // pane draws straight into target; memDC is not used.
    BOOL Draw(CDC* target, CDC* memDC) override;
    // The shown frequency range in Hz.
    BOOL SetRange(float a, float b) override;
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
    // Direction 0: the slice whose frequency axis runs from back to front (levels[bin]).
    void DrawSliceAlongDepth(CDC* dc, const float* levels, POINT back, POINT front, int top);
    // Direction 1: the slice along the floor from xLeft to xRight at floor y yFloor.
    void DrawSpectrumSlice(CDC* dc, const float* levels, int xLeft, int xRight, int yFloor,
                           int yTop, BOOL hidden);

    // --- pictures ------------------------------------------------------------------------------
    BOOL DrawFull(CDC* dc);
    BOOL DrawLive(CDC* dc);
    void DrawPlayLine(CDC* dc);
    void DrawSliceTimeHorizontal(CDC* dc, const float* levels);
    void DrawSliceFreqHorizontal(CDC* dc, const float* levels, int k, int n);
    void DrawSlicesTimeHorizontal(CDC* dc);
    void DrawSlicesFreqHorizontal(CDC* dc);
    void ScrollAndDrawSlice(CDC* dc, const float* levels);
    double GetSliceTime() const;
    // Drops the slice store (a file opened, a recording ended).
    void DropStore();
    // The slices of the store, oldest drawn first (levels by bin); 0 and null without a store.
    int StoredSlices() const { return m_store.valid ? int(m_store.positions.size()) : 0; }
    const float* StoredSlice(int k) const
    {
        return k >= 0 && k < StoredSlices() ? m_store.levels.data() + size_t(k) * size_t(m_store.stride)
                                            : nullptr;
    }
    int64 StoredPosition(int k) const { return k >= 0 && k < StoredSlices() ? m_store.positions[size_t(k)] : -1; }
    // Blocks analysed since construction (the store's savings are counted with it).
    int64 AnalysedBlocks() const { return m_nAnalysedBlocks; }

    // --- layout, box and colour scale ----------------------------------------------------------
    BOOL DrawLayout(CDC* dc);
    void DrawBox(CDC* dc, const int* x, const int* y, BOOL fill);
    void DrawFreqAxis(CDC* dc, int x0, int y0, int x1, int y1, int kind);
    void DrawEdgeLabels(CDC* dc, int x0, int y0, int x1, int y1, int kind);
    void DrawColorScale(CDC* dc, int top, int bottom, double max, double min, BOOL labels);
    void GetLevelLinePos(int* upper, int* lower) const;
    // mode 0 moved, 1 pressed, 2 released; TRUE while a level line is being dragged.
    BOOL TrackColorScale(CDC* dc, POINT point, int mode);
    void DrawLevelLine(CDC* dc, int y);
    void MoveLevelLine(CDC* dc, int y);
    // Set by the controller's wiring: analyse and draw the pane under a point again.
    void (*m_pRedrawPane)(CFFT3DFrame* frame, POINT point) = nullptr;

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

    // --- stand-ins for the spectrum frame's helpers (removed once it is merged) -----------------
    double IndexToAxis(double i) const;
    double NextBandEdge(double u, int bandMode, int direction) const;
    COLORREF LevelToColor(double v) const;
    CPen* PenForLevel(float v);
    static double FreqToSemitone(double f);
    static double SemitoneToFreq(double u);
    static COLORREF LevelRampColor(double v, double high, double low);
    // m_nFirst and m_nLast from the shown range for the frame's point count.
    void SetShownBinsStandIn();
    double m_dShowLow = 0.0, m_dShowHigh = 0.0;
    OctaveBandTable m_bandTables[3];
    CPen m_penLevel[64];
    CPen m_penWhite;

protected:
    // The key of everything an analysis depends on.
    struct StoreKey {
        int64 generation = -1, position = 0, spanStart = 0, spanEnd = 0;
        int step = 0, count = 0, direction = 0, channel = 0, blockBytes = 0, window = 0,
            zero = 0, db = 0, first = 0, last = 0;
        double dbRef = 0.0;
        WAVEFORMATEX wfx;
        std::string filter;
        bool operator==(const StoreKey& o) const;
    };
    struct SliceStore {
        bool valid = false;
        StoreKey key;
        int stride = 0;                // floats per slice (bins 0..last)
        std::vector<float> levels;     // slice k at k * stride
        std::vector<int64> positions;  // analysis position of each stored slice
        std::vector<float> spectrum;   // the spectrum the pass leaves in the buffer
        int points = 0;
        int64 analysisPos = 0;
        int64 dispStart = 0, dispEnd = 0;
    };
    double AxisOfBin(int bin) const { return m_axis[bin - m_nFirst]; }
    int LevelPixel(double v, int ya, int yTop) const;
    void SelectLevelPen(CDC* dc, float v, CPen** current);
    // Reads and analyses the block at pos into the spectrum buffer; FALSE for a short read.
    BOOL AnalyseBlock(IWaterfallSource* src, int64 pos, int blockBytes);
    // Runs the re-analysis or the store for one full picture of either direction.
    void DrawSlicesFromFile(CDC* dc);
    void DrawBandAlongDepth(CDC* dc, const float* levels, POINT back, POINT front, int top);
    void DrawBandsHidden(CDC* dc, const float* levels, int xLeft, int xRight, int ya, int yTop);
    void DrawBandsFilled(CDC* dc, const float* levels, int xLeft, int xRight, int ya, int yTop);
    void DrawLineFilled(CDC* dc, const float* levels, int xLeft, int xRight, int ya, int yTop);
    void StoreCorners(const int* x, const int* y, const int* inner);
    void WriteSliceTimeLabel(CDC* dc, int x, int y, UINT align);

    SliceStore m_store;
    int64 m_nAnalysedBlocks = 0;
};

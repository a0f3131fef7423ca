// CWaveFrame: the waveform graph of one channel and the base of every graph frame. It carries
// every field the frame classes share, the setters through which the frame set configures a
// frame before each drawing, the coordinate and data helpers, and the shared drawing operations
// (background, plot box, min/max polyline, tick steps, number formats, time and y axes).
//
// A frame never owns what it plots: the data pointers point into the frame set's stores. It
// reaches the frame set only through its context m_pContext (analysis/FrameContext.h, given by
// Init and SetupFrames) and the audio window through m_pWaveWnd (read with ReadAudioWindow).
#pragma once

#include "analysis/AudioWindowState.h"
#include "common/FFTEngine.h"
#include "common/WinTypes.h"
#include "platform/DC.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IFrameContext;
class CWaveWnd;
class QWidget;
struct FontRecord;
struct PeakEntry;

// Frame kinds: the index of a frame in the frame set's table.
enum : int {
    FRAME_WAVE = 0,
    FRAME_FFT2D = 1,
    FRAME_TRANS = 2,
    FRAME_FFT3D = 3,
    FRAME_MAP = 4,
    FRAME_WAVELET = 5,
    FRAME_KINDS = 6,
};

// Drawing classes: where a pointer position is counted from, and the 3-D label strip.
enum : int {
    FRAME_CLASS_WAVE = 0,
    FRAME_CLASS_SPECTRUM = 1,  // power spectrum and transfer function
    FRAME_CLASS_WAVELET = 2,
    FRAME_CLASS_3D = 3,
    FRAME_CLASS_MAP = 4,
};

// Tick loops stop after this many ticks, whatever the step.
constexpr int kMaxTicks = 1000;

// The plot box of a pane that draws on the window's surface in place and the grid lines inside
// it: the backdrop, which stays the same from one live pass to the next. During a pass the box
// and its grid lines are gathered as a list instead of drawn; Flush then compares the list with
// the one of the pass before and, when that and the frame, the surface and its writes are the
// same, only puts back from a kept copy of the backdrop what the last pass drew over it. Else it
// draws the list and keeps a new copy. What the pass draws over the backdrop afterwards is
// recorded (bands of rows, each with its columns) for the next pass to put back, and the pass
// asks for a repaint of the margins and of what changed only.
//
// The list is drawn later than it would be drawn at once, so only what lies inside the box goes
// into it, and nothing else may write into the box between the box and the Flush (the labels
// lie outside it); a drawing that must write there earlier calls Flush first.
class CPlotBackdrop {
public:
    // One operation of the list: the box (outline with the pen, inside with the brush) or a line
    // from (rc.left, rc.top) to (rc.right, rc.bottom) with the pen.
    struct Op {
        bool box = false;
        RECT rc{0, 0, 0, 0};
        int penStyle = PS_SOLID;
        int penWidth = 0;
        COLORREF pen = 0;
        COLORREF brush = 0;
        bool brushNull = false;
        bool operator==(const Op& o) const
        {
            return box == o.box && rc.left == o.rc.left && rc.top == o.rc.top &&
                   rc.right == o.rc.right && rc.bottom == o.rc.bottom && penStyle == o.penStyle &&
                   penWidth == o.penWidth && pen == o.pen && brush == o.brush &&
                   brushNull == o.brushNull;
        }
    };
    // A pass on dc, a memory DC with part frame of surface selected (the bitmap of
    // CBitmap::CreateSurfacePart); called before the part is made, with the drawing lock held.
    void Open(CDC* dc, platform::ScreenSurface* surface, const RECT& frame);
    // Gathering for dc: the box was not drawn yet.
    bool Gathering(const CDC* dc) const { return m_dc && m_dc == dc && !m_flushed; }
    // The box plot with dc's pen and brush; FALSE (draw it at once) unless gathering.
    bool Box(CDC* dc, const RECT& plot);
    // A line from (x1, y1) to (x2, y2) with dc's pen; FALSE when it was not taken into the list
    // (the caller draws it). A line that would reach into the box but cannot wait flushes first.
    // A line taken leaves the current position where drawing it would have.
    bool Line(CDC* dc, int x1, int y1, int x2, int y2);
    // The backdrop on the surface: restored or drawn; what dc draws from now on is damage.
    void Flush(CDC* dc);
    // A pass on dc that keeps nothing: the box and its grid lines are gathered as for a kept
    // backdrop, and Flush draws them, or FlushUnder with the curves drawn over them.
    void OpenOnce(CDC* dc, const RECT& frame);
    // In a pass opened with OpenOnce, before anything else was drawn into the box: the list
    // (the box, its grid lines, the rectangles taken) and then the polylines of
    // CDC::PolylineRuns (overlapping) and the column spans in one call, which writes each pixel
    // once on a raster target (CDC::BoxUnderCurves). FALSE, with nothing drawn, otherwise.
    bool FlushUnder(CDC* dc, const POINT* points, const int* counts, CPen* const* pens, int runs,
                    const CDC::SpanRun* spans = nullptr, int spanCount = 0);
    // In a pass opened with OpenOnce while the list is gathered: a rectangle from (l, t) to
    // (r, b) with dc's thin solid pen and solid brush taken into the list, to be drawn in turn
    // with it; FALSE (draw it at once) otherwise.
    bool Rect(CDC* dc, int l, int t, int r, int b);
    // The end of the pass on dc (after Flush, when it was not called): the parts to repaint
    // (surface coordinates) appended; FALSE when the backdrop was not used this pass (repaint
    // the whole frame). The surface's write mark is read for the next pass.
    bool Close(CDC* dc, std::vector<QRect>& repaint);
    // The kept copy no longer holds (the next pass draws the backdrop anew).
    void Forget()
    {
        m_kept = false;
        m_marginsValid = false;
        m_still.valid = false;
    }
    // A pass that keeps nothing but draws on surface in place (called before its part is made,
    // with the drawing lock held): when the last such pass gathered the same list on the same
    // frame and nothing else wrote into the box since, FlushUnder writes the list only where
    // that pass drew over it, and the curves wherever they reach. EndStill ends the pass, after
    // the frame was copied to the surface and before its part lets go of the surface.
    // Such a pass keeps its margins too, as a kept backdrop does.
    void ArmStill(platform::ScreenSurface* surface, const RECT& frame);
    void EndStill(CDC* dc);
    // What the last FlushUnder did, for tests: the list was written only where it was stale.
    bool StillReused() const { return m_stillReused; }
    // What the last Flush did, for tests: the backdrop was put back from the kept copy.
    bool Reused() const { return m_reused; }

    // The margins (the frame around the box) are kept the same way while gathering: their
    // fill, and the texts and lines drawn there before the Flush, are taken as a list. When the
    // last pass took them all, nothing else wrote into the frame since, and the frame, the box
    // and the fill are the same, the margins are not filled: the Flush clears and draws again
    // only the parts where an item of the list changed or where the last pass drew into the
    // margins after its Flush, and asks to repaint only those. Else the fill and the items are
    // drawn as they come and the margins repainted whole.
    // In place of filling the margins with fill: FALSE (fill them) unless gathering.
    bool Margins(CDC* dc, COLORREF fill);
    // A text at (x, y), or a thin level or upright line, in the margins with dc's state; FALSE
    // when not taken (the caller draws it).
    bool MarginText(CDC* dc, int x, int y, const std::string& text);
    bool MarginLine(CDC* dc, int x1, int y1, int x2, int y2);
    // What the last pass did with the margins, for tests: they were kept.
    bool MarginsKept() const { return m_marginsKept; }

private:
    void DrawOps(CDC* dc) const;
    void ShareRows();  // fills m_rowFrom from m_pixels
    // One item of the margins: a text with the state it is drawn with, or a line.
    struct MarginOp {
        bool text = true;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::string chars;
        UINT align = 0;
        COLORREF color = 0, bkColor = 0;  // the text's or the line's pen colour; the background
        int bkMode = 0;
        LOGFONTW font{};
        int penStyle = 0;
        QRect box;  // the pixels it may write
        bool Same(const MarginOp& o) const;
    };
    void DrawMarginOp(CDC* dc, const MarginOp& op);
    void TakeMarginOp(CDC* dc, MarginOp&& op);
    // The margins of this pass's frame and box (surface coordinates), none empty.
    std::vector<QRect> MarginBands() const;
    // Before the Flush draws the box: the margins made as a fresh pass would have them.
    void ResolveMargins(CDC* dc);
    // At the end of a pass, what the next one keeps of the margins: this pass's list, box and
    // fill, and what drawn (from the Flush on) holds of the margins; the margins' bands.
    std::vector<QRect> KeepMargins(const platform::DamageBands& drawn);
    CDC* m_dc = nullptr;
    platform::ScreenSurface* m_surface = nullptr;
    bool m_flushed = false;
    bool m_reused = false;
    bool m_same = false;  // the backdrop was the kept one: only the bands changed on the surface
    std::uint64_t m_markBefore = 0;  // the write mark of the kept box when the pass began
    RECT m_frame{0, 0, 0, 0};
    QRect m_plot;                    // the box of this pass (surface coordinates)
    std::vector<Op> m_ops;
    // The kept backdrop: its list, frame, surface size, write mark after the pass that kept it,
    // pixels, and what the passes since drew over it.
    bool m_kept = false;
    std::vector<Op> m_keptOps;
    RECT m_keptFrame{0, 0, 0, 0};
    QSize m_keptSurfaceSize;
    std::uint64_t m_keptMark = 0;
    QImage m_pixels;
    // For each row of m_pixels, the first row with the same bytes (a grid box has only a few
    // kinds of rows): the put back copies from those few rows, which stay in the cache.
    std::vector<int> m_rowFrom;
    platform::DamageBands m_damage;    // this pass's, from the Flush on
    platform::DamageBands m_restored;  // what the Flush put back
    platform::DamageBands* m_oldRecorder = nullptr;
    bool m_recording = false;  // m_oldRecorder holds the DC's recorder of before the pass
    // The margins: this pass's list and whether it is kept (deferred) or drawn as it comes;
    // the last pass's list, box, fill, frame write mark, and what it drew into the margins
    // after its Flush; the parts this pass clears and draws again.
    bool m_marginsOpen = false;
    bool m_marginsKept = false;
    bool m_marginsForeign = false;  // something else drew into the margins before the Flush
    COLORREF m_marginFill = 0;
    std::vector<MarginOp> m_marginOps;
    bool m_marginsValid = false;
    std::vector<MarginOp> m_keptMarginOps;
    QRect m_keptPlot;
    COLORREF m_keptMarginFill = 0;
    std::uint64_t m_frameMarkBefore = 0;
    std::uint64_t m_keptFrameMark = 0;
    std::vector<QRect> m_lateDamage;
    std::vector<QRect> m_marginRedraw;
    platform::DamageBands m_preDamage;  // from the margins' fill to the Flush
    std::vector<std::unique_ptr<CFont>> m_fonts;  // the margins' fonts, made once
    // The last pass that kept nothing on a surface in place: its list, frame, surface size,
    // the box's write mark after it, and what it drew into the box over the list.
    struct Still {
        bool valid = false;
        std::vector<Op> ops;
        RECT frame{0, 0, 0, 0};
        QSize surfaceSize;
        std::uint64_t mark = 0;
        platform::DamageBands drawn;
    } m_still;
    // This pass's: the surface it draws on (armed), the box's write mark before its part was
    // made, whether FlushUnder drew the list and records what follows into m_stillDrawn, and
    // the DC's recorder of before.
    platform::ScreenSurface* m_stillSurface = nullptr;
    std::uint64_t m_stillMarkBefore = 0;
    std::uint64_t m_stillFrameMarkBefore = 0;  // the frame's, for the margins
    bool m_stillPass = false;
    bool m_stillReused = false;
    CDC* m_stillDC = nullptr;
    platform::DamageBands m_stillDrawn;
};

class CWaveFrame {
public:
    CWaveFrame();
    virtual ~CWaveFrame();
    CWaveFrame(const CWaveFrame&) = delete;
    CWaveFrame& operator=(const CWaveFrame&) = delete;

    // Start-up, once per frame object: the initial state, the owner's view and format, and the
    // 3-D skew and depth from the profile. Shut-down writes the skew and depth back.
    void Init(IFrameContext* context);
    void Exit();

    // --- the virtual operations, in slot order ------------------------------------------------
    // Mouse events get the view's window DC, the MK_* flags, the point in view device pixels and
    // the view; TRUE when the frame handled the event.
    virtual BOOL OnRButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view);
    virtual BOOL OnRButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view);
    virtual BOOL OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view);
    // mode 0 pointer moved, 1 button pressed, 2 button released, 5 double click; may move
    // *point into the plot.
    virtual BOOL Track(CDC* dc, UINT flags, POINT* point, int mode);
    virtual BOOL OnLButtonDblClk(CDC* dc, UINT flags, POINT point, QWidget* view);
    virtual BOOL OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view);
    // Draws the whole frame; with memDC, into a bitmap selected into it, then copied to target.
    virtual BOOL Draw(CDC* target, CDC* memDC);
    // The shown range: here the data indexes, truncated and ordered.
    virtual BOOL SetRange(float a, float b);
    // Time markers of the overlay spectra.
    virtual void DrawMarkers(CDC* dc);

    // --- the waveform's own operations (WaveFrameGraph.cpp) -----------------------------------
    // Pushes the drag selection on the frame set's time zoom stack (at most 9 levels).
    void ZoomIn();
    // The selection as indexes into m_pData (ordered, inside the data) / as byte positions in
    // the sound data; FALSE when both ends fall on one index or sample.
    BOOL GetSelectedIndexes(int* from, int* to);
    BOOL GetSelectedBytes(int64* from, int64* to);
    // The time axis over the plot and the y axis with grid lines; the time axis's result.
    BOOL DrawAxes(CDC* dc);
    // The whole graph, or during a repeat play only the moved play line.
    BOOL DrawGraph(CDC* dc);
    // Cross-hair at the cursor sample, selection band and time readout (mode as Track's).
    void DrawCursor(CDC* dc, int withFont, int mode);

    // --- setters -------------------------------------------------------------------------------
    // FALSE and nothing stored when count is 0 or data is null.
    BOOL SetData(int count, float* data);
    // FALSE and nothing stored for null.
    BOOL SetOverlayData(float* data);
    // The rectangle with these corners, ordered; FALSE and nothing stored when it is empty.
    BOOL SetFrameRect(int x1, int y1, int x2, int y2);
    // The y limits ordered, the auto-scale flag, and the colour-scale levels: reset to the
    // limits when the dB flag changed since they were last reset, then kept inside the limits.
    BOOL SetYRange(float a, float b, int autoScale);
    void SetWaveFormat(const WAVEFORMATEX* wfx);
    // The seven colours: window, plot frame, plot background, main trace, peak-hold trace,
    // average trace, cursor and peak marks.
    void SetColors(COLORREF window, COLORREF frame, COLORREF plot, COLORREF trace, COLORREF trace2,
                   COLORREF trace3, COLORREF cursor);
    BOOL SetReadoutFont(const FontRecord* font);
    void SetXAxisType(int type) { m_nXAxis = type; }
    BOOL SetLevelRange(int a, int b);
    BOOL SetLevelYRange(double a, double b);
    BOOL SetCommonScale(int common);
    BOOL SetGraphMethod(int method);
    void SetPeaks(int option, int count, PeakEntry* list);
    void SetBandMode(int mode) { m_nBandMode = mode; }
    void SetSliceCount(int count) { m_nSliceCount = count; }
    void SetDirection(int direction) { m_nDirection = direction; }
    void SetSliceStep(int step) { m_nSliceStep = step; }
    // While the run mode is not 0 the waveform and wavelet frames ignore the pointer.
    void SetInactive(int runMode) { m_nRunMode = runMode; }
    void SetView(QWidget* view) { m_pView = view; }
    void SetWaveWnd(CWaveWnd* wave) { m_pWaveWnd = wave; }
    void SetContext(IFrameContext* context) { m_pContext = context; }

    // --- coordinate and data helpers -----------------------------------------------------------
    // Modes 1, 3 and 5: TRUE when the point lies in the plot (edges included), unchanged. Any
    // other mode clamps the point into the plot and gives TRUE.
    BOOL HitTest(int* x, int* y, int mode) const;
    // The sample under pixel column x, counted from the shown window (waveform class) or from
    // the play position; never negative. A zero block alignment is stored as 4 first.
    int64 PointToSample(int x);
    // s from the same base, as an index into the block; never negative.
    int IndexInBlock(int64 s);
    float IndexToSeconds(int64 s) const;
    // The extremes of the shown range, which is first clamped to the data (the last point is
    // never included); with withSeries the shown peak-hold and average series widen them,
    // without it the range is made symmetric about zero. 100 and -100 without data.
    void FindMinMax(float* yMax, float* yMin, int withSeries);
    // RMS of v[from..to], both clamped to the data and ordered.
    double CalcRms(const float* v, int from, int to) const;

    // --- shared drawing operations -------------------------------------------------------------
    // Text colour, character metrics, opaque text and the window background; with fillFrame
    // FALSE the background is left to FillOutsidePlot, for a frame whose plot box covers the rest.
    void DrawBackground(CDC* dc, BOOL fillFrame = TRUE);
    // The window background over the frame outside m_rcPlot (over all of it when the plot box is
    // empty or not inside the frame), so that the frame's pixels are filled once, not twice.
    void FillOutsidePlot(CDC* dc);
    // The plot box inside the frame's margins; FALSE with nothing drawn when it does not fit.
    BOOL DrawPlotArea(CDC* dc, int spectrumFlag);
    // values[m_nFirst..m_nLast] as one line that keeps the highest and lowest of every value on
    // each column. Every value is read; decimate is kept for the callers and changes nothing.
    void DrawPolyline(CDC* dc, const float* values, double xScale, double xOffset, double yScale,
                      double yOffset, int top, int bottom, COLORREF colour, int decimate);
    // Time axis labels, grid lines, play-position line and the RMS of the analysed block.
    BOOL DrawTimeAxis(CDC* dc, int left, int top, int right, int bottom);
    // Y axis labels with grid lines or ticks (on the right for a skewed 3-D frame).
    void DrawYAxis(CDC* dc, int left, int right, int top, int bottom, int grid);
    // A round step for the span and the first multiple of it at or above min (min itself when
    // min >= 0 and no multiple lies below max). A span that is not a positive finite number
    // gives step 0 and first min.
    static void CalcTickStep(double max, double min, double* step, double* first);
    static void CalcTimeTickStep(double max, double min, double* step, double* first);
    // The label of a y value, its decimals chosen by the step, with one trailing blank.
    static double FormatYLabel(double value, std::string& out, double step);
    // The number of decimals of a time label in seconds for the given step.
    static int FormatSeconds(double step);
    // A time label: clock time when the frame set holds a time stamp and absolute time is on,
    // else seconds from the start of the data ("sec" appended with withSec). The decimals come
    // from the shown span, or, for a tick of an axis (step > 0, in seconds), from the tick step
    // so that neighbouring ticks never read the same.
    std::string& FormatTimeLabel(std::string& out, double t, double start, double end,
                                 int withSec, double step = 0.0) const;
    // The decimals that write every multiple of step (seconds) apart from its neighbours.
    static int TickDecimals(double step);
    // Writes a cursor readout at (x, y) with the DC's alignment after clearing the cell of the
    // one before, which blanks written ahead of a shorter text do not cover in a proportional
    // font.
    void WriteReadout(CDC* dc, int x, int y, const std::string& text);
    // Writes the pane's title at the plot's top left (the row the readout shares) and keeps it,
    // so that clearing a readout over it puts it back.
    void WriteTitle(CDC* dc, const std::string& text);

    // --- fields, in the order every frame class shares -----------------------------------------
    int m_nPlayLineX = 0;
    double m_dTimeScale = 0.0;
    double m_dTimeOffset = 0.0;
    POINT m_ptDragStart;
    POINT m_ptDragEnd;
    int m_nBandAnchorX = 0;
    int m_nCrossX = 0;
    int m_nCrossY = 0;
    int m_nCrossTop = 0;
    int m_nCrossBottom = 0;
    const FontRecord* m_pFont = nullptr;
    int m_nRunMode = 0;
    double m_dXScale = 0.0;
    double m_dXOffset = 0.0;
    double m_dYScale = 0.0;
    double m_dYOffset = 0.0;
    int m_nSliceStep = 0;
    int m_nFrameClass = 0;
    CFFTEngine m_fft;
    int m_nLevelFrom = 0;
    int m_nLevelTo = 0;
    int m_bCommonScale = 0;
    int m_nGraphMethod = 0;
    double m_dLevelMax = 0.0;
    double m_dLevelMin = 0.0;
    int m_nXAxis = 0;
    COLORREF m_crWindow = 0;
    COLORREF m_crFrame = 0;
    COLORREF m_crPlot = 0;
    COLORREF m_crTrace = 0;
    COLORREF m_crTrace2 = 0;
    COLORREF m_crTrace3 = 0;
    COLORREF m_crCursor = 0;
    int m_nCharWidth = 0;
    int m_nCharHeight = 0;
    RECT m_rcPlot;
    RECT m_rcFrame;
    int m_nPoints = 0;
    int m_nFirst = 0;
    int m_nLast = 0;
    WAVEFORMATEX m_wfx;
    float m_fYMax = 0.0f;
    float m_fYMin = 0.0f;
    int m_bAutoScale = 0;
    double m_dSkew = 0.0;
    double m_dDepth = 0.0;
    int m_nChannel = 0;
    int m_bAverageReady = 0;
    int m_bDragging = 0;
    int m_bRightDragging = 0;
    double m_dRms = 0.0;
    int m_nFrameKind = 0;
    float m_fOverall = 0.0f;
    int m_bShowPeakHold = 0;
    int m_bShowAverage = 0;
    int m_bVisible = 0;
    float* m_pData = nullptr;
    float* m_pData2 = nullptr;
    float* m_pData3 = nullptr;
    int m_nCursor = 0;
    double m_dCursor = 0.0;
    int m_bHarmonicDrawn = 0;
    int m_nPeakOption = 0;
    int m_nPeakCount = 0;
    PeakEntry* m_pPeaks = nullptr;
    int m_nLastDBFlag = 0;
    double m_dLevelUpper = 0.0;
    double m_dLevelLower = 0.0;
    float m_fCursorValue = 0.0f;
    double m_dDBRef[2] = {0.0, 0.0};
    int m_bDB = 0;
    float m_fSelFrom = 0.0f;
    float m_fSelTo = 0.0f;
    float m_fSelTimeFrom = 0.0f;
    float m_fSelTimeTo = 0.0f;
    int m_bCrossDrawn = 0;
    // The cell of the cursor readout on screen (m_bReadoutShown), cleared before the next one.
    RECT m_rcReadout{0, 0, 0, 0};
    int m_bReadoutShown = 0;
    // The title the last pass wrote (WriteTitle): where, in what colour; empty for none.
    std::string m_strTitle;
    POINT m_ptTitle{0, 0};
    COLORREF m_crTitle = 0;
    int m_bDrawn = 0;
    int m_nSliceNo = 0;
    int m_bFullRedraw = 0;
    QWidget* m_pView = nullptr;
    CWaveWnd* m_pWaveWnd = nullptr;
    int m_nBandMode = 0;
    int m_nSliceCount = 0;
    int m_nDirection = 0;
    IFrameContext* m_pContext = nullptr;

protected:
    // The selection band is on screen (so that the first step of a drag erases nothing).
    int m_bBandDrawn = 0;
    // The selection band's step of one cursor update, in XOR and before the cross position is
    // taken: mode 1 (press) anchors the band at x, mode 0 (a move while dragging) moves its
    // free edge from the last cross to x, mode 2 (release) removes it.
    void StepSelectionBand(CDC* dc, int mode, int x, int top, int bottom, COLORREF colour);
    // The body of every slot that does nothing: TRUE.
    static BOOL Nothing() { return TRUE; }
    // The body of a slot whose own drawing or pointer handling comes with its frame: FALSE.
    static BOOL NotYet() { return FALSE; }
    // The drawing of a frame whose own graph is not drawn yet: the background and, for the
    // waveform and spectrum classes, the plot box.
    BOOL DrawFrameBox(CDC* target, CDC* memDC);
    // DrawPolyline over a series of count values.
    void DrawPolylineOf(CDC* dc, const float* values, int count, double xScale, double xOffset,
                        double yScale, double yOffset, int top, int bottom, COLORREF colour,
                        int decimate);
    // DrawPolylineOf's curve with fewer columns than values as one span per column on a raster
    // target in copy mode; FALSE, with nothing drawn, when a stroke goes across columns.
    BOOL ColumnSpansOf(CDC* dc, const float* values, int count, int first, int last, double xScale,
                       double xOffset, double yScale, double yOffset, int rowLo, int rowHi,
                       int nanRow);
    // ColumnSpansOf's spans without drawing them: column *firstX + i covers rows
    // tops[i]..bottoms[i], and *end is where the strokes end (the current position after them).
    BOOL ColumnSpansFor(const float* values, int count, int first, int last, double xScale,
                        double xOffset, double yScale, double yOffset, int rowLo, int rowHi,
                        int nanRow, std::vector<int>& tops, std::vector<int>& bottoms, int* firstX,
                        POINT* end);
    // Folds count values into *high and *low (the larger and the smaller, NaN values skipped).
    static void ColumnExtremes(const float* values, int count, float* high, float* low);
    // Runs body into memDC with a bitmap of m_rcFrame.right x m_rcFrame.bottom selected and
    // copies m_rcFrame to target; without memDC (or when no bitmap can be made) body draws into
    // target. Returns body's result.
    // With keepBackdrop, a pane drawn in place keeps its plot box and grid between live passes
    // (m_backdrop): for a drawing that gathers them through DrawPlotArea and GridLine and calls
    // FlushBackdrop before it draws anything else into the box.
    template <class Body>
    BOOL DrawBuffered(CDC* target, CDC* memDC, Body&& body, bool keepBackdrop = false);
    BOOL BeginBuffer(CDC* target, CDC* memDC, bool keepBackdrop = false);
    void EndBuffer(CDC* target, CDC* memDC);
    // A grid line inside the plot box: part of the backdrop while it is gathered, else drawn.
    void GridLine(CDC* dc, int x1, int y1, int x2, int y2);
    // A text in the margins: into the kept backdrop's list while it gathers, else drawn.
    void MarginText(CDC* dc, int x, int y, const std::string& text);
    CPlotBackdrop* MarginKeeper() { return &m_backdrop; }
    // Whatever writes into the plot box other than the backdrop before the curves (the play
    // position's line) puts the backdrop there first.
    void FlushBackdrop(CDC* dc) { m_backdrop.Flush(dc); }
    // A pass on dc that keeps no backdrop but gathers it (CPlotBackdrop::OpenOnce) unless one
    // is gathered already; FALSE when it was not opened.
    bool OpenBackdropOnce(CDC* dc)
    {
        if (m_backdrop.Gathering(dc))
            return false;
        m_backdrop.OpenOnce(dc, m_rcFrame);
        return true;
    }
    bool FlushBackdropUnder(CDC* dc, const POINT* points, const int* counts, CPen* const* pens, int runs,
                            const CDC::SpanRun* spans = nullptr, int spanCount = 0)
    {
        return m_backdrop.FlushUnder(dc, points, counts, pens, runs, spans, spanCount);
    }
    // A rectangle with dc's pen and brush: into the backdrop's list while a pass that keeps
    // nothing gathers it (CPlotBackdrop::Rect), else drawn.
    void BackdropRectangle(CDC* dc, int l, int t, int r, int b)
    {
        if (!m_backdrop.Rect(dc, l, t, r, b))
            dc->Rectangle(l, t, r, b);
    }

public:
    // The backdrop of the pane drawn in place, for tests.
    const CPlotBackdrop& Backdrop() const { return m_backdrop; }

protected:

    // What the drawing reads of the audio window.
    AudioWindowState AudioState() const;
    // The frame set holds a time stamp and absolute time is on.
    bool ShowsClockTime() const;
    bool InOverlayMode() const;
    // Block alignment, byte rate and rate, a zero value replaced (and stored) where divided by.
    int BlockAlign();
    int ByteRate();
    int SampleRate();
    // Pen colour and fill colour of the plot box: black and white when printing.
    COLORREF LineColor(const CDC* dc) const;
    // The linear mapping that takes lo to from and hi to to; an empty range lies around its value,
    // one unit each way.
    static void MapRange(double lo, double hi, int from, int to, double* scale, double* offset);
    // Opens the first submenu of menu resource resourceId at point (view device pixels) for this
    // frame's kind and channel; the chosen command is posted.
    void ShowPopupMenu(int resourceId, POINT point, QWidget* view) const;
    // The audio window's changeable fields written back (position, play-line reset, pick).
    void WriteAudioState(const AudioWindowState& state);
    // The font of the readout, scaled for dc, selected into it for the scope.
    class ReadoutFont {
    public:
        ReadoutFont(CDC* dc, const FontRecord* record);
        ~ReadoutFont();
        ReadoutFont(const ReadoutFont&) = delete;
        ReadoutFont& operator=(const ReadoutFont&) = delete;

    private:
        CDC* m_dc;
        CFont m_font;
        CFont* m_old = nullptr;
    };

private:
    int64 SampleBase();
    // The bitmap of the buffered drawing when the frame has no frame set (else the frame set's
    // PaneBuffer) and the one it displaced in the memory DC.
    CBitmap m_buffer;
    CBitmap* m_pBufferOld = nullptr;
    // The pane's part of the window's surface while the pane draws there in place.
    CBitmap m_inPlace;
    // The plot box and grid of the pane drawn in place, kept between passes.
    CPlotBackdrop m_backdrop;
    // The parts of the surface a pass drawn in place asks to repaint.
    std::vector<QRect> m_repaintParts;
    // The points of the last polyline drawn, kept so that a pass allocates none.
    std::vector<POINT> m_polyline;
    // The column spans of the last curve drawn as spans (first and last row of each column).
    std::vector<int> m_spanTops, m_spanBottoms;
    // Where each column's indexes end under the last mapping drawn as spans: the curves of one
    // pass (a spectrum's three) and of the passes after it mostly share their mapping.
    struct ColumnEnds {
        double xScale = 0.0, xOffset = 0.0;
        int first = 0, last = -1;
        int column = 0;          // the first index's column
        bool apart = false;      // a column lies two or more right of the one before
        std::vector<int> ends;   // the index after each column's last, last + 1 for the last
    } m_columnEnds;
    const ColumnEnds& ColumnEndsOf(int first, int last, double xScale, double xOffset);
};

template <class Body>
BOOL CWaveFrame::DrawBuffered(CDC* target, CDC* memDC, Body&& body, bool keepBackdrop)
{
    if (!BeginBuffer(target, memDC, keepBackdrop))
        return body(target);
    const BOOL result = body(memDC);
    EndBuffer(target, memDC);
    return result;
}

// CFFTMapFrame: the time-frequency colour chart of one channel. Time runs from left to right in
// columns, one analysis block each, frequency from the bottom to the top, and each cell takes the
// colour of its level on the colour scale. Built in full from the loaded file (idle, through the
// waterfall's slice store) or column by column while a device runs, scrolling left once the plot
// is full. Pointer: cross-hair and readout, a rectangle selection with the waterfall's selection
// menu, zoom back with a right click, draggable level lines on the colour bar.
//
// Of the waterfall's fields the chart uses m_nFloorLeft/m_nFloorRight and m_nFloorBack/
// m_nFloorFront as the plot's left, right, top and bottom (m_nBoxX and m_nBoxY hold the same).
#pragma once

#include "analysis/FFT3DFrame.h"

class CFFTMapFrame : public CFFT3DFrame {
public:
    ~CFFTMapFrame() override = default;
    void Init(IFrameContext* context);
    void Exit() { CFFT3DFrame::Exit(); }

    // --- virtual operations --------------------------------------------------------------------
    BOOL OnRButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL Track(CDC* dc, UINT flags, POINT* point, int mode) override;
    BOOL OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL Draw(CDC* target, CDC* memDC) override;
    void DrawMarkers(CDC* dc) override;

    // --- pictures ------------------------------------------------------------------------------
    BOOL Redraw(CDC* dc);
    // Plot, right-edge frequency labels, colour scale and title; FALSE when the plot does not fit.
    BOOL DrawMapLayout(CDC* dc, double max, double min);
    BOOL DrawAllColumns(CDC* dc);
    // The live pass: the waiting slices' columns in turn, then m_pData's (DrawMapLiveTurn each).
    BOOL DrawMapLive(CDC* dc);
    BOOL DrawMapLiveTurn(CDC* dc, const float* levels);
    void DrawColumn(CDC* dc, int i, const float* levels, double max, double min);
    // The x range of column i: filling from the left, or scrolled in at the right edge.
    void ScrollAndLabel(CDC* dc, int i, int* x0, int* x1);
    // Once the plot is full: the scroll of column i (the fractions carried on), the area the
    // scrolls move, and what a column fills and labels at the right edge after its scroll of s.
    int NextColumnShift(int i);
    RECT ColumnScrollArea() const;
    void FillAndLabelScrolledStrip(CDC* dc, int s);
    // count columns (levels[k]) of a full plot as count live passes draw them, with one scroll
    // of the picture; the time label of column k < count - 1 reads the clock at ticks[k].
    void DrawScrolledColumns(CDC* dc, const float* const* levels, const int* ticks, int count);
    void DrawColumnLevels(CDC* dc, const float* levels, int x0, int x1, int top, int bottom,
                          double max, double min);
    void DrawBandColumn(CDC* dc, const float* levels, int x0, int x1, int top, int bottom,
                        double max, double min);
    void DrawBinColumn(CDC* dc, const float* levels, int x0, int x1, int top, int bottom,
                       double max, double min);
    // A run of one colour from row ya to yb over columns x0..x1, kept for FlushRuns.
    void FillRun(int x0, int ya, int x1, int yb, double level);
    // The column's kept runs in the order they came: on a DC that writes pixels, in one call
    // row by row where together they cover their rows without a gap (a later run over an
    // earlier one, as the fills would lay them), else each as its own fill.
    void FlushRuns(CDC* dc);
    void DrawMapPlayLine(CDC* dc);

    // --- pointer -------------------------------------------------------------------------------
    // Press and double click must lie in the plot (unchanged); other modes clamp into it and
    // succeed when the pointer is at or right of the colour bar's right edge.
    BOOL HitTestPlot(POINT* point, int mode) const;
    void DrawMapSelection(CDC* dc, int x, int y, int mode);
    void DrawCursorAt(CDC* dc, double freq, double time);

    // --- own fields ----------------------------------------------------------------------------
    int m_nScrollSinceLabel = 0;
    int m_bColumnDrawn = 0;
    // The right x and number of the last column drawn.
    int m_nLastColumnX = 0;
    int m_nLastColumnNo = 0;

protected:
    int SliceDirection() const override { return 0; }
    void DrawStoredSlice(CDC* dc, const float* levels, int k, int n) override;

private:
    // The rows of the shown bins for one plot height, kept while the axis stays the same.
    void PrepareRows(int top, int bottom);
    int LabelY() const;
    std::vector<int> m_rows;
    std::vector<double> m_rowsAxis;  // the axis m_rows were made from
    std::vector<RECT> m_runRects;
    std::vector<COLORREF> m_runColors, m_rowColors;
    std::vector<unsigned char> m_rowSet;
    int m_nRowsTop = 0, m_nRowsBottom = -1, m_nRowsFirst = -1;
};

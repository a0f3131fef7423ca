// CFFT2DFrame: the power-spectrum graph of one channel (spectrum, peak hold and average as lines
// or octave-band bars, peak marks, axes, title, overlays), its cursor, harmonic cursor and
// frequency selection, and the base of the transfer-function, 3-D and time-frequency frames.
//
// Three kinds of x value: a bin index i (bin i of N stands for rate * i / (2N) Hz); an axis
// coordinate (the bin itself on the linear axis, the semitone number
// u = 39.8631381 * log10(f) - 48.3763201 on the logarithmic one); and a pixel,
// (int)(coordinate * m_dXScale + m_dXOffset + 0.5).
#pragma once

#include "analysis/WaveFrame.h"
#include "common/OctaveBands.h"

#include <string>
#include <utility>
#include <vector>

struct OverlaySpectrum;
class CTextFileWriter;

class CFFT2DFrame : public CWaveFrame {
public:
    CFFT2DFrame();
    ~CFFT2DFrame() override;

    // The base's start-up, then class 1, kind 1, the level pens and the three band tables.
    void Init(IFrameContext* context);
    void Exit();

    // --- virtual operations --------------------------------------------------------------------
    BOOL OnRButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL OnRButtonDown(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL Track(CDC* dc, UINT flags, POINT* point, int mode) override;
    BOOL OnLButtonDblClk(CDC*, UINT, POINT, QWidget*) override { return Nothing(); }
    BOOL OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view) override;
    BOOL Draw(CDC* target, CDC* memDC) override;
    // The shown frequency range in Hz.
    BOOL SetRange(float a, float b) override;
    void DrawMarkers(CDC*) override {}

    // --- frequency axes and scales -------------------------------------------------------------
    // How the bins of one series stand on the axis: their count and rate.
    struct BinRule {
        int count = 0;
        double rate = 0.0;
    };
    // The frame's own bins, or with followOverlay in overlay mode those of the selected slot.
    BinRule Reference(BOOL followOverlay) const;
    double FreqToIndex(double f, BOOL followOverlay, int* n) const;
    double FreqToIndex(double f, BOOL followOverlay = TRUE) const;
    double IndexToFreq(double i, BOOL followOverlay = TRUE) const;
    double IndexToAxis(double i, BOOL log10 = FALSE, BOOL followOverlay = TRUE) const;
    // The axis coordinate of bin i of a series placed by rule.
    double AxisOf(const BinRule& rule, double i) const;
    static double FreqToSemitone(double f);
    static double SemitoneToFreq(double u);
    // From coordinate u: direction 1 the next lower edge above, -1 the last one below, 0 the next
    // centre above, in the table of bandMode; the coordinate of 100000 Hz when there is none.
    double NextBandEdge(double u, int bandMode, int direction) const;
    void FreqToAxis(double f, double* coordinate, int* bin) const;
    BOOL PointToBin(int x, float* freq, int* bin, float* coordinate) const;
    double FormatFreqLabel(double* coordinate, int semitone, BOOL pad, double step,
                           std::string* text) const;
    void DrawFreqLabels(CDC* dc, double fLow, double fHigh);
    void DrawFreqLabelsLinear(CDC* dc, double fLow, double fHigh);
    void DrawFreqLabelsLog(CDC* dc, double fLow, double fHigh);
    void DrawFreqLabelsBand(CDC* dc, double fLow, double fHigh);
    // The blue-to-red ramp: white above high, black below low and for NaN.
    static COLORREF RampColor(double v, double high, double low);
    COLORREF LevelToColor(double v) const;
    CPen* PenForLevel(float v);

    // --- drawing -------------------------------------------------------------------------------
    BOOL DrawGraph(CDC* dc);
    // DrawGraph's picture; once: the pass gathers its box without keeping it (OpenOnce).
    BOOL DrawGraphBody(CDC* dc, bool once);
    BOOL DrawAxes(CDC* dc, double fLow, double fHigh);
    void DrawSpectra(CDC* dc);
    // Bins m_nFirst..m_nLast as per-column extremes: style 1 a line, 2 a filled polygon, 3 a
    // line coloured by level.
    void DrawCurve(CDC* dc, const float* values, const BinRule& rule, double x0, double xScale,
                   double xOffset, double yScale, double yOffset, int left, int top, int right,
                   int bottom, BOOL logAxis, int style, COLORREF colour);
    // Each octave band between the shown bins as a bar at the band's highest value.
    void DrawBandBars(CDC* dc, const float* values, const BinRule& rule, double xScale,
                      double xOffset, double yScale, double yOffset, int left, int top, int right,
                      int bottom, COLORREF colour);
    void DrawOverlays(CDC* dc, OverlaySpectrum* slot, int slotIndex);
    void DrawPeakMarkers(CDC* dc, const float* values, double xScale, double xOffset,
                         double yScale, double yOffset, int top, int bottom);

    // --- cursor, harmonic cursor and selection -------------------------------------------------
    void DrawCursor(CDC* dc, BOOL invert, int selState);
    void DrawHarmonicCursor(CDC* dc, BOOL invert);
    void DrawHarmonicLines(CDC* dc, int bin);
    // Both store the cursor and draw it when the frame has been drawn.
    void SetCursorIndex(CDC* dc, int bin);
    void SetCursorFreq(CDC* dc, double f);

    // --- CSV export (FFT2DFrameCsv.cpp) -------------------------------------------------------
    // The shown spectrum of freqA..freqB Hz (either order) as a CSV file: path with the extension
    // csv, a Shift-JIS header, then frequency and levels (with the peak-hold and average columns
    // the frame shows) with the given decimals (0..5). SaveCsv writes one line per bin,
    // SaveBandCsv one per octave band of the band mode at the highest value of its bins. Bins,
    // frequencies and bands follow the frame's own bin count and rate. FALSE after a message
    // when the disk has too little space or the file cannot be written; an existing file then
    // stays as it was.
    BOOL SaveCsv(std::string path, int freqA, int freqB, int freqDecimals, int levelDecimals);
    BOOL SaveBandCsv(std::string path, int freqA, int freqB, int freqDecimals, int levelDecimals);
    // One band's line: its centre (the first centre above the band's lower edge, from its upper
    // edge) and the levels.
    BOOL WriteCsvLine(CTextFileWriter& file, double edge, float level, float peakHold, float average,
                      int freqDecimals, int levelDecimals);

    int m_nFreqLow = 0;
    int m_nFreqHigh = 0;
    OctaveBandTable m_bandTables[3];
    CPen m_penLevel[64];
    CPen m_penWhite;
    CPen m_penBlack;
    int m_nPrevCursor = 0;

protected:
    bool LogAxis() const { return m_nXAxis != 0; }
    // m_nFirst and m_nLast from m_nFreqLow and m_nFreqHigh for the bins of rule.
    void SetShownBins(const BinRule& rule);
    // The horizontal mapping that puts coordinates a and b on the plot's edges (widened by one
    // on each side when equal); an unusable span maps like NaN (to the plot's left edge).
    void MapX(double a, double b);
    int PixelX(double coordinate) const;
    int PixelY(double v, int top, int bottom) const;
    // The title above the plot.
    virtual std::string Title() const;

private:
    // What the cursor reads its level from: null when there is nothing to read.
    const float* CursorSource(int* count, const float** hold) const;
    void DrawCross(CDC* dc, int x, int y, int top, int bottom);
    void EraseCursor(CDC* dc);
    void ShowPopup(POINT point, QWidget* view);

    // The linear axis's curves as DrawPolylineOf's column spans, drawn with the gathered box in
    // one go; false, with nothing drawn, when that cannot be.
    bool SpansUnderBox(CDC* dc, const float* const* series, const COLORREF* colours, int n, int count);
    std::vector<int> m_underTops[3], m_underBottoms[3];
    std::vector<POINT> m_points;  // the column points of DrawCurve
    // While m_bJoinCurves is set DrawCurve adds the points of a line (style 1) to m_points with
    // their count and pen instead of drawing them; DrawJoinedCurves draws them in one call.
    bool m_bJoinCurves = false;
    std::vector<int> m_curveCounts;
    std::vector<CPen> m_curvePens;
    std::vector<CPen*> m_curvePenList;
    void DrawJoinedCurves(CDC* dc);
    // DrawCurve's columns: the runs of consecutive bins that fall in one column (its column and
    // first bin), kept while the bins, the axis and the mapping stay the same, so that the
    // curves of a pass and the passes after it place their bins once.
    struct ColumnRuns {
        int count = -1, xAxis = -1, tooFew = -1, first = 0, last = -1, lo = 0, hi = 0, start = 0;
        BOOL logAxis = FALSE;
        double rate = 0.0, xScale = 0.0, xOffset = 0.0;
        std::vector<std::pair<int, int>> runs;
    };
    ColumnRuns m_columnRuns;
    // Axis coordinates of every bin of the last series placed on the log axis, kept while its
    // count, rate and axis stay the same.
    struct AxisCache {
        int count = -1;
        double rate = 0.0;
        int xAxis = -1;
        int tooFew = -1;
        std::vector<double> coordinates;
    };
    mutable AxisCache m_axisCache;
    const double* CachedAxis(const BinRule& rule) const;
    // The common start of both CSV writers: the bin range, the space check and the header;
    // FALSE after its message.
    BOOL BeginCsv(std::string& path, int freqA, int freqB, int freqDecimals, int levelDecimals,
                  BOOL bands, CTextFileWriter& file, int* lo, int* hi);
    void AppendLevels(CTextFileWriter& file, float level, float peakHold, float average,
                      int levelDecimals) const;
};

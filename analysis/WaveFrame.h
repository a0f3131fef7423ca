// The graph frame base and waveform frame. This holds only what the frame set needs to build,
// start, set up and shut down its twelve frames; the full graph classes replace it.
#pragma once

#include "common/WinTypes.h"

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

class CWaveFrame {
public:
    CWaveFrame();
    virtual ~CWaveFrame();
    CWaveFrame(const CWaveFrame&) = delete;
    CWaveFrame& operator=(const CWaveFrame&) = delete;

    // Start-up and shut-down, once per frame object.
    void Init();
    void Exit();

    void SetWaveFormat(const WAVEFORMATEX* wfx);
    // The seven colours: window, plot frame, plot background, main trace, peak-hold trace,
    // average trace, cursor and peak marks.
    void SetColors(COLORREF window, COLORREF frame, COLORREF plot, COLORREF trace, COLORREF trace2,
                   COLORREF trace3, COLORREF cursor);
    void SetReadoutFont(const FontRecord* font) { m_pFont = font; }
    void SetInactive(int runMode) { m_nRunMode = runMode; }
    void SetView(QWidget* view) { m_pView = view; }
    void SetWaveWnd(CWaveWnd* wave) { m_pWaveWnd = wave; }

    const FontRecord* m_pFont = nullptr;
    int m_nRunMode = 0;
    int m_nFrameClass = 0;
    COLORREF m_crWindow = 0, m_crFrame = 0, m_crPlot = 0, m_crTrace = 0, m_crTrace2 = 0,
             m_crTrace3 = 0, m_crCursor = 0;
    WAVEFORMATEX m_wfx;
    int m_nChannel = 0;
    int m_nFrameKind = 0;
    int m_bVisible = 0;
    int m_bHarmonicDrawn = 0;
    double m_dDBRef[2] = {0.0, 0.0};
    int m_bDB = 0;
    int m_bCrossDrawn = 0;
    int m_bDrawn = 0;
    int m_nSliceNo = 0;
    int m_bFullRedraw = 0;
    QWidget* m_pView = nullptr;
    CWaveWnd* m_pWaveWnd = nullptr;
};

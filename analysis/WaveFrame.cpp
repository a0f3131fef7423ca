#include "analysis/WaveFrame.h"

CWaveFrame::CWaveFrame() = default;
CWaveFrame::~CWaveFrame() = default;

void CWaveFrame::Init()
{
    m_bCrossDrawn = 0;
    m_bDrawn = 0;
    m_bHarmonicDrawn = 0;
    m_nRunMode = 0;
    m_nFrameClass = 0;
    m_nFrameKind = FRAME_WAVE;
}

void CWaveFrame::Exit() {}

void CWaveFrame::SetWaveFormat(const WAVEFORMATEX* wfx)
{
    if (wfx)
        m_wfx = *wfx;
}

void CWaveFrame::SetColors(COLORREF window, COLORREF frame, COLORREF plot, COLORREF trace,
                           COLORREF trace2, COLORREF trace3, COLORREF cursor)
{
    m_crWindow = window;
    m_crFrame = frame;
    m_crPlot = plot;
    m_crTrace = trace;
    m_crTrace2 = trace2;
    m_crTrace3 = trace3;
    m_crCursor = cursor;
}

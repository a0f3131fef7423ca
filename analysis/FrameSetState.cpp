// The setters the controller's handlers change a pass's input with; each asserts that no
// drawing pass runs (the handler waits for the drawing thread first).
#include "analysis/FrameSet.h"

#include <algorithm>

// Each setter only stores its value; nothing is recomputed here, so the next drawing pass is the
// first to read it.
void CFrameSet::SetRunMode(int mode)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nRunMode = mode;
}

void CFrameSet::SetFrameMode(int layout)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nFrameMode = layout;
}

void CFrameSet::SetSelectFrame(int pane)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nSelectFrame = pane;
}

void CFrameSet::SetFrameKind(int pane, int kind)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Any pane other than 1 writes slot 0, so an out-of-range pane never indexes past the two
    // entries; pane 2, for example, sets slot 0.
    m_nFrameKind[pane == 1 ? 1 : 0] = kind;
}

void CFrameSet::SetChMode(int mode)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nChMode = mode;
}

void CFrameSet::SetNeeds(int wavelet, int spectrum)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_bNeedWavelet = wavelet;
    m_bNeedSpectrum = spectrum;
}

void CFrameSet::SetTimeStamp(BOOL has, int64 seconds)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Stored as 0 or 1 whatever nonzero value was passed.
    m_bHasTimeStamp = has ? 1 : 0;
    // With has false the earlier time stamp stays in place; only the flag is cleared.
    if (has)
        m_tTimeStamp = seconds;
}

void CFrameSet::SetAnalysisPos(int64 pos)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_llAnalysisPos = pos;
}

void CFrameSet::SetBlock(int64 pos, int len)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Position and length are set together; m_nBlockLen is the sample count that UpdateTransFunc
    // and the wavelet calls read from m_pBlock.
    m_llBlockPos = pos;
    m_nBlockLen = len;
}

void CFrameSet::SetWindowLen(int len)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nWindowLen = len;
}

void CFrameSet::SetOverlayMode(int on)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_bOverlayMode = on;
}

void CFrameSet::ForgetSpectra()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // -1 for both channels is the same mark AnalyseAtTime writes after a pick.
    m_llSpecPos[0] = m_llSpecPos[1] = -1;
}

void CFrameSet::SetAverageCount(int n)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nAverageCount = n;
}

void CFrameSet::SetTransCount(int n)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_nTransCount = n;
}

void CFrameSet::ClearAverageStarts()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Clears the started flag of both channels at once; there is no per-channel form.
    m_bAverageStarted[0] = m_bAverageStarted[1] = 0;
}

void CFrameSet::SetHoldStarts(int64 peakStart, int64 averageStart)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Both hold start times are stored as given, with no check of their order.
    m_tPeakHoldStart = peakStart;
    m_tAverageHoldStart = averageStart;
}

void CFrameSet::SetCalibration(int ch, double timeConst, double correctConst, double signalDB, double dbConst)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Same channel rule as SetFrameKind: channel 1 writes index 1, anything else index 0.
    const int c = ch == 1 ? 1 : 0;
    m_dTimeConst[c] = timeConst;
    m_dCorrectConst[c] = correctConst;
    m_dSignalDB[c] = signalDB;
    // DBConst is the FFTParamSettings member the frame set derives, so this also changes the value
    // copied out through GroupOf.
    DBConst[c] = dbConst;
}

void CFrameSet::SetFreqRange(int level, int low, int high)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // A level of -1 writes level 0, and a level past the top overwrites the top range instead of
    // writing out of bounds.
    const int i = std::clamp(level, 0, FRAME_ZOOM_LEVELS - 1);
    FreqMin[i] = low;
    FreqMax[i] = high;
}

void CFrameSet::SetScaleFont(const FontRecord& font)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_memFont = font;
}

void CFrameSet::SetHeaderFont(const FontRecord& font)
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_dspFont = font;
}

void CFrameSet::SetOverlayColors(const COLORREF (&colors)[FRAME_OVERLAYS])
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    // Only the colour of each overlay slot changes; the slots' other fields keep their values.
    for (int i = 0; i < FRAME_OVERLAYS; ++i)
        m_overlays[i].color = colors[i];
}

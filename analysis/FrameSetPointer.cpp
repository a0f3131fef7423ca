// Pointer input: the frame under the pointer, kept from a press to its release, gets the view's
// mouse events; the frequency zoom of the spectrum family's selection menu.
#include "analysis/FFT2DFrame.h"
#include "analysis/FrameSet.h"
#include "analysis/FrameSetSupport.h"
#include "common/Saturate.h"
#include "platform/StringTable.h"

#include <algorithm>

namespace {

bool IsSpectrumKind(int k) { return k == FRAME_FFT2D || k == FRAME_TRANS; }

}  // namespace

CWaveFrame* CFrameSet::FrameUnder(POINT point)
{
    const int k = HitTestKind(point);
    const int c = HitTestChannel(point);
    if (k < 0 || k >= FRAME_KINDS || c < 0 || c > 1)
        return nullptr;
    return m_pFrames[c][k];
}

BOOL CFrameSet::OnMouseMove(CDC* dc, UINT flags, POINT point, QWidget*)
{
    CWaveFrame* f = FrameUnder(point);
    const int k = m_nCapturedKind;
    const int c = m_nActiveCh;
    m_nContextKind = k;
    if (!f)
        return TRUE;
    if (f->Track(dc, flags, &point, 0) && (m_nFrameMode == 1 || m_nFrameMode == 2)) {
        const int o = m_nFrameKind[0] == k ? m_nFrameKind[1]
                      : m_nFrameKind[1] == k ? m_nFrameKind[0] : -1;
        // A 3-D or map pane beside a spectrum pane moves the spectrum cursor to its frequency.
        if ((k == FRAME_FFT3D || k == FRAME_MAP) && IsSpectrumKind(o))
            static_cast<CFFT2DFrame*>(m_pFrames[c][o])->SetCursorFreq(dc, f->m_fSelTo);
        // A spectrum pane beside a 3-D or map pane puts their cross-hair at its frequency and
        // the position's time.
        if (IsSpectrumKind(k) && (o == FRAME_FFT3D || o == FRAME_MAP))
            LinkTimeGraphCursor(dc, c, o, f->m_fCursorValue);
    }
    return TRUE;
}

void CFrameSet::LinkTimeGraphCursor(CDC* dc, int c, int o, double freq)
{
    const int ch = c == 1 ? 1 : 0;
    const double rate = m_wfx.nAvgBytesPerSec ? double(m_wfx.nAvgBytesPerSec) : 44100.0;
    const double t = double(ReadAudioWindow(WaveWnd(), m_nBlockLen).llPosition) / rate;
    if (o == FRAME_FFT3D)
        m_fft3DFrame[ch].SetCursorFreq(dc, freq, t);
    else
        m_fftMapFrame[ch].DrawCursorAt(dc, freq, t);
}

BOOL CFrameSet::OnLButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    if (m_bLButtonDown || m_bRButtonDown)
        return FALSE;
    if (CWaveFrame* f = FrameUnder(point))
        f->OnLButtonDown(dc, flags, point, view);
    m_bLButtonDown = 1;
    m_bMouseCaptured = 1;  // the view's implicit grab holds the mouse while a button is down
    return TRUE;
}

BOOL CFrameSet::OnRButtonDown(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    if (m_bLButtonDown || m_bRButtonDown)
        return FALSE;
    m_bRButtonDown = 1;
    m_bMouseCaptured = 1;
    if (CWaveFrame* f = FrameUnder(point))
        f->OnRButtonDown(dc, flags, point, view);
    return TRUE;
}

BOOL CFrameSet::OnLButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    return Release(m_bLButtonDown, &CWaveFrame::OnLButtonUp, dc, flags, point, view);
}

BOOL CFrameSet::OnRButtonUp(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    return Release(m_bRButtonDown, &CWaveFrame::OnRButtonUp, dc, flags, point, view);
}

BOOL CFrameSet::Release(int& buttonDown, BOOL (CWaveFrame::*event)(CDC*, UINT, POINT, QWidget*),
                        CDC* dc, UINT flags, POINT point, QWidget* view)
{
    if (!buttonDown)
        return FALSE;
    // The frame that got the press, whatever lies under the pointer now.
    if (CWaveFrame* f = FrameUnder(point))
        (f->*event)(dc, flags, point, view);
    buttonDown = 0;
    m_bMouseCaptured = 0;
    return TRUE;
}

BOOL CFrameSet::OnLButtonDblClk(CDC* dc, UINT flags, POINT point, QWidget* view)
{
    m_bMouseCaptured = 0;
    if (m_bLButtonDown || m_bRButtonDown)
        return FALSE;
    if (CWaveFrame* f = FrameUnder(point))
        f->OnLButtonDblClk(dc, flags, point, view);
    return TRUE;
}

BOOL CFrameSet::ZoomFreq()
{
    if (!IsSpectrumKind(m_nContextKind))
        return FALSE;
    const int ch = m_nActiveCh == 1 ? 1 : 0;
    const CWaveFrame* f = m_pFrames[ch][m_nContextKind];
    if (!f)
        return FALSE;
    float lo = f->m_fSelFrom, hi = f->m_fSelTo;
    if (hi < lo)
        std::swap(lo, hi);
    if (m_nFreqZoomDepth + 1 >= FRAME_ZOOM_LEVELS) {
        frameset::ShowMessage(LoadString(41514));
        return FALSE;
    }
    ++m_nFreqZoomDepth;
    FreqMin[m_nFreqZoomDepth] = SaturateToInt(lo);
    FreqMax[m_nFreqZoomDepth] = SaturateToInt(hi);
    return TRUE;
}

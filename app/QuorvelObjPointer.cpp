// The controller's pointer forwarders, the frames' popup commands and the redraw request.
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "platform/PopupMenu.h"
#include "platform/ScreenSurface.h"
#include "res/Menus.h"

#include <algorithm>


void CQuorvelObj::InstallPointerHandling()
{
    m_frames.SetRedrawRequest([this] { RequestRedraw(); });
    m_frames.SetPointerOwner(this);
    platform::SetCommandSink([this](UINT id, platform::MenuOrigin origin) {
        OnFrameCommand(id, origin.kind, origin.channel);
    });
}

void CQuorvelObj::RemovePointerHandling()
{
    platform::SetCommandSink(nullptr);
    m_frames.SetPointerOwner(nullptr);
    m_frames.SetRedrawRequest(nullptr);
}

void CQuorvelObj::ForwardPointer(PointerEvent event, UINT flags, POINT point)
{
    // The view's window DC of one mouse message. The frames hold the drawing lock around each
    // cursor update themselves: an event may lead to the analysis at a picked time, which
    // joins a drawing thread that may be waiting for that lock.
    if (!m_pView)
        return;
    std::unique_ptr<CDC> dc = m_pView->GetDC();
    (m_frames.*event)(dc.get(), flags, point, m_pView);
}

void CQuorvelObj::OnMouseMove(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnMouseMove, flags, point); }
void CQuorvelObj::OnLButtonDown(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnLButtonDown, flags, point); }
void CQuorvelObj::OnLButtonUp(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnLButtonUp, flags, point); }
void CQuorvelObj::OnRButtonDown(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnRButtonDown, flags, point); }
void CQuorvelObj::OnRButtonUp(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnRButtonUp, flags, point); }
void CQuorvelObj::OnLButtonDblClk(UINT flags, POINT point) { ForwardPointer(&CFrameSet::OnLButtonDblClk, flags, point); }

void CQuorvelObj::ZoomFreq()
{
    if (m_frames.ZoomFreq())
        RequestRedraw();
}

void CQuorvelObj::OnFrameCommand(UINT id, int kind, int channel)
{
    // The command acts on the frame that opened the menu; what it changes a drawing pass reads.
    m_frames.WaitDrawThread();
    m_frames.SetContextFrame(kind, channel);
    switch (id) {
    case res::ID_FREQ_ZOOM: ZoomFreq(); break;
    case res::ID_WAVE_ZOOM: ZoomWave(channel); break;
    case res::ID_WAVE_FFT: AnalyzeSelection(); break;
    case res::ID_TIME_ZOOM: ZoomTime(); break;
    case res::ID_WAVE_REPEAT_PLAY: RepeatPlayWaveSelection(); break;
    case res::ID_TIME_REPEAT_PLAY: RepeatPlayTimeSelection(); break;
    case res::ID_WAVE_SAVE_CSV: SaveRangeCsv(); break;
    default: break;  // Cancel
    }
}

void CQuorvelObj::RequestRedraw()
{
    // Drawn anew once the current event has been handled.
    if (m_pView)
        m_pView->Invalidate();
}

void CQuorvelObj::ZoomWave(int ch)
{
    m_frames.WaitDrawThread();
    m_frames.m_waveFrame[ch == 1 ? 1 : 0].ZoomIn();
    m_frames.SetDispRange(-1, -1);  // the waveform window is read again
    RequestRedraw();
}

void CQuorvelObj::AnalyzeSelection()
{
    if (m_frames.AnalyseSelection())
        RequestRedraw();
}

void CQuorvelObj::AnalyzeAtTime(double seconds)
{
    // The spectrum at the pick goes into the other pane at once; while a device runs the live
    // drawing shows it.
    m_frames.WaitDrawThread();
    int pane = 0;
    if (!m_frames.AnalyseAtTime(seconds, &pane))
        return;
    if (!m_pView || !m_bStarted || DeviceRunning() || !m_wave.m_bFileLoaded) {
        RequestRedraw();
        return;
    }
    std::unique_ptr<CDC> dc = m_pView->GetDC();
    AnalyzeAndDraw(dc.get(), pane < 0 ? -1 : pane);
    // The pane that was clicked was not drawn again: its frames add the pick's time markers
    // now, not only at the next full redraw.
    const int kind = m_frames.m_nContextKind;
    const int shownCh = m_frames.m_nChMode == 0 || m_frames.m_nChMode == 1 ? m_frames.m_nChMode : -1;
    platform::DrawLocker lock(m_frames.DrawLock());
    for (int ch = 0; ch < 2; ++ch) {
        CWaveFrame* f = m_frames.FrameOf(ch, kind);
        if (f && f->m_bDrawn && f->m_bVisible && (shownCh < 0 || shownCh == ch))
            f->DrawMarkers(dc.get());
    }
}

void CQuorvelObj::OnKeyDown(const KeyState& keys)
{
    if (m_wave.m_bRepeatPlay)
        return;
    static constexpr int kRangeFactor[4] = {1, 10, 30, 90};
    static constexpr int kStepFactor[4] = {1, 30, 90, 270};
    const int held = (keys.shift ? 1 : 0) + (keys.ctrl ? 2 : 0);
    if (!keys.up && !keys.down && !keys.left && !keys.right)
        return;
    // The range and the shown window are read by a pass that may still run (the 3-D and chart
    // pictures during playback).
    m_frames.WaitDrawThread();
    double range = m_frames.WaveRangeNow();
    const double d = range / 100.0 * kRangeFactor[held];
    bool acted = false;
    if (keys.up) {
        range = std::max(range - d, 0.01);
        acted = true;
    }
    if (keys.down) {
        range = std::min(range + d, 10.0);
        acted = true;
    }
    if (acted) {
        m_frames.SetWaveRange(m_frames.m_nZoomDepth, range);
        m_frames.SetWaveFit(0);
        m_frames.SetDispRange(-1, -1);  // the waveform window is read again
    }
    if (keys.left || keys.right) {
        const int64 step = std::max<int64>(
            int64(double(m_wfx.nAvgBytesPerSec) * range / 100.0) * kStepFactor[held], 4);
        int64 pos = m_wave.m_llPosition + (keys.right ? step : -step);
        pos = std::clamp<int64>(pos, 0, std::max<int64>(m_wave.m_llDataLength - 1, 0));
        m_wave.SetPosition(pos);
        m_pSlider->SetPos(m_wave.m_llPosition);
        acted = true;
    }
    // While the key is held a 3-D or time-frequency pane keeps its picture; its release draws all.
    if (acted)
        DrawView(1);
}

void CQuorvelObj::OnKeyUp(UINT key)
{
    if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN)
        DrawView(0);
}

void CQuorvelObj::DrawView(int seeking)
{
    if (!m_pView || !m_bStarted)
        return;
    std::unique_ptr<CDC> dc = m_pView->GetDC();
    m_frames.UpdateAnalysisFlags();
    Draw(dc.get(), seeking);
}

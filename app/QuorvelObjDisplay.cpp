// The display commands: which graph each pane shows, the layouts, the selected pane, the channel
// choice, the reset of the holds and the pane under a point.
#include "app/QuorvelObj.h"

#include "app/QuorvelView.h"

#include <algorithm>

namespace {

// Longest analysis the 3-D and time-frequency panes follow.
constexpr int kMaxTimeGraphSamples = 131072;

bool IsTimeGraph(int kind) { return kind == FRAME_FFT3D || kind == FRAME_MAP; }

}  // namespace

// Peak holds to -200 dB and the average holds to 0 without restarting the hold timers; with
// bSpectrum the current spectra too. The counts are the caller's.
static void ResetStores(CFrameSet& f, bool bSpectrum)
{
    const int64 peakStart = f.m_tPeakHoldStart, averageStart = f.m_tAverageHoldStart;
    f.ResetPeakHold();
    f.ResetAverageHold();
    f.SetHoldStarts(peakStart, averageStart);
    if (bSpectrum)
        for (float* s : f.m_pSpectrum)
            if (s)
                std::fill(s, s + FRAME_STORE_FLOATS, 0.0f);
}

void CQuorvelObj::SelectFirstFrame() { m_frames.m_nSelectFrame = 0; }
void CQuorvelObj::SelectSecondFrame() { m_frames.m_nSelectFrame = 1; }

// The channel choice after a toggle, by the choice before it (3 is left alone).
static int NextChannelMode(int mode, int toggled)
{
    static constexpr int kNext[2][4] = {{1, 2, 1, 3}, {2, 0, 0, 3}};
    return kNext[toggled][std::clamp(mode, 0, 3)];
}

void CQuorvelObj::ToggleChannel(int toggled)
{
    // Switching off the only channel shown shows the other one.
    m_frames.WaitDrawThread();
    m_frames.SetChMode(NextChannelMode(m_frames.m_nChMode, toggled));
    m_frames.ResetPeakHold();
    m_frames.ResetAverageHold();
    m_frames.SetTransCount(0);
    Redraw();
}

void CQuorvelObj::ToggleChannel1() { ToggleChannel(0); }
void CQuorvelObj::ToggleChannel2() { ToggleChannel(1); }

void CQuorvelObj::ShowPaneKind(int kind)
{
    m_frames.WaitDrawThread();
    CFrameSet& f = m_frames;
    f.SetFrameKind(f.m_nSelectFrame, kind);
    if (kind == FRAME_WAVE)
        f.m_bRedraw = 1;  // the waveform window is read again
    if (kind == FRAME_FFT2D || kind == FRAME_TRANS) {
        ResetStores(f, false);
        f.SetAverageCount(0);
        if (kind == FRAME_TRANS)
            f.SetTransCount(0);
    }
    f.ForgetSpectra();
    Redraw();
}

void CQuorvelObj::ShowWave() { ShowPaneKind(FRAME_WAVE); }
void CQuorvelObj::ShowPowerSpectrum() { ShowPaneKind(FRAME_FFT2D); }
void CQuorvelObj::ShowTransferFunction() { ShowPaneKind(FRAME_TRANS); }
void CQuorvelObj::Show3D() { ShowPaneKind(FRAME_FFT3D); }
void CQuorvelObj::ShowTimeFreqChart() { ShowPaneKind(FRAME_MAP); }

void CQuorvelObj::SetPaneLayout(int layout)
{
    m_frames.WaitDrawThread();
    CFrameSet& f = m_frames;
    const bool leavingWavelet = f.m_nFrameMode == 3 && layout != 3;
    f.SetFrameMode(layout);
    if (leavingWavelet) {
        // The wavelet pane used the spectrum store for its levels.
        ResetStores(f, true);
        f.SetAverageCount(0);
        if (layout == 0)
            f.SetTransCount(0);
    }
    switch (layout) {
    case 0: f.m_nSelectFrame = 0; break;
    case 3: f.SetNeeds(1, 0); break;
    default: f.FixFrameKinds(); break;
    }
    Redraw();
}

void CQuorvelObj::SetSingleLayout() { SetPaneLayout(0); }
void CQuorvelObj::SetHorizontalLayout() { SetPaneLayout(1); }
void CQuorvelObj::SetVerticalLayout() { SetPaneLayout(2); }
void CQuorvelObj::SetWaveletLayout() { SetPaneLayout(3); }

void CQuorvelObj::ResetSpectrum()
{
    m_frames.WaitDrawThread();
    CFrameSet& f = m_frames;
    f.ResetPeakHold();
    f.ResetAverageHold();
    f.SetTransCount(0);
    f.ClearOverlays();
    // Overlay mode ends before the panes are drawn again: drawn in overlay mode with every slot
    // just freed, both spectrum panes would come out blank. Leaving it redraws every pane.
    const int bWasOverlay = f.m_bOverlayMode;
    f.SetOverlayMode(0);
    // While a device runs the next block shows the emptied holds; the panes are not analysed
    // here from the file under the capture or the playback.
    if (m_pView && m_bStarted && !DeviceRunning()) {
        std::unique_ptr<CDC> dc = m_pView->GetDC();
        if (!m_wave.m_bFileLoaded) {
            Draw(dc.get(), 0);  // the empty panes
        } else if (bWasOverlay) {
            AnalyzeAndDraw(dc.get(), -1);
        } else if (const int pane = f.GetFFTFrame(); pane != 0) {
            AnalyzeAndDraw(dc.get(), pane - 1);
        }
    }
}

void CQuorvelObj::ZoomTime()
{
    m_frames.WaitDrawThread();
    if (m_frames.ZoomTime())
        Redraw();
}

int CQuorvelObj::FrameFromPoint(POINT point) const
{
    const auto& rc = m_frames.m_rcGraph;
    switch (m_frames.m_nFrameMode) {
    case 1: return point.x >= (rc.left + rc.right) / 2 ? 1 : 0;
    case 2: return point.y >= (rc.top + rc.bottom) / 2 ? 1 : 0;
    default: return 0;
    }
}

void CQuorvelObj::NormalizePaneKinds()
{
    CFrameSet& f = m_frames;
    const int layout = f.m_nFrameMode;
    if (layout == 3)
        return;  // the wavelet pane: every kind command is grey and nothing moves
    const int sel = f.m_nSelectFrame == 1 ? 1 : 0;
    int kinds[2] = {f.m_nFrameKind[0], f.m_nFrameKind[1]};
    const bool twoPanes = layout == 1 || layout == 2;
    const bool tooLong = m_sizes.m_nBlockSamples > kMaxTimeGraphSamples;
    for (int k = FRAME_WAVE; k <= FRAME_MAP; ++k) {
        if (twoPanes && kinds[1 - sel] == k) {
            // The two panes never show the same kind.
            if (kinds[sel] == k)
                kinds[sel] = k == FRAME_WAVE ? FRAME_FFT2D : FRAME_WAVE;
        } else if (IsTimeGraph(k) && tooLong && kinds[sel] == k) {
            kinds[sel] = kinds[1 - sel] == FRAME_WAVE ? FRAME_FFT2D : FRAME_WAVE;
        }
    }
    // No shown pane keeps a 3-D or time-frequency graph over the longest analysis: the other
    // pane of two and the one pane of the single layout included.
    for (int p = 0; p < (twoPanes ? 2 : 1); ++p)
        if (tooLong && IsTimeGraph(kinds[p]))
            kinds[p] = kinds[1 - p] == FRAME_WAVE ? FRAME_FFT2D : FRAME_WAVE;
    if (kinds[0] == f.m_nFrameKind[0] && kinds[1] == f.m_nFrameKind[1])
        return;
    f.WaitDrawThread();
    f.SetFrameKind(0, kinds[0]);
    f.SetFrameKind(1, kinds[1]);
    f.ForgetSpectra();
    if (m_pView)
        m_pView->Invalidate();  // drawn anew once the menus and bars are refreshed
}

// The controller's idle pump and its drawing entries: one block per idle turn while a device
// runs, drawn on the drawing thread; on demand (open, resize, commands, printing) the block at
// the current position is read, analysed and drawn on this thread.
#include "app/QuorvelObj.h"

#include "app/PrintInfo.h"
#include "app/QuorvelView.h"
#include "audio/core/WaveConvert.h"
#include "platform/Clock.h"
#include "platform/DC.h"
#include "platform/EventLoop.h"
#include "platform/ScreenSurface.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kBlockFrames = CWaveWnd::kBufBlockFrames;

}  // namespace

// --- what the frame set asks of the controller --------------------------------------------------

int CQuorvelObj::ReadWaveBytes(int64 pos, int count, BYTE* buf)
{
    return m_wave.ReadBytes(WavePath(), pos, count, buf);
}

void CQuorvelObj::FilterFromReset(float* ch1, float* ch2, int frames)
{
    m_wave.m_iirLive[0].Reset();
    m_wave.m_iirLive[1].Reset();
    LiveFilter(ch1, ch2, frames);
}

void CQuorvelObj::DrawPassEnded()
{
    // On the drawing thread: a queued no-op wakes the user-interface loop, so that a pump turn
    // skipped while this pass ran is tried again even when no other event comes.
    if (m_pView)
        QMetaObject::invokeMethod(m_pView, [] {}, Qt::QueuedConnection);
    else if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp ? qApp->thread() : nullptr))
        d->wakeUp();
}

// --- the pump -----------------------------------------------------------------------------------

void CQuorvelObj::RunAnalyses(bool live)
{
    ++m_nAnalyses;
    const bool stereo = m_frames.m_wfx.nChannels == 2;
    if (m_frames.m_bNeedSpectrum == 1) {
        m_frames.CalcSpectrum(0);
        if (stereo)
            m_frames.CalcSpectrum(1);
    }
    if (m_frames.m_bNeedTransFunc)
        m_frames.UpdateTransFunc();
    if (m_frames.m_bNeedWavelet == 1) {
        // A live analysis's levels are computed when a pass (or anything else) reads them:
        // those between two pictures are never shown.
        for (int ch = 0; ch < (stereo ? 2 : 1); ++ch) {
            if (live)
                m_frames.PutOffWavelet(ch);
            else
                m_frames.CalcWavelet(ch);
        }
    }
}

int CQuorvelObj::OnIdle()
{
    CWaveWnd& w = m_wave;
    if (!w.m_bMonitoring && !w.m_bRecording && !w.m_bPlaying && !w.m_bRepeatPlay)
        return 1;
    // The pass reads the blocks and analyses without a lock: nothing is computed while it runs.
    if (m_frames.DrawThreadBusy())
        return 0;
    const int frames = std::clamp(w.m_nBuf[kBlockFrames], 0, FRAME_STORE_FLOATS);
    m_frames.SetBlock(m_frames.m_llBlockPos, frames);

    if (w.m_bMonitoring || w.m_bRecording) {
        // The newest block of each ring; the levels were measured as the buffers came in.
        if (!w.ReadNewestBlock(frames, m_frames.m_pBlock[0], m_frames.m_pBlock[1]))
            return DrawOwedPass();  // nothing new since the last turn
        m_frames.SetAnalysisPos(w.m_llCaptured);
    } else {
        // The block now heard.
        int64 heard = 0;
        if (!w.ReadHeardBlock(frames, m_frames.m_pBlock[0], m_frames.m_pBlock[1], &heard))
            return DrawOwedPass();
        m_frames.SetAnalysisPos(heard);
        for (int ch = 0; ch < 2; ++ch)
            m_meter.m_fLevel[ch] = m_meter.ComputeLevel(frames, m_frames.m_pBlock[ch], ch,
                                                        m_frames.m_dCorrectConst[ch]);
        LiveFilter(m_frames.m_pBlock[0], m_frames.m_pBlock[1], frames);
        // The waveform pane follows the playback.
        if (m_frames.m_llAnalysisPos < m_frames.m_llDispStart || m_frames.m_llAnalysisPos > m_frames.m_llDispEnd ||
            m_frames.m_bRedraw)
            m_frames.LoadWaveWindow(0);
    }
    RunAnalyses(true);
    m_frames.NewSpectraToTake();
    if (!LivePassDue()) {
        // The screen shows no more pictures than it refreshes: this analysis goes into the
        // holds and the average now, and the next picture shows the newest one.
        m_frames.TakeSpectraWithoutPass();
        OwePass();
        return 1;
    }
    StartLivePass();
    return 1;
}

bool CQuorvelObj::LivePassDue() const
{
    // A 3-D or time-frequency pane adds a slice for every analysis: while a device records or
    // monitors, the analyses taken between passes wait for the next pass, which draws their
    // slices in turn (CFrameSet::TakeSpectraWithoutPass); a playback's slices are drawn at once.
    const bool capturing = m_wave.m_bMonitoring || m_wave.m_bRecording;
    if (m_llLastPassMs < 0 || (!capturing && m_frames.GetTimeGraphFrame(-1) != 0))
        return true;
    const int64 since = platform::Clock().MonotonicMs() - m_llLastPassMs;
    return since < 0 || since >= LivePassIntervalMs();
}

int CQuorvelObj::LivePassIntervalMs() const
{
    // Two screen refreshes (30 pictures a second on a 60 Hz screen: the newest block is never
    // older than that on screen, and a picture of the whole window costs half as often); a
    // screen that reports none (or nonsense) counts as 60 Hz.
    double hz = 60.0;
    if (m_pView && m_pView->screen()) {
        const double r = m_pView->screen()->refreshRate();
        if (r >= 24.0 && r <= 480.0)
            hz = r;
    }
    return std::max(1, int(2000.0 / hz));
}

void CQuorvelObj::StartLivePass()
{
    m_bPassOwed = false;
    m_passTimer.stop();
    m_llLastPassMs = std::max<int64>(0, platform::Clock().MonotonicMs());
    StartBackgroundDraw(nullptr);
}

void CQuorvelObj::OwePass()
{
    if (m_bPassOwed)
        return;
    m_bPassOwed = true;
    // The idle hook runs when the loop is about to wait; an event at the time the pass is due
    // makes sure it runs then, even when no buffer comes.
    const int64 wait = m_llLastPassMs + LivePassIntervalMs() - platform::Clock().MonotonicMs();
    if (!m_pView)
        return;
    if (!m_passTimer.isSingleShot()) {
        // The timeout itself does nothing: the loop it wakes runs the idle hook.
        m_passTimer.setSingleShot(true);
        m_passTimer.setTimerType(Qt::PreciseTimer);
    }
    m_passTimer.start(int(std::clamp<int64>(wait, 0, 1000)));
}

int CQuorvelObj::DrawOwedPass()
{
    if (m_bPassOwed && LivePassDue())
        StartLivePass();
    return 1;
}

void CQuorvelObj::FinishOwedPass()
{
    // On the user-interface thread with no pass running: the picture catches up with the last
    // analysis (already in the holds) before a device stops.
    if (!m_bPassOwed)
        return;
    StartLivePass();
    m_frames.WaitDrawThread();
}

void CQuorvelObj::StartBackgroundDraw(CDC* target)
{
    WAVEFORMATEX fmt;
    m_wave.GetWaveFormat(&fmt);
    const RECT rc = m_rcDraw;
    m_wave.m_nAnalysisBytes = int(fmt.nBlockAlign) * m_wave.m_nBuf[kBlockFrames];
    SetCaptureTime(m_wave.m_nBuf[CWaveWnd::kBufFlag]);
    if (m_bThreadedText)
        m_frames.DrawInThread(target, m_pView, rc, fmt);
    else
        m_frames.DrawNow(target, m_pView, rc, fmt, -1);
}

void CQuorvelObj::UpdateIdleHook()
{
    const CWaveWnd& w = m_wave;
    const bool running = w.m_bMonitoring || w.m_bRecording || w.m_bPlaying || w.m_bRepeatPlay;
    if (!running) {
        // The next device's first block is drawn at once.
        m_bPassOwed = false;
        m_passTimer.stop();
        m_llLastPassMs = -1;
    }
    if (running) {
        platform::SetIdleHandler([this] {
            // Only from the outermost loop: never under a message box, a dialog or a wait.
            if (QThread::currentThread()->loopLevel() <= 1) {
                ++m_nIdleTurns;
                OnIdle();
            }
        });
    }
    platform::SetIdleEnabled(running);
    m_pDocument->RunStateChanged();
}

// --- on demand ------------------------------------------------------------------------------------

void CQuorvelObj::AnalyzeAndDraw(CDC* dc, int pane)
{
    m_frames.UpdateAnalysisFlags();
    if (pane == 1 && (m_frames.m_nFrameMode == 0 || m_frames.m_nFrameMode == 3))
        return;
    CWaveWnd& w = m_wave;
    WAVEFORMATEX fmt;
    w.GetWaveFormat(&fmt);
    const RECT rc = m_rcDraw;
    m_frames.WaitDrawThread();
    m_frames.SetAnalysisPos(w.m_llPosition);

    // A position picked in a graph holds until the play position moves.
    if (w.m_llPosition != w.m_llPickedAt)
        w.m_llPickedPos = -1;
    const int64 pos = w.m_llPickedPos != -1 ? w.m_llPickedPos : w.m_llPosition;
    const int blockBytes = std::min(int(fmt.nBlockAlign) * w.m_nBuf[kBlockFrames], CWaveWnd::kBlockBufBytes);
    BYTE* buf = w.m_pBlockBuf;
    if (!buf)
        return;
    const int got = blockBytes > 0 ? std::max(w.ReadBytes(WavePath(), pos, blockBytes, buf), 0) : 0;
    CBlockSizes::FillSilence(fmt, buf, got, blockBytes);
    m_frames.SetBlock(pos, PcmToFloat(fmt, buf, blockBytes, m_frames.m_pBlock[0], m_frames.m_pBlock[1], FALSE));
    FilterFromReset(m_frames.m_pBlock[0], m_frames.m_pBlock[1], m_frames.m_nBlockLen);
    m_frames.LoadWaveWindow(1);
    RunAnalyses();
    if (m_bPassInThread && pane == -1)
        m_frames.DrawInThread(nullptr, m_pView, rc, fmt);  // the view's client DC, which outlives dc
    else
        m_frames.DrawNow(dc, m_pView, rc, fmt, pane);
    w.m_nAnalysisBytes = int(fmt.nBlockAlign) * w.m_nBuf[kBlockFrames];
}

void CQuorvelObj::Draw(CDC* dc, int seeking)
{
    // What the pass reads changes here: the drawing thread ends first.
    m_frames.WaitDrawThread();
    m_frames.MarkVisibleFrames();
    m_frames.SetupFrames(m_frames.m_nRunMode);
    const CWaveWnd& w = m_wave;
    // While a device runs the drawing thread keeps the panes live.
    if (w.m_bRecording || w.m_bMonitoring || (w.m_bPlaying && !w.m_bPaused))
        return;
    if (w.m_bRepeatPlay) {
        m_frames.m_bRepaintPending = 1;
        return;
    }
    if (!dc)
        return;
    m_rcDraw = DrawRect(dc);
    // On paper nothing may reach into the margins, not even a label at a pane's edge.
    struct PrintClip {
        CDC* dc = nullptr;
        ~PrintClip()
        {
            if (dc)
                dc->SelectClipRgn(nullptr);
        }
    } clip;
    if (dc->IsPrinting()) {
        dc->IntersectClipRect(m_rcDraw.left, m_rcDraw.top, m_rcDraw.right, m_rcDraw.bottom);
        clip.dc = dc;
    }
    if (m_bDrawn == 0) {
        m_bDrawn = 1;
        m_frames.SetRunMode(0);
        m_frames.SetupFrames(0);
    }
    if (m_wave.m_llPosition < 0)
        m_wave.m_llPosition = 0;
    if (m_wave.m_bFileLoaded) {
        const int tg0 = m_frames.GetTimeGraphFrame(0), tg1 = m_frames.GetTimeGraphFrame(1);
        if (seeking == 1 && (tg0 != 0) != (tg1 != 0))
            AnalyzeAndDraw(dc, tg0 != 0 ? 1 : 0);  // the costly pane waits for the seek's end
        else
            AnalyzeAndDraw(dc, -1);
    } else {
        // No file: the panes empty, with their header strips.
        WAVEFORMATEX fmt;
        m_wave.GetWaveFormat(&fmt);
        m_frames.DrawNow(dc, m_pView, m_rcDraw, fmt, -1);
    }
}

RECT CQuorvelObj::DrawRect(const CDC* pDC) const
{
    RECT rc{0, 0, 0, 0};
    if (pDC && pDC->IsPrinting()) {
        // The print job's page less the margins; a printer DC outside a job counts its whole device.
        const RECT page = m_pPrintInfo ? m_pPrintInfo->m_rectDraw
                                       : RECT{0, 0, pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES)};
        rc = page;
        GetPrintRect(pDC, page, &rc);
    } else if (m_nDrawTarget == 1) {
        rc = m_rcPicture;
    } else if (m_pView) {
        m_pView->GetClientRect(&rc);
    }
    return rc;
}

void CQuorvelObj::Redraw()
{
    if (!m_pView || !m_bStarted)
        return;
    std::unique_ptr<CDC> dc = m_pView->GetDC();
    m_frames.UpdateAnalysisFlags();
    Draw(dc.get(), 0);
}

void CQuorvelObj::DrawBeforeShow()
{
    m_bPassInThread = true;
    Redraw();
    m_bPassInThread = false;
}

void CQuorvelObj::DrawTo(CDC* dc)
{
    if (!m_bStarted)
        return;
    m_frames.UpdateAnalysisFlags();
    Draw(dc, 0);
}

void CQuorvelObj::OnSize(int width, int height)
{
    m_frames.WaitDrawThread();
    m_rcDraw = RECT{0, 0, width, height};
    if (m_bStarted)
        m_frames.SetupFrames(m_frames.m_nRunMode);
}

void CQuorvelObj::ResetAfterOpen()
{
    m_pSlider->SetRange(0, m_wave.m_llDataLength, TRUE);
    m_pSlider->SetPos(0);
    m_frames.WaitDrawThread();
    m_frames.SetWaveFormat(&m_wave.m_wfx);
    m_frames.SetDispRange(-1, -1);
    m_frames.SetOverlayMode(0);
    m_frames.ClearOverlays();
    // The first pass writes the file's stretch into the waveform window: its pages are cleared
    // meanwhile, while the window is still being laid out and shown.
    m_frames.PrefaultWaveWindow();
    ResetMeters();
}

void CQuorvelObj::LiveFilter(float* ch1, float* ch2, int frames)
{
    // The filter panel's input pair; it changes the blocks only while the filter is on.
    m_wave.DigitalFilter(frames, ch1, ch2);
}

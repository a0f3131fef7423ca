// The device commands of the controller: monitor, record, play, pause, range play, rewind and
// fast forward, stop, the capture restart after a settings change and the stop at close.
#include "app/QuorvelObj.h"

#include "app/QuorvelView.h"
#include "common/CommonFunctions.h"
#include "platform/Clock.h"
#include "platform/DC.h"
#include "platform/Profile.h"
#include "platform/MessageBox.h"
#include "platform/core/FileIO.h"
#include "platform/core/FilePaths.h"
#include "audio/core/WaveFile.h"
#include "ui/CommonUi.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCloseWaitMs = 500;
constexpr const char* kNoRecordTarget =
    "テンポラリーファイルを作れませんでした。\r\nメニュー[表示]-[設定] [録音] タブからテンポラリーファイルを変更してください。";
constexpr const char* kNotWaveName = "WAVE ファイル以外は処理できません。";
constexpr const char* kTargetNotWave = "このファイルは WAVE ファイルではないため、録音で上書きしません。";
// A name without its folder (no documents folder known, or written so by hand) would record into
// whatever folder the program was started in, the file system's root included.
constexpr const char* kTargetNoFolder = "録音ファイルのフォルダが決まらないため、録音できません。";

// Whether the file begins as a RIFF or RF64 WAVE file (of any format).
bool HoldsWaveForm(const std::string& path)
{
    platform::File file;
    BYTE head[12];
    if (!file.Open(path, platform::File::modeRead) || file.ReadAt(0, head, sizeof head) != sizeof head)
        return false;
    return (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) && std::memcmp(head + 8, "WAVE", 4) == 0;
}

}  // namespace

namespace {

// The idle pump runs exactly while a device runs: every command that starts or stops one
// refreshes the hook when it returns, whichever way it returns.
struct IdleHookRefresh {
    CQuorvelObj& obj;
    ~IdleHookRefresh() { obj.UpdateIdleHook(); }
};

}  // namespace

void CQuorvelObj::FixChannelsForMono()
{
    if (m_wave.m_wfx.nChannels != 1)
        return;
    const int* kind = m_frames.m_nFrameKind;
    // Also called while the panes are kept live: a change waits for the drawing pass.
    if (kind[0] == FRAME_TRANS || kind[1] == FRAME_TRANS || m_frames.m_nChMode != 0)
        m_frames.WaitDrawThread();
    if (kind[0] == FRAME_TRANS)
        m_frames.SetFrameKind(0, kind[1] == FRAME_WAVE ? FRAME_FFT2D : FRAME_WAVE);
    if (kind[1] == FRAME_TRANS)
        m_frames.SetFrameKind(1, kind[0] == FRAME_WAVE ? FRAME_FFT2D : FRAME_WAVE);
    if (m_frames.m_nChMode != 0)
        m_frames.SetChMode(0);
}

BOOL CQuorvelObj::StartCapture()
{
    // Everything below changes what a drawing pass reads: the last pass ends first.
    m_frames.WaitDrawThread();
    // The capture takes over the format (the current file stays); its end gives it back.
    const FileBeforeCapture before{TRUE, m_wfx, m_wave.m_wfx, m_wave.m_bFileLoaded, m_frames.m_bHasTimeStamp,
                                   m_frames.m_tTimeStamp, m_wave.m_tStart};
    WAVEFORMATEX wfx{};
    if (!m_wave.OpenWaveIn(m_strTempWave, m_nSampling, m_nBit, m_nStereo, &wfx))
        return FALSE;
    m_fileBeforeCapture = before;
    m_wfx = wfx;
    m_frames.m_nStartTick = GetTickMs();
    m_frames.SetTimeStamp(TRUE, platform::Clock().WallMs() / 1000);
    m_wave.m_tStart = m_frames.m_tTimeStamp;
    m_frames.SetRunMode(1);
    m_frames.SetWaveFormat(&m_wfx);
    ComputeBlockSizes();
    m_frames.SetupFrames(1);
    ResetMeters();
    return TRUE;
}

void CQuorvelObj::RestoreFileAfterCapture()
{
    if (!m_fileBeforeCapture.bSaved)
        return;
    const FileBeforeCapture before = m_fileBeforeCapture;
    m_fileBeforeCapture = FileBeforeCapture{};
    m_frames.WaitDrawThread();
    m_wfx = before.wfx;
    m_wave.m_wfx = before.waveWfx;
    m_wave.m_bFileLoaded = before.bFileLoaded;
    m_frames.SetWaveFormat(&m_wfx);
    m_frames.SetTimeStamp(before.bHasTimeStamp, before.tTimeStamp);
    m_wave.m_tStart = before.tWaveStart;
    // The block sizes and buffer counts of the file's format, as its open left them.
    if (!m_wave.PrepareBuffers(CWaveWnd::kIn) || !m_wave.PrepareBuffers(CWaveWnd::kOut))
        ComputeBlockSizes();
    // Nothing the capture measured stays on the file: the holds, the averages, the transfer
    // function's count and the meter start afresh, as after the file's open, and the headers no
    // longer show the input's last level.
    ResetMeters();
    m_meter.m_fLevel[0] = m_meter.m_fLevel[1] = 0.0f;
}

void CQuorvelObj::TakeRecording()
{
    // A take whose header cannot be read again has shown why; it stays loaded as it ended.
    const std::string take = m_wave.CurrentFile();
    if (!m_wave.TakeFile(take)) {
        m_wave.m_llPosition = 0;
        m_wave.m_bFileLoaded = 1;
    }
}

void CQuorvelObj::ReloadPanes()
{
    m_frames.WaitDrawThread();
    m_frames.SetDispRange(-1, -1);
    m_frames.m_bRedraw = 1;
    if (m_pView)
        m_pView->Invalidate();
}

void CQuorvelObj::ToggleMonitor()
{
    IdleHookRefresh refresh{*this};
    if (m_wave.m_bMonitoring) {
        // Only the device stops (and the loaded file is read in its own format again); the
        // panes stay in the capture mode until Stop.
        m_wave.StopMonitor();
        RestoreFileAfterCapture();
        return;
    }
    if (m_wave.m_bRecording)
        return;  // the recording already captures and shows the input
    // A failed start is undone: the current file and its format stay as they were.
    const int oldRunMode = m_frames.m_nRunMode;
    if (!StartCapture())
        return;
    if (!m_wave.StartMonitor()) {
        RestoreFileAfterCapture();
        m_frames.WaitDrawThread();  // the refusal's message box may have let a paint start one
        m_frames.SetRunMode(oldRunMode == 1 ? 0 : oldRunMode);
        m_frames.SetupFrames(m_frames.m_nRunMode);
        return;
    }
    FixChannelsForMono();
}

BOOL CQuorvelObj::CheckRecordTarget() const
{
    // The target comes from the settings as written (by hand, or left from another setup): only
    // a WAV file is recorded over, never any other file its name may give.
    const std::string& path = m_strTempWave;
    const char* reason = nullptr;
    if (!HasWaveExtension(path))
        reason = kNotWaveName;
    else if (path.empty() || path[0] != '/')
        reason = kTargetNoFolder;
    else if (CWaveWnd::FileExists(path) && !IsLeftTake(path) && !HoldsWaveForm(path))
        reason = kTargetNotWave;
    if (!reason)
        return TRUE;
    AfxMessageBox(std::string(kNoRecordTarget) + "\n" + path + "\n" + reason, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CQuorvelObj::StartRecord()
{
    IdleHookRefresh refresh{*this};
    if (m_wave.m_bRecording)
        return FALSE;
    // A new recording replaces the recording file: an unsaved one is offered for saving first.
    // A Yes whose Save As was cancelled keeps the take unsaved: it is not recorded over.
    if (m_bUnsaved && (!QuerySaveRecording() || m_bUnsaved))
        return FALSE;
    TakeNextTempWave();
    if (!CheckRecordTarget())
        return FALSE;
    if (m_wave.m_bMonitoring) {
        m_wave.StopMonitor();
        RestoreFileAfterCapture();
    }
    // A take an earlier run left in the file is offered before the recording replaces it.
    if (!OfferTakeBeforeWriting(m_strTempWave))
        return FALSE;
    if (!StartCapture())
        return FALSE;
    // The audio window makes the recording its current file once it runs.
    if (!m_wave.StartRecord()) {
        // Undone: no recording, the previous file stays current and its flags as they were.
        RestoreFileAfterCapture();
        m_frames.WaitDrawThread();  // the refusal's message box may have let a paint start one
        m_frames.SetRunMode(0);
        m_frames.SetupFrames(0);
        return FALSE;
    }
    // The recording is the current file from here on: its end gives nothing back.
    m_fileBeforeCapture = FileBeforeCapture{};
    m_wave.m_bFileLoaded = 0;
    m_bDrawn = 0;
    m_bUnsaved = 1;
    MarkUnsavedRecording(m_strTempWave);
    FixChannelsForMono();
    m_pDocument->SetPathName(m_strTempWave, FALSE);
    return TRUE;
}

void CQuorvelObj::Play()
{
    IdleHookRefresh refresh{*this};
    m_pSlider->SetRange(0, m_wave.m_llDataLength, TRUE);
    m_pSlider->SetPos(0);
    if (m_wave.m_bPaused) {
        m_wave.m_bPlayRequested = 1;
        return;
    }
    if (m_wave.m_bPlaying || m_wave.m_bRepeatPlay || m_wave.m_bRecording || m_wave.m_bMonitoring)
        return;
    StartPlayback(0, 0, 0);
}

void CQuorvelObj::TogglePause()
{
    IdleHookRefresh refresh{*this};
    if (m_wave.m_bPaused) {
        m_wave.m_bPaused = 0;
        if (m_wave.m_bPlayRequested)
            Play();
        return;
    }
    m_wave.Pause();
}

void CQuorvelObj::PlayRange(int64 llStart, int64 llEnd)
{
    m_pSlider->SetRange(0, m_wave.m_llDataLength, TRUE);
    m_pSlider->SetPos(0);
    if (m_wave.m_bPaused || m_wave.m_bRepeatPlay)
        return;
    if (m_wave.m_bPlaying || m_wave.m_bRecording || m_wave.m_bMonitoring)
        return;
    StartPlayback(1, llStart, llEnd);
}

void CQuorvelObj::StartPlayback(int nMode, int64 llStart, int64 llEnd)
{
    IdleHookRefresh refresh{*this};
    if (WavePath().empty())
        return;
    // The format and the frames change below: the last pass ends first.
    m_frames.WaitDrawThread();
    WAVEFORMATEX wfx{};
    if (!m_wave.OpenWaveOut(WavePath(), &wfx))
        return;
    m_wfx = wfx;
    m_frames.SetWaveFormat(&m_wfx);
    ComputeBlockSizes();
    m_frames.SetRunMode(2);
    m_frames.SetupFrames(2);
    ResetMeters();
    if (nMode == 1) {
        m_wave.m_llLoopStart = AlignToBlock(m_wfx, std::max<int64>(0, llStart));
        m_wave.m_llLoopEnd = AlignToBlock(m_wfx, std::max<int64>(0, llEnd));
    }
    if (!m_wave.StartPlay(nMode)) {
        m_frames.WaitDrawThread();  // a message box may have let a paint start one
        m_frames.SetRunMode(0);
        m_frames.SetupFrames(0);
    }
}

void CQuorvelObj::RepeatPlayDisplayed()
{
    m_frames.WaitDrawThread();
    // A pane that shows no stretch of the file (the flat line a monitoring leaves) is drawn from
    // the file first: the stretch it then shows is the one repeated.
    if (m_frames.m_llDispStart < 0)
        Redraw();
    PlayRange(m_frames.m_llDispStart, m_frames.m_llDispEnd);
}

void CQuorvelObj::RepeatPlayWaveSelection()
{
    int64 llStart = 0, llEnd = 0;
    if (m_frames.GetWaveSelection(&llStart, &llEnd) == 1)
        PlayRange(llStart, llEnd);
}

void CQuorvelObj::RepeatPlayTimeSelection()
{
    int64 llStart = 0, llEnd = 0;
    if (m_frames.GetTimeSelection(&llStart, &llEnd) == 1)
        PlayRange(llStart, llEnd);
}

namespace {

int64 StepPosition(const CWaveWnd& wave, int64 llDirection)
{
    int64 pos = 0, length = 0;
    wave.GetPosition(&pos, &length);
    const int64 step = wave.m_bPlaying ? length / 20
                                       : int64(wave.m_wfx.nBlockAlign) * wave.m_nBuf[CWaveWnd::kBufBlockFrames] / 2;
    int64 next = pos + llDirection * step;
    if (next < 0)
        next = 0;
    if (next > length)
        next = length - 1;
    return std::max<int64>(0, next);
}

}  // namespace

void CQuorvelObj::Rewind()
{
    m_wave.SetPosition(StepPosition(m_wave, -1));
    m_pSlider->SetPos(m_wave.m_llPosition);
    if (m_pView && !DeviceRunning()) {
        std::unique_ptr<CDC> dc = m_pView->GetDC();
        DrawTo(dc.get());
    }
}

void CQuorvelObj::FastForward()
{
    m_wave.SetPosition(StepPosition(m_wave, +1));
    m_pSlider->SetPos(m_wave.m_llPosition);
    if (m_pView && !DeviceRunning()) {
        std::unique_ptr<CDC> dc = m_pView->GetDC();
        DrawTo(dc.get());
    }
}

int CQuorvelObj::Stop()
{
    IdleHookRefresh refresh{*this};
    CWaveWnd& w = m_wave;
    // The frames, the run mode and the stores change below: the pass in flight ends first.
    m_frames.WaitDrawThread();
    FinishOwedPass();
    // A paused play has stopped its device but is still a play: it ends like a running one.
    const BOOL bPausedPlay = w.m_bPaused && m_frames.m_nRunMode == 2;
    if (w.m_bPlaying || w.m_bRepeatPlay || bPausedPlay) {
        // Back by the buffers the device holds (the count it was given when the play started).
        if (w.m_bPlaying)
            w.m_llPosition -= int64(w.QueuedOutBuffers() + 2) * w.m_nBuf[CWaveWnd::kBufBytes];
        else if (w.m_bRepeatPlay)
            w.m_llPosition = m_frames.m_llDispStart;
        m_frames.SetRunMode(0);
        if (w.m_llPosition < 0)
            w.m_llPosition = 0;
        w.m_llPosition = AlignToBlock(w.m_wfx, w.m_llPosition);
        const BOOL bWaveShown = m_frames.m_nFrameKind[0] == FRAME_WAVE || m_frames.m_nFrameKind[1] == FRAME_WAVE;
        if (bWaveShown && m_frames.m_llDispStart >= 0) {
            m_frames.SetAnalysisPos(m_frames.m_llDispStart);
            w.m_llPosition = m_frames.m_llDispStart;
        }
        m_frames.SetupFrames(0);
        // Drawn anew where the next play starts (the kept picture is the play's last).
        if (m_pView)
            m_pView->Invalidate();
        w.StopPlay(TRUE);
        m_pSlider->SetPos(w.m_llPosition);  // the slider shows where the next play starts
    } else if (w.m_bFilterPlaying) {
        w.StopPlay(TRUE);
    }
    w.m_bFilterPlayOn = w.m_bFilterPlaying = w.m_bRepeatPlay = w.m_bPlayRequested = 0;

    if (w.m_bRecording) {
        w.StopRecord();
        w.m_llPosition = 0;
        m_fileBeforeCapture = FileBeforeCapture{};
        if (w.RecordFileLost()) {
            m_frames.WaitDrawThread();  // the stop's messages may have painted
            m_frames.SetRunMode(0);
            m_frames.SetupFrames(0);
            OfferLostTake();
            ReloadPanes();
            return 1;
        }
        if (w.NothingRecorded()) {
            // An empty take is no take: nothing to save.
            m_bUnsaved = 0;
            MarkUnsavedRecording(std::string());
        }
        if (!m_bAsking && !m_bQuitting)
            QuerySaveRecording();
        m_frames.WaitDrawThread();  // the question's event loop may have painted
        TakeRecording();
        m_frames.SetRunMode(0);
        m_frames.SetupFrames(0);
        ReloadPanes();
        return 1;
    }
    if (w.m_bMonitoring) {
        w.StopMonitor();
        RestoreFileAfterCapture();
        m_frames.SetRunMode(0);
        m_frames.SetupFrames(0);
        // The waveform pane shows a flat line of one block.
        for (float* samples : m_frames.m_pWaveWindow) {
            if (samples && m_frames.m_nBlockLen > 0)
                std::memset(samples, 0, sizeof(float) * std::size_t(m_frames.m_nBlockLen));
        }
        m_frames.SetWindowLen(m_frames.m_nBlockLen);
        m_frames.ResetWaveRange();
        // The flat line holds nothing of the file: the window is read again from the file by
        // the next play or picture, wherever the position then lies.
        m_frames.SetDispRange(-1, -1);
        if (m_pView)
            m_pView->Invalidate();
        return 1;
    }
    // Nothing ran (a monitoring stopped by its own command): the panes leave the capture mode.
    if (m_frames.m_nRunMode != 0) {
        m_frames.SetRunMode(0);
        m_frames.SetupFrames(0);
    }
    return 0;
}

void CQuorvelObj::StopRequested()
{
    IdleHookRefresh refresh{*this};
    if (m_wave.m_bRecording && m_wave.RecordWriteFailed()) {
        // The disk is full: the recording is finalised and stays unsaved in the recording file,
        // loaded as any stopped recording, so that it can be played and saved elsewhere; the
        // save question waits for the next close or open.
        m_wave.StopRecord();
        m_fileBeforeCapture = FileBeforeCapture{};
        m_frames.WaitDrawThread();
        if (m_wave.RecordFileLost()) {
            m_frames.SetRunMode(0);
            m_frames.SetupFrames(0);
            OfferLostTake();
            ReloadPanes();
            return;
        }
        TakeRecording();
        m_frames.SetRunMode(0);
        m_frames.SetupFrames(0);
        ReloadPanes();
        return;
    }
    if (!Stop() && m_frames.m_nRunMode != 0)
        PlayEnded();
}

void CQuorvelObj::RestartCaptureIfChanged()
{
    if (m_wave.m_nBuf[CWaveWnd::kBufFlag] == m_sizes.m_nOldBufferFlag && m_nSampling == m_sizes.m_nOldSampling &&
        m_nBit == m_sizes.m_nOldBit && m_nStereo == m_sizes.m_nOldStereo)
        return;
    if (m_wave.m_bRecording) {
        Stop();
        if (m_bUnsaved)
            return;  // the recording was kept unsaved (Cancel): nothing may overwrite it
        WaitWithMessages(m_sizes.m_nRestartWaitMs);
        StartRecord();
    }
    if (m_wave.m_bMonitoring) {
        Stop();
        WaitWithMessages(m_sizes.m_nRestartWaitMs);
        ToggleMonitor();
    }
}

BOOL CQuorvelObj::OnClose()
{
    m_nSaveOutcome = 0;
    const int stopped = Stop();
    const int outcome = m_nSaveOutcome;
    if (stopped == 1)
        WaitWithMessages(kCloseWaitMs);
    // A recording ended here has had its question: its answer decides, and is not asked again.
    if (outcome != 0)
        return outcome > 0;
    return QuerySaveRecording();
}

void CQuorvelObj::StopForQuit()
{
    m_bQuitting = TRUE;
    Stop();
    m_bQuitting = FALSE;
}

// The calibration command: the panes arranged for it, monitoring under the calibration dialog,
// and the values the dialog derived stored in the frame set after OK.
#include "app/QuorvelObj.h"

#include "app/QuorvelView.h"
#include "app/dialogs/CorrectDlg.h"

void CQuorvelObj::Calibrate()
{
    // Only from idle: the command monitors itself.
    if (DeviceRunning())
        return;
    CCorrectDlg dlg(m_pView ? m_pView->window() : nullptr);
    CFrameSet& f = m_frames;
    for (int ch = 0; ch < 2; ++ch) {
        dlg.m_nTimeConst[ch] = CLevelMeter::IndexFromResponseTime(f.m_dTimeConst[ch]);
        dlg.m_dCorrectConst[ch] = f.m_dCorrectConst[ch];
        dlg.m_dSignalDB[ch] = f.m_dSignalDB[ch];
        dlg.m_dDBConst[ch] = f.DBConst[ch];
    }
    dlg.m_pObj = this;

    // Waveform above on a fixed -100..100, both channels, the power spectrum below.
    f.WaitDrawThread();
    m_nSavedWaveAuto = f.WaveAutoScaleFlg;
    m_nSavedWave16Min = f.Wave16Min;
    m_nSavedWave16Max = f.Wave16Max;
    WaveDspSettings fixedScale = f;
    fixedScale.Wave16Min = -100;
    fixedScale.Wave16Max = 100;
    fixedScale.WaveAutoScaleFlg = 0;
    f.SetGroup(fixedScale);
    f.SetFrameMode(2);
    f.SetChMode(2);
    f.m_nSelectFrame = 1;
    f.SetFrameKind(0, FRAME_WAVE);
    m_wave.ForgetHandedBlocks();
    ShowPowerSpectrum();  // the selected lower pane, holds and averages afresh

    ToggleMonitor();
    // A monitoring that did not start has shown why: no dialog, only the restore below.
    if (m_wave.m_bMonitoring && dlg.DoModal() == IDOK) {
        // The monitoring still draws: the dB constants are read by its passes.
        f.WaitDrawThread();
        for (int ch = 0; ch < 2; ++ch)
            f.SetCalibration(ch, CLevelMeter::ResponseTimeFromIndex(dlg.m_nTimeConst[ch]), dlg.m_dCorrectConst[ch],
                             dlg.m_dSignalDB[ch], dlg.m_dDBConst[ch]);
    }
    Stop();
    f.WaitDrawThread();
    WaveDspSettings restored = f;
    restored.Wave16Min = m_nSavedWave16Min;
    restored.Wave16Max = m_nSavedWave16Max;
    restored.WaveAutoScaleFlg = m_nSavedWaveAuto;
    f.SetGroup(restored);
}

// The Settings command: the settings record, its two copies, the sheet and the restart of a
// capture whose format or FFT size changed.
#include "app/QuorvelObj.h"

#include "app/SettingData.h"
#include "app/dialogs/ColorSetPage.h"
#include "app/dialogs/FFT3DPage.h"
#include "app/dialogs/FFTDetail.h"
#include "app/dialogs/FFTParam.h"
#include "app/dialogs/LumidorSheet.h"
#include "app/dialogs/MeasTimePage.h"
#include "app/dialogs/RecPropertyPage.h"
#include "app/dialogs/TranFuncPage.h"
#include "app/dialogs/WaveDspPage.h"
#include "app/dialogs/WaveletPage.h"
#include "platform/Profile.h"
#include "ui/CommonUi.h"

#include <algorithm>

namespace {

constexpr UINT kSheetCaption = 41460;
constexpr int kMaxBlockSamplesFor3D = 131072;
enum { kKindWave = 0, kKindPower = 1, kKind3D = 3, kKindMap = 4 };

int ZoomIndex(int nDepth) { return std::clamp(nDepth, 0, FRAME_ZOOM_LEVELS - 1); }

}  // namespace

void CQuorvelObj::GetSettings(SettingData& d) const
{
    const CFrameSet& f = m_frames;
    d.BufferFlag = m_wave.m_nBuf[CWaveWnd::kBufFlag];
    d.Sampling = m_nSampling;
    d.Bit = m_nBit;
    d.StereoFlg = m_nStereo;
    d.TempFileName2 = NextTempWave();
    GroupOf<WaveDspSettings>(d) = f;
    GroupOf<ColorSettings>(d) = f;
    GroupOf<FFTParamSettings>(d) = f;
    GroupOf<FFTDetailSettings>(d) = f;
    GroupOf<WaveletSettings>(d) = f;
    GroupOf<FFT3DSpecSettings>(d) = f;
    GroupOf<TranFuncSettings>(d) = f;
    d.WaveRange2 = f.m_dWaveRange[ZoomIndex(f.m_nZoomDepth)];
    d.FreqMax = f.FreqMax[ZoomIndex(f.m_nFreqZoomDepth)];
    d.FreqMin = f.FreqMin[ZoomIndex(f.m_nFreqZoomDepth)];
    for (int i = 0; i < FRAME_OVERLAYS; ++i)
        d.OverlayColor[i] = f.m_overlays[i].color;
    d.DspFont = f.m_dspFont;
}

void CQuorvelObj::SetSettings(const SettingData& d)
{
    CFrameSet& f = m_frames;
    f.WaitDrawThread();
    // 1. The FFT size and the capture time it gives.
    m_wave.m_nBuf[CWaveWnd::kBufFlag] = d.BufferFlag;
    SetCaptureTime(d.BufferFlag);
    // 2, 3. The capture settings; a capture builds its format from them when it starts.
    m_nSampling = d.Sampling;
    m_nBit = d.Bit;
    m_nStereo = d.StereoFlg;
    // While the recording file holds a take (a recording runs, or it is unsaved), the save
    // question must still find it there: the new target waits for the next recording.
    if (m_wave.m_bRecording || m_bUnsaved) {
        m_strNextTempWave = d.TempFileName2 == m_strTempWave ? std::string() : d.TempFileName2;
    } else {
        m_strTempWave = d.TempFileName2;
        m_strNextTempWave.clear();
    }
    // 4, 5. The waveform settings and the time range of the current zoom depth.
    f.SetGroup<WaveDspSettings>(d);
    f.SetWaveRange(ZoomIndex(f.m_nZoomDepth), d.WaveFitFlg ? f.m_nCaptureMs / 1000.0 : d.WaveRange2);
    // 6. Colours and the header font.
    f.SetGroup<ColorSettings>(d);
    f.SetHeaderFont(d.DspFont);
    f.SetOverlayColors(d.OverlayColor);
    // 7. The frequency range of the current zoom level, then the rest.
    f.SetFreqRange(f.m_nFreqZoomDepth, d.FreqMin, d.FreqMax);
    f.SetGroup<FFTParamSettings>(d);
    f.SetGroup<FFTDetailSettings>(d);
    f.SetGroup<WaveletSettings>(d);
    f.SetGroup<FFT3DSpecSettings>(d);
    f.SetGroup<TranFuncSettings>(d);
}

BOOL CQuorvelObj::RunSettingsSheet(int& nPage, SettingData& d)
{
    CLumidorSheet sheet(kSheetCaption, nullptr, nPage);
    d.pBufferFlag = &sheet.m_pMeasTime->BufferFlag;
    CSettingsPage* const loadOrder[] = {sheet.m_pRec,     sheet.m_pWaveDsp,  sheet.m_pMeasTime,
                                        sheet.m_pColor,   sheet.m_pFFTParam, sheet.m_pFFTDetail,
                                        sheet.m_pWavelet, sheet.m_pFFT3D,    sheet.m_pTranFunc};
    for (CSettingsPage* page : loadOrder)
        page->LoadSettings(d);
    BOOL bOk = FALSE;
    if (sheet.exec() == QDialog::Accepted) {
        CSettingsPage* const saveOrder[] = {sheet.m_pRec,       sheet.m_pWaveDsp,  sheet.m_pMeasTime,
                                            sheet.m_pWavelet,   sheet.m_pColor,    sheet.m_pFFTParam,
                                            sheet.m_pFFTDetail, sheet.m_pFFT3D,    sheet.m_pTranFunc};
        for (CSettingsPage* page : saveOrder)
            page->SaveSettings(d);
        bOk = TRUE;
    }
    nPage = sheet.m_nActiveIndex;
    d.pBufferFlag = nullptr;  // the page goes with the sheet
    return bOk;
}

void CQuorvelObj::TakeNextTempWave()
{
    if (m_strNextTempWave.empty())
        return;
    m_strTempWave = m_strNextTempWave;
    m_strNextTempWave.clear();
}

void CQuorvelObj::PrepareCaptureTiming()
{
    // Only the wait is wanted here: the frame set's capture time stays as it is.
    int nCaptureMs = m_frames.m_nCaptureMs;
    m_sizes.PrepareCaptureTiming(m_wave.m_nBuf[CWaveWnd::kBufFlag], m_nStereo, m_nSampling, m_nBit, nCaptureMs);
}

void CQuorvelObj::EditSettings()
{
    int nPage = GetProfileInt("Param", "PropertyID", 0);
    SettingData data;
    GetSettings(data);
    PrepareCaptureTiming();
    if (RunSettingsSheet(nPage, data)) {
        m_bDrawn = 0;
        SetSettings(data);
        m_wave.PrepareBuffers(CWaveWnd::kOut);
        m_wave.PrepareBuffers(CWaveWnd::kIn);
        // The 3-D and time-frequency panes cannot take blocks this long.
        if (m_sizes.m_nBlockSamples > kMaxBlockSamplesFor3D) {
            const int* kind = m_frames.m_nFrameKind;
            for (int pane = 0; pane < 2; ++pane) {
                if (kind[pane] == kKind3D || kind[pane] == kKindMap)
                    m_frames.SetFrameKind(pane, kind[1 - pane] == kKindWave ? kKindPower : kKindWave);
            }
        }
        ResetMeters();
        Redraw();
        RestartCaptureIfChanged();
    }
    WriteProfileInt("Param", "PropertyID", nPage);
}

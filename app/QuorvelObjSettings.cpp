// The Settings command: the settings record, its two copies, the sheet and the restart of a
// capture whose format or FFT size changed.
#include "app/QuorvelObj.h"

#include "app/SettingData.h"
#include "app/dialogs/ColorSetPage.h"
#include "app/dialogs/FFT3DSpecPage.h"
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
    d.WaveAutoScaleFlg = f.WaveAutoScaleFlg;
    d.WaveFitFlg = f.WaveFitFlg;
    d.AbsTimeFlg = f.AbsTimeFlg;
    d.WaveRange2 = f.m_dWaveRange[ZoomIndex(f.m_nZoomDepth)];
    d.Wave16Max = f.Wave16Max;
    d.Wave16Min = f.Wave16Min;
    d.FreqMax = f.FreqMax[ZoomIndex(f.m_nFreqZoomDepth)];
    d.FreqMin = f.FreqMin[ZoomIndex(f.m_nFreqZoomDepth)];
    d.AutoScale = f.AutoScale;
    d.LinearMin = f.LinearMin;
    d.LinearMax = f.LinearMax;
    d.LogMin = f.LogMin;
    d.LogMax = f.LogMax;
    d.XDsp = f.XDsp;
    d.YDsp = f.YDsp;
    d.DBConst0 = f.DBConst[0];
    d.DBConst1 = f.DBConst[1];
    d.Graph = f.Graph;
    d.WinFunc = f.WinFunc;
    d.Zero = f.Zero;
    d.AppColor = f.AppColor;
    d.FrameColor = f.FrameColor;
    d.BaseColor = f.BaseColor;
    d.SpecColor = f.SpecColor;
    d.SpecColor2 = f.SpecColor2;
    d.SpecColor3 = f.SpecColor3;
    d.PeakColor = f.PeakColor;
    for (int i = 0; i < FRAME_OVERLAYS; ++i)
        d.OverlayColor[i] = f.m_overlays[i].color;
    d.DspFont = f.m_dspFont;
    d.Wavelet = f.Wavelet;
    d.CommonScaleFlg = f.CommonScaleFlg;
    d.StartLevel = f.StartLevel;
    d.EndLevel = f.EndLevel;
    d.GraphMethod = f.GraphMethod;
    d.dTotalMax = f.dTotalMax;
    d.dTotalMin = f.dTotalMin;
    d.dWaveletMax = f.dWaveletMax;
    d.dWaveletMin = f.dWaveletMin;
    d.bAutoWaveletScaleFlg = f.bAutoWaveletScaleFlg;
    d.n3DMapTime = f.n3DMapTime;
    d.n3DSpecTime = f.n3DSpecTime;
    d.n3DFreqTime = f.n3DFreqTime;
    d.n3DOctTime = f.n3DOctTime;
    d.n3DDirection = f.n3DDirection;
    d.NoOfPeak = f.NoOfPeak;
    d.PeakPick = f.PeakPick;
    d.HarmonicTime = f.HarmonicTime;
    d.HarmonicCursor = f.HarmonicCursor;
    d.PeakLevel = f.PeakLevel;
    d.bHoldFlag = f.bHoldFlag;
    d.bHoldAllFlag = f.bHoldAllFlag;
    d.bHoldFlag2 = f.bHoldFlag2;
    d.bHoldAllFlag2 = f.bHoldAllFlag2;
    d.nHoldTime = f.nHoldTime;
    d.nHoldTime2 = f.nHoldTime2;
    d.nAverage = f.nAverage;
    d.nNoOfAve = f.nNoOfAve;
    d.TransAveMugen = f.TransAveMugen;
    d.TransAveNo = f.TransAveNo;
    d.TransDBConst = f.TransDBConst;
    d.TransYAuto = f.TransYAuto;
    d.TransYMax = f.TransYMax;
    d.TransYMin = f.TransYMin;
    d.TransChFlg = f.TransChFlg;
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
    f.WaveAutoScaleFlg = d.WaveAutoScaleFlg;
    f.SetWaveFit(d.WaveFitFlg);
    f.AbsTimeFlg = d.AbsTimeFlg;
    f.SetWaveRange(ZoomIndex(f.m_nZoomDepth), d.WaveFitFlg ? f.m_nCaptureMs / 1000.0 : d.WaveRange2);
    // 6.
    f.Wave16Max = d.Wave16Max;
    f.Wave16Min = d.Wave16Min;
    f.AppColor = d.AppColor;
    f.FrameColor = d.FrameColor;
    f.BaseColor = d.BaseColor;
    f.SpecColor = d.SpecColor;
    f.SpecColor2 = d.SpecColor2;
    f.SpecColor3 = d.SpecColor3;
    f.PeakColor = d.PeakColor;
    f.m_dspFont = d.DspFont;
    for (int i = 0; i < FRAME_OVERLAYS; ++i)
        f.m_overlays[i].color = d.OverlayColor[i];
    // 7. The frequency range of the current zoom level, then the rest.
    f.FreqMax[ZoomIndex(f.m_nFreqZoomDepth)] = d.FreqMax;
    f.FreqMin[ZoomIndex(f.m_nFreqZoomDepth)] = d.FreqMin;
    f.AutoScale = d.AutoScale;
    f.LinearMin = d.LinearMin;
    f.LinearMax = d.LinearMax;
    f.LogMin = d.LogMin;
    f.LogMax = d.LogMax;
    f.XDsp = d.XDsp;
    f.YDsp = d.YDsp;
    f.DBConst[0] = d.DBConst0;
    f.DBConst[1] = d.DBConst1;
    f.Graph = d.Graph;
    f.WinFunc = d.WinFunc;
    f.Zero = d.Zero;
    f.Wavelet = d.Wavelet;
    f.CommonScaleFlg = d.CommonScaleFlg;
    f.StartLevel = d.StartLevel;
    f.EndLevel = d.EndLevel;
    f.GraphMethod = d.GraphMethod;
    f.dTotalMax = d.dTotalMax;
    f.dTotalMin = d.dTotalMin;
    f.dWaveletMax = d.dWaveletMax;
    f.dWaveletMin = d.dWaveletMin;
    f.bAutoWaveletScaleFlg = d.bAutoWaveletScaleFlg;
    f.n3DMapTime = d.n3DMapTime;
    f.n3DSpecTime = d.n3DSpecTime;
    f.n3DFreqTime = d.n3DFreqTime;
    f.n3DOctTime = d.n3DOctTime;
    f.n3DDirection = d.n3DDirection;
    f.NoOfPeak = d.NoOfPeak;
    f.PeakPick = d.PeakPick;
    f.HarmonicTime = d.HarmonicTime;
    f.HarmonicCursor = d.HarmonicCursor;
    f.PeakLevel = d.PeakLevel;
    f.bHoldFlag = d.bHoldFlag;
    f.bHoldAllFlag = d.bHoldAllFlag;
    f.bHoldFlag2 = d.bHoldFlag2;
    f.bHoldAllFlag2 = d.bHoldAllFlag2;
    f.nHoldTime = d.nHoldTime;
    f.nHoldTime2 = d.nHoldTime2;
    f.nAverage = d.nAverage;
    f.nNoOfAve = d.nNoOfAve;
    f.TransAveMugen = d.TransAveMugen;
    f.TransAveNo = d.TransAveNo;
    f.TransDBConst = d.TransDBConst;
    f.TransYAuto = d.TransYAuto;
    f.TransYMax = d.TransYMax;
    f.TransYMin = d.TransYMin;
    f.TransChFlg = d.TransChFlg;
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
            int* kind = m_frames.m_nFrameKind;
            for (int pane = 0; pane < 2; ++pane) {
                if (kind[pane] == kKind3D || kind[pane] == kKindMap)
                    kind[pane] = kind[1 - pane] == kKindWave ? kKindPower : kKindWave;
            }
        }
        ResetMeters();
        Redraw();
        RestartCaptureIfChanged();
    }
    WriteProfileInt("Param", "PropertyID", nPage);
}

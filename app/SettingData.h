// SettingData: every setting the settings sheet edits, copied out of the controller, the frame
// set and the audio window before the sheet opens and applied after OK. The fields carry the
// names of the profile keys the same values are stored under (a leading digit becomes "n").
#pragma once

#include "analysis/FontRecord.h"
#include "common/WinTypes.h"

#include <string>

struct SettingData {
    int* pBufferFlag = nullptr;  // the FFT-size page's live choice while the sheet is open
    int BufferFlag = 0;
    int Sampling = 44100;
    int Bit = 16;
    int StereoFlg = 1;
    std::string TempFileName2;
    int WaveAutoScaleFlg = 0;
    int WaveFitFlg = 0;
    int AbsTimeFlg = 0;
    double WaveRange2 = 0.0;
    int Wave16Max = 0;
    int Wave16Min = 0;
    int FreqMax = 0;
    int FreqMin = 0;
    int AutoScale = 0;
    double LinearMin = 0.0;
    double LinearMax = 0.0;
    double LogMin = 0.0;
    double LogMax = 0.0;
    int XDsp = 0;
    int YDsp = 0;
    double DBConst0 = 0.0;
    double DBConst1 = 0.0;
    int Graph = 0;
    int WinFunc = 0;
    int Zero = 0;
    COLORREF AppColor = 0;
    COLORREF FrameColor = 0;
    COLORREF BaseColor = 0;
    COLORREF SpecColor = 0;
    COLORREF SpecColor2 = 0;
    COLORREF SpecColor3 = 0;
    COLORREF PeakColor = 0;
    COLORREF OverlayColor[8] = {};
    FontRecord DspFont;
    int Wavelet = 0;
    int CommonScaleFlg = 0;
    int StartLevel = 0;
    int EndLevel = 0;
    int GraphMethod = 0;
    double dTotalMax = 0.0;
    double dTotalMin = 0.0;
    double dWaveletMax = 0.0;
    double dWaveletMin = 0.0;
    int bAutoWaveletScaleFlg = 0;
    int n3DMapTime = 0;
    int n3DSpecTime = 0;
    int n3DFreqTime = 0;
    int n3DOctTime = 0;
    int n3DDirection = 0;
    int NoOfPeak = 0;
    int PeakPick = 0;
    int HarmonicTime = 0;
    int HarmonicCursor = 0;
    float PeakLevel = 0.0f;
    // In this order (the frame set keeps the hold time after each pair of flags).
    int bHoldFlag = 0;
    int bHoldAllFlag = 0;
    int bHoldFlag2 = 0;
    int bHoldAllFlag2 = 0;
    int nHoldTime = 0;
    int nHoldTime2 = 0;
    int nAverage = 0;
    int nNoOfAve = 0;
    int TransAveMugen = 0;
    int TransAveNo = 0;
    double TransDBConst = 0.0;
    int TransYAuto = 0;
    float TransYMax = 0.0f;
    float TransYMin = 0.0f;
    int TransChFlg = 0;
};

// The settings of the settings sheet, one plain struct per page. Each struct holds the page's
// values under their profile key names and lists its profile rows (section, key, member, default,
// range) in ProfileRows; the members start at those defaults. The frame set, the settings record
// (SettingData) and each page derive from the structs they hold, so every value has one name in
// all three and a copy between them is one assignment per struct (GroupOf).
//
// ProfileRows calls, for every row, one of
//   rows.Int(section, key, int& member, default, low, high)
//   rows.Real(section, key, double& or float& member, default, low, high)
//   rows.Color(section, key, COLORREF& member, default)
// Values outside low .. high are clamped when loaded; a real that is not a number takes the
// default; a colour is kept within 0x00BBGGRR.
#pragma once

#include "common/PowerMath.h"
#include "common/WinTypes.h"

#include <climits>

// The peak list holds at most this many entries.
constexpr int FRAME_MAX_PEAKS = PEAK_LIST_MAX;

namespace settings {
constexpr int kNoLow = INT_MIN;
constexpr int kNoHigh = INT_MAX;
constexpr double kNoLowReal = -1e300;
constexpr double kNoHighReal = 1e300;
}  // namespace settings

// The waveform page (the time range of the current zoom depth is held apart, as a zoom stack).
struct WaveDspSettings {
    int Wave16Min = -100;
    int Wave16Max = 100;
    int WaveAutoScaleFlg = 0;
    int WaveFitFlg = 0;
    int AbsTimeFlg = 0;

    template <class Rows>
    void ProfileRows(Rows& r)
    {
        r.Int("Param", "Wave16Min", Wave16Min, -100, -100, 100);
        r.Int("Param", "Wave16Max", Wave16Max, 100, -32768, 32768);
        r.Int("Param", "WaveAutoScaleFlg", WaveAutoScaleFlg, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("Param", "WaveFitFlg", WaveFitFlg, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("Param", "AbsTimeFlg", AbsTimeFlg, 0, settings::kNoLow, settings::kNoHigh);
    }
};

// The colour page's display colours (the overlay colours belong to the overlay slots, the
// header font to the font records).
struct ColorSettings {
    COLORREF AppColor = 0x808040;
    COLORREF FrameColor = 0xC0C0C0;
    COLORREF BaseColor = 0x000000;
    COLORREF SpecColor = 0x00FF00;
    COLORREF SpecColor2 = 0x0000FF;
    COLORREF SpecColor3 = 0xFF00FF;
    COLORREF PeakColor = 0x00FFFF;

    template <class Rows>
    void ProfileRows(Rows& r)
    {
        r.Color("Param3", "AppColor", AppColor, 0x808040);
        r.Color("Param3", "FrameColor", FrameColor, 0xC0C0C0);
        r.Color("Param3", "BaseColor", BaseColor, 0x000000);
        r.Color("Param3", "SpecColor", SpecColor, 0x00FF00);
        r.Color("Param3", "SpecColor2", SpecColor2, 0x0000FF);
        r.Color("Param3", "SpecColor3", SpecColor3, 0xFF00FF);
        r.Color("Param3", "PeakColor", PeakColor, 0x00FFFF);
    }
};

// The spectrum scale page (the frequency range of the current zoom level is held apart, as a
// zoom stack).
struct FFTParamSettings {
    int AutoScale = 0;
    double LinearMin = 0.0;
    double LinearMax = 10.0;
    double LogMin = 0.0;
    double LogMax = 100.0;
    int XDsp = 0;
    int YDsp = 1;
    double DBConst[2] = {1e-5, 1e-5};
    int Graph = 0;

    template <class Rows>
    void ProfileRows(Rows& r)
    {
        r.Int("FFTPara", "AutoScale", AutoScale, 0, settings::kNoLow, settings::kNoHigh);
        r.Real("FFTPara", "LinearMin", LinearMin, 0.0, settings::kNoLowReal, settings::kNoHighReal);
        r.Real("FFTPara", "LinearMax", LinearMax, 10.0, settings::kNoLowReal, settings::kNoHighReal);
        r.Real("FFTPara", "LogMin", LogMin, 0.0, settings::kNoLowReal, settings::kNoHighReal);
        r.Real("FFTPara", "LogMax", LogMax, 100.0, settings::kNoLowReal, settings::kNoHighReal);
        r.Int("FFTPara", "XDsp", XDsp, 0, 0, 2);
        r.Int("FFTPara", "YDsp", YDsp, 1, settings::kNoLow, settings::kNoHigh);
        r.Real("FFTPara", "DBConst0", DBConst[0], 1e-5, 1e-8, 10000.0);
        r.Real("FFTPara", "DBConst1", DBConst[1], 1e-5, 1e-8, 10000.0);
        r.Int("FFTPara", "Graph", Graph, 0, 0, 3);
    }
};

// The spectrum analysis page: window, zero fill, peaks, harmonics, holds and averaging.
struct FFTDetailSettings {
    int WinFunc = 0;
    int Zero = 0;
    int PeakPick = 0;
    int NoOfPeak = 10;
    int HarmonicCursor = 0;
    int HarmonicTime = 5;
    int bHoldFlag = 1;
    int bHoldAllFlag = 1;
    int nHoldTime = 10;
    int bHoldFlag2 = 1;
    int bHoldAllFlag2 = 1;
    int nHoldTime2 = 10;
    int nAverage = 0;
    int nNoOfAve = 8;
    float PeakLevel = 20.0f;

    template <class Rows>
    void ProfileRows(Rows& r)
    {
        r.Int("FFTPara", "WinFunc", WinFunc, 0, 0, 4);
        r.Int("FFTPara", "Zero", Zero, 0, 0, 2);
        r.Int("FFTPara", "NoOfPeak", NoOfPeak, 10, 1, FRAME_MAX_PEAKS);
        r.Real("FFTPara", "PeakLevel", PeakLevel, 20.0, 0.1, 100.0);
        r.Int("FFTPara", "PeakPick", PeakPick, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("FFTPara", "HarmonicCursor", HarmonicCursor, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("FFTPara", "HarmonicTime", HarmonicTime, 5, 2, 100);
        r.Int("FFTPara", "bHoldFlag", bHoldFlag, 1, settings::kNoLow, settings::kNoHigh);
        r.Int("FFTPara", "bHoldAllFlag", bHoldAllFlag, 1, settings::kNoLow, settings::kNoHigh);
        r.Int("FFTPara", "nHoldTime", nHoldTime, 10, 1, 100);
        r.Int("FFTPara", "bHoldFlag2", bHoldFlag2, 1, settings::kNoLow, settings::kNoHigh);
        r.Int("FFTPara", "bHoldAllFlag2", bHoldAllFlag2, 1, settings::kNoLow, settings::kNoHigh);
        r.Int("FFTPara", "nHoldTime2", nHoldTime2, 10, 1, 100);
        r.Int("FFTPara", "nAverage", nAverage, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("FFTPara", "nNoOfAve", nNoOfAve, 8, 1, 10000);
    }
};

// The wavelet page. The loader puts StartLevel and EndLevel in order after reading them.
struct WaveletSettings {
    int Wavelet = 0;
    int CommonScaleFlg = 0;
    int StartLevel = 1;
    int EndLevel = 15;
    int GraphMethod = 1;
    double dTotalMax = 100.0;
    double dTotalMin = -100.0;
    double dWaveletMax = 100.0;
    double dWaveletMin = -100.0;
    int bAutoWaveletScaleFlg = 1;

    template <class Rows>
    void ProfileRows(Rows& r)
    {
        r.Int("DrawWavelet", "StartLevel", StartLevel, 1, 1, 15);
        r.Int("DrawWavelet", "EndLevel", EndLevel, 15, 1, 15);
        r.Int("DrawWavelet", "GraphMethod", GraphMethod, 1, settings::kNoLow, settings::kNoHigh);
        r.Int("DrawWavelet", "Wavelet", Wavelet, 0, 0, 16);
        r.Int("DrawWavelet", "CommonScaleFlg", CommonScaleFlg, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("DrawWavelet", "bAutoWaveletScaleFlg", bAutoWaveletScaleFlg, 1, settings::kNoLow,
              settings::kNoHigh);
        r.Real("DrawWavelet", "dTotalMax", dTotalMax, 100.0, -100.0, 100.0);
        r.Real("DrawWavelet", "dTotalMin", dTotalMin, -100.0, -100.0, 100.0);
        r.Real("DrawWavelet", "dWaveletMax", dWaveletMax, 100.0, -1000.0, 1000.0);
        r.Real("DrawWavelet", "dWaveletMin", dWaveletMin, -100.0, -1000.0, 1000.0);
    }
};

// The 3-D and time-frequency page: the time spans of the views (keys "3DMapTime", "3DSpecTime",
// "3DFreqTime", "3DOctTime") and the slant direction ("3DDirection").
struct FFT3DSpecSettings {
    int n3DMapTime = 200;
    int n3DSpecTime = 200;
    int n3DFreqTime = 100;
    int n3DOctTime = 200;
    int n3DDirection = 1;

    template <class Rows>
    void ProfileRows(Rows& r)
    {
        r.Int("Param", "3DSpecTime", n3DSpecTime, 200, 20, 1000);
        r.Int("Param", "3DFreqTime", n3DFreqTime, 100, 20, 1000);
        r.Int("Param", "3DMapTime", n3DMapTime, 200, 20, 1000);
        r.Int("Param", "3DOctTime", n3DOctTime, 200, 20, 1000);
        r.Int("Param", "3DDirection", n3DDirection, 1, settings::kNoLow, settings::kNoHigh);
    }
};

// The transfer-function page.
struct TranFuncSettings {
    int TransAveMugen = 0;
    int TransAveNo = 100;
    double TransDBConst = 1.0;
    int TransYAuto = 0;
    float TransYMax = 20.0f;
    float TransYMin = -40.0f;
    int TransChFlg = 0;

    template <class Rows>
    void ProfileRows(Rows& r)
    {
        r.Int("Param", "TransAveMugen", TransAveMugen, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("Param", "TransAveNo", TransAveNo, 100, 0, 100000);
        r.Int("Param", "TransYAuto", TransYAuto, 0, settings::kNoLow, settings::kNoHigh);
        r.Int("TransFunc", "TransChFlg", TransChFlg, 0, settings::kNoLow, settings::kNoHigh);
        r.Real("TransFunc", "TransDBConst", TransDBConst, 1.0, 1e-10, 1e10);
        r.Real("TransFunc", "TransYMax", TransYMax, 20.0, -1000.0, 1000.0);
        r.Real("TransFunc", "TransYMin", TransYMin, -40.0, -1000.0, 1000.0);
    }
};

// The group G of a holder that derives from it: `GroupOf<FFTParamSettings>(data) = frames;`
// copies the page's values of the frame set into the settings record.
template <class G, class Holder>
G& GroupOf(Holder& holder)
{
    return holder;
}
template <class G, class Holder>
const G& GroupOf(const Holder& holder)
{
    return holder;
}

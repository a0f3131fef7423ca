// The frame set's profile sections: "Param", "Param3", "FFTPara", "DrawWavelet", "Correct",
// "TransFunc" and the two font sections.
#include "analysis/FrameSet.h"

#include "analysis/FrameSetSupport.h"
#include "platform/Profile.h"
#include "ui/CommonUi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

const COLORREF kOverlayColors[FRAME_OVERLAYS] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                                 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0xC8C8C8};

// Integer settings, with the range that the settings pages produce where a value indexes a
// fixed table; values outside it are clamped when loaded.
struct IntKey {
    const char* section;
    const char* key;
    int* value;
    int defaultValue;
    int low = INT_MIN;
    int high = INT_MAX;
};

// A stored colour within the 24 bits of 0x00BBGGRR (the colour page gives nothing else).
COLORREF ClampColor(int stored) { return COLORREF(std::clamp(stored, 0, 0xFFFFFF)); }

struct ColorKey {
    const char* section;
    std::string key;
    COLORREF* value;
    COLORREF defaultValue;
};

// Doubles, and floats held from doubles, with the range the settings pages accept; values
// outside it are clamped when loaded and a value that is not a number takes the default.
struct RealKey {
    const char* section;
    const char* key;
    double* value;
    float* floatValue;
    double defaultValue;
    double low = -1e300;
    double high = 1e300;
};

std::vector<IntKey> IntKeys(CFrameSet& f)
{
    return {
        {"Param", "Wave16Min", &f.Wave16Min, -100, -100, 100},
        {"Param", "Wave16Max", &f.Wave16Max, 100, -32768, 32768},
        {"Param", "WaveAutoScaleFlg", &f.WaveAutoScaleFlg, 0},
        {"Param", "WaveFitFlg", &f.WaveFitFlg, 0},
        {"Param", "AbsTimeFlg", &f.AbsTimeFlg, 0},
        {"Param", "3DSpecTime", &f.n3DSpecTime, 200, 20, 1000},
        {"Param", "3DFreqTime", &f.n3DFreqTime, 100, 20, 1000},
        {"Param", "3DMapTime", &f.n3DMapTime, 200, 20, 1000},
        {"Param", "3DOctTime", &f.n3DOctTime, 200, 20, 1000},
        {"Param", "3DDirection", &f.n3DDirection, 1},
        {"Param", "ChMode", &f.m_nChMode, 2, 0, 3},
        {"Param", "ActiveCh", &f.m_nActiveCh, 0, 0, 1},
        {"Param", "TransAveMugen", &f.TransAveMugen, 0},
        {"Param", "TransAveNo", &f.TransAveNo, 100, 0, 100000},
        {"Param", "TransYAuto", &f.TransYAuto, 0},
        {"Param3", "FrameMode", &f.m_nFrameMode, 2, 0, 3},
        {"Param3", "SelectFrame", &f.m_nSelectFrame, 0, 0, 1},
        {"Param3", "FrameKind0", &f.m_nFrameKind[0], 0, 0, FRAME_KINDS - 1},
        {"Param3", "FrameKind1", &f.m_nFrameKind[1], 1, 0, FRAME_KINDS - 1},
        {"FFTPara", "FreqMax", &f.FreqMax[0], 96000, 0, 100000},
        {"FFTPara", "FreqMin", &f.FreqMin[0], 0, 0, 100000},
        {"FFTPara", "AutoScale", &f.AutoScale, 0},
        {"FFTPara", "XDsp", &f.XDsp, 0, 0, 2},
        {"FFTPara", "YDsp", &f.YDsp, 1},
        {"FFTPara", "Graph", &f.Graph, 0, 0, 3},
        {"FFTPara", "WinFunc", &f.WinFunc, 0, 0, 4},
        {"FFTPara", "Zero", &f.Zero, 0, 0, 2},
        {"FFTPara", "NoOfPeak", &f.NoOfPeak, 10, 1, FRAME_MAX_PEAKS},
        {"FFTPara", "PeakPick", &f.PeakPick, 0},
        {"FFTPara", "HarmonicCursor", &f.HarmonicCursor, 0},
        {"FFTPara", "HarmonicTime", &f.HarmonicTime, 5, 2, 100},
        {"FFTPara", "bHoldFlag", &f.bHoldFlag, 1},
        {"FFTPara", "bHoldAllFlag", &f.bHoldAllFlag, 1},
        {"FFTPara", "nHoldTime", &f.nHoldTime, 10, 1, 100},
        {"FFTPara", "bHoldFlag2", &f.bHoldFlag2, 1},
        {"FFTPara", "bHoldAllFlag2", &f.bHoldAllFlag2, 1},
        {"FFTPara", "nHoldTime2", &f.nHoldTime2, 10, 1, 100},
        {"FFTPara", "nAverage", &f.nAverage, 0},
        {"FFTPara", "nNoOfAve", &f.nNoOfAve, 8, 1, 10000},
        {"FFTPara", "nMeasureTime", &f.nMeasureTime, 10},
        {"DrawWavelet", "StartLevel", &f.StartLevel, 1, 1, 15},
        {"DrawWavelet", "EndLevel", &f.EndLevel, 15, 1, 15},
        {"DrawWavelet", "GraphMethod", &f.GraphMethod, 1},
        {"DrawWavelet", "Wavelet", &f.Wavelet, 0, 0, 16},
        {"DrawWavelet", "CommonScaleFlg", &f.CommonScaleFlg, 0},
        {"DrawWavelet", "bAutoWaveletScaleFlg", &f.bAutoWaveletScaleFlg, 1},
        {"TransFunc", "TransChFlg", &f.TransChFlg, 0},
    };
}

std::vector<ColorKey> ColorKeys(CFrameSet& f)
{
    std::vector<ColorKey> keys = {
        {"Param3", "AppColor", &f.AppColor, 0x808040},
        {"Param3", "FrameColor", &f.FrameColor, 0xC0C0C0},
        {"Param3", "BaseColor", &f.BaseColor, 0x000000},
        {"Param3", "SpecColor", &f.SpecColor, 0x00FF00},
        {"Param3", "SpecColor2", &f.SpecColor2, 0x0000FF},
        {"Param3", "SpecColor3", &f.SpecColor3, 0xFF00FF},
        {"Param3", "PeakColor", &f.PeakColor, 0x00FFFF},
    };
    for (int i = 0; i < FRAME_OVERLAYS; ++i)
        keys.push_back({"Param3", "OVERLAY" + std::to_string(i), &f.m_overlays[i].color, kOverlayColors[i]});
    return keys;
}

std::vector<RealKey> RealKeys(CFrameSet& f)
{
    return {
        {"Param", "WaveRange2", &f.m_dWaveRange[0], nullptr, 10.0},
        {"FFTPara", "LinearMin", &f.LinearMin, nullptr, 0.0},
        {"FFTPara", "LinearMax", &f.LinearMax, nullptr, 10.0},
        {"FFTPara", "LogMin", &f.LogMin, nullptr, 0.0},
        {"FFTPara", "LogMax", &f.LogMax, nullptr, 100.0},
        {"FFTPara", "DBConst0", &f.DBConst[0], nullptr, 1e-5, 1e-8, 10000.0},
        {"FFTPara", "DBConst1", &f.DBConst[1], nullptr, 1e-5, 1e-8, 10000.0},
        {"FFTPara", "PeakLevel", nullptr, &f.PeakLevel, 20.0, 0.1, 100.0},
        {"DrawWavelet", "dTotalMax", &f.dTotalMax, nullptr, 100.0, -100.0, 100.0},
        {"DrawWavelet", "dTotalMin", &f.dTotalMin, nullptr, -100.0, -100.0, 100.0},
        {"DrawWavelet", "dWaveletMax", &f.dWaveletMax, nullptr, 100.0, -1000.0, 1000.0},
        {"DrawWavelet", "dWaveletMin", &f.dWaveletMin, nullptr, -100.0, -1000.0, 1000.0},
        // The calibration dialog's ranges: response times 0.125 .. 10 s, correction constants
        // 1e-9 .. 1e9, reference levels -300 .. 300 dB.
        {"Correct", "TimeConst0", &f.m_dTimeConst[0], nullptr, 1.0, 0.125, 10.0},
        {"Correct", "TimeConst1", &f.m_dTimeConst[1], nullptr, 1.0, 0.125, 10.0},
        {"Correct", "CorrectConst0", &f.m_dCorrectConst[0], nullptr, 0.1, 1e-9, 1e9},
        {"Correct", "CorrectConst1", &f.m_dCorrectConst[1], nullptr, 0.1, 1e-9, 1e9},
        {"Correct", "SignalDB0", &f.m_dSignalDB[0], nullptr, 94.0, -300.0, 300.0},
        {"Correct", "SignalDB1", &f.m_dSignalDB[1], nullptr, 94.0, -300.0, 300.0},
        {"TransFunc", "TransDBConst", &f.TransDBConst, nullptr, 1.0, 1e-10, 1e10},
        {"TransFunc", "TransYMax", nullptr, &f.TransYMax, 20.0, -1000.0, 1000.0},
        {"TransFunc", "TransYMin", nullptr, &f.TransYMin, -40.0, -1000.0, 1000.0},
    };
}

}  // namespace

void CFrameSet::LoadProfile()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_fHoldCheckValue = 1.0f;
    m_nZoomDepth = 0;
    m_nFreqZoomDepth = 0;

    for (const IntKey& k : IntKeys(*this))
        *k.value = std::clamp(GetProfileInt(k.section, k.key, k.defaultValue), k.low, k.high);
    if (StartLevel > EndLevel)
        std::swap(StartLevel, EndLevel);

    for (const ColorKey& k : ColorKeys(*this))
        *k.value = ClampColor(GetProfileInt(k.section, k.key.c_str(), int(k.defaultValue)));

    for (const RealKey& k : RealKeys(*this)) {
        double v = GetProfileDouble(k.section, k.key, k.defaultValue);
        v = std::isnan(v) ? k.defaultValue : std::clamp(v, k.low, k.high);
        if (k.value)
            *k.value = v;
        else
            *k.floatValue = float(v);
    }
    // A waveform range outside 0.1 .. 10 s (or no number at all) is read as 10 s.
    if (!(m_dWaveRange[0] >= 0.1 && m_dWaveRange[0] <= 10.0))
        m_dWaveRange[0] = 10.0;

    LoadFontRecord(m_memFont, "MemFont", 0);
    LoadFontRecord(m_dspFont, "DspFont", 1);
}

void CFrameSet::SaveProfile()
{
    // Level 0 of the zoom stacks is written; a zoom does not outlive the program.
    for (const IntKey& k : IntKeys(*this))
        WriteProfileInt(k.section, k.key, *k.value);
    for (const ColorKey& k : ColorKeys(*this))
        WriteProfileInt(k.section, k.key.c_str(), int(*k.value));
    for (const RealKey& k : RealKeys(*this))
        WriteProfileDouble(k.section, k.key, k.value ? *k.value : double(*k.floatValue));
    WriteProfileInt("Param", "MaxRange", m_nCaptureMs);

    SaveFontRecord(m_memFont, "MemFont");
    SaveFontRecord(m_dspFont, "DspFont");
}

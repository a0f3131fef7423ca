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

// The three tables, filled from the settings groups' rows and the frame set's own rows.
struct Keys {
    std::vector<IntKey> ints;
    std::vector<ColorKey> colors;
    std::vector<RealKey> reals;

    void Int(const char* section, const char* key, int& value, int defaultValue, int low, int high)
    {
        ints.push_back({section, key, &value, defaultValue, low, high});
    }
    void Real(const char* section, const char* key, double& value, double defaultValue, double low,
              double high)
    {
        reals.push_back({section, key, &value, nullptr, defaultValue, low, high});
    }
    void Real(const char* section, const char* key, float& value, double defaultValue, double low,
              double high)
    {
        reals.push_back({section, key, nullptr, &value, defaultValue, low, high});
    }
    void Color(const char* section, const std::string& key, COLORREF& value, COLORREF defaultValue)
    {
        colors.push_back({section, key, &value, defaultValue});
    }
    template <class G>
    void Group(CFrameSet& f)
    {
        GroupOf<G>(f).ProfileRows(*this);
    }
};

Keys AllKeys(CFrameSet& f)
{
    Keys k;
    k.Group<WaveDspSettings>(f);
    k.Group<ColorSettings>(f);
    k.Group<FFTParamSettings>(f);
    k.Group<FFTDetailSettings>(f);
    k.Group<WaveletSettings>(f);
    k.Group<FFT3DSpecSettings>(f);
    k.Group<TranFuncSettings>(f);
    // The menus' state, level 0 of the zoom stacks, the calibration and what no page shows.
    using settings::kNoHigh;
    using settings::kNoLow;
    k.Int("Param", "ChMode", f.m_nChMode, 2, 0, 3);
    k.Int("Param", "ActiveCh", f.m_nActiveCh, 0, 0, 1);
    k.Int("Param3", "FrameMode", f.m_nFrameMode, 2, 0, 3);
    k.Int("Param3", "SelectFrame", f.m_nSelectFrame, 0, 0, 1);
    k.Int("Param3", "FrameKind0", f.m_nFrameKind[0], 0, 0, FRAME_KINDS - 1);
    k.Int("Param3", "FrameKind1", f.m_nFrameKind[1], 1, 0, FRAME_KINDS - 1);
    k.Int("FFTPara", "FreqMax", f.FreqMax[0], 96000, 0, 100000);
    k.Int("FFTPara", "FreqMin", f.FreqMin[0], 0, 0, 100000);
    k.Int("FFTPara", "nMeasureTime", f.nMeasureTime, 10, kNoLow, kNoHigh);
    for (int i = 0; i < FRAME_OVERLAYS; ++i)
        k.Color("Param3", "OVERLAY" + std::to_string(i), f.m_overlays[i].color, kOverlayColors[i]);
    k.Real("Param", "WaveRange2", f.m_dWaveRange[0], 10.0, settings::kNoLowReal, settings::kNoHighReal);
    // The calibration dialog's ranges: response times 0.125 .. 10 s, correction constants
    // 1e-9 .. 1e9, reference levels -300 .. 300 dB.
    for (int ch = 0; ch < 2; ++ch) {
        static const char* const time[] = {"TimeConst0", "TimeConst1"};
        static const char* const correct[] = {"CorrectConst0", "CorrectConst1"};
        static const char* const signal[] = {"SignalDB0", "SignalDB1"};
        k.Real("Correct", time[ch], f.m_dTimeConst[ch], 1.0, 0.125, 10.0);
        k.Real("Correct", correct[ch], f.m_dCorrectConst[ch], 0.1, 1e-9, 1e9);
        k.Real("Correct", signal[ch], f.m_dSignalDB[ch], 94.0, -300.0, 300.0);
    }
    return k;
}

}  // namespace

void CFrameSet::LoadProfile()
{
    MARVOLET_ASSERT_NOT_DRAWING(m_drawThread);
    m_fHoldCheckValue = 1.0f;
    m_nZoomDepth = 0;
    m_nFreqZoomDepth = 0;

    const Keys keys = AllKeys(*this);
    for (const IntKey& k : keys.ints)
        *k.value = std::clamp(GetProfileInt(k.section, k.key, k.defaultValue), k.low, k.high);
    if (StartLevel > EndLevel)
        std::swap(StartLevel, EndLevel);

    for (const ColorKey& k : keys.colors)
        *k.value = ClampColor(GetProfileInt(k.section, k.key.c_str(), int(k.defaultValue)));

    for (const RealKey& k : keys.reals) {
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
    const Keys keys = AllKeys(*this);
    for (const IntKey& k : keys.ints)
        WriteProfileInt(k.section, k.key, *k.value);
    for (const ColorKey& k : keys.colors)
        WriteProfileInt(k.section, k.key.c_str(), int(*k.value));
    for (const RealKey& k : keys.reals)
        WriteProfileDouble(k.section, k.key, k.value ? *k.value : double(*k.floatValue));
    WriteProfileInt("Param", "MaxRange", m_nCaptureMs);

    SaveFontRecord(m_memFont, "MemFont");
    SaveFontRecord(m_dspFont, "DspFont");
}

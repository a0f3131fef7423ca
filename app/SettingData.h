// SettingData: every setting the settings sheet edits, copied out of the controller, the frame
// set and the audio window before the sheet opens and applied after OK. The pages' groups of the
// frame set are bases (analysis/SettingGroups.h), copied whole; the other fields carry the names
// of the profile keys the same values are stored under.
#pragma once

#include "analysis/FontRecord.h"
#include "analysis/SettingGroups.h"
#include "common/WinTypes.h"

#include <string>

struct SettingData : WaveDspSettings,
                     ColorSettings,
                     FFTParamSettings,
                     FFTDetailSettings,
                     WaveletSettings,
                     FFT3DSpecSettings,
                     TranFuncSettings {
    int* pBufferFlag = nullptr;  // the FFT-size page's live choice while the sheet is open
    int BufferFlag = 0;
    int Sampling = 44100;
    int Bit = 16;
    int StereoFlg = 1;
    std::string TempFileName2;
    // The time range of the current zoom depth and the frequency range of the current zoom level.
    double WaveRange2 = 0.0;
    int FreqMax = 0;
    int FreqMin = 0;
    // The overlay slots' colours and the channel-header font.
    COLORREF OverlayColor[8] = {};
    FontRecord DspFont;
};

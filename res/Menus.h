// Popup menu resources: the items of a menu resource's first submenu, by resource id.
#pragma once

#include "platform/PopupMenu.h"

#include <vector>

namespace res {

// Menu resource 1: the spectrum frames' selection menu.
constexpr int IDR_MENU_FREQ_SELECTION = 1;
constexpr UINT ID_FREQ_ZOOM = 32847;    // "ｽﾞｰﾑ(&Z)": zoom into the selected frequencies
constexpr UINT ID_FREQ_CANCEL = 32848;  // "ｷｬﾝｾﾙ(&C)": nothing
// Menu resource 2: the 3-D and time-frequency frames' selection menu.
constexpr int IDR_MENU_TIME_SELECTION = 2;
constexpr UINT ID_TIME_ZOOM = 32849;         // "ｽﾞｰﾑ(&Z)": zoom into the selected times
constexpr UINT ID_TIME_REPEAT_PLAY = 32860;  // "ﾘﾋﾟｰﾄ再生(&R)": repeat play of the selection
constexpr UINT ID_TIME_CANCEL = 32850;       // "ｷｬﾝｾﾙ(&C)": nothing
// Menu resource 157: the waveform frame's selection menu.
constexpr int IDR_MENU_WAVE_SELECTION = 157;
constexpr UINT ID_WAVE_ZOOM = 32842;         // "ｽﾞｰﾑ(&Z)": zoom the waveform into the selection
constexpr UINT ID_WAVE_REPEAT_PLAY = 32844;  // "ﾘﾋﾟｰﾄ再生(&R)": repeat play of the selection
constexpr UINT ID_WAVE_FFT = 32845;          // "&FFT": the selection's spectrum beside it
constexpr UINT ID_WAVE_SAVE_CSV = 32878;     // "CSVに保存(&S)...": the selection as CSV
constexpr UINT ID_WAVE_CANCEL = 32843;       // "ｷｬﾝｾﾙ(&C)": nothing

// The items of the first submenu of the resource, in order; empty for an unknown id.
std::vector<platform::MenuItem> PopupMenuItems(int resourceId);

}  // namespace res

/*
 * Maps a popup menu resource id to its items, each a command id and caption, built fresh on every
 * call. Any id other than the three known resources yields an empty list.
 */
#include "res/Menus.h"

namespace res {

std::vector<platform::MenuItem> PopupMenuItems(int resourceId)
{
    switch (resourceId) {
    case IDR_MENU_FREQ_SELECTION:
        return {{ID_FREQ_ZOOM, "ｽﾞｰﾑ(&Z)"}, {ID_FREQ_CANCEL, "ｷｬﾝｾﾙ(&C)"}};
    case IDR_MENU_TIME_SELECTION:
        return {{ID_TIME_ZOOM, "ｽﾞｰﾑ(&Z)"}, {ID_TIME_REPEAT_PLAY, "ﾘﾋﾟｰﾄ再生(&R)"}, {ID_TIME_CANCEL, "ｷｬﾝｾﾙ(&C)"}};
    case IDR_MENU_WAVE_SELECTION:
        return {{ID_WAVE_ZOOM, "ｽﾞｰﾑ(&Z)"},
                {ID_WAVE_REPEAT_PLAY, "ﾘﾋﾟｰﾄ再生(&R)"},
                {ID_WAVE_FFT, "&FFT"},
                {ID_WAVE_SAVE_CSV, "CSVに保存(&S)..."},
                {ID_WAVE_CANCEL, "ｷｬﾝｾﾙ(&C)"}};
    default:
        return {};
    }
}

}  // namespace res

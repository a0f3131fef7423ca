#include "res/Menus.h"

namespace res {

std::vector<platform::MenuItem> PopupMenuItems(int resourceId)
{
    switch (resourceId) {
    case IDR_MENU_FREQ_SELECTION:
        return {{ID_FREQ_ZOOM, "ｽﾞｰﾑ(&Z)"}, {ID_FREQ_CANCEL, "ｷｬﾝｾﾙ(&C)"}};
    default:
        return {};
    }
}

}  // namespace res

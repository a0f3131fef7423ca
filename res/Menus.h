// Popup menu resources: the items of a menu resource's first submenu, by resource id.
#pragma once

#include "platform/PopupMenu.h"

#include <vector>

namespace res {

// Menu resource 1: the spectrum frames' selection menu.
constexpr int IDR_MENU_FREQ_SELECTION = 1;
constexpr UINT ID_FREQ_ZOOM = 32847;    // "ｽﾞｰﾑ(&Z)": zoom into the selected frequencies
constexpr UINT ID_FREQ_CANCEL = 32848;  // "ｷｬﾝｾﾙ(&C)": nothing

// The items of the first submenu of the resource, in order; empty for an unknown id.
std::vector<platform::MenuItem> PopupMenuItems(int resourceId);

}  // namespace res

// The main window's resources: the command ids, the main menu with its pop-ups, the tool bar's
// buttons, the accelerator keys and the icons (compiled in under ":/icons/").
#pragma once

#include "common/WinTypes.h"

#include <string>
#include <vector>

namespace res {

namespace cmd {
// File
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 32872;
constexpr UINT ID_OPEN_SPECTRUM = 32862;
constexpr UINT ID_SAVE_SPECTRUM = 32852;
constexpr UINT ID_FILE_PAGE_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
constexpr UINT ID_FILE_MRU_FIRST = 57616;
constexpr UINT ID_FILE_MRU_LAST = 57631;
constexpr UINT ID_APP_EXIT = 57665;
// Edit
constexpr UINT ID_COPY_BITMAP = 32806;
constexpr UINT ID_COPY_PICTURE = 32846;
constexpr UINT ID_DIGITAL_FILTER = 32840;
constexpr UINT ID_SAVE_DISPLAYED_RANGE = 32808;
constexpr UINT ID_SAVE_FILTERED_DATA = 32859;
constexpr UINT ID_SAVE_ASCII_SPECTRUM = 32863;
// Play and measurement
constexpr UINT ID_PLAY = 32777;
constexpr UINT ID_REWIND = 32780;
constexpr UINT ID_FAST_FORWARD = 32781;
constexpr UINT ID_REPEAT_PLAY = 32803;
constexpr UINT ID_STOP = 32779;
constexpr UINT ID_PAUSE = 32776;
constexpr UINT ID_PLAY_LEVEL = 32811;
constexpr UINT ID_SOUND_CARD = 32874;
constexpr UINT ID_MONITOR = 32801;
constexpr UINT ID_RECORD = 32773;
constexpr UINT ID_RECORD_LEVEL = 32810;
constexpr UINT ID_CALIBRATE = 32873;
// View
constexpr UINT ID_SELECT_FIRST = 32821;
constexpr UINT ID_SELECT_SECOND = 32822;
constexpr UINT ID_CHANNEL1 = 32868;
constexpr UINT ID_CHANNEL2 = 32869;
constexpr UINT ID_SHOW_WAVE = 32772;
constexpr UINT ID_SHOW_POWER = 32771;
constexpr UINT ID_SHOW_TRANSFER = 32876;
constexpr UINT ID_SHOW_3D = 32794;
constexpr UINT ID_SHOW_TIME_FREQ = 32796;
constexpr UINT ID_LAYOUT_SINGLE = 32839;
constexpr UINT ID_LAYOUT_HORIZONTAL = 32824;
constexpr UINT ID_LAYOUT_VERTICAL = 32823;
constexpr UINT ID_LAYOUT_WAVELET = 32791;
constexpr UINT ID_RESET_SPECTRUM = 32853;
constexpr UINT ID_FONT = 32798;
constexpr UINT ID_SETTINGS = 32789;
constexpr UINT ID_WAVELET_FILTER = 32792;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_PEAK_LIST = 32851;
// Help
constexpr UINT ID_HELP_INDEX = 57666;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_HELP = 57670;
constexpr UINT ID_CONTEXT_HELP = 57669;
// The frames' context menus: res/Menus.h
}  // namespace cmd

// Where the File pop-up lists the recent files (not a command).
constexpr UINT kRecentFilesSlot = 0xFFFF;

struct MenuEntry {
    UINT id = 0;  // 0: a separator
    std::string caption;
};

struct MainPopup {
    std::string caption;
    std::vector<MenuEntry> entries;
};

// Menu 128: the pop-ups in order, each item's caption without the key text.
const std::vector<MainPopup>& MainMenu();
// Tool bar 128: 41 entries, 31 buttons and 10 separators (0).
const std::vector<UINT>& ToolBarButtons();
// Tool bar 132, the position slider bar: Play and Stop.
const std::vector<UINT>& SliderBarButtons();
// Accelerator table 128 (the keys that reach a handler), in QKeySequence's portable form.
struct Accelerator {
    UINT id;
    const char* key;
};
const std::vector<Accelerator>& Accelerators();
// The tip of a button (its menu caption without "&", "..." and the key text).
std::string ToolTip(UINT id);
// The resource path of a command's icon; the program's own icon is ProgramIcon().
std::string IconPath(UINT id);
std::string ProgramIcon();
// Every icon path there is (for checks).
std::vector<std::string> AllIcons();

}  // namespace res

/*
 * Builds the main window's command layout as tables made once, on first call, and kept for the
 * program's life: the menu pop-ups, the tool bar and slider bar ids, and the accelerator keys. An
 * id of 0 is a separator in both the menu and the tool bar lists. ToolTip finds a button's text by
 * searching the menu captions, so a tool bar id gets a tip only from a menu entry or from its one
 * special case. AllIcons derives its icon paths from the tool bar list.
 */
#include "res/MainMenu.h"

#include <algorithm>

namespace res {

using namespace cmd;

const std::vector<MainPopup>& MainMenu()
{
    // ID_STOP, ID_PAUSE and ID_SOUND_CARD each appear in both the Play and the Measure pop-ups,
    // and ToolTip takes the first match, so the Play pop-up's captions name those buttons.
    // kRecentFilesSlot marks where the recent file list goes and has no caption.
    static const std::vector<MainPopup> menu = {
        {"ﾌｧｲﾙ(&F)",
         {{ID_FILE_OPEN, "開く(&O)..."},
          {ID_FILE_SAVE_AS, "名前をつけて保存(&A)..."},
          {0, {}},
          {ID_OPEN_SPECTRUM, "FFTｽﾍﾟｸﾄﾙを開く(&E)..."},
          {ID_SAVE_SPECTRUM, "FFTｽﾍﾟｸﾄﾙを保存(&S)..."},
          {0, {}},
          {ID_FILE_PRINT, "印刷(&P)..."},
          {ID_FILE_PRINT_PREVIEW, "印刷ﾌﾟﾚﾋﾞｭｰ(&V)"},
          {ID_FILE_PAGE_SETUP, "ﾍﾟｰｼﾞ設定(&T)..."},
          {0, {}},
          {kRecentFilesSlot, {}},
          {0, {}},
          {ID_APP_EXIT, "終了(&X)"}}},
        {"編集(&E)",
         {{ID_COPY_BITMAP, "ﾋﾞｯﾄﾏｯﾌﾟとしてｺﾋﾟｰ(&B)"},
          {ID_COPY_PICTURE, "ﾋﾟｸﾁｬｰとしてｺﾋﾟｰ(&P)"},
          {0, {}},
          {ID_DIGITAL_FILTER, "ﾃﾞｼﾞﾀﾙﾌｨﾙﾀｰ(&D)..."},
          {0, {}},
          {ID_SAVE_DISPLAYED_RANGE, "WAVE表示範囲をﾌｧｲﾙに保存(&F)..."},
          {ID_SAVE_FILTERED_DATA, "ﾃﾞｼﾞﾀﾙﾌｨﾙﾀﾘﾝｸﾞﾃﾞｰﾀの保存(&S)..."},
          {ID_SAVE_ASCII_SPECTRUM, "ｽﾍﾟｸﾄﾙを&ASCIIﾌｧｲﾙに保存..."}}},
        {"再生(&P)",
         {{ID_PLAY, "再生(&P)"},
          {ID_REWIND, "巻き戻し(&B)"},
          {ID_FAST_FORWARD, "先送り(&F)"},
          {ID_REPEAT_PLAY, "繰り返し再生(&R)"},
          {0, {}},
          {ID_STOP, "中止(&S)"},
          {ID_PAUSE, "一時停止(&A)"},
          {0, {}},
          {ID_PLAY_LEVEL, "再生ﾚﾍﾞﾙの設定(&L)..."},
          {ID_SOUND_CARD, "再生デバイスの選択..."}}},
        {"測定(&M)",
         {{ID_MONITOR, "ﾓﾆﾀｰ(&M)"},
          {ID_RECORD, "録音(&R)"},
          {ID_STOP, "停止(&S)"},
          {ID_PAUSE, "一時停止(&P)"},
          {0, {}},
          {ID_RECORD_LEVEL, "録音ﾚﾍﾞﾙの設定(&L)..."},
          {ID_SOUND_CARD, "録音デバイスの選択..."},
          {ID_CALIBRATE, "校正(&C)..."}}},
        {"表示(&V)",
         {{ID_SELECT_FIRST, "第一ﾌﾚｰﾑを選択(&F)"},
          {ID_SELECT_SECOND, "第二ﾌﾚｰﾑを選択(&S)"},
          {0, {}},
          {ID_CHANNEL1, "ﾁｬﾝﾈﾙ&1"},
          {ID_CHANNEL2, "ﾁｬﾝﾈﾙ&2"},
          {0, {}},
          {ID_SHOW_WAVE, "WAVE波形表示(&W)"},
          {ID_SHOW_POWER, "ﾊﾟﾜｰｽﾍﾟｸﾄﾙ表示(&F)"},
          {ID_SHOW_TRANSFER, "伝達関数表示(&N)"},
          {ID_SHOW_3D, "FFT三次元波形表示(&3)"},
          {ID_SHOW_TIME_FREQ, "FFT時間周波数ﾁｬｰﾄ(&C)"},
          {0, {}},
          {ID_LAYOUT_SINGLE, "ｼﾝｸﾞﾙﾌﾚｰﾑ(&I)"},
          {ID_LAYOUT_HORIZONTAL, "水平に並べる(&H)"},
          {ID_LAYOUT_VERTICAL, "垂直に並べる(&V)"},
          {ID_LAYOUT_WAVELET, "Wave&let"},
          {0, {}},
          {ID_RESET_SPECTRUM, "ﾊﾟﾜｰｽﾍﾟｸﾄﾙﾘｾｯﾄ(&R)"},
          {ID_FONT, "ﾌｫﾝﾄ(&F)..."},
          {ID_SETTINGS, "設定(&S)..."},
          {ID_WAVELET_FILTER, "W&avelet変換..."},
          {0, {}},
          {ID_VIEW_TOOLBAR, "ﾂｰﾙ ﾊﾞｰ(&T)"},
          {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"},
          {0, {}},
          {ID_PEAK_LIST, "ﾋﾟｰｸﾘｽﾄ(&L)..."}}},
        {"ﾍﾙﾌﾟ(&H)", {{ID_HELP_INDEX, "目次(&I)"}, {0, {}}, {ID_APP_ABOUT, "ﾊﾞｰｼﾞｮﾝ情報(&A)"}}},
    };
    return menu;
}

const std::vector<UINT>& ToolBarButtons()
{
    // AllIcons gives every nonzero id here an icon path, and ToolTip gives it a tip. The zeros are
    // separators and are skipped.
    static const std::vector<UINT> buttons = {
        ID_FILE_OPEN, 0, ID_DIGITAL_FILTER, 0, ID_MONITOR, 0, ID_REPEAT_PLAY, 0,
        ID_RECORD, ID_PLAY, ID_REWIND, ID_FAST_FORWARD, ID_STOP, ID_PAUSE, 0,
        ID_SOUND_CARD, ID_CALIBRATE, ID_RESET_SPECTRUM, ID_SETTINGS, ID_FONT, ID_RECORD_LEVEL, 0,
        ID_SELECT_FIRST, ID_SELECT_SECOND, 0,
        ID_SHOW_WAVE, ID_SHOW_POWER, ID_SHOW_TRANSFER, ID_SHOW_3D, ID_SHOW_TIME_FREQ, 0,
        ID_LAYOUT_SINGLE, ID_LAYOUT_HORIZONTAL, ID_LAYOUT_VERTICAL, ID_LAYOUT_WAVELET, 0,
        ID_CHANNEL1, ID_CHANNEL2, 0,
        ID_APP_ABOUT, ID_CONTEXT_HELP};
    return buttons;
}

const std::vector<UINT>& SliderBarButtons()
{
    static const std::vector<UINT> buttons = {ID_PLAY, ID_STOP};
    return buttons;
}

const std::vector<Accelerator>& Accelerators()
{
    static const std::vector<Accelerator> keys = {
        {ID_FILE_OPEN, "Ctrl+O"},  {ID_FILE_SAVE, "Ctrl+S"},    {ID_FILE_NEW, "Ctrl+N"},
        {ID_FILE_PRINT, "Ctrl+P"}, {ID_COPY_PICTURE, "Ctrl+C"}, {ID_SAVE_DISPLAYED_RANGE, "Ctrl+F"}};
    return keys;
}

std::string ToolTip(UINT id)
{
    // ID_CONTEXT_HELP is on the tool bar but in no menu pop-up, so the search below would give it
    // an empty tip.
    if (id == ID_CONTEXT_HELP)
        return "ﾍﾙﾌﾟ";
    // Pop-ups and their entries are scanned in order, and the first entry with the id wins.
    for (const MainPopup& popup : MainMenu())
        for (const MenuEntry& entry : popup.entries)
            if (entry.id == id) {
                std::string tip;
                // Drops every '&', both inside a mnemonic such as "(&O)" and inline, as in
                // "ﾁｬﾝﾈﾙ&1", which becomes "ﾁｬﾝﾈﾙ1".
                for (size_t i = 0; i < entry.caption.size(); ++i) {
                    if (entry.caption[i] == '&')
                        continue;
                    tip += entry.caption[i];
                }
                // Cuts from the first '(' on, so "開く(&O)..." becomes "開く(O)..." above and "開く"
                // here. A '(' at index 0 is kept, so a caption that starts with one is not
                // emptied.
                const size_t paren = tip.find('(');
                if (paren != std::string::npos && paren > 0)
                    tip.erase(paren);
                // Strips the trailing dots left when a caption has no parenthesis, e.g.
                // "W&avelet変換..." ends as "Wavelet変換".
                while (!tip.empty() && tip.back() == '.')
                    tip.pop_back();
                return tip;
            }
    // An id found in no entry gets an empty tip. Ids 0 and kRecentFilesSlot match entries whose
    // captions are empty, so they get an empty tip too.
    return {};
}

// Names the icon by the decimal id, e.g. ID_PLAY (32777) maps to ":/icons/32777.svg".
std::string IconPath(UINT id) { return ":/icons/" + std::to_string(id) + ".svg"; }

std::string ProgramIcon() { return ":/icons/marvolet.svg"; }

std::vector<std::string> AllIcons()
{
    // The program icon comes first. The slider bar's ids are not added separately; both are also
    // tool bar buttons, so their paths are already listed.
    std::vector<std::string> icons{ProgramIcon()};
    for (UINT id : ToolBarButtons())
        if (id != 0)
            icons.push_back(IconPath(id));
    return icons;
}

}  // namespace res

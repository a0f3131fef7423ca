/*
 * Keeps the program's texts in a fixed table keyed by string id and hands the whole table to the
 * platform string table in one call. A text can be looked up by its id only after RegisterStrings
 * has run.
 */
#include "res/Strings.h"

#include "platform/StringTable.h"

#include <iterator>

namespace res {

namespace {

// Tasks add the texts they use here, keyed by the program's string ids.
const platform::StringEntry kStrings[] = {
    {41455, "録音可能時間 %dh%02dm%02ds    録音時間 %dh%02dm%02ds    残り容量 %.1lf Mbytes    録音容量 %.3lf Mbytes"},
    {41456, "残り再生時間 %dh%02dm%02ds    再生時間 %dh%02dm%02ds    残り再生容量 %.1lf Mbytes    再生容量 %.3lf Mbytes"},
    {41458, "WAVE ﾌｧｲﾙ は保存されていません。\n保存しますか？"},
    {41460, "Marvolet ﾌﾟﾛﾊﾟﾃｨ"},
    {41461, "ｳｪｰﾌﾞﾌｧｲﾙ(*.wav)"},
    {41471, "処理中 %d"},
    {41472, " % 終了しました。"},
    {41510, "プリンターは見つかりませんでした。\n印刷はできません。"},
    {41511, "コピー元のファイルに上書きすることはできません。"},
    {41512, "ファイルはすでに存在しています。\n上書きしますか？"},
    {41514, "これ以上拡大できません。"},
    {41515, "ディスク容量が足りません。"},
    {57344, "Marvolet"},
    {61440, "開く"},
    {61441, "名前を付けて保存"},
    {61442, "すべてのファイル (*.*)"},
};

}  // namespace

void RegisterStrings()
{
    // std::size takes the count from the array itself, so an entry added to kStrings needs no
    // other change here.
    platform::AddStrings(kStrings, std::size(kStrings));
}

}  // namespace res

#include "res/Strings.h"

#include "platform/StringTable.h"

#include <iterator>

namespace res {

namespace {

// Tasks add the texts they use here, keyed by the program's string ids.
const platform::StringEntry kStrings[] = {
    {41512, "ファイルはすでに存在しています。\n上書きしますか？"},
    {41514, "これ以上拡大できません。"},
    {57344, "Marvolet"},
    {61440, "開く"},
    {61441, "名前を付けて保存"},
    {61442, "すべてのファイル (*.*)"},
};

}  // namespace

void RegisterStrings()
{
    platform::AddStrings(kStrings, std::size(kStrings));
}

}  // namespace res

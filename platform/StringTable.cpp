/*
 * Keeps one map from string id to a static UTF-8 text pointer, created on first use; adding,
 * clearing and lookup all hold the same mutex, and a lookup copies the text out.
 */
#include "platform/StringTable.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
std::unordered_map<UINT, const char*>& Table()
{
    static std::unordered_map<UINT, const char*> table;
    return table;
}

}  // namespace

namespace platform {

void AddStrings(const StringEntry* entries, std::size_t count)
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].text)
            Table()[entries[i].id] = entries[i].text;
}

void ClearStrings()
{
    std::lock_guard<std::mutex> lock(g_lock);
    Table().clear();
}

}  // namespace platform

BOOL LoadString(UINT id, std::string& out)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Table().find(id);
    if (it == Table().end())
        return FALSE;
    out = it->second;
    return TRUE;
}

// Gives an empty string both for an unknown id and for an empty text; the BOOL form tells them
// apart.
std::string LoadString(UINT id)
{
    std::string s;
    LoadString(id, s);
    return s;
}

// The string table: the program's texts by string id. The texts live in res/ and are registered
// at start (res::RegisterStrings); code looks them up with LoadString.
#pragma once

#include "common/WinTypes.h"

#include <cstddef>
#include <string>

namespace platform {

struct StringEntry {
    UINT id;
    const char* text;  // UTF-8, static storage
};

// Adds entries to the table; a later entry for the same id replaces the earlier one.
void AddStrings(const StringEntry* entries, std::size_t count);
// Empties the table (tests).
void ClearStrings();

}  // namespace platform

// The text of a string id (UTF-8); empty when the id is not in the table.
std::string LoadString(UINT id);
// As above; FALSE (and out unchanged) when the id is not in the table.
BOOL LoadString(UINT id, std::string& out);

// The frame set's few outside services, each behind one small function: the wall clock in whole
// seconds, a plain OK message box, and the integer reading of its text files. Numbers as text
// (FormatC, FormatFixed, ParseReal) and real numbers in the profile are the common functions of
// ui/CommonUi.h.
#pragma once

#include "common/WinTypes.h"
#include "ui/CommonUi.h"

#include <string>

namespace frameset {

// Seconds since 1970 by the program's wall clock (tests drive it by hand).
int64 NowSeconds();
// A message box with an OK button.
void ShowMessage(const std::string& text);

// The frames' number text is the program's one C-locale text (ui/CommonUi.h).
using ::FormatC;
using ::FormatFixed;
// The integer at the start of text, as the C library's atoi reads it in the C locale: leading
// blanks skipped, the number ends at the first character that cannot continue it, and text
// without a number gives 0 (out-of-range values are clamped).
int ParseInt(const char* text);

}  // namespace frameset

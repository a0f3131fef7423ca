// The frame set's few outside services, each behind one small function: the wall clock in whole
// seconds, a plain OK message box, and locale-free number text. Real numbers in the profile and
// their text are read with the common functions of ui/CommonUi.h (GetProfileDouble,
// WriteProfileDouble, ParseProfileDouble).
#pragma once

#include "common/WinTypes.h"

#include <string>

namespace frameset {

// Seconds since 1970 by the program's wall clock (tests drive it by hand).
int64 NowSeconds();
// A message box with an OK button.
void ShowMessage(const std::string& text);

// value with a fixed number of decimals, always with a point ("%.*f" in the C locale).
std::string FormatFixed(double value, int decimals);
// printf-style text in the C locale, whatever the user's locale ("%-4.1lfK", "%6.1f").
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The integer at the start of text, as the C library's atoi reads it in the C locale: leading
// blanks skipped, the number ends at the first character that cannot continue it, and text
// without a number gives 0 (out-of-range values are clamped).
int ParseInt(const char* text);

}  // namespace frameset

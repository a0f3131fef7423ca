// The frame set's few outside services, each behind one small function: the wall clock in whole
// seconds, a plain OK message box, real numbers in the profile, and locale-free number text.
#pragma once

#include "common/WinTypes.h"

#include <string>

namespace frameset {

// Seconds since 1970 by the program's wall clock (tests drive it by hand).
int64 NowSeconds();
// A message box with an OK button.
void ShowMessage(const std::string& text);
// Real numbers in the profile, as C-locale text.
double ReadProfileReal(const char* section, const char* key, double defaultValue);
void WriteProfileReal(const char* section, const char* key, double value);

// value with a fixed number of decimals, always with a point ("%.*f" in the C locale).
std::string FormatFixed(double value, int decimals);
// printf-style text in the C locale, whatever the user's locale ("%-4.1lfK", "%6.1f").
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The number at the start of text, as the C library's atof and atoi read it in the C locale:
// leading blanks skipped, the number ends at the first character that cannot continue it, and
// text without a number gives 0.
double ParseReal(const char* text);
int ParseInt(const char* text);

}  // namespace frameset

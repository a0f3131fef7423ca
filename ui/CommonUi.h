// Common functions that need the event loop, the file system seam or the settings profile.
#pragma once

#include "common/WinTypes.h"

#include <string>

// Waits ms milliseconds on the monotonic clock while handling every event of the user-interface
// thread (device notices, paints, input). Blocks in the event loop, ends on time whatever the
// wall clock does. User-interface thread only; any handler may run inside the wait.
void WaitWithMessages(int ms);

// Bytes available to the user on the file system that holds path (its nearest existing folder).
// -1, and *ok FALSE, when the query fails.
int64 GetDiskFreeBytes(const std::string& path, BOOL* ok = nullptr);
// TRUE when the file system that holds path has at least needed bytes available to the user;
// FALSE when it has fewer or the query fails.
BOOL CheckDiskSpace(std::string path, int64 needed);

// Real numbers in the profile: written as C-locale text that reads back to the same double
// ("0.262", "1e-08"); read leniently: leading blanks skipped, the number ends at the first
// character that cannot continue it, no number gives 0. Old six-decimal text ("0.262000") reads
// as before. A missing key gives the default.
void WriteProfileDouble(const char* section, const char* key, double value);
double GetProfileDouble(const char* section, const char* key, double defaultValue);

// The text form used above (any locale); ParseReal reads it back.
std::string FormatProfileDouble(double value);

// Numbers as text in the C locale, whatever the user's locale is: every number the program
// shows, writes to a file or keeps in the settings goes through these. The locale is switched
// for the calling thread only, so a drawing thread never sees another thread's switch.
// printf-style text ("%-4.1lfK", "%6.1f"); any length.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// value with a fixed number of decimals, always with a point ("%.*f").
std::string FormatFixed(double value, int decimals);
// The real number at the start of text, read leniently: leading blanks skipped, the number ends
// at the first character that cannot continue it, no number gives 0. *used, when given, gets the
// count of characters read (0 when there was no number).
double ParseReal(const std::string& text, size_t* used = nullptr);

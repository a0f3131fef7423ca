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

// The text form and the lenient reading used above (any locale).
std::string FormatProfileDouble(double value);
double ParseProfileDouble(const std::string& text);

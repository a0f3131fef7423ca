// The local date and time of day of a moment, safe to call from the drawing thread.
#pragma once

#include "common/WinTypes.h"

// Hour, minute and second of the local time of t (seconds since 1970). FALSE, with all three
// -1, when the time cannot be converted.
BOOL SplitLocalTime(int64 t, int* hour, int* minute, int* second);
// Year, month (1..12) and day of the local date of t. FALSE, with all three 0, when the time
// cannot be converted.
BOOL SplitLocalDate(int64 t, int* year, int* month, int* day);

// The local time of day of a moment, safe to call from the drawing thread.
#pragma once

#include "common/WinTypes.h"

// Hour, minute and second of the local time of t (seconds since 1970). FALSE, with all three
// -1, when the time cannot be converted.
BOOL SplitLocalTime(int64 t, int* hour, int* minute, int* second);

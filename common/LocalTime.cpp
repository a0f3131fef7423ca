/*
 * Splits a 64-bit seconds count into local calendar fields through localtime_r. localtime_r fills
 * a caller-owned tm, not a shared static one.
 */
#include "common/LocalTime.h"

#include <ctime>
#include <limits>

namespace {

bool LocalParts(int64 t, std::tm& parts)
{
    // Values outside time_t are refused before narrowing, so they fail instead of wrapping.
    if (t > std::numeric_limits<std::time_t>::max() || t < std::numeric_limits<std::time_t>::min())
        return false;
    const std::time_t value = static_cast<std::time_t>(t);
    return localtime_r(&value, &parts) != nullptr;
}

}  // namespace

BOOL SplitLocalDate(int64 t, int* year, int* month, int* day)
{
    *year = *month = *day = 0;
    std::tm parts{};
    if (!LocalParts(t, parts))
        return FALSE;
    *year = parts.tm_year + 1900;
    *month = parts.tm_mon + 1;
    *day = parts.tm_mday;
    return TRUE;
}

BOOL SplitLocalTime(int64 t, int* hour, int* minute, int* second)
{
    *hour = *minute = *second = -1;
    std::tm parts{};
    if (!LocalParts(t, parts))
        return FALSE;
    *hour = parts.tm_hour;
    *minute = parts.tm_min;
    *second = parts.tm_sec;
    return TRUE;
}

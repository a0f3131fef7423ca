#include "common/LocalTime.h"

#include <ctime>
#include <limits>

BOOL SplitLocalTime(int64 t, int* hour, int* minute, int* second)
{
    *hour = *minute = *second = -1;
    if (t > std::numeric_limits<std::time_t>::max() || t < std::numeric_limits<std::time_t>::min())
        return FALSE;
    const std::time_t value = static_cast<std::time_t>(t);
    std::tm parts{};
    if (!localtime_r(&value, &parts))
        return FALSE;
    *hour = parts.tm_hour;
    *minute = parts.tm_min;
    *second = parts.tm_sec;
    return TRUE;
}

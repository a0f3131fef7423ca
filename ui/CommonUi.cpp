#include "ui/CommonUi.h"

#include "platform/EventLoop.h"
#include "platform/core/FileIO.h"
#include "platform/Profile.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <system_error>

void WaitWithMessages(int ms)
{
    platform::WaitKeepingEvents(ms);
}

int64 GetDiskFreeBytes(const std::string& path, BOOL* ok)
{
    int64 bytes = 0;
    const bool good = platform::FileIO().FreeBytes(path, bytes);
    if (ok)
        *ok = good ? TRUE : FALSE;
    return good ? bytes : -1;
}

BOOL CheckDiskSpace(std::string path, int64 needed)
{
    BOOL ok = FALSE;
    const int64 free = GetDiskFreeBytes(path, &ok);
    return ok && free >= needed ? TRUE : FALSE;
}

std::string FormatProfileDouble(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round-trip form
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
}

double ParseProfileDouble(const std::string& text)
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, c);
}

void WriteProfileDouble(const char* section, const char* key, double value)
{
    WriteProfileString(section, key, FormatProfileDouble(value));
}

double GetProfileDouble(const char* section, const char* key, double defaultValue)
{
    const std::string def = FormatProfileDouble(defaultValue);
    return ParseProfileDouble(GetProfileString(section, key, def));
}

/*
 * Reads and writes numbers as C-locale text for the settings profile and for display, and wraps
 * the event-loop wait and the free-space query. WriteProfileDouble stores the shortest round-trip
 * text from FormatProfileDouble. GetProfileDouble reads it back through ParseReal, which uses
 * strtod_l with a C locale created once and cached. FormatC switches only the calling thread's
 * locale, around vsnprintf.
 */
#include "ui/CommonUi.h"

#include "platform/EventLoop.h"
#include "platform/core/FileIO.h"
#include "platform/Profile.h"

#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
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
    // A failed query counts as too little space, whatever needed is.
    return ok && free >= needed ? TRUE : FALSE;
}

std::string FormatProfileDouble(double value)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest round-trip form
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
}

namespace {

locale_t CLocale()
{
    // Created once, on the first call, and shared by every later call.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

std::string FormatC(const char* format, ...)
{
    const locale_t c = CLocale();
    const locale_t previous = c ? uselocale(c) : locale_t(0);
    char buffer[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes args, so a copy is kept for a second pass.
    va_copy(again, args);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text;
    // For example, a 300-character result does not fit in 256: the string is sized to 300 and
    // formatted again, with n + 1 leaving room for vsnprintf's terminator.
    if (n >= int(sizeof buffer)) {
        text.resize(size_t(n));
        std::vsnprintf(text.data(), size_t(n) + 1, format, again);
    } else if (n > 0) {
        text.assign(buffer, size_t(n));
    }
    va_end(again);
    if (c)
        uselocale(previous);
    return text;
}

std::string FormatFixed(double value, int decimals)
{
    char buffer[400];
    // If the fixed form needs more than 400 characters, for example with very many decimals,
    // to_chars fails and "0" is returned.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
}

double ParseReal(const std::string& text, size_t* used)
{
    const char* start = text.c_str();
    char* end = const_cast<char*>(start);
    // When there is no number, end stays at start, so *used is 0 and the value is 0.
    const double value = strtod_l(start, &end, CLocale());
    if (used)
        *used = size_t(end - start);
    return value;
}

void WriteProfileDouble(const char* section, const char* key, double value)
{
    WriteProfileString(section, key, FormatProfileDouble(value));
}

double GetProfileDouble(const char* section, const char* key, double defaultValue)
{
    // The default goes in as text, so a missing key parses back to the default itself.
    const std::string def = FormatProfileDouble(defaultValue);
    return ParseReal(GetProfileString(section, key, def));
}

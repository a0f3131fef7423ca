#include "analysis/FrameSetSupport.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace frameset {

int64 NowSeconds()
{
    return platform::Clock().WallMs() / 1000;
}

void ShowMessage(const std::string& text)
{
    AfxMessageBox(text, MB_OK);
}

std::string FormatFixed(double value, int decimals)
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

std::string FormatC(const char* format, ...)
{
    // The C locale for this thread only, so that a drawing thread never sees another's switch.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = uselocale(cLocale);
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    uselocale(previous);
    if (n < 0)
        return std::string();
    return std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

namespace {

const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    return text;
}

}  // namespace

int ParseInt(const char* text)
{
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < INT_MAX + 1LL)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

}  // namespace frameset

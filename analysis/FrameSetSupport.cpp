/*
 * Implements the frame set's outside services: wall-clock seconds, an OK message box, and an
 * atoi-like integer reader that clamps to the int range instead of overflowing.
 */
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
    // Integer division truncates, so 1999 ms gives 1 s.
    return platform::Clock().WallMs() / 1000;
}

void ShowMessage(const std::string& text)
{
    AfxMessageBox(text, MB_OK);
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
        // Digits past INT_MAX+1 are consumed but not added, so value cannot overflow;
        // "-2147483648" reaches exactly INT_MAX+1 and negates to INT_MIN.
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

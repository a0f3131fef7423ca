// The search the curves used to find their columns' ends before the column walk, kept as the model
// the walk is checked against: for a mapping with fewer columns than indexes, the first index from
// `from` on whose column PixelFromDouble(i * scale + offset) lies right of column c (last + 1 when
// none does), from a guess through the mapping's inverse moved until the mapping agrees.
#pragma once

#include "common/Saturate.h"

#include <algorithm>
#include <climits>
#include <cmath>

inline int SearchedColumnEnd(double scale, double offset, int c, int from, int last)
{
    auto px = [&](int i) { return PixelFromDouble(i * scale + offset, INT_MIN); };
    double guess = std::ceil((c + 0.5 - offset) / scale);
    guess = std::clamp(guess, double(from), double(last) + 1.0);
    int j = int(guess);
    while (j > from && px(j - 1) > c)
        --j;
    while (j <= last && px(j) <= c)
        ++j;
    return j;
}

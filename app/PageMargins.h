// The conversions of the page setup: margins between twips and hundredths of a millimetre, kept
// in whole tenths of a millimetre.
#pragma once

#include "common/MulDiv.h"
#include "common/WinTypes.h"

#include <climits>
#include <initializer_list>

// Each value to the nearest multiple of 10, a remainder of 5 going away from zero
// (1004 -> 1000, 1005 -> 1010, -15 -> -20, -14 -> -10).
inline void RoundRectToTens(RECT* rc)
{
    for (int* v : {&rc->left, &rc->top, &rc->right, &rc->bottom}) {
        const long long tens = static_cast<long long>(MulDiv(*v, 1, 10)) * 10;
        if (tens >= INT_MIN && tens <= INT_MAX)  // beyond int a value stays as it is
            *v = int(tens);
    }
}

// Each value of in scaled by numerator / denominator (MulDiv) into out.
inline void MulDivRect(RECT* out, const RECT* in, int numerator, int denominator)
{
    out->left = MulDiv(in->left, numerator, denominator);
    out->top = MulDiv(in->top, numerator, denominator);
    out->right = MulDiv(in->right, numerator, denominator);
    out->bottom = MulDiv(in->bottom, numerator, denominator);
}

// Integer scaling of a value by a fraction, as used for device units (twips, hundredths of a
// millimetre, pixels per inch).
#pragma once

// number x numerator / denominator with a 64-bit product, rounded to the nearest integer, halves
// away from zero. A denominator of 0, or a result outside int, gives -1.
int MulDiv(int number, int numerator, int denominator);

// MulDiv: a product over a divisor, rounded to the nearest whole number.
#pragma once

namespace win {

// number * numerator / denominator with a 64-bit product, rounded half away from zero
// (5 tenths become 1, minus 5 tenths become -1). -1 when the denominator is 0 or the
// result does not fit in an int.
int MulDiv(int number, int numerator, int denominator);

}  // namespace win

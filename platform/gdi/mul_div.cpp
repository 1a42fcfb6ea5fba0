// MulDiv with the system's rounding.
#include "platform/gdi/mul_div.h"

#include <cstdint>
#include <limits>

namespace win {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t divisor = denominator;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  // Adding half the divisor before a truncating division rounds halves away from zero.
  const std::int64_t half = divisor / 2;
  const std::int64_t result = product < 0 ? (product - half) / divisor : (product + half) / divisor;
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(result);
}

}  // namespace win

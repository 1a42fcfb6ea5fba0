// The stub's own sscanf, for the one caller it has: curses reads pairs of numbers ("%d,%d")
// from its environment with it. glibc's would bring its whole scanf engine and the four
// strtod variants behind it, some 85 KB, into every archive.
//
// It knows literal characters, white space and %d (stored as int, clamped to its range);
// any other directive ends the scan there, as a conversion that fails does, so a caller
// that asks for more is told that nothing more was read, never handed a wrong value.
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace {

const char* SkipSpace(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  return text;
}

// Reads an optionally signed decimal number at text; nullptr when there is none.
const char* ReadDecimal(const char* text, int& value) {
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (!std::isdigit(static_cast<unsigned char>(*text))) return nullptr;
  long long magnitude = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (*text - '0');
  }
  const long long signedValue = negative ? -magnitude : magnitude;
  value = static_cast<int>(signedValue < INT_MIN ? INT_MIN : signedValue > INT_MAX ? INT_MAX : signedValue);
  return text;
}

}  // namespace

extern "C" int __isoc99_sscanf(const char* input, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int assigned = 0;
  for (; *format != '\0'; ++format) {
    if (std::isspace(static_cast<unsigned char>(*format))) {
      input = SkipSpace(input);
      continue;
    }
    if (*format == '%' && format[1] == 'd') {
      int value = 0;
      const char* after = ReadDecimal(SkipSpace(input), value);
      if (after == nullptr) break;
      *va_arg(arguments, int*) = value;
      ++assigned;
      input = after;
      ++format;
      continue;
    }
    if (*format == '%' && format[1] == '%') ++format;
    else if (*format == '%') break;  // a directive this scanner does not know
    if (*input != *format) break;
    ++input;
  }
  va_end(arguments);
  // As the standard's: end of input before the first conversion is EOF.
  return assigned == 0 && *SkipSpace(input) == '\0' && *format != '\0' ? EOF : assigned;
}

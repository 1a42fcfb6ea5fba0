// The Windows version that the platform reports.
#include "platform/kernel/version.h"

#include <cstdlib>

namespace win {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads "MAJOR[.MINOR]" as described in the header; false for anything else.
bool ParseVersion(const char* text, BYTE& major, BYTE& minor) {
  int value = 0;
  int digits = 0;
  for (; IsDigit(*text) && digits < 3; ++text, ++digits) value = value * 10 + (*text - '0');
  if (digits == 0 || digits > 2 || value == 0) return false;
  major = static_cast<BYTE>(value);
  minor = 0;
  if (*text == '\0') return true;
  if (*text++ != '.' || !IsDigit(text[0])) return false;
  // One digit is tenths: 3.1 is the version the world calls 3.10.
  minor = static_cast<BYTE>((text[0] - '0') * 10);
  if (text[1] == '\0') return true;
  if (!IsDigit(text[1]) || text[2] != '\0') return false;
  minor = static_cast<BYTE>(minor + (text[1] - '0'));
  return true;
}

}  // namespace

DWORD GetVersion() {
  BYTE major = kDefaultMajorVersion;
  BYTE minor = kDefaultMinorVersion;
  const char* setting = std::getenv(kVersionVariable);
  if (setting == nullptr || !ParseVersion(setting, major, minor)) {
    major = kDefaultMajorVersion;
    minor = kDefaultMinorVersion;
  }
  return static_cast<DWORD>(major) | static_cast<DWORD>(minor) << 8;
}

}  // namespace win

namespace win {

bool VersionSettingReadable() {
  const char* setting = std::getenv(kVersionVariable);
  BYTE major = 0;
  BYTE minor = 0;
  return setting == nullptr || setting[0] == '\0' || ParseVersion(setting, major, minor);
}

}  // namespace win

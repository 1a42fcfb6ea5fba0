// The Windows version that the platform reports, and the setting that changes it.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Reported when nothing else is asked for: the version that 16-bit programs see on
// the newer system, which gets them the long-name file services and the system's
// progress bar.
inline constexpr BYTE kDefaultMajorVersion = 3;
inline constexpr BYTE kDefaultMinorVersion = 95;

// The Windows version in the low word: major version in the low byte, minor in the
// high byte (3.95 is 0x5F03). The high word, where MS-DOS put its own version, is 0:
// there is no MS-DOS under us.
//
// The environment variable VARKSTONE_WINVER asks for another version, read at every
// call: MAJOR or MAJOR.MINOR with a major of 1 to 99 and one or two digits of minor,
// read as a decimal fraction, so "3.1" and "3.10" are both 3.10 and "4" is 4.00. Any
// other value is ignored and the default is reported; a program refuses to start on
// one instead, so that a setting it cannot read is never mistaken for the default.
DWORD GetVersion();

inline constexpr const char* kVersionVariable = "VARKSTONE_WINVER";

// Whether VARKSTONE_WINVER is unset, empty or a version that GetVersion reads.
bool VersionSettingReadable();

}  // namespace win

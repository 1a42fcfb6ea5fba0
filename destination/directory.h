// The destination's directory services: the default texts, attributes, making and entering directories.
//
// Every call goes through the DOS services, in their long-name form from Windows
// version 3.95 on and in their classic form before; the form is chosen at each call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kernel/types.h"

using win::kPathSize;
inline constexpr std::uint16_t kLongNameVersion = 0x035F;

// The Windows version the program runs under, major in the high byte (0x035F is 3.95),
// set once at start-up: it chooses the form of every DOS call below.
extern std::uint16_t WindowsVersion;

// The current drive and directory: "C:\home\ann", or the drive prefix alone ("C:\") at
// a root. Empty when the directory cannot be told or its text does not fit: a text cut
// short (or the drive prefix alone) would name a place nobody chose.
void GetCurrentDirectoryPath(char path[kPathSize]);

// The current drive and directory as above, in a buffer of size bytes; false when the
// directory cannot be told or does not fit. Where a file is written or a program is
// started, a cut text ("C:\" for a directory too deep to fit) would name another place.
bool GetCurrentDirectoryFullPath(char* path, std::size_t size);

// The value of TEMP (the first environment string that starts exactly "TEMP="), or the
// Windows directory when there is none. Empty when the value is longer than 259
// characters, since cut short it would name another directory.
void GetTempOrWindowsDirectory(char path[kPathSize]);

// Whether the environment names TEMP, so that GetTempOrWindowsDirectory gave its value.
bool TempVariableSet();

// A leading "~" alone or before a separator ("~/x", "~\x") becomes the home directory
// (HOME, else USERPROFILE), as a shell would have it; a path without one, or with no home
// to name, stays as it is. False when the whole would not fit: cut short, it would name
// another place.
bool ExpandHomeDirectory(char path[kPathSize]);

// The attribute word of what the path names; false when nothing is there.
bool GetPathAttributes(const char* path, std::uint16_t& attributes);

// Makes the last directory of the path; false when it cannot be made.
bool MakeDestinationDirectory(const char* path);

// Selects the path's drive when it names one, then makes the path the current
// directory of that drive; false when the directory cannot be entered.
bool ChangeToDirectory(const char* path);

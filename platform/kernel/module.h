// The running program's own module: its instance, its module database and the path of its executable file.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// The one instance of this program.
HINSTANCE ProgramInstance();

// The module database: a small block of bytes that the system keeps for a loaded
// module. Only one word in it means anything here, the Windows version that the
// program expects; it starts as the executable declares it, 3.10, and a program that
// wants to be treated as a newer application writes a newer one there.
inline constexpr UINT kModuleDatabaseSize = 0x40;
inline constexpr UINT kExpectedVersionOffset = 0x3E;
inline constexpr WORD kDeclaredExpectedVersion = 0x030A;  // major in the high byte

// The module of a program's instance (the host form of asking with a far pointer whose
// high word is 0 and whose low word is the instance handle). This program's instance
// gives its own module; anything else gives null.
HMODULE GetModuleHandle(HINSTANCE instance);

// The little-endian word at offset of the module database; 0 for a null module or an
// offset whose word does not lie inside the database.
WORD ReadModuleWord(HMODULE module, UINT offset);

// Writes the little-endian word at offset of the module database; false (nothing
// written) for a null module or an offset whose word does not lie inside it.
bool WriteModuleWord(HMODULE module, UINT offset, WORD value);

// For tests: the module database as the executable declares it again.
void ResetModuleDatabase();

// Copies the full path of the program's executable, zero-terminated; returns its
// length, or 0 (and an empty text) when the path is unknown or does not fit in size bytes.
UINT GetModuleFileName(HINSTANCE instance, char* buffer, UINT size);

// Makes GetModuleFileName report another file (an archive named on the command
// line, or a test's fixture), a relative name taken from the current directory; null
// returns to the running executable.
void SetModuleFileNameOverride(const char* path);

}  // namespace win

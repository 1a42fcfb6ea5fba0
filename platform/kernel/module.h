// The running program's own module: its instance and the path of its executable file.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// The one instance of this program.
HINSTANCE ProgramInstance();

// Copies the full path of the program's executable, zero-terminated; returns its
// length, or 0 (and an empty text) when the path is unknown or does not fit in size bytes.
UINT GetModuleFileName(HINSTANCE instance, char* buffer, UINT size);

// Makes GetModuleFileName report another file (an archive named on the command
// line, or a test's fixture); null returns to the running executable.
void SetModuleFileNameOverride(const char* path);

}  // namespace win

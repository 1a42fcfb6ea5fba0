// The files that CreateNewFile and CreateTemporaryFileIn made and the program has neither
// renamed nor deleted yet: half-written files that must not outlive the process.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Deletes every unfinished file. Async-signal-safe: for the handler of a signal that
// ends the process, which no Cancel path can clean up after.
void DeleteUnfinishedFiles();

namespace unfinished {

// Kept by files.cpp: name is the host's name of the file in the held directory (or,
// for kCurrentDirectory, from the current directory). A file beyond the places kept is
// simply not remembered. The directory stays held for as long as the file is remembered.
void Remember(HDIR directory, const char* name);
void Forget(HDIR directory, const char* name);

}  // namespace unfinished
}  // namespace win

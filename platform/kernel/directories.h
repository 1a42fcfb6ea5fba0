// Directories held open: a place that stays the one it was, whatever later becomes of its path.
//
// The original system has no such calls. Extraction needs them so that the file it
// writes, the name it gives that file, the cleanup after a failure and the directory the
// command starts in all stay in the directory chosen at Start, even when that directory
// is renamed, or a symbolic link is put on its path, while the person types a password
// or the copy runs.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Stands for the task's current directory wherever a held directory is asked for:
// names are then looked up from wherever the current directory is at that moment.
inline constexpr HDIR kCurrentDirectory = -100;

// Holds the current directory open; HDIR_ERROR when it cannot be opened (it has been
// removed, or it may not be searched). The handle counts as an open file (faults.h).
HDIR OpenCurrentDirectory();

// Holds the directory at path open, following links on the way; HDIR_ERROR when there
// is no directory there.
HDIR OpenDirectory(const char* path);

// Lets the handle go. kCurrentDirectory and HDIR_ERROR are ignored.
void CloseDirectory(HDIR directory);

// Makes the held directory the current one, as it is now, not as its old path would
// find it: the host's working directory moves there and the drive table follows (drives.h).
// 0, or HFILE_ERROR.
int EnterDirectory(HDIR directory);

// Removes the directory of that name inside the held one, if it is empty; 0, or
// HFILE_ERROR (a directory that holds anything stays). A current directory that is that
// one or lies below it moves to the held one first on a host that removes no directory
// a process is in (Windows), and back should the directory stay.
int RemoveEmptyDirectory(HDIR directory, const char* name);

}  // namespace win

// File handles over host descriptors: open, create, read, write, seek, close, delete.
#pragma once

#include "platform/kernel/types.h"

namespace win {

inline constexpr int OF_READ = 0;
inline constexpr int OF_WRITE = 1;
inline constexpr int OF_READWRITE = 2;

inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

// Opens an existing file; HFILE_ERROR when it cannot be opened in that mode.
HFILE _lopen(const char* path, int mode);

// Creates a file, or truncates an existing one, open for reading and writing.
// Attribute 0 is a normal file, 1 a read-only one. A symbolic link at the final
// name is never followed: creating through one fails.
HFILE _lcreat(const char* path, int attribute);

// Reads up to count bytes; the number read (0 at the end of the file) or HFILE_ERROR.
int _lread(HFILE file, void* buffer, UINT count);

// Writes count bytes; the number written (fewer when the disk is full) or HFILE_ERROR.
int _lwrite(HFILE file, const void* buffer, UINT count);

// Moves the file position. The new position, or HFILE_ERROR when the move failed
// (the position is then unchanged) or the new position does not fit in 31 bits.
LONG _llseek(HFILE file, LONG distance, int origin);

// Closes the handle; 0, or HFILE_ERROR when the file could not be completed.
HFILE _lclose(HFILE file);

// Removes a file by name; 0, or HFILE_ERROR when it could not be removed.
int DeletePathname(const char* path);

// The calls below have no counterpart on the original system. Extraction needs them to
// write a new file beside an existing one and put it in place only when complete.

// Creates a new, empty file open for reading and writing; HFILE_ERROR when anything of
// that name exists already (a symbolic link included) or it cannot be created. The
// file counts as unfinished (platform/kernel/unfinished_files.h) until it is renamed
// or deleted.
HFILE CreateNewFile(const char* path);

// Writes what the file holds through to the disk; 0, or HFILE_ERROR.
int FlushFile(HFILE file);

// Gives the file at from the name to, replacing a file of that name in one step;
// 0, or HFILE_ERROR (nothing has changed then).
int RenamePathname(const char* from, const char* to);

// Lets the open file be run as a program: adds the execute permissions that the
// process's file-creation mask allows (the host creates files without them, so an
// extracted program could not be started otherwise). 0, or HFILE_ERROR.
int MarkExecutable(HFILE file);

}  // namespace win

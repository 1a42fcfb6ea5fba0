// File handles over host descriptors: open, create, read, write, seek, close, delete.
#pragma once

#include <cstdint>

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

// The same for a count of up to 2 GiB in one call: a large output written in few calls
// costs less than one written in 16-bit steps. count must not be negative.
LONG _hwrite(HFILE file, const void* buffer, LONG count);

// Reads up to count bytes at a 64-bit position, for archives that pass the 31 bits
// _llseek can express: the number read (0 at or past the end) or HFILE_ERROR. The file
// position is left unspecified; callers that read this way never rely on it.
int ReadAt(HFILE file, std::uint64_t position, void* buffer, UINT count);

// The length of the open file in bytes, 64 bits wide; false when it cannot be had.
bool FileLength(HFILE file, std::uint64_t& length);

// Moves the file position. The new position, or HFILE_ERROR when the move failed
// (the position is then unchanged) or the new position does not fit in 31 bits.
LONG _llseek(HFILE file, LONG distance, int origin);

// Closes the handle; 0, or HFILE_ERROR when the file could not be completed.
HFILE _lclose(HFILE file);

// Removes a file by name; 0, or HFILE_ERROR when it could not be removed.
int DeletePathname(const char* path);

// The attribute word, as the DOS attribute service reports it as well (dos/services.h).
inline constexpr WORD kAttributeReadOnly = 0x01;     // no write permission for anyone
inline constexpr WORD kAttributeVolumeLabel = 0x08;  // never set: there are no labels here
inline constexpr WORD kAttributeDirectory = 0x10;
inline constexpr WORD kAttributeArchive = 0x20;      // every regular file

// The calls below have no counterpart on the original system. Extraction needs them to
// write a new file beside an existing one and put it in place only when complete, all
// inside the directory held at Start (directories.h); kCurrentDirectory stands for the
// current directory, and a host path that starts with a slash is taken as it is.

// The attribute word of what the name leads to, a link followed: kAttributeDirectory
// for a directory, kAttributeArchive for a regular file (other kinds of file have
// neither), kAttributeReadOnly when its mode gives nobody write permission. Read-only
// is the file's own setting, not whether this process could write it, so it holds for
// root as well. False when nothing is found there.
bool GetFileAttributesIn(HDIR directory, const char* name, WORD& attributes);

// The same look, telling "nothing there" from a look that failed (an I/O error, a
// search permission denied, a name too long): a caller about to put a file in that
// place must not take the second for the first, or it would replace a file unasked.
// Being a followed look, it tells what a link leads to, never whether there is one:
// a caller about to replace the name looks at that first (KindOfEntryIn, tree_creation.h).
enum class FileLook { Found, NothingThere, Failed };
FileLook LookUpFileIn(HDIR directory, const char* name, WORD& attributes);

// Creates a new, empty file open for reading and writing; HFILE_ERROR when anything of
// that name exists already (a symbolic link included) or it cannot be created. Made in
// a set-group directory of a group this process does not belong to, it gets the
// process's own group instead. The file counts as unfinished (platform/kernel/unfinished_files.h) until it is renamed
// or deleted.
HFILE CreateNewFile(const char* path);

// Creates a new, empty file, as CreateNewFile does, under a name that nothing has: the
// prefix, a random part and ".tmp". A name that is taken (by anything, a dangling link
// included) is passed by and another random part tried, as often as it takes, so names
// planted in a shared directory cannot use them all up. The name made is written to
// name (size bytes). HFILE_ERROR when the file cannot be made for any other reason, or
// its name would not fit.
HFILE CreateTemporaryFileIn(HDIR directory, const char* prefix, char* name, UINT size);

// Creates a new, empty file under name itself in the held directory, as CreateNewFile
// does: for a directory that only this run writes in (made by MakeDirectoryIn, open to
// its owner alone, its group this process's), where no one else's file can stand and a
// temporary name would only cost a rename. It counts as unfinished until FinishFileIn,
// or DeleteIn removes it.
HFILE CreateNewFileIn(HDIR directory, const char* name);

// The file that CreateNewFileIn made under name is complete: an ending signal leaves it.
void FinishFileIn(HDIR directory, const char* name);

// Writes what the file holds through to the disk; 0, or HFILE_ERROR.
int FlushFile(HFILE file);

// Gives the file named from the name to, both in the directory, replacing a file of
// that name in one step; 0, or HFILE_ERROR (nothing has changed then).
int RenameIn(HDIR directory, const char* from, const char* to);

// Removes the file of that name in the directory; 0, or HFILE_ERROR.
int DeleteIn(HDIR directory, const char* name);

// Gives the open file what the regular file of that name has, a link not followed: its
// permission bits, never the set-user, set-group or sticky ones, and its group where
// this process belongs to that group (else the file keeps its own). The owner is never
// given: the file stays this process's, whoever owned the old one. 0, or HFILE_ERROR
// when the permissions could not be given or no regular file stands there (a link, or
// anything else, put there since the caller looked).
int TakeOwnerAndMode(HFILE file, HDIR directory, const char* name);

// Lets the open file be run as a program: adds the execute permissions that the
// process's file-creation mask allows (the host creates files without them, so an
// extracted program could not be started otherwise). 0, or HFILE_ERROR.
int MarkExecutable(HFILE file);

}  // namespace win

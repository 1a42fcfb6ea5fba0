// Making a tree of directories and files below a held directory, never following a link.
//
// The original system has no such calls. Extracting a tree needs them so that every
// directory and file lands below the destination held at Start, whatever someone has
// planted there: each name is one component looked up in a directory held open, and a
// symbolic link met at any component, the last included, is refused rather than
// followed. Files themselves are made as a single file is (files.h: a temporary file in
// the held directory, then RenameIn); what is added here is reaching the directory
// that holds them, making directories, and giving modes and times once the content is in.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

namespace win {

// A modification time: seconds since 1970-01-01 UTC and the nanoseconds after them.
struct FileTimes {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};

enum class EntryKind { Missing, File, Directory, Link, Other };

// What stands under name in the directory; a link is reported as a link, not followed.
EntryKind KindOfEntryIn(HDIR directory, const char* name);

// Holds the directory name inside the held one. Name is one component: HDIR_ERROR for
// an empty name, ".", "..", a name with a slash, and for anything there that is not a
// directory, a symbolic link to one included. Counts as an open file (faults.h).
HDIR OpenDirectoryIn(HDIR directory, const char* name);

// Holds the directory that path (components joined by '/') leads to below the held
// one, each component as OpenDirectoryIn takes it; an empty path holds the directory
// itself again. HDIR_ERROR when any component fails.
HDIR OpenDirectoryBelow(HDIR directory, const char* path);

// Makes a new directory name (one component, as above) in the held one, open to its
// owner only until GiveDirectoryModeAndTimes gives it its own mode; made in a set-group
// directory of a group this process does not belong to, it gets the process's own
// group and no set-group bit. 0, or HFILE_ERROR when anything of that name is there
// already, a link included, or it cannot be made.
int MakeDirectoryIn(HDIR directory, const char* name);

// The process's file-creation mask as it was when the program started; read once then,
// since reading it means setting it, which another thread could see.
WORD FileCreationMask();

// Gives the open file the permission bits of mode (at most 0777: a set-id or sticky bit
// in mode is never given to a file) less those that the process's file-creation mask (as it was
// at start-up) takes away, then the modification time; for after the last write, which
// would change the time again. 0, or HFILE_ERROR.
int GiveModeAndTimes(HFILE file, WORD mode, const FileTimes& modified);

// The same for the directory name in the held one, reached without following a link,
// its sticky bit kept (never a set-id one); for after everything below it is written.
// 0, or HFILE_ERROR.
int GiveDirectoryModeAndTimes(HDIR directory, const char* name, WORD mode, const FileTimes& modified);

// Makes a symbolic link name (one component) in the held directory holding target as
// text, byte for byte; the target is never looked at, let alone followed. 0, or
// HFILE_ERROR when anything of that name is there or links cannot be made here.
// The link gets the modification time where the system can give a link one.
int MakeSymbolicLinkIn(HDIR directory, const char* name, const char* target, const FileTimes& modified);

// The same in place of a file or link of that name (never a directory): made under a
// temporary name beside it, then renamed over it in one step. 0, or HFILE_ERROR.
int ReplaceWithSymbolicLinkIn(HDIR directory, const char* name, const char* target, const FileTimes& modified);

// Gives what this run has just made under name in the held directory (a file with one
// name, a directory or a symbolic link, never followed) the owner user and group; only
// root may. What stands there must still be this process's own, so that nothing put in
// its place meanwhile is given away. 0, or HFILE_ERROR.
int GiveOwnerIn(HDIR directory, const char* name, std::uint32_t user, std::uint32_t group);

// Whether this process may give its files to other owners (root; not the Windows port).
bool MayGiveOwners();

// Whether this host makes symbolic links at all (not the Windows port).
bool MakesSymbolicLinks();

// Whether the symbolic link name in the held directory holds exactly target.
bool LinkHoldsTarget(HDIR directory, const char* name, const char* target);

// Holds the file name that this run has just made in the held directory, so that hard
// links can name it again later, however the name is changed meanwhile: only a regular
// file of this user with one name is held (anything else may have been put there since).
// HFILE_ERROR otherwise. Counts as an open file; let go with ReleaseMadeFile.
HFILE HoldMadeFile(HDIR directory, const char* name);
void ReleaseMadeFile(HFILE file);

// Gives the held file (HoldMadeFile) the further name name in the held directory, a
// hard link. 0, or HFILE_ERROR when the file system refuses it or the name is taken.
int LinkMadeFileIn(HFILE file, HDIR directory, const char* name);

// Moves the open file's position to offset (64 bits) for the next write, and sets its
// length, so that what lies between its writes stays a hole. 0, or HFILE_ERROR.
int PlaceWriteAt(HFILE file, std::uint64_t offset);
int SetFileLength(HFILE file, std::uint64_t length);

// Writes through to the disk whatever the file system that holds the directory has
// not written yet: the content, names and modes of every file and directory there.
// One call in place of a flush of each new file, for a run that puts many in place.
// 0, or HFILE_ERROR (a write that failed on the way since the directory was held
// included: its file is then not whole on the disk).
int FlushFileSystemOf(HDIR directory);

// Starts the same writing back on a thread of its own and returns at once, so that the
// disk is busy while a long run goes on and its last FlushFileSystemOf has less to wait
// for; one already under way is left to finish instead. What it finds wrong is told by
// the next FlushFileSystemOf, which waits for it first.
void StartFlushingFileSystemOf(HDIR directory);

}  // namespace win

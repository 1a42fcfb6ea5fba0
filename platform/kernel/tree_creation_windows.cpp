// Making a tree below a held directory: not on this system yet.
//
// Each call reports that nothing could be made or reached, so an archive of many
// entries is refused with "cannot be created" (127) before a file of it is written,
// rather than put together by calls that would follow a link or a junction.
#include "platform/kernel/tree_creation.h"

namespace win {

WORD FileCreationMask() { return 0; }

EntryKind KindOfEntryIn(HDIR, const char*) { return EntryKind::Other; }

HDIR OpenDirectoryIn(HDIR, const char*) { return HDIR_ERROR; }

HDIR OpenDirectoryBelow(HDIR, const char*) { return HDIR_ERROR; }

int MakeDirectoryIn(HDIR, const char*) { return HFILE_ERROR; }

int GiveModeAndTimes(HFILE, WORD, const FileTimes&) { return HFILE_ERROR; }

int GiveDirectoryModeAndTimes(HDIR, const char*, WORD, const FileTimes&) { return HFILE_ERROR; }

int FlushFileSystemOf(HDIR) { return HFILE_ERROR; }

}  // namespace win

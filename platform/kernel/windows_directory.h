// The Windows directory: here a stand-in that exists and that the program may write in.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Copies the Windows directory's path in drive form (C:\tmp), zero-terminated, and
// returns its length; 0, with an empty text when size allows one, when it does not fit
// in size bytes, since a path cut short would name another directory.
//
// The stand-in is the host's temporary directory: TMPDIR when it is an absolute path to
// a directory this process can write in, otherwise /tmp.
UINT GetWindowsDirectory(char* buffer, UINT size);

}  // namespace win

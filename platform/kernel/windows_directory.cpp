// The Windows directory's stand-in: the host's temporary directory.
#include "platform/kernel/windows_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/drives.h"
#include "platform/kernel/paths.h"

namespace win {
namespace {

// Picks a host directory, TMPDIR if it passes the checks here and /tmp otherwise, turns its path
// into drive form and copies that into the caller's buffer.
bool IsWritableDirectory(const char* path) {
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
         ::faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0;
}

const char* TemporaryDirectory() {
  const char* setting = std::getenv("TMPDIR");
  // A relative TMPDIR is passed over, since its meaning would shift with the current directory.
  if (setting != nullptr && setting[0] == '/' && IsWritableDirectory(setting)) return setting;
  return "/tmp";
}

}  // namespace

UINT GetWindowsDirectory(char* buffer, UINT size) {
  if (buffer == nullptr || size == 0) return 0;
  return CopyPathOut(drives::DriveFormOf(TemporaryDirectory()), buffer, size);
}

}  // namespace win

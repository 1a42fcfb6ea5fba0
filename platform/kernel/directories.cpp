// Directories held open, over host descriptors.
#include "platform/kernel/directories.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/faults.h"
#include "platform/kernel/paths.h"

namespace win {
namespace {

static_assert(kCurrentDirectory == AT_FDCWD, "the held directory that stands for the current one");

// A handle only for finding names in it, so that a directory that may be searched but
// not read can still be held.
HDIR Held(const char* hostPath) {
  if (faults::ShouldFail(faults::Call::Open)) return HDIR_ERROR;
  const int descriptor = ::open(hostPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return HDIR_ERROR;
  faults::CountOpenFile(+1);
  return descriptor;
}

}  // namespace

HDIR OpenCurrentDirectory() { return Held("."); }

HDIR OpenDirectory(const char* path) {
  const std::string hostPath = HostPath(path);
  return hostPath.empty() ? HDIR_ERROR : Held(hostPath.c_str());
}

void CloseDirectory(HDIR directory) {
  if (directory < 0) return;
  ::close(directory);
  faults::CountOpenFile(-1);
}

int EnterDirectory(HDIR directory) {
  return !faults::ShouldFail(faults::Call::ChangeDirectory) && ::fchdir(directory) == 0 ? 0 : HFILE_ERROR;
}

int RemoveEmptyDirectory(HDIR directory, const char* name) {
  return !faults::ShouldFail(faults::Call::Delete) && ::unlinkat(directory, name, AT_REMOVEDIR) == 0 ? 0 : HFILE_ERROR;
}

}  // namespace win

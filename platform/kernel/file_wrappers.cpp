// The file calls that only put another one in other terms, alike on every host.
#include <string>

#include "platform/kernel/directories.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"

namespace win {

int DeletePathname(const char* path) {
  const std::string hostPath = HostPath(path);
  return hostPath.empty() ? HFILE_ERROR : DeleteIn(kCurrentDirectory, hostPath.c_str());
}

bool GetFileAttributesIn(HDIR directory, const char* name, WORD& attributes) {
  return LookUpFileIn(directory, name, attributes) == FileLook::Found;
}

}  // namespace win

// Paths that the program gives the platform, as host paths.
#include "platform/kernel/paths.h"

#include <cstring>

#include "platform/kernel/drives.h"

namespace win {

std::string HostPath(const char* path) { return drives::HostPathOf(path); }

unsigned CopyPathOut(const std::string& path, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return 0;
  if (path.size() >= size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<unsigned>(path.size());
}

}  // namespace win

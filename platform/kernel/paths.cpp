// Drive-form paths as host paths.
#include "platform/kernel/paths.h"

#include <cctype>

namespace win {

std::string HostPath(const char* path) {
  std::string host;
  if (std::toupper(static_cast<unsigned char>(path[0])) == 'C' && path[1] == ':') {
    path += 2;
    if (*path != '\\' && *path != '/') host.push_back('/');
  }
  for (; *path != '\0'; ++path) host.push_back(*path == '\\' ? '/' : *path);
  return host;
}

}  // namespace win

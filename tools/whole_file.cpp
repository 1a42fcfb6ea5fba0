// Replacing a file by way of a temporary beside it.
#include "tools/whole_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The directory part of path ("." for a bare name) and its last component.
void Split(const std::string& path, std::string& directory, std::string& base) {
  const std::size_t slash = path.rfind('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int CreateTemporaryBeside(const std::string& path, char* name, std::size_t size) {
  std::string directory;
  std::string base;
  Split(path, directory, base);
  const int length = std::snprintf(name, size, "%s/.%s.XXXXXX", directory == "/" ? "" : directory.c_str(), base.c_str());
  if (length < 0 || static_cast<std::size_t>(length) >= size) {
    if (size > 0) name[0] = '\0';
    errno = ENAMETOOLONG;
    return -1;
  }
  const int descriptor = ::mkostemp(name, O_CLOEXEC);
  if (descriptor < 0) name[0] = '\0';
  return descriptor;
}

std::string ReplaceWithTemporary(int descriptor, const char* name, const std::string& path) {
  if (::fsync(descriptor) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(descriptor);
    return "cannot complete " + path + ": " + reason;
  }
  if (::close(descriptor) != 0) return "cannot complete " + path + ": " + std::strerror(errno);
  if (::rename(name, path.c_str()) != 0) return "cannot write " + path + ": " + std::strerror(errno);
  return "";
}

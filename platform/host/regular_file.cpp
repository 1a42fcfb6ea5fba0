// Opening regular files only, and the system's reasons.
#include "platform/host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

int OpenRegularFile(const char* path, std::string& reason) {
  const int file = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) {
    reason = LastSystemReason();
    return -1;
  }
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(file);
    reason = "not a regular file";
    return -1;
  }
  ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);
  return file;
}

std::string RegularFileProblem(const char* path) {
  std::string reason;
  const int file = OpenRegularFile(path, reason);
  if (file >= 0) ::close(file);
  return reason;
}

std::string LastSystemReason() { return std::strerror(errno); }

}  // namespace host

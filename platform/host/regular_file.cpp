// Opening regular files only, and the system's reasons.
#include "platform/host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

// Both readers go through OpenRegularFile, which opens first and then checks the descriptor
// itself, so the file checked is the file read. An empty reason stands for success throughout,
// which is why it is cleared before anything else.
int OpenRegularFile(const char* path, std::string& reason) {
  reason.clear();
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

bool ReadRegularFileHead(const char* path, std::size_t limit, std::string& text, std::string& reason) {
  const int in = OpenRegularFile(path, reason);
  if (in < 0) return false;
  text.assign(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(in, text.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    // Taken before close, which could change errno. End of file (n is 0) sets no reason, so a
    // short file still succeeds.
    if (n < 0) reason = LastSystemReason();
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(in);
  // With limit 10 and a 4-byte file, got ends at 4 and the zero padding goes.
  text.resize(got);
  return reason.empty();
}

std::string RegularFileProblem(const char* path) {
  std::string reason;
  const int file = OpenRegularFile(path, reason);
  if (file >= 0) ::close(file);
  return reason;
}

std::string LastSystemReason() { return std::strerror(errno); }

}  // namespace host

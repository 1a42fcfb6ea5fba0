// File handles over host descriptors.
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/kernel/faults.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/unfinished_files.h"

namespace win {
namespace {

HFILE Opened(int descriptor) {
  if (descriptor < 0) return HFILE_ERROR;
  faults::CountOpenFile(+1);
  return descriptor;
}

int AccessFlags(int mode) {
  switch (mode & 3) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
  }
}

}  // namespace

HFILE _lopen(const char* path, int mode) {
  return Opened(::open(HostPath(path).c_str(), AccessFlags(mode) | O_CLOEXEC));
}

HFILE _lcreat(const char* path, int attribute) {
  const mode_t permissions = (attribute & 1) ? 0444 : 0666;
  return Opened(::open(HostPath(path).c_str(),
                       O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, permissions));
}

// A regular file delivers what it has; the loop only rides out interruptions and
// the short transfers of pipes, so that a count below the request means the end.
int _lread(HFILE file, void* buffer, UINT count) {
  if (faults::ShouldFail(faults::Call::Read)) return HFILE_ERROR;
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  while (total < count) {
    const ssize_t n = ::read(file, bytes + total, count - total);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return HFILE_ERROR;
    }
    total += static_cast<int>(n);
  }
  return total;
}

int _lwrite(HFILE file, const void* buffer, UINT count) {
  if (faults::ShouldFail(faults::Call::Write)) count /= 2;
  const auto* bytes = static_cast<const char*>(buffer);
  int total = 0;
  while (total < count) {
    const ssize_t n = ::write(file, bytes + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : HFILE_ERROR;
    }
    total += static_cast<int>(n);
  }
  return total;
}

LONG _llseek(HFILE file, LONG distance, int origin) {
  const int whence = origin == FILE_END ? SEEK_END : origin == FILE_CURRENT ? SEEK_CUR : SEEK_SET;
  const off_t position = ::lseek(file, distance, whence);
  if (position < 0 || position > 0x7FFFFFFF) return HFILE_ERROR;
  return static_cast<LONG>(position);
}

HFILE _lclose(HFILE file) {
  const bool injected = faults::ShouldFail(faults::Call::Close);
  const int result = ::close(file);
  if (result == 0 || errno != EBADF) faults::CountOpenFile(-1);
  return (result != 0 || injected) ? HFILE_ERROR : 0;
}

int DeletePathname(const char* path) {
  const std::string hostPath = HostPath(path);
  if (::unlink(hostPath.c_str()) != 0) return HFILE_ERROR;
  unfinished::Forget(hostPath);
  return 0;
}

HFILE CreateNewFile(const char* path) {
  const std::string hostPath = HostPath(path);
  const unfinished::SignalsHeld held;
  const HFILE file = Opened(::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file != HFILE_ERROR) unfinished::Remember(hostPath);
  return file;
}

int FlushFile(HFILE file) { return ::fsync(file) == 0 ? 0 : HFILE_ERROR; }

int RenamePathname(const char* from, const char* to) {
  const std::string hostFrom = HostPath(from);
  if (::rename(hostFrom.c_str(), HostPath(to).c_str()) != 0) return HFILE_ERROR;
  unfinished::Forget(hostFrom);
  return 0;
}

int MarkExecutable(HFILE file) {
  // The mask can only be read by setting it; the program has one thread, so putting it
  // straight back leaves no window in which another file is created under a wrong one.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat status;
  if (::fstat(file, &status) != 0) return HFILE_ERROR;
  const mode_t permissions = (status.st_mode & 0777) | (0111 & ~mask);
  return ::fchmod(file, permissions) == 0 ? 0 : HFILE_ERROR;
}

}  // namespace win

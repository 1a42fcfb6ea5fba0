// File handles over host descriptors.
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/kernel/directories.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/group_membership.h"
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

constexpr int kNewFileFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int kRandomDigits = 12;  // 48 bits: far more names than anyone can plant

// A new file takes the group of a set-group directory it is made in, whoever made that
// directory; one the user does not belong to would let strangers share the file, so
// the file gets the user's own group instead. Failing that, the file goes: 0 or -1.
int KeepGroupOwn(int descriptor) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return -1;
  if (IsMemberOfGroup(status.st_gid)) return 0;
  return ::fchown(descriptor, static_cast<uid_t>(-1), ::getegid());
}

// A new file of that name in the directory, remembered as unfinished; its group is
// looked at unless the directory's own is known to be this process's.
HFILE CreateNew(HDIR directory, const char* name, bool groupKnown = false) {
  if (faults::ShouldFail(faults::Call::CreateNew)) return HFILE_ERROR;
  const unfinished::SignalsHeld held;
  const int descriptor = ::openat(directory, name, kNewFileFlags, 0666);
  if (descriptor >= 0 && !groupKnown && KeepGroupOwn(descriptor) != 0) {
    const int reason = errno;
    ::close(descriptor);
    ::unlinkat(directory, name, 0);
    errno = reason;
    return HFILE_ERROR;
  }
  const HFILE file = Opened(descriptor);
  if (file != HFILE_ERROR) unfinished::Remember(directory, name);
  return file;
}

// Spreads the bits of a counter over the whole word (splitmix64), for when the system
// has no random bytes to give.
std::uint64_t Mixed(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
  return value ^ (value >> 31);
}

// The random part of a temporary name: from the system's generator, or, where it has
// none, from the clock, the process and a counter; counted in tests that ask for it.
std::uint64_t RandomPart() {
  unsigned long long counted = 0;
  if (faults::NextCountedName(counted)) return counted;
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
  static std::uint64_t calls = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return Mixed(static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(now.tv_sec) << 30 ^
               static_cast<std::uint64_t>(::getpid()) << 48 ^ ++calls);
}

// Reads until count bytes have come or the file ends, again after an interrupted read;
// from the file's position, or from *position without moving it. HFILE_ERROR on a failure.
int ReadUntilDone(HFILE file, char* bytes, int count, const std::uint64_t* position) {
  int total = 0;
  while (total < count) {
    const ssize_t n = position == nullptr ? ::read(file, bytes + total, count - total)
                                          : ::pread(file, bytes + total, count - total, static_cast<off_t>(*position + total));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return HFILE_ERROR;
    }
    total += static_cast<int>(n);
  }
  return total;
}

}  // namespace

HFILE _lopen(const char* path, int mode) {
  if (faults::ShouldFail(faults::Call::Open)) return HFILE_ERROR;
  return Opened(::open(HostPath(path).c_str(), AccessFlags(mode) | O_CLOEXEC));
}

HFILE _lcreat(const char* path, int attribute) {
  if (faults::ShouldFail(faults::Call::Open)) return HFILE_ERROR;
  const mode_t permissions = (attribute & 1) ? 0444 : 0666;
  return Opened(::open(HostPath(path).c_str(),
                       O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, permissions));
}

// A regular file delivers what it has; the loop only rides out interruptions and
// the short transfers of pipes, so that a count below the request means the end.
int _lread(HFILE file, void* buffer, UINT count) {
  if (faults::ShouldFail(faults::Call::Read)) return HFILE_ERROR;
  return ReadUntilDone(file, static_cast<char*>(buffer), count, nullptr);
}

int ReadAt(HFILE file, std::uint64_t position, void* buffer, UINT count) {
  if (faults::ShouldFail(faults::Call::ReadAt)) return HFILE_ERROR;
  if (position > static_cast<std::uint64_t>(INT64_MAX) - count) return HFILE_ERROR;
  return ReadUntilDone(file, static_cast<char*>(buffer), static_cast<int>(count), &position);
}

bool FileLength(HFILE file, std::uint64_t& length) {
  if (faults::ShouldFail(faults::Call::ReadAt)) return false;
  struct stat status;
  if (::fstat(file, &status) != 0 || status.st_size < 0) return false;
  length = static_cast<std::uint64_t>(status.st_size);
  return true;
}

LONG _hwrite(HFILE file, const void* buffer, LONG count) {
  if (count < 0) return HFILE_ERROR;
  if (faults::ShouldFail(faults::Call::Write)) count /= 2;
  const auto* bytes = static_cast<const char*>(buffer);
  LONG total = 0;
  while (total < count) {
    const ssize_t n = ::write(file, bytes + total, static_cast<std::size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : HFILE_ERROR;
    }
    total += static_cast<LONG>(n);
  }
  return total;
}

int _lwrite(HFILE file, const void* buffer, UINT count) { return _hwrite(file, buffer, count); }

LONG _llseek(HFILE file, LONG distance, int origin) {
  if (faults::ShouldFail(faults::Call::Seek)) return HFILE_ERROR;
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

FileLook LookUpFileIn(HDIR directory, const char* name, WORD& attributes) {
  struct stat status;
  if (faults::ShouldFail(faults::Call::Attributes)) return FileLook::Failed;
  if (name[0] == '\0') return FileLook::NothingThere;
  if (::fstatat(directory, name, &status, 0) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? FileLook::NothingThere : FileLook::Failed;
  }
  attributes = 0;
  if (S_ISDIR(status.st_mode)) attributes |= kAttributeDirectory;
  if (S_ISREG(status.st_mode)) attributes |= kAttributeArchive;
  if ((status.st_mode & 0222) == 0) attributes |= kAttributeReadOnly;
  return FileLook::Found;
}

HFILE CreateNewFile(const char* path) { return CreateNew(kCurrentDirectory, HostPath(path).c_str()); }

HFILE CreateTemporaryFileIn(HDIR directory, const char* prefix, char* name, UINT size) {
  for (;;) {
    const auto random = static_cast<unsigned long long>(RandomPart() & 0xFFFFFFFFFFFFULL);
    const int length = std::snprintf(name, size, "%s%0*llx.tmp", prefix, kRandomDigits, random);
    if (length <= 0 || length >= size) return HFILE_ERROR;
    const HFILE file = CreateNew(directory, name);
    if (file != HFILE_ERROR || errno != EEXIST) return file;
  }
}

// The directory MakeDirectoryIn made has a group of this process, so what is made in
// it has one too (its own, or the directory's through its set-group bit).
HFILE CreateNewFileIn(HDIR directory, const char* name) { return CreateNew(directory, name, true); }

void FinishFileIn(HDIR directory, const char* name) { unfinished::Forget(directory, name); }

int FlushFile(HFILE file) { return !faults::ShouldFail(faults::Call::Flush) && ::fsync(file) == 0 ? 0 : HFILE_ERROR; }

int RenameIn(HDIR directory, const char* from, const char* to) {
  if (faults::ShouldFail(faults::Call::Rename) || ::renameat(directory, from, directory, to) != 0) return HFILE_ERROR;
  unfinished::Forget(directory, from);
  return 0;
}

int DeleteIn(HDIR directory, const char* name) {
  const int result = !faults::ShouldFail(faults::Call::Delete) && ::unlinkat(directory, name, 0) == 0 ? 0 : HFILE_ERROR;
  // Forgotten either way: the directory may be let go next, and a handler must never
  // look a name up in a handle that has been closed (or reused) since.
  unfinished::Forget(directory, name);
  return result;
}

int TakeOwnerAndMode(HFILE file, HDIR directory, const char* name) {
  if (faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
  // What stands at the name itself: a link put there since the caller looked lends
  // nothing, and neither does its target.
  struct stat replaced;
  struct stat made;
  if (::fstatat(directory, name, &replaced, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(replaced.st_mode) ||
      ::fstat(file, &made) != 0) {
    return HFILE_ERROR;
  }
  // The owner stays this process's: a file given to whoever owned the old one would be
  // theirs to change under the user who extracted it. Keeping the group is no error
  // either way.
  if (replaced.st_gid != made.st_gid && IsMemberOfGroup(replaced.st_gid)) {
    [[maybe_unused]] const int kept = ::fchown(file, static_cast<uid_t>(-1), replaced.st_gid);
  }
  return ::fchmod(file, replaced.st_mode & 0777) == 0 ? 0 : HFILE_ERROR;
}

int MarkExecutable(HFILE file) {
  if (faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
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

// Making a tree below a held directory, over host descriptors relative to it.
//
// Every call takes one component and refuses a slash in it: openat and mkdirat with an
// absolute name would ignore the held directory altogether. O_NOFOLLOW with O_DIRECTORY
// makes a link at the component itself fail (a link is no directory), and as every
// component is looked up in the directory held for the one before, no link above can
// lead anywhere either.
#include "platform/kernel/tree_creation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/directories.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/group_membership.h"
#include "platform/kernel/threads.h"

namespace win {
namespace {

constexpr int kHeldFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kWhileFilled = 0700;

bool IsOneComponent(const char* name) {
  return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

HDIR Counted(int descriptor) {
  if (descriptor < 0) return HDIR_ERROR;
  faults::CountOpenFile(+1);
  return descriptor;
}

// The mask can only be read by setting it and putting it back, which would race with
// another thread creating a file meanwhile; so it is read once, as the program starts
// and before any thread of its own runs.
mode_t ReadCreationMask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

const mode_t theCreationMask = ReadCreationMask();

// Both times for futimens: the access time is left as it is.
void ModifiedOnly(const FileTimes& modified, timespec times[2]) {
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(modified.seconds);
  times[1].tv_nsec = static_cast<long>(modified.nanoseconds);
}

int GiveTo(int descriptor, WORD mode, const FileTimes& modified, mode_t kept = 0777) {
  timespec times[2];
  ModifiedOnly(modified, times);
  const mode_t permissions = static_cast<mode_t>(mode & kept) & ~theCreationMask;
  return ::fchmod(descriptor, permissions) == 0 && ::futimens(descriptor, times) == 0 ? 0 : HFILE_ERROR;
}

}  // namespace

WORD FileCreationMask() { return static_cast<WORD>(theCreationMask & 0777); }

EntryKind KindOfEntryIn(HDIR directory, const char* name) {
  if (name[0] == '\0') return EntryKind::Missing;
  // A look that fails otherwise than "nothing there" tells nothing: nothing may be made there.
  if (faults::ShouldFail(faults::Call::Attributes)) return EntryKind::Other;
  struct stat status;
  if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? EntryKind::Missing : EntryKind::Other;
  }
  if (S_ISLNK(status.st_mode)) return EntryKind::Link;
  if (S_ISDIR(status.st_mode)) return EntryKind::Directory;
  return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

HDIR OpenDirectoryIn(HDIR directory, const char* name) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::Open)) return HDIR_ERROR;
  return Counted(::openat(directory, name, kHeldFlags));
}

HDIR OpenDirectoryBelow(HDIR directory, const char* path) {
  HDIR held = Counted(::openat(directory, ".", kHeldFlags));
  std::string component;
  for (const char* at = path; held != HDIR_ERROR && *at != '\0';) {
    const char* end = std::strchr(at, '/');
    if (end == nullptr) end = at + std::strlen(at);
    component.assign(at, end);
    const HDIR next = OpenDirectoryIn(held, component.c_str());
    CloseDirectory(held);
    held = next;
    at = *end == '/' ? end + 1 : end;
    if (*end == '/' && *at == '\0') {  // a trailing slash: an empty last component
      CloseDirectory(held);
      held = HDIR_ERROR;
    }
  }
  return held;
}

int MakeDirectoryIn(HDIR directory, const char* name) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::MakeDirectory)) return HFILE_ERROR;
  if (::mkdirat(directory, name, kWhileFilled) != 0) return HFILE_ERROR;
  struct stat status;
  if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode) &&
      IsMemberOfGroup(status.st_gid)) {
    return 0;
  }
  // Made in a set-group directory, it takes that directory's group and the set-group bit
  // with it; a group this process does not belong to would share everything put in it
  // with strangers, so it gets the process's own group and loses the bit, as a new file
  // does (files.h). Through the directory itself, opened without following a link, so
  // that nothing put in its place meanwhile is changed instead.
  const int made = ::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const bool own = made >= 0 && ::fchown(made, static_cast<uid_t>(-1), ::getegid()) == 0 &&
                   ::fchmod(made, kWhileFilled) == 0;
  const int reason = errno;
  if (made >= 0) ::close(made);
  if (own) return 0;
  ::unlinkat(directory, name, AT_REMOVEDIR);
  errno = reason;
  return HFILE_ERROR;
}

int GiveModeAndTimes(HFILE file, WORD mode, const FileTimes& modified) {
  if (faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
  return GiveTo(file, mode, modified);
}

int GiveDirectoryModeAndTimes(HDIR directory, const char* name, WORD mode, const FileTimes& modified) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
  // Held for reading, not only for finding names: fchmod and futimens need that.
  const int opened = ::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return HFILE_ERROR;
  const int result = GiveTo(opened, mode, modified, S_ISVTX | 0777);
  ::close(opened);
  return result;
}

int MakeSymbolicLinkIn(HDIR directory, const char* name, const char* target, const FileTimes& modified) {
  if (!IsOneComponent(name) || target[0] == '\0' || faults::ShouldFail(faults::Call::MakeDirectory)) return HFILE_ERROR;
  if (::symlinkat(target, directory, name) != 0) return HFILE_ERROR;
  // The link's own time; one the file system cannot give leaves the link as good.
  timespec times[2];
  ModifiedOnly(modified, times);
  ::utimensat(directory, name, times, AT_SYMLINK_NOFOLLOW);
  return 0;
}

int ReplaceWithSymbolicLinkIn(HDIR directory, const char* name, const char* target, const FileTimes& modified) {
  if (!IsOneComponent(name)) return HFILE_ERROR;
  // A temporary name of this process's own: its number and a count.
  static std::atomic<unsigned> made{0};
  const std::string temporary = "~vkl" + std::to_string(::getpid()) + "-" + std::to_string(++made);
  if (MakeSymbolicLinkIn(directory, temporary.c_str(), target, modified) != 0) return HFILE_ERROR;
  struct stat status;
  const bool replaceable = ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode);
  if (replaceable && !faults::ShouldFail(faults::Call::Rename) &&
      ::renameat(directory, temporary.c_str(), directory, name) == 0) {
    return 0;
  }
  const int reason = errno;
  ::unlinkat(directory, temporary.c_str(), 0);
  errno = reason;
  return HFILE_ERROR;
}

int GiveOwnerIn(HDIR directory, const char* name, std::uint32_t user, std::uint32_t group) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
  const int held = ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return HFILE_ERROR;
  struct stat status;
  const bool ours = ::fstat(held, &status) == 0 && status.st_uid == ::geteuid() &&
                    (S_ISDIR(status.st_mode) || S_ISLNK(status.st_mode) || (S_ISREG(status.st_mode) && status.st_nlink == 1));
  const bool given = ours && ::fchownat(held, "", static_cast<uid_t>(user), static_cast<gid_t>(group), AT_EMPTY_PATH) == 0;
  const int reason = ours ? errno : EPERM;
  ::close(held);
  errno = reason;
  return given ? 0 : HFILE_ERROR;
}

bool MayGiveOwners() { return ::geteuid() == 0; }

bool MakesSymbolicLinks() { return true; }

bool LinkHoldsTarget(HDIR directory, const char* name, const char* target) {
  if (!IsOneComponent(name)) return false;
  const std::size_t length = std::strlen(target);
  std::string held(length + 1, '\0');
  const ssize_t got = ::readlinkat(directory, name, held.data(), held.size());
  return got >= 0 && static_cast<std::size_t>(got) == length && held.compare(0, length, target) == 0;
}

HFILE HoldMadeFile(HDIR directory, const char* name) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::Open)) return HFILE_ERROR;
  const int held = ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return HFILE_ERROR;
  struct stat status;
  if (::fstat(held, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1) {
    ::close(held);
    errno = EPERM;
    return HFILE_ERROR;
  }
  faults::CountOpenFile(+1);
  return held;
}

void ReleaseMadeFile(HFILE file) {
  if (file < 0) return;
  ::close(file);
  faults::CountOpenFile(-1);
}

int LinkMadeFileIn(HFILE file, HDIR directory, const char* name) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::MakeDirectory)) return HFILE_ERROR;
  // The held file itself, by its descriptor: AT_EMPTY_PATH needs a privilege most users
  // lack, the process's own descriptor link in /proc does not. Neither reaches anything
  // but the file held.
  if (::linkat(file, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return HFILE_ERROR;
  const std::string own = "/proc/self/fd/" + std::to_string(file);
  return ::linkat(AT_FDCWD, own.c_str(), directory, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : HFILE_ERROR;
}

int PlaceWriteAt(HFILE file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return HFILE_ERROR;
  return ::lseek(file, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) ? 0 : HFILE_ERROR;
}

int SetFileLength(HFILE file, std::uint64_t length) {
  if (length > static_cast<std::uint64_t>(INT64_MAX) || faults::ShouldFail(faults::Call::Write)) return HFILE_ERROR;
  return ::ftruncate(file, static_cast<off_t>(length)) == 0 ? 0 : HFILE_ERROR;
}

namespace {

// The writing back under way on its own thread: the descriptor it flushes (its own, so
// that the file system's error is seen through it and told here, not lost to a later
// descriptor that the kernel deems to have seen it), and whether it failed.
struct BackgroundFlush {
  WorkerThread thread;
  bool started = false;
  int descriptor = -1;
  std::atomic<bool> running{false};
  std::atomic<bool> failed{false};
};
BackgroundFlush theFlush;

void FlushInBackground(void*) {
  if (::syncfs(theFlush.descriptor) != 0) theFlush.failed = true;
  theFlush.running = false;
}

void AwaitBackgroundFlush() {
  if (!theFlush.started) return;
  theFlush.thread.Join();
  theFlush.started = false;
  ::close(theFlush.descriptor);
  theFlush.descriptor = -1;
}

}  // namespace

int FlushFileSystemOf(HDIR directory) {
  AwaitBackgroundFlush();
  const bool failedBefore = theFlush.failed.exchange(false);
  if (faults::ShouldFail(faults::Call::Flush)) return HFILE_ERROR;
  // A held directory is only a place (O_PATH), which syncfs does not take.
  const int opened = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) return HFILE_ERROR;
  const int result = ::syncfs(opened) == 0 && !failedBefore ? 0 : HFILE_ERROR;
  ::close(opened);
  return result;
}

void StartFlushingFileSystemOf(HDIR directory) {
  if (theFlush.running) return;
  AwaitBackgroundFlush();
  theFlush.descriptor = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (theFlush.descriptor < 0) return;
  theFlush.running = true;
  theFlush.started = theFlush.thread.Start(FlushInBackground, nullptr);
  if (theFlush.started) return;
  theFlush.running = false;
  ::close(theFlush.descriptor);
  theFlush.descriptor = -1;
}

}  // namespace win

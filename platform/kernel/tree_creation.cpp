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

#include <cstring>
#include <string>

#include "platform/kernel/directories.h"
#include "platform/kernel/faults.h"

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

// The mask can only be read by setting it; it is put straight back.
mode_t CreationMask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Both times for futimens: the access time is left as it is.
void ModifiedOnly(const FileTimes& modified, timespec times[2]) {
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(modified.seconds);
  times[1].tv_nsec = static_cast<long>(modified.nanoseconds);
}

int GiveTo(int descriptor, WORD mode, const FileTimes& modified) {
  timespec times[2];
  ModifiedOnly(modified, times);
  const mode_t permissions = static_cast<mode_t>(mode & 0777) & ~CreationMask();
  return ::fchmod(descriptor, permissions) == 0 && ::futimens(descriptor, times) == 0 ? 0 : HFILE_ERROR;
}

}  // namespace

EntryKind KindOfEntryIn(HDIR directory, const char* name) {
  struct stat status;
  if (name[0] == '\0' || ::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Missing;
  if (S_ISLNK(status.st_mode)) return EntryKind::Link;
  if (S_ISDIR(status.st_mode)) return EntryKind::Directory;
  return S_ISREG(status.st_mode) ? EntryKind::File : EntryKind::Other;
}

HDIR OpenDirectoryIn(HDIR directory, const char* name) {
  if (!IsOneComponent(name)) return HDIR_ERROR;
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
  if (!IsOneComponent(name)) return HFILE_ERROR;
  return ::mkdirat(directory, name, kWhileFilled) == 0 ? 0 : HFILE_ERROR;
}

int GiveModeAndTimes(HFILE file, WORD mode, const FileTimes& modified) { return GiveTo(file, mode, modified); }

int GiveDirectoryModeAndTimes(HDIR directory, const char* name, WORD mode, const FileTimes& modified) {
  if (!IsOneComponent(name)) return HFILE_ERROR;
  // Held for reading, not only for finding names: fchmod and futimens need that.
  const int opened = ::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return HFILE_ERROR;
  const int result = GiveTo(opened, mode, modified);
  ::close(opened);
  return result;
}

}  // namespace win

// The unfinished files, in fixed places that a signal handler can read.
#include "platform/kernel/unfinished_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/directories.h"

namespace win {
namespace {

// One extraction writes one file at a time; a few places cover any overlap.
constexpr int kPlaces = 4;

struct Place {
  HDIR directory;  // the held directory the name is in, or kCurrentDirectory with a full path
  char name[PATH_MAX];
  volatile sig_atomic_t used;  // set only once the place is whole, cleared before it changes
};
Place thePlaces[kPlaces];

// Where the file is, so that neither a change of the current directory nor a rename of
// the held one can mislead the handler: a name in its held directory, or the full path
// of a file named from the current directory.
bool Locate(HDIR directory, const char* name, HDIR& where, char (&path)[PATH_MAX]) {
  where = directory;
  path[0] = '\0';
  const std::size_t length = std::strlen(name);
  if (directory == kCurrentDirectory && name[0] != '/') {
    if (::getcwd(path, sizeof path) == nullptr) return false;
    if (std::strlen(path) + 1 + length >= sizeof path) return false;
    std::strcat(path, "/");
  } else if (length >= sizeof path) {
    return false;
  }
  std::strcat(path, name);
  return true;
}

}  // namespace

void DeleteUnfinishedFiles() {
  for (Place& place : thePlaces) {
    if (place.used) ::unlinkat(place.directory, place.name, 0);
    place.used = 0;
  }
}

namespace unfinished {

void Remember(HDIR directory, const char* name) {
  for (Place& place : thePlaces) {
    if (place.used) continue;
    if (Locate(directory, name, place.directory, place.name)) place.used = 1;
    return;
  }
}

void Forget(HDIR directory, const char* name) {
  HDIR where = HDIR_ERROR;
  char path[PATH_MAX];
  if (!Locate(directory, name, where, path)) return;
  for (Place& place : thePlaces) {
    if (place.used && place.directory == where && std::strcmp(place.name, path) == 0) place.used = 0;
  }
}

}  // namespace unfinished
}  // namespace win

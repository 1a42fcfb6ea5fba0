// The unfinished files, in fixed places that a signal handler can read.
#include "platform/kernel/unfinished_files.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace win {
namespace {

// One extraction writes one file at a time; a few places cover any overlap.
constexpr int kPlaces = 4;

struct Place {
  char path[PATH_MAX];
  volatile sig_atomic_t used;  // set only once path is whole, cleared before it changes
};
Place thePlaces[kPlaces];

// The full path, so that a change of the current directory cannot mislead the handler.
bool FullPath(const std::string& hostPath, char (&path)[PATH_MAX]) {
  path[0] = '\0';
  if (hostPath.empty() || hostPath[0] != '/') {
    if (::getcwd(path, sizeof path) == nullptr) return false;
    if (std::strlen(path) + 1 + hostPath.size() >= sizeof path) return false;
    std::strcat(path, "/");
  } else if (hostPath.size() >= sizeof path) {
    return false;
  }
  std::strcat(path, hostPath.c_str());
  return true;
}

}  // namespace

void DeleteUnfinishedFiles() {
  for (Place& place : thePlaces) {
    if (place.used) ::unlink(place.path);
    place.used = 0;
  }
}

namespace unfinished {

void Remember(const std::string& hostPath) {
  for (Place& place : thePlaces) {
    if (place.used) continue;
    if (FullPath(hostPath, place.path)) place.used = 1;
    return;
  }
}

void Forget(const std::string& hostPath) {
  char path[PATH_MAX];
  if (!FullPath(hostPath, path)) return;
  for (Place& place : thePlaces) {
    if (place.used && std::strcmp(place.path, path) == 0) place.used = 0;
  }
}

}  // namespace unfinished
}  // namespace win

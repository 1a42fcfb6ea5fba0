// Private directories on a POSIX host: mkdtemp, and a removal that walks down without following links.
//
// The removal holds one directory open at a time, whatever the depth: each level keeps
// the names it read and the identity (device, inode) of its directory, and the walk
// climbs back through ".." only once that names the directory it left. A directory
// moved meanwhile ends the walk with what is left named, rather than removing from
// wherever ".." now leads.
#include "platform/kernel/private_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace win {
namespace {

constexpr int kDirectoryOpen = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string Reason(int error) { return std::strerror(error); }

struct Level {
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string> names;  // the entries read, "." and ".." left out
  std::size_t next = 0;            // the next of names to remove
};

// What stays, for the message: the first entry and why, then a count.
struct Leftovers {
  std::string first;
  std::size_t count = 0;
  void Note(const std::string& path, const std::string& why) {
    if (count++ == 0) first = path + " (" + why + ")";
  }
};

bool SameAs(const struct stat& status, dev_t device, ino_t inode) {
  return status.st_dev == device && status.st_ino == inode;
}

// Reads the names of the open directory, after making it ours to change: a directory
// the command made read-only keeps nothing from its owner's removal.
bool ReadLevel(int directory, Level& level) {
  struct stat status {};
  if (::fstat(directory, &status) != 0) return false;
  level.device = status.st_dev;
  level.inode = status.st_ino;
  if ((status.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(directory, S_IRWXU);
  const int listing = ::dup(directory);
  if (listing < 0) return false;
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return false;
  }
  while (const dirent* entry = ::readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    level.names.emplace_back(entry->d_name);
  }
  ::closedir(stream);
  return true;
}

constexpr char kReplaced[] = "replaced while it was being removed";

// The subdirectory name of directory, opened without following a link and checked to be
// the one fstatat saw; -1 when it is not, with why.
int EnterSubdirectory(int directory, const char* name, const struct stat& seen, std::string& why) {
  // An unreadable directory can be read once its owner allows it; a link is left alone.
  if ((seen.st_mode & S_IRWXU) != S_IRWXU) ::fchmodat(directory, name, S_IRWXU, AT_SYMLINK_NOFOLLOW);
  const int entered = ::openat(directory, name, kDirectoryOpen);
  if (entered < 0) {
    why = Reason(errno);
    return -1;
  }
  struct stat status {};
  if (::fstat(entered, &status) != 0 || !SameAs(status, seen.st_dev, seen.st_ino)) {
    ::close(entered);
    why = kReplaced;
    return -1;
  }
  return entered;
}

// The path of name in the directory that the first depth levels lead to from root.
std::string PathOf(const std::string& root, const std::vector<Level>& levels, std::size_t depth, const std::string& name) {
  std::string path = root;
  for (std::size_t i = 0; i < depth; ++i) path += "/" + levels[i].names[levels[i].next - 1];
  return path + "/" + name;
}

}  // namespace

bool MakePrivateDirectory(const char* parent, std::string& made, std::string& reason) {
  // Named from the root, so that it is the same place once it is the current directory.
  std::string pattern;
  if (parent[0] != '/') {
    char current[4096];
    if (::getcwd(current, sizeof current) == nullptr) {
      reason = Reason(errno);
      return false;
    }
    pattern = std::string(current) + "/";
  }
  pattern += parent;
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += (pattern == "/" ? "" : "/");
  pattern += "varkstone-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    reason = Reason(errno);
    return false;
  }
  made = pattern;
  return true;
}

bool RemoveDirectoryTree(const char* path, std::string& problem) {
  Leftovers left;
  int directory = ::open(path, kDirectoryOpen);
  std::vector<Level> levels(1);
  if (directory < 0 || !ReadLevel(directory, levels.back())) {
    problem = std::string(path) + " (" + Reason(errno) + ")";
    if (directory >= 0) ::close(directory);
    return false;
  }
  // levels[0] is the root; levels[k] for k > 0 is the directory names[next - 1] of levels[k - 1].
  while (true) {
    Level& level = levels.back();
    if (level.next < level.names.size()) {
      const std::string& name = level.names[level.next++];
      struct stat status {};
      if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone already
      if (!S_ISDIR(status.st_mode)) {
        if (::unlinkat(directory, name.c_str(), 0) != 0) left.Note(PathOf(path, levels, levels.size() - 1, name), Reason(errno));
        continue;
      }
      std::string why;
      const int entered = EnterSubdirectory(directory, name.c_str(), status, why);
      Level below;
      if (entered >= 0 && !ReadLevel(entered, below)) why = Reason(errno);
      if (!why.empty()) {
        left.Note(PathOf(path, levels, levels.size() - 1, name), why);
        if (entered >= 0) ::close(entered);
        continue;
      }
      ::close(directory);
      directory = entered;
      levels.push_back(std::move(below));
      continue;
    }
    if (levels.size() == 1) break;
    // Back up to the directory this one was entered from, if ".." is still that one.
    const int up = ::openat(directory, "..", kDirectoryOpen);
    struct stat status {};
    const Level& parent = levels[levels.size() - 2];
    if (up < 0 || ::fstat(up, &status) != 0 || !SameAs(status, parent.device, parent.inode)) {
      if (up >= 0) ::close(up);
      ::close(directory);
      levels.pop_back();
      const std::string& name = levels.back().names[levels.back().next - 1];
      left.Note(PathOf(path, levels, levels.size() - 1, name), "moved while it was being removed");
      problem = left.first;
      return false;
    }
    ::close(directory);
    directory = up;
    levels.pop_back();
    const Level& back = levels.back();
    const std::string& name = back.names[back.next - 1];
    if (::unlinkat(directory, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      left.Note(PathOf(path, levels, levels.size() - 1, name), Reason(errno));
    }
  }
  ::close(directory);
  if (left.count == 0 && ::rmdir(path) != 0) left.Note(path, Reason(errno));
  if (left.count == 0) return true;
  problem = left.first + (left.count > 1 ? " and " + std::to_string(left.count - 1) + " more" : "");
  return false;
}

}  // namespace win

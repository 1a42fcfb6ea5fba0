// Collecting files and directories for an archive of many entries, depth first.
#include "tools/tree_collection.h"

#include <dirent.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "archive/tree_names.h"

namespace {

// Walks the given paths depth first and hands each file or directory to the visit callback,
// parents before children and siblings in name order. CollectTree names, sorts and checks all
// roots before the first visit, then one Collector recurses: Collect examines a path and either
// visits a file or passes to CollectDirectory, which calls Collect for each child. An empty string
// means success throughout, and the first non-empty one is returned unchanged up the recursion and
// ends the walk.
struct Root {
  std::string name;
  std::string path;
};

// The directories above the entry at hand, by device and inode: a followed link that
// leads into one of them would be walked for ever.
using DirectoryChain = std::vector<std::pair<dev_t, ino_t>>;

class Collector {
 public:
  Collector(const CollectOptions& options, const CollectedEntryVisit& visit) : options_(options), visit_(visit) {}
  std::string Collect(const std::string& path, const std::string& name);

 private:
  std::string Status(const std::string& path, struct stat& status) const;
  std::string CollectDirectory(const std::string& path, const std::string& name, const struct stat& status);
  static std::string Listing(const std::string& path, std::vector<std::string>& names);

  std::string Visit(CollectedEntry entry, const struct stat& status);

  const CollectOptions& options_;
  const CollectedEntryVisit& visit_;
  DirectoryChain above_;
  std::uint32_t entries_ = 0;  // visited so far: the next entry's number
  // Files of more than one name, by device and inode: the number of the entry that holds the first.
  std::map<std::pair<dev_t, ino_t>, std::uint32_t> linked_;
};

// Reads errno, so it must be called before anything else can change it.
std::string SystemReason() { return std::strerror(errno); }

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "neither a file nor a directory";
}

CollectedEntry EntryOf(const std::string& path, const std::string& name, const struct stat& status) {
  CollectedEntry entry;
  entry.name = name;
  entry.path = path;
  entry.directory = S_ISDIR(status.st_mode);
  entry.symbolicLink = S_ISLNK(status.st_mode);
  const mode_t kept = entry.directory ? kTreePermissionBits | kTreeStickyBit : kTreePermissionBits;
  entry.mode = entry.symbolicLink ? 0 : static_cast<std::uint16_t>(status.st_mode & kept);
  entry.bitsDropped = S_ISREG(status.st_mode) && (status.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) != 0;
  entry.size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  entry.user = static_cast<std::uint32_t>(status.st_uid);
  entry.group = static_cast<std::uint32_t>(status.st_gid);
  entry.modified = {static_cast<std::int64_t>(status.st_mtim.tv_sec), static_cast<std::uint32_t>(status.st_mtim.tv_nsec)};
  return entry;
}

// What stands at path, a link followed only when links are.
std::string Collector::Status(const std::string& path, struct stat& status) const {
  if (::lstat(path.c_str(), &status) != 0) return path + ": " + SystemReason();
  if (!S_ISLNK(status.st_mode) || !options_.followLinks) return "";
  if (::stat(path.c_str(), &status) != 0) return path + " is a symbolic link that leads nowhere: " + SystemReason();
  return "";
}

// The link's target as the file system holds it, or a problem.
std::string LinkTarget(const std::string& path, std::string& target) {
  std::vector<char> buffer(kMaxLinkTargetBytes + 1);
  const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (length < 0) return "cannot read the symbolic link " + path + ": " + SystemReason();
  if (length == 0 || static_cast<std::size_t>(length) > kMaxLinkTargetBytes) {
    return path + " is a symbolic link whose target is longer than an archive keeps (4095 bytes)";
  }
  target.assign(buffer.data(), static_cast<std::size_t>(length));
  return "";
}

// Numbers the entry and visits it; a file met before under another name becomes a hard
// link to that entry.
std::string Collector::Visit(CollectedEntry entry, const struct stat& status) {
  const std::uint32_t number = entries_++;
  if (S_ISREG(status.st_mode) && status.st_nlink > 1) {
    const auto [found, first] = linked_.try_emplace({status.st_dev, status.st_ino}, number);
    if (!first) {
      entry.hardLink = true;
      entry.linkedEntry = found->second;
      entry.size = 0;
    }
  }
  return visit_(entry);
}

std::string Collector::Collect(const std::string& path, const std::string& name) {
  if (const char* problem = TreeNameProblem(name)) return "cannot store " + path + " as \"" + name + "\": " + problem;
  struct stat status {};
  if (std::string problem = Status(path, status); !problem.empty()) return problem;
  if (S_ISDIR(status.st_mode)) return CollectDirectory(path, name, status);
  if (S_ISLNK(status.st_mode)) {
    CollectedEntry entry = EntryOf(path, name, status);
    if (std::string problem = LinkTarget(path, entry.target); !problem.empty()) return problem;
    return Visit(entry, status);
  }
  if (!S_ISREG(status.st_mode)) {
    return path + " is " + KindOf(status.st_mode) + ": only files, directories and links are stored";
  }
  return Visit(EntryOf(path, name, status), status);
}

std::string Collector::Listing(const std::string& path, std::vector<std::string>& names) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return "cannot read the directory " + path + ": " + SystemReason();
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // has to be zero beforehand.
  errno = 0;
  while (const dirent* found = ::readdir(directory)) {
    if (std::strcmp(found->d_name, ".") != 0 && std::strcmp(found->d_name, "..") != 0) names.emplace_back(found->d_name);
  }
  // Saved at once, because closedir may change errno.
  const int error = errno;
  ::closedir(directory);
  if (error != 0) return "cannot read the directory " + path + ": " + std::strerror(error);
  // readdir gives names in no particular order; this sort is what puts siblings in tree order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareTreeNames(a, b) < 0; });
  return "";
}

std::string Collector::CollectDirectory(const std::string& path, const std::string& name, const struct stat& status) {
  const std::pair<dev_t, ino_t> self{status.st_dev, status.st_ino};
  if (std::find(above_.begin(), above_.end(), self) != above_.end()) {
    return path + " leads back into a directory it is in (a loop of links)";
  }
  if (std::string problem = Visit(EntryOf(path, name, status), status); !problem.empty()) return problem;
  std::vector<std::string> names;
  if (std::string problem = Listing(path, names); !problem.empty()) return problem;
  above_.push_back(self);
  std::string problem;
  const std::string prefix = path.back() == '/' ? path : path + "/";
  for (const std::string& child : names) {
    problem = Collect(prefix + child, name + "/" + child);
    if (!problem.empty()) break;
  }
  above_.pop_back();
  return problem;
}

}  // namespace

// "docs//" is trimmed to "docs" and needs no file system. "a/.." has no usable last component, so
// realpath finds the real directory and its name is taken; if that fails, the name is empty and
// problem is set.
std::string RootNameOf(const std::string& path, std::string& problem) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string name(LastComponentOf(trimmed));
  if (name == "." || name == ".." || name.empty() || name == "/") {
    char resolved[PATH_MAX];
    name = ::realpath(path.c_str(), resolved) != nullptr ? std::string(LastComponentOf(resolved)) : "";
  }
  if (name.empty()) problem = path + " has no name to be stored under";
  return name;
}

std::string CollectTree(const std::vector<std::string>& paths, const CollectOptions& options,
                        const CollectedEntryVisit& visit) {
  std::vector<Root> roots;
  for (const std::string& path : paths) {
    std::string problem;
    const std::string name = RootNameOf(path, problem);
    if (!problem.empty()) return problem;
    // Without its trailing slashes, so that a link given as "link/" is seen as the link it is.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    roots.push_back({name, trimmed});
  }
  // Sorting brings equal names together, so comparing neighbours finds every clash: "a/x", "b" and
  // "c/x" become b, x, x. Being stable, it keeps clashing paths in the order given, and the
  // message names them that way.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Root& a, const Root& b) { return CompareTreeNames(a.name, b.name) < 0; });
  for (std::size_t i = 1; i < roots.size(); ++i) {
    if (roots[i].name == roots[i - 1].name) {
      return roots[i - 1].path + " and " + roots[i].path + " would both be stored as \"" + roots[i].name + "\"";
    }
  }
  Collector collector(options, visit);
  for (const Root& root : roots) {
    if (std::string problem = collector.Collect(root.path, root.name); !problem.empty()) return problem;
  }
  return "";
}

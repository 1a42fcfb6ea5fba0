// The drive table over the host's tree: drive roots, the current drive, per-drive directories.
//
// A drive-form path is resolved by name into a list of components below the drive's root
// and then joined onto the root. Resolving by name is what DOS does, and it keeps ".."
// from climbing out of a mapped drive. Host paths are left to the host, so they mean
// exactly what they mean to every other program.
#include "platform/kernel/drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/kernel/faults.h"

namespace win::drives {
namespace {

using Components = std::vector<std::string>;

struct DriveState {
  int current = kHostRootDrive;
  // Current directories of the drives that are not current, below their roots with
  // backslashes; the current drive's lives in the host's working directory instead.
  std::array<std::string, kDriveCount> directories;
};

DriveState state;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Applies the components of text to a list: "." stays, ".." drops one (never below the root).
void Append(Components& components, std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    start = end + 1;
  }
}

std::string Join(const Components& components, char separator) {
  std::string text;
  for (const std::string& part : components) {
    if (!text.empty()) text.push_back(separator);
    text += part;
  }
  return text;
}

// The root joined with components below it.
std::string HostDirectory(const std::string& root, const Components& components) {
  std::string host = root;
  for (const std::string& part : components) {
    if (host.back() != '/') host.push_back('/');
    host += part;
  }
  return host;
}

std::string WithSlashes(std::string_view text) {
  std::string host(text);
  for (char& c : host) c = c == '\\' ? '/' : c;
  return host;
}

// The drive number of a path's "X:" prefix, or -1 when it has none.
int DriveOfPrefix(const char* path) {
  if (!std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return -1;
  return std::toupper(static_cast<unsigned char>(path[0])) - 'A';
}

std::string HostWorkingDirectory() {
  char* text = ::getcwd(nullptr, 0);
  if (text == nullptr) return {};
  std::string directory = text;
  std::free(text);
  return directory;
}

// The root as the host's working directory would spell it, symbolic links resolved,
// so that the two can be compared.
std::string PhysicalRootOf(int drive) {
  const std::string root = RootOf(drive);
  if (root.empty() || root == "/") return root;
  char* resolved = ::realpath(root.c_str(), nullptr);
  if (resolved == nullptr) return root;
  std::string physical = resolved;
  std::free(resolved);
  return physical;
}

// The part of host below root, or false when host does not lie in root's tree.
bool BelowRoot(const std::string& host, const std::string& root, std::string_view& below) {
  if (root == "/") {
    below = std::string_view(host).substr(1);
    return !host.empty() && host[0] == '/';
  }
  if (host.compare(0, root.size(), root) != 0) return false;
  if (host.size() == root.size()) {
    below = {};
    return true;
  }
  if (host[root.size()] != '/') return false;
  below = std::string_view(host).substr(root.size() + 1);
  return true;
}

// The current drive's directory as the host's working directory gives it.
bool CurrentDriveDirectory(Components& components) {
  const std::string host = HostWorkingDirectory();
  std::string_view below;
  if (host.empty() || !BelowRoot(host, PhysicalRootOf(state.current), below)) return false;
  Append(components, below);
  return true;
}

// Someone may have unmapped the current drive or moved the host's working directory
// out of its tree; then the host root's drive, which holds every directory, is current.
void FollowHost() {
  if (state.current == kHostRootDrive) return;
  if (RootOf(state.current).empty()) {
    state.current = kHostRootDrive;
    return;
  }
  Components ignored;
  if (!HostWorkingDirectory().empty() && !CurrentDriveDirectory(ignored)) state.current = kHostRootDrive;
}

bool DirectoryComponents(int drive, Components& components) {
  if (drive == state.current) return CurrentDriveDirectory(components);
  Append(components, state.directories[drive]);
  return true;
}

bool IsEnterableDirectory(const std::string& host) {
  struct stat status;
  return ::stat(host.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         ::faccessat(AT_FDCWD, host.c_str(), X_OK, AT_EACCESS) == 0;
}

// A path on a drive (rest is what follows "X:"), resolved by name. False when the
// drive does not exist or its current directory cannot be told.
bool ResolveOnDrive(int drive, const char* rest, std::string& host, Components& components) {
  const std::string root = RootOf(drive);
  if (root.empty()) return false;
  if (!IsSeparator(rest[0]) && !DirectoryComponents(drive, components)) return false;
  Append(components, rest);
  host = HostDirectory(root, components);
  return true;
}

// Leaves the current drive for another whose directory is already entered: the drive
// left keeps the directory it had.
void MakeCurrent(int drive, const std::string& leftDirectory) {
  state.directories[state.current] = leftDirectory;
  state.current = drive;
}

// A host path entered while another drive than C: is current: C: becomes current there.
bool EnterHostPath(const char* path) {
  std::string left;
  CurrentDirectory(state.current, left);
  if (::chdir(WithSlashes(path).c_str()) != 0) return false;
  MakeCurrent(kHostRootDrive, left);
  return true;
}

// A new current directory for a drive that is not current: checked, then only noted.
bool RememberDirectory(int drive, const char* rest) {
  std::string host;
  Components components;
  if (!ResolveOnDrive(drive, rest, host, components) || !IsEnterableDirectory(host)) return false;
  state.directories[drive] = Join(components, '\\');
  return true;
}

std::string MappingVariable(int drive) { return std::string("VARKSTONE_DRIVE_") + static_cast<char>('A' + drive); }

}  // namespace

std::string RootOf(int drive) {
  if (drive == kHostRootDrive) return "/";
  if (drive < 0 || drive >= kDriveCount) return {};
  const char* mapping = std::getenv(MappingVariable(drive).c_str());
  // Only an absolute host directory can be a drive's root; anything else maps nothing.
  if (mapping == nullptr || mapping[0] != '/') return {};
  Components components;
  Append(components, mapping);
  return HostDirectory("/", components);
}

int Current() {
  FollowHost();
  return state.current;
}

bool Select(int drive) {
  FollowHost();
  const std::string root = RootOf(drive);
  if (root.empty()) return false;
  if (drive == state.current) return true;
  std::string left;
  CurrentDirectory(state.current, left);
  Components components;
  Append(components, state.directories[drive]);
  if (::chdir(HostDirectory(root, components).c_str()) != 0) {
    if (::chdir(root.c_str()) != 0) return false;
    state.directories[drive].clear();
  }
  MakeCurrent(drive, left);
  return true;
}

bool CurrentDirectory(int drive, std::string& directory) {
  FollowHost();
  if (RootOf(drive).empty()) return false;
  Components components;
  if (!DirectoryComponents(drive, components)) return false;
  directory = Join(components, '\\');
  return true;
}

bool ChangeDirectory(const char* path) {
  if (path == nullptr || faults::ShouldFail(faults::Call::ChangeDirectory)) return false;
  FollowHost();
  const int drive = DriveOfPrefix(path);
  if (drive < 0 && IsSeparator(path[0]) && state.current != kHostRootDrive) return EnterHostPath(path);
  if (drive < 0 || drive == state.current) {
    const std::string host = HostPathOf(path);
    return !host.empty() && ::chdir(host.c_str()) == 0;
  }
  return RememberDirectory(drive, path + 2);
}

std::string HostPathOf(const char* path) {
  if (path == nullptr || path[0] == '\0') return {};
  FollowHost();
  int drive = DriveOfPrefix(path);
  const char* rest = drive < 0 ? path : path + 2;
  if (drive < 0 && IsSeparator(path[0])) return WithSlashes(path);
  if (drive < 0) drive = state.current;
  // Relative to the host root's drive while it is current: the host's working
  // directory is that directory, so the host resolves the path as it always has.
  if (drive == kHostRootDrive && drive == state.current && !IsSeparator(rest[0])) {
    return rest[0] == '\0' ? "." : WithSlashes(rest);
  }
  std::string host;
  Components components;
  if (!ResolveOnDrive(drive, rest, host, components)) return {};
  const std::size_t length = std::strlen(rest);
  if (length > 0 && IsSeparator(rest[length - 1]) && host.back() != '/') host.push_back('/');
  return host;
}

std::string DriveFormOf(const std::string& hostPath) {
  Components components;
  Append(components, hostPath);
  return "C:\\" + Join(components, '\\');
}

std::string UnusableDriveVariable() {
  for (int drive = 0; drive < kDriveCount; ++drive) {
    const std::string name = MappingVariable(drive);
    const char* mapping = std::getenv(name.c_str());
    if (mapping == nullptr || mapping[0] == '\0') continue;
    struct stat status;
    const bool directory = mapping[0] == '/' && ::stat(mapping, &status) == 0 && S_ISDIR(status.st_mode);
    if (drive == kHostRootDrive || !directory) return name;
  }
  return {};
}

void Reset() { state = DriveState{}; }

}  // namespace win::drives

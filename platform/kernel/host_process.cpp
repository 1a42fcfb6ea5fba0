// The process as Linux tells it.
#include "platform/kernel/host_process.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace win {
namespace {

// Where the program was started from, for a relative name it was started by.
const std::string theStartDirectory = WorkingDirectory();

// The name the program was started by, as the kernel passed it, made absolute: for a
// root without /proc (an archive run in an empty chroot, say).
std::string StartedName() {
  const char* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (name == nullptr || name[0] == '\0') return {};
  if (name[0] == '/' || theStartDirectory.empty()) return name;
  return theStartDirectory + "/" + name;
}

}  // namespace

std::string RunningExecutablePath() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return StartedName();
  return std::string(path, static_cast<std::size_t>(length));
}

std::string WorkingDirectory() {
  char path[4096];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

bool IsAbsoluteHostPath(const char* path) { return path[0] == '/'; }

std::vector<std::string> EnvironmentStrings() {
  std::vector<std::string> strings;
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) strings.emplace_back(*variable);
  return strings;
}

void RemoveEnvironmentVariable(const char* name) { ::unsetenv(name); }

}  // namespace win

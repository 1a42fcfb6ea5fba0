// The running program's own module.
#include "platform/kernel/module.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace win {

struct Instance {};

namespace {

const Instance theInstance;

bool overridden = false;
std::string overridePath;

std::string RunningExecutable() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

HINSTANCE ProgramInstance() { return &theInstance; }

UINT GetModuleFileName(HINSTANCE, char* buffer, UINT size) {
  if (size == 0) return 0;
  const std::string path = overridden ? overridePath : RunningExecutable();
  // A path cut short would name another file, so one that does not fit is not given at all.
  if (path.size() >= size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, path.data(), path.size() + 1);
  return static_cast<UINT>(path.size());
}

void SetModuleFileNameOverride(const char* path) {
  overridden = path != nullptr;
  overridePath = path != nullptr ? path : "";
}

}  // namespace win

// The running program's own module.
#include "platform/kernel/module.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>

namespace win {

struct Instance {};

struct ModuleDatabase {
  std::array<BYTE, kModuleDatabaseSize> bytes;
};

namespace {

const Instance theInstance;

ModuleDatabase DeclaredDatabase() {
  ModuleDatabase database{};
  database.bytes[kExpectedVersionOffset] = kDeclaredExpectedVersion & 0xFF;
  database.bytes[kExpectedVersionOffset + 1] = kDeclaredExpectedVersion >> 8;
  return database;
}

ModuleDatabase theDatabase = DeclaredDatabase();

bool HoldsWord(HMODULE module, UINT offset) {
  return module != nullptr && offset <= kModuleDatabaseSize - 2;
}

bool overridden = false;
std::string overridePath;

std::string CurrentDirectory() {
  char path[4096];
  return ::getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

// Where the program was started from, for a relative name it was started by.
const std::string theStartDirectory = CurrentDirectory();

std::string InFull(const char* name, const std::string& directory) {
  if (name[0] == '/' || directory.empty()) return name;
  return directory + "/" + name;
}

// The name the program was started by, as the kernel passed it, made absolute: for a
// root without /proc (an archive run in an empty chroot, say).
std::string StartedName() {
  const char* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (name == nullptr || name[0] == '\0') return {};
  return InFull(name, theStartDirectory);
}

std::string RunningExecutable() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return StartedName();
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace

HINSTANCE ProgramInstance() { return &theInstance; }

HMODULE GetModuleHandle(HINSTANCE instance) {
  return instance == &theInstance ? &theDatabase : nullptr;
}

WORD ReadModuleWord(HMODULE module, UINT offset) {
  if (!HoldsWord(module, offset)) return 0;
  return static_cast<WORD>(module->bytes[offset] | module->bytes[offset + 1] << 8);
}

bool WriteModuleWord(HMODULE module, UINT offset, WORD value) {
  if (!HoldsWord(module, offset)) return false;
  module->bytes[offset] = static_cast<BYTE>(value);
  module->bytes[offset + 1] = static_cast<BYTE>(value >> 8);
  return true;
}

void ResetModuleDatabase() { theDatabase = DeclaredDatabase(); }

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
  // In full, so that the file is still found once the program has changed directory.
  overridePath = path != nullptr && path[0] != '\0' ? InFull(path, CurrentDirectory()) : "";
}

}  // namespace win

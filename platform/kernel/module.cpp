// The running program's own module.
#include "platform/kernel/module.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/kernel/host_process.h"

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

std::string InFull(const char* name, const std::string& directory) {
  if (IsAbsoluteHostPath(name) || directory.empty()) return name;
  return directory + "/" + name;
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
  const std::string path = overridden ? overridePath : RunningExecutablePath();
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
  overridePath = path != nullptr && path[0] != '\0' ? InFull(path, WorkingDirectory()) : "";
}

}  // namespace win

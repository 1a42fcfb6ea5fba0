// The destination's directory services.
#include "destination/directory.h"

#include <cstring>

#include "platform/dos/services.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/windows_directory.h"

std::uint16_t WindowsVersion = 0;

namespace {

constexpr std::size_t kDrivePrefixLength = 3;  // "C:\"

win::dos::Form ServiceForm() {
  return WindowsVersion >= kLongNameVersion ? win::dos::Form::LongName : win::dos::Form::Classic;
}

// The environment block of the task: NAME=value strings, an empty one after the last.
const char* EnvironmentBlock() {
  const win::BYTE* prefix = win::GetCurrentPDB();
  const auto segment = static_cast<win::WORD>(prefix[win::kEnvironmentSegmentOffset] |
                                              prefix[win::kEnvironmentSegmentOffset + 1] << 8);
  return win::SegmentAddress(segment);
}

// The value of the first string that begins exactly with prefix ("TEMP="), or null.
const char* FindVariable(const char* block, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  for (const char* entry = block; entry != nullptr && *entry != '\0'; entry += std::strlen(entry) + 1) {
    if (std::strncmp(entry, prefix, length) == 0) return entry + length;
  }
  return nullptr;
}

const char* FindTemp(const char* block) { return FindVariable(block, "TEMP="); }

}  // namespace

void GetCurrentDirectoryPath(char path[kPathSize]) {
  // The drive prefix alone would name the drive's root, a place nobody chose.
  if (!GetCurrentDirectoryFullPath(path, kPathSize)) path[0] = '\0';
}

bool GetCurrentDirectoryFullPath(char* path, std::size_t size) {
  if (size <= kDrivePrefixLength) return false;
  path[0] = static_cast<char>('A' + win::dos::GetCurrentDrive());
  path[1] = ':';
  path[2] = '\\';
  path[3] = '\0';
  // The service writes after the prefix.
  const auto room = static_cast<win::UINT>(size - kDrivePrefixLength);
  return win::dos::GetCurrentDirectory(ServiceForm(), 0, path + kDrivePrefixLength, room);
}

void GetTempOrWindowsDirectory(char path[kPathSize]) {
  if (const char* temp = FindTemp(EnvironmentBlock())) {
    // A value cut short would name another directory.
    const std::size_t length = std::strlen(temp);
    if (length >= kPathSize) {
      path[0] = '\0';
    } else {
      std::memcpy(path, temp, length + 1);
    }
    return;
  }
  win::GetWindowsDirectory(path, kPathSize);
}

bool TempVariableSet() { return FindTemp(EnvironmentBlock()) != nullptr; }

bool ExpandHomeDirectory(char path[kPathSize]) {
  if (path[0] != '~' || (path[1] != '\0' && path[1] != '/' && path[1] != '\\')) return true;
  const char* home = FindVariable(EnvironmentBlock(), "HOME=");
  if (home == nullptr || home[0] == '\0') home = FindVariable(EnvironmentBlock(), "USERPROFILE=");
  // Without a home to name, "~" stays the name the person typed.
  if (home == nullptr || home[0] == '\0') return true;
  const std::size_t homeLength = std::strlen(home);
  const std::size_t restLength = std::strlen(path + 1);
  if (homeLength + restLength >= kPathSize) return false;
  std::memmove(path + homeLength, path + 1, restLength + 1);
  std::memcpy(path, home, homeLength);
  return true;
}

bool GetPathAttributes(const char* path, std::uint16_t& attributes) {
  win::WORD word = 0;
  if (!win::dos::GetFileAttributes(ServiceForm(), path, word)) return false;
  attributes = word;
  return true;
}

bool MakeDestinationDirectory(const char* path) { return win::dos::MakeDirectory(ServiceForm(), path); }

bool ChangeToDirectory(const char* path) {
  if (path[0] != '\0' && path[1] == ':') {
    // "A" and "a" both give drive 0.
    win::dos::SelectDrive(static_cast<win::BYTE>((path[0] & ~0x60) - 1));
  }
  return win::dos::ChangeDirectory(ServiceForm(), path);
}

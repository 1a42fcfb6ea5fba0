// The drive table on Windows: the system's own drives, each with the current directory
// that the system keeps for it.
//
// Paths here are the host's own, so the system resolves every form (C:\x, D:OUT, \x,
// ..\x) itself; nothing is mapped, and the VARKSTONE_DRIVE_ variables mean nothing.
#include "platform/kernel/drives.h"

#include <cctype>

#include "platform/kernel/win32_host.h"

namespace win::drives {
namespace {

int DriveOfPrefix(const std::wstring& path) {
  if (path.size() < 2 || path[1] != L':' || path[0] > 0x7F || !std::isalpha(static_cast<int>(path[0]))) return -1;
  return std::toupper(static_cast<int>(path[0])) - 'A';
}

std::wstring WorkingDirectory() {
  const ::DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  const ::DWORD length = ::GetCurrentDirectoryW(size, directory.data());
  directory.resize(length < size ? length : 0);
  return directory;
}

bool IsDirectory(const std::wstring& path) {
  const ::DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name under which the system keeps a drive's current directory while another is current.
std::wstring DriveVariable(int drive) { return std::wstring(L"=") + static_cast<wchar_t>(L'A' + drive) + L":"; }

std::wstring DriveText(int drive) { return std::wstring(1, static_cast<wchar_t>(L'A' + drive)) + L":"; }

}  // namespace

std::string RootOf(int drive) {
  if (drive < 0 || drive >= kDriveCount || (::GetLogicalDrives() & (1u << drive)) == 0) return {};
  return std::string(1, static_cast<char>('A' + drive)) + ":\\";
}

int Current() {
  const int drive = DriveOfPrefix(WorkingDirectory());
  return drive < 0 ? kHostRootDrive : drive;
}

bool Select(int drive) {
  if (RootOf(drive).empty()) return false;
  if (drive == Current()) return true;
  if (::SetCurrentDirectoryW(DriveText(drive).c_str())) return true;
  return ::SetCurrentDirectoryW(win32::Wide(RootOf(drive)).c_str());
}

bool CurrentDirectory(int drive, std::string& directory) {
  if (RootOf(drive).empty()) return false;
  const std::wstring full = drive == Current() ? WorkingDirectory() : win32::FullPathOf(DriveText(drive) + L".");
  if (full.size() < 3 || DriveOfPrefix(full) != drive) return false;
  std::wstring below = full.substr(3);
  while (!below.empty() && below.back() == L'\\') below.pop_back();
  directory = win32::Narrow(below);
  return true;
}

bool ChangeDirectory(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  const std::wstring wide = win32::Wide(path);
  const int drive = DriveOfPrefix(wide);
  if (drive < 0 || drive == Current()) return ::SetCurrentDirectoryW(wide.c_str());
  // Another drive's directory is only remembered, where the system looks for it.
  const std::wstring full = win32::FullPathOf(wide);
  if (RootOf(drive).empty() || full.empty() || !IsDirectory(full)) return false;
  return ::SetEnvironmentVariableW(DriveVariable(drive).c_str(), full.c_str());
}

std::string HostPathOf(const char* path) {
  if (path == nullptr || path[0] == '\0') return {};
  const int drive = DriveOfPrefix(win32::Wide(path));
  if (drive >= 0 && RootOf(drive).empty()) return {};
  return path;
}

std::string DriveFormOf(const std::string& hostPath) {
  const std::wstring full = win32::FullPathOf(win32::Wide(hostPath));
  return full.empty() ? hostPath : win32::Narrow(full);
}

std::string UnusableDriveVariable() { return {}; }

void Reset() {}

}  // namespace win::drives

// Directories held open, over Win32 handles.
//
// A held directory is a handle opened with backup semantics, kept in a small table whose
// index is the HDIR. The files and directories made in one are reached from its handle
// (win32_relative.h); the few calls that Win32 has only by path find a name from the
// directory's path as the system gives it for the handle at that moment: where the
// directory is now, even after a rename.
#include "platform/kernel/directories.h"

#include <vector>

#include "platform/kernel/faults.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/win32_host.h"

namespace win {
namespace {

std::vector<HANDLE> theHeld;

// Opened for finding names in it and for reading what it is (GetFileInformationByHandle).
constexpr ::DWORD kHeldAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

HDIR Held(const std::wstring& path) {
  if (faults::ShouldFail(faults::Call::Open)) return HDIR_ERROR;
  const HANDLE handle = ::CreateFileW(path.c_str(), kHeldAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return HDIR_ERROR;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_DIRECTORY);
    return HDIR_ERROR;
  }
  return win32::Hold(handle);
}

// Where the held directory is now, without the long-path prefix; empty when the system cannot say.
std::wstring CurrentPathOf(HDIR directory) {
  const HANDLE handle = win32::HandleOfHeld(directory);
  return handle == nullptr ? std::wstring() : win32::FinalPathOf(handle);
}

// Whether the path inner is outer or lies below it, as Windows compares names.
bool IsWithin(std::wstring inner, std::wstring outer) {
  if (inner.back() != L'\\') inner.push_back(L'\\');
  if (outer.back() != L'\\') outer.push_back(L'\\');
  return inner.size() >= outer.size() &&
         ::CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                                static_cast<int>(outer.size()), TRUE) == CSTR_EQUAL;
}

// Where the directory or file at path is, itself rather than what a link there leads to.
std::wstring FinalPathAt(const std::wstring& path) {
  const HANDLE handle =
      ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring final = win32::FinalPathOf(handle);
  ::CloseHandle(handle);
  return final;
}

// Windows removes no directory that a process is in, where Linux would leave the process
// in it, removed. So when the current directory is the one at path or lies below it, the
// program leaves it first for the held directory that holds it: the current directory as
// it was, to go back to should the removal fail; empty when the program did not move.
std::wstring LeaveIfInside(const std::wstring& path, HDIR parent) {
  const std::wstring removed = FinalPathAt(path);
  const std::wstring current = FinalPathAt(L".");
  if (removed.empty() || current.empty() || !IsWithin(current, removed)) return {};
  const std::wstring holder = CurrentPathOf(parent);
  std::wstring was = win32::FullPathOf(L".");
  if (holder.empty() || was.empty() || !::SetCurrentDirectoryW(holder.c_str())) return {};
  return was;
}

}  // namespace

namespace win32 {

HANDLE HandleOfHeld(HDIR directory) {
  if (directory < 0 || static_cast<std::size_t>(directory) >= theHeld.size()) return nullptr;
  return theHeld[directory];
}

HDIR Hold(HANDLE directory) {
  faults::CountOpenFile(+1);
  for (std::size_t slot = 0; slot < theHeld.size(); ++slot) {
    if (theHeld[slot] == nullptr) {
      theHeld[slot] = directory;
      return static_cast<HDIR>(slot);
    }
  }
  theHeld.push_back(directory);
  return static_cast<HDIR>(theHeld.size() - 1);
}

bool IsFromRoot(const std::wstring& name) {
  if (name.size() >= 2 && name[1] == L':') return true;
  return !name.empty() && (name[0] == L'\\' || name[0] == L'/');
}

std::wstring PathIn(HDIR directory, const char* name) {
  const std::wstring wide = Wide(name);
  if (directory == kCurrentDirectory || IsFromRoot(wide)) return wide;
  std::wstring path = CurrentPathOf(directory);
  if (path.empty()) return {};
  if (path.back() != L'\\') path.push_back(L'\\');
  return path + wide;
}

}  // namespace win32

HDIR OpenCurrentDirectory() { return Held(L"."); }

HDIR OpenDirectory(const char* path) {
  const std::string hostPath = HostPath(path);
  return hostPath.empty() ? HDIR_ERROR : Held(win32::Wide(hostPath));
}

void CloseDirectory(HDIR directory) {
  const HANDLE handle = win32::HandleOfHeld(directory);
  if (handle == nullptr) return;
  ::CloseHandle(handle);
  theHeld[directory] = nullptr;
  faults::CountOpenFile(-1);
}

int EnterDirectory(HDIR directory) {
  if (faults::ShouldFail(faults::Call::ChangeDirectory)) return HFILE_ERROR;
  const std::wstring path = CurrentPathOf(directory);
  return !path.empty() && ::SetCurrentDirectoryW(path.c_str()) ? 0 : HFILE_ERROR;
}

int RemoveEmptyDirectory(HDIR directory, const char* name) {
  if (faults::ShouldFail(faults::Call::Delete)) return HFILE_ERROR;
  const std::wstring path = win32::PathIn(directory, name);
  if (path.empty()) return HFILE_ERROR;
  const std::wstring left = LeaveIfInside(path, directory);
  if (::RemoveDirectoryW(path.c_str())) return 0;
  if (!left.empty()) ::SetCurrentDirectoryW(left.c_str());
  return HFILE_ERROR;
}

}  // namespace win

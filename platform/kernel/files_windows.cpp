// File handles over Win32 handles: an HFILE is the C runtime's descriptor of the handle,
// so that it stays a small integer as on every other host.
//
// Every file is opened sharing deletion, so that a file still open can be renamed into
// place or deleted, as on POSIX. Windows marks programs by their names, not by a mode,
// and a file's owner and permissions come from the directory it is made in, so the calls
// that set those only check that the file is there.
//
// A name in a held directory is made, looked at, renamed and deleted from the
// directory's handle (win32_relative.h), so that nothing put on the directory's path
// meanwhile can lead elsewhere; names in the current directory and paths from a root
// are found by path, as Win32 finds them.
#include "platform/kernel/files.h"

#define _CRT_RAND_S
#include <io.h>
#include <stdlib.h>
#include <cstdint>
#include <cstdio>

#include "platform/kernel/directories.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/unfinished_files.h"
#include "platform/kernel/win32_host.h"
#include "platform/kernel/win32_relative.h"

namespace win {
namespace {

constexpr ::DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kRandomDigits = 12;  // 48 bits: far more names than anyone can plant

HANDLE HandleOf(HFILE file) { return reinterpret_cast<HANDLE>(::_get_osfhandle(file)); }

HFILE Opened(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return HFILE_ERROR;
  }
  faults::CountOpenFile(+1);
  return descriptor;
}

HFILE Open(const std::wstring& path, ::DWORD access, ::DWORD disposition, ::DWORD attributes) {
  if (path.empty()) {
    ::SetLastError(ERROR_PATH_NOT_FOUND);
    return HFILE_ERROR;
  }
  return Opened(::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, attributes, nullptr));
}

::DWORD AccessOf(int mode) {
  switch (mode & 3) {
    case OF_WRITE: return GENERIC_WRITE;
    case OF_READWRITE: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

// The handle a name in the directory is found from: the held directory's; null for a
// name that is found by its path instead (in the current directory, or from a root).
HANDLE HeldFor(HDIR directory, const char* name) {
  return win32::IsFromRoot(win32::Wide(name)) ? nullptr : win32::HandleOfHeld(directory);
}

// The existing file name in the held directory opened for access: the handle, or null
// (the reason is the thread's last error).
HANDLE OpenFileIn(HANDLE directory, const char* name, ::DWORD access) {
  HANDLE opened = nullptr;
  const win32::NtStatus status = win32::OpenIn(directory, win32::Wide(name), access, win32::Disposition::Existing,
                                               win32::Kind::NonDirectory, opened);
  return status < 0 ? nullptr : opened;
}

// A new file made where the name leads, open for reading and writing: INVALID_HANDLE_VALUE
// when anything is there already or it cannot be made.
HANDLE MadeNew(HDIR directory, const char* name) {
  const HANDLE held = HeldFor(directory, name);
  if (held == nullptr) {
    const std::wstring path = win32::PathIn(directory, name);
    if (path.empty()) {
      ::SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  HANDLE made = nullptr;
  const win32::NtStatus status = win32::OpenIn(held, win32::Wide(name), GENERIC_READ | GENERIC_WRITE,
                                               win32::Disposition::New, win32::Kind::NonDirectory, made);
  return status < 0 ? INVALID_HANDLE_VALUE : made;
}

// A new file of that name in the directory, remembered as unfinished.
HFILE CreateNew(HDIR directory, const char* name) {
  if (faults::ShouldFail(faults::Call::CreateNew)) {
    ::SetLastError(ERROR_DISK_FULL);  // never "exists", which would only be tried again
    return HFILE_ERROR;
  }
  const unfinished::SignalsHeld held;
  const HFILE file = Opened(MadeNew(directory, name));
  if (file != HFILE_ERROR) unfinished::Remember(directory, name);
  return file;
}

// The attribute word of what the look found.
WORD AttributesOf(::DWORD found) {
  WORD attributes = (found & FILE_ATTRIBUTE_DIRECTORY) ? kAttributeDirectory : kAttributeArchive;
  if (found & FILE_ATTRIBUTE_READONLY) attributes |= kAttributeReadOnly;
  return attributes;
}

// Renames the file open for DELETE in the held directory. Its content goes to the disk
// first, as MoveFileEx's write-through would see to, where the file may still be
// written: a read-only one went there as it was made so (tree_creation_windows.cpp).
bool RenameOpened(HANDLE directory, const char* from, const char* to) {
  HANDLE file = OpenFileIn(directory, from, DELETE | FILE_WRITE_DATA);
  const bool writable = file != nullptr;
  if (!writable) file = OpenFileIn(directory, from, DELETE);
  if (file == nullptr) return false;
  const bool renamed =
      (!writable || ::FlushFileBuffers(file)) && win32::RenameTo(file, directory, win32::Wide(to)) >= 0;
  ::CloseHandle(file);
  return renamed;
}

// Removes the file in the held directory; a read-only one too, as POSIX removes a file
// whatever its mode: a temporary file given its read-only mode before its rename still goes.
bool DeleteOpened(HANDLE directory, const char* name) {
  const HANDLE file = OpenFileIn(directory, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  if (file == nullptr) return false;
  FILE_DISPOSITION_INFO deletion{TRUE};
  bool deleted = ::SetFileInformationByHandle(file, FileDispositionInfo, &deletion, sizeof deletion);
  FILE_BASIC_INFO basic{};
  if (!deleted && ::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    const ::DWORD kept = basic.FileAttributes & ~static_cast<::DWORD>(FILE_ATTRIBUTE_READONLY);
    basic = FILE_BASIC_INFO{};
    basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    deleted = ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) &&
              ::SetFileInformationByHandle(file, FileDispositionInfo, &deletion, sizeof deletion);
  }
  ::CloseHandle(file);
  return deleted;
}

// The random part of a temporary name, from the system's generator; counted in tests that ask for it.
std::uint64_t RandomPart() {
  unsigned long long counted = 0;
  if (faults::NextCountedName(counted)) return counted;
  unsigned int high = 0;
  unsigned int low = 0;
  static std::uint64_t calls = 0;
  if (::rand_s(&high) != 0 || ::rand_s(&low) != 0) return ::GetTickCount64() ^ ++calls << 40;
  return static_cast<std::uint64_t>(high) << 32 | low;
}

bool Taken(::DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

}  // namespace

HFILE _lopen(const char* path, int mode) {
  return Open(win32::Wide(HostPath(path)), AccessOf(mode), OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

HFILE _lcreat(const char* path, int attribute) {
  const ::DWORD attributes = (attribute & 1) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  return Open(win32::Wide(HostPath(path)), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, attributes);
}

int _lread(HFILE file, void* buffer, UINT count) {
  if (faults::ShouldFail(faults::Call::Read)) return HFILE_ERROR;
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  while (total < count) {
    ::DWORD got = 0;
    if (!::ReadFile(HandleOf(file), bytes + total, count - total, &got, nullptr)) {
      // A pipe whose writer has gone has simply ended.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      return HFILE_ERROR;
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  return total;
}

LONG _hwrite(HFILE file, const void* buffer, LONG count) {
  if (count < 0) return HFILE_ERROR;
  if (faults::ShouldFail(faults::Call::Write)) count /= 2;
  const auto* bytes = static_cast<const char*>(buffer);
  LONG total = 0;
  while (total < count) {
    ::DWORD written = 0;
    if (!::WriteFile(HandleOf(file), bytes + total, static_cast<::DWORD>(count - total), &written, nullptr) ||
        written == 0) {
      return total > 0 ? total : HFILE_ERROR;
    }
    total += static_cast<LONG>(written);
  }
  return total;
}

int _lwrite(HFILE file, const void* buffer, UINT count) { return _hwrite(file, buffer, count); }

int ReadAt(HFILE file, std::uint64_t position, void* buffer, UINT count) {
  if (faults::ShouldFail(faults::Call::ReadAt)) return HFILE_ERROR;
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  while (total < static_cast<int>(count)) {
    // On a handle opened for synchronous use the offset in OVERLAPPED says where to read.
    OVERLAPPED at{};
    const std::uint64_t offset = position + static_cast<std::uint64_t>(total);
    at.Offset = static_cast<::DWORD>(offset);
    at.OffsetHigh = static_cast<::DWORD>(offset >> 32);
    ::DWORD got = 0;
    if (!::ReadFile(HandleOf(file), bytes + total, count - total, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return HFILE_ERROR;
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  return total;
}

bool FileLength(HFILE file, std::uint64_t& length) {
  if (faults::ShouldFail(faults::Call::ReadAt)) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(file), &size) || size.QuadPart < 0) return false;
  length = static_cast<std::uint64_t>(size.QuadPart);
  return true;
}

LONG _llseek(HFILE file, LONG distance, int origin) {
  const ::DWORD method = origin == FILE_END ? FILE_END : origin == FILE_CURRENT ? FILE_CURRENT : FILE_BEGIN;
  LARGE_INTEGER move{};
  move.QuadPart = distance;
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(HandleOf(file), move, &position, method)) return HFILE_ERROR;
  if (position.QuadPart > 0x7FFFFFFF) return HFILE_ERROR;
  return static_cast<LONG>(position.QuadPart);
}

HFILE _lclose(HFILE file) {
  const bool injected = faults::ShouldFail(faults::Call::Close);
  const bool known = HandleOf(file) != INVALID_HANDLE_VALUE;
  const int result = ::_close(file);
  if (known) faults::CountOpenFile(-1);
  return (result != 0 || injected) ? HFILE_ERROR : 0;
}

FileLook LookUpFileIn(HDIR directory, const char* name, WORD& attributes) {
  if (faults::ShouldFail(faults::Call::Attributes)) return FileLook::Failed;
  if (name[0] == '\0') return FileLook::NothingThere;
  ::DWORD found = INVALID_FILE_ATTRIBUTES;
  if (const HANDLE held = HeldFor(directory, name)) {
    const std::wstring wide = win32::Wide(name);
    HANDLE opened = nullptr;
    if (win32::OpenIn(held, wide, FILE_READ_ATTRIBUTES, win32::Disposition::Existing, win32::Kind::Any, opened) >= 0) {
      BY_HANDLE_FILE_INFORMATION information{};
      if (!win32::IsEntryItself(held, opened, wide)) {
        // A link at the name is what gets replaced: a file, whatever it leads to, which
        // lends the new one nothing (a read-only file elsewhere included).
        found = FILE_ATTRIBUTE_NORMAL;
      } else if (::GetFileInformationByHandle(opened, &information)) {
        found = information.dwFileAttributes;
      }
      ::CloseHandle(opened);
    }
  } else {
    const std::wstring path = win32::PathIn(directory, name);
    if (path.empty()) return FileLook::Failed;
    found = ::GetFileAttributesW(path.c_str());
  }
  if (found == INVALID_FILE_ATTRIBUTES) {
    const ::DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileLook::NothingThere : FileLook::Failed;
  }
  attributes = AttributesOf(found);
  return FileLook::Found;
}

HFILE CreateNewFile(const char* path) { return CreateNew(kCurrentDirectory, HostPath(path).c_str()); }

HFILE CreateTemporaryFileIn(HDIR directory, const char* prefix, char* name, UINT size) {
  for (;;) {
    const auto random = static_cast<unsigned long long>(RandomPart() & 0xFFFFFFFFFFFFULL);
    const int length = std::snprintf(name, size, "%s%0*llx.tmp", prefix, kRandomDigits, random);
    if (length <= 0 || length >= size) return HFILE_ERROR;
    const HFILE file = CreateNew(directory, name);
    if (file != HFILE_ERROR || !Taken(::GetLastError())) return file;
  }
}

HFILE CreateNewFileIn(HDIR directory, const char* name) { return CreateNew(directory, name); }

void FinishFileIn(HDIR directory, const char* name) { unfinished::Forget(directory, name); }


int FlushFile(HFILE file) {
  return !faults::ShouldFail(faults::Call::Flush) && ::FlushFileBuffers(HandleOf(file)) ? 0 : HFILE_ERROR;
}

int RenameIn(HDIR directory, const char* from, const char* to) {
  if (faults::ShouldFail(faults::Call::Rename)) return HFILE_ERROR;
  const HANDLE held = HeldFor(directory, from);
  if (held != nullptr && HeldFor(directory, to) == held) {
    if (!RenameOpened(held, from, to)) return HFILE_ERROR;
  } else {
    const std::wstring source = win32::PathIn(directory, from);
    const std::wstring target = win32::PathIn(directory, to);
    if (source.empty() || target.empty() ||
        !::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return HFILE_ERROR;
    }
  }
  unfinished::Forget(directory, from);
  return 0;
}

int DeleteIn(HDIR directory, const char* name) {
  bool deleted = false;
  if (!faults::ShouldFail(faults::Call::Delete)) {
    if (const HANDLE held = HeldFor(directory, name)) {
      deleted = DeleteOpened(held, name);
    } else {
      const std::wstring path = win32::PathIn(directory, name);
      deleted = !path.empty() && ::DeleteFileW(path.c_str());
    }
  }
  // Forgotten either way, as on every host: the directory may be let go next.
  unfinished::Forget(directory, name);
  return deleted ? 0 : HFILE_ERROR;
}

int TakeOwnerAndMode(HFILE file, HDIR directory, const char* name) {
  if (faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
  // Nothing is taken (see the head of this file): what stands at the name, examined
  // itself as LookUpFileIn does, need only still be there.
  WORD attributes = 0;
  return HandleOf(file) != INVALID_HANDLE_VALUE && LookUpFileIn(directory, name, attributes) == FileLook::Found
             ? 0
             : HFILE_ERROR;
}

int MarkExecutable(HFILE file) {
  return !faults::ShouldFail(faults::Call::SetMode) && HandleOf(file) != INVALID_HANDLE_VALUE ? 0 : HFILE_ERROR;
}

}  // namespace win

// Making a tree below a held directory, over handles relative to it (win32_relative.h).
//
// Every name is one component opened in the handle held for the directory above, with
// reparse points opened themselves: a symbolic link, junction or mount point met at a
// component is seen as what it is and refused, and nothing above the component can lead
// anywhere, since nothing above is looked up again. Wine follows a Linux symbolic link
// even so; the check that what was opened lies under its name in its directory catches
// that too.
//
// Windows has no permission bits: a mode that lets nobody write makes a file read-only,
// as the rest of the port reads it back, and the other bits mean nothing here. Nor may
// anyone but an administrator flush a whole volume, so each new file goes to the disk
// on its own instead, before it is given its name (files_windows.cpp RenameIn; a file
// made read-only, which no handle may write after, as it is made so).
#include "platform/kernel/tree_creation.h"

#include <io.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel/directories.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/win32_relative.h"

namespace win {
namespace {

// FILETIME counts 100-nanosecond ticks from 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

constexpr ::DWORD kHeldAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// One component as on every host (no slash, not "." or ".."), and one that Windows keeps
// as it is (win32_relative.h): checked before a call is counted, as on every host.
bool IsOneComponent(const char* name) { return win32::IsOneWindowsName(win32::Wide(name)); }

// The time in ticks; false for one before 1601 or past what the ticks can count, and for
// 1601 itself, which the system takes for "leave the time as it is".
bool TicksOf(const FileTimes& modified, LARGE_INTEGER& ticks) {
  constexpr std::int64_t kLatestSecond = INT64_MAX / kTicksPerSecond - kSecondsFrom1601To1970 - 1;
  if (modified.seconds < -kSecondsFrom1601To1970 || modified.seconds > kLatestSecond) return false;
  ticks.QuadPart = (modified.seconds + kSecondsFrom1601To1970) * kTicksPerSecond + modified.nanoseconds / 100;
  return ticks.QuadPart > 0;
}

// Gives the open file or directory its modification time and, when asked, makes it
// read-only; every other time and attribute stays as it is (0 in the record).
bool GiveTimeAndAttributes(HANDLE handle, const FileTimes& modified, bool readOnly) {
  FILE_BASIC_INFO basic{};
  if (!TicksOf(modified, basic.LastWriteTime)) return false;
  if (readOnly) {
    FILE_BASIC_INFO now{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &now, sizeof now)) return false;
    const ::DWORD kept = now.FileAttributes & ~static_cast<::DWORD>(FILE_ATTRIBUTE_NORMAL);
    basic.FileAttributes = kept | FILE_ATTRIBUTE_READONLY;
  }
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// The entry name in the directory opened itself (OpenIn), for access; null when it
// cannot be, or when what opened is not the entry itself (a link Wine followed).
HANDLE OpenEntry(HANDLE directory, const char* name, ::DWORD access, win32::Kind kind) {
  if (directory == nullptr || !IsOneComponent(name)) return nullptr;
  const std::wstring wide = win32::Wide(name);
  HANDLE opened = nullptr;
  if (win32::OpenIn(directory, wide, access, win32::Disposition::Existing, kind, opened) < 0) return nullptr;
  if (win32::IsEntryItself(directory, opened, wide)) return opened;
  ::CloseHandle(opened);
  return nullptr;
}

}  // namespace

WORD FileCreationMask() { return 0; }

EntryKind KindOfEntryIn(HDIR directory, const char* name) {
  if (name[0] == '\0') return EntryKind::Missing;
  // A look that fails otherwise than "nothing there" tells nothing: nothing may be made there.
  if (faults::ShouldFail(faults::Call::Attributes)) return EntryKind::Other;
  const win32::DirectoryHandle held(directory);
  if (held.get() == nullptr || !IsOneComponent(name)) return EntryKind::Other;
  const std::wstring wide = win32::Wide(name);
  HANDLE opened = nullptr;
  const win32::NtStatus status =
      win32::OpenIn(held.get(), wide, FILE_READ_ATTRIBUTES, win32::Disposition::Existing, win32::Kind::Any, opened);
  if (status == win32::kNameNotFound) return EntryKind::Missing;
  if (status < 0) return EntryKind::Other;
  BY_HANDLE_FILE_INFORMATION information{};
  EntryKind kind = EntryKind::Other;
  if (!win32::IsEntryItself(held.get(), opened, wide)) {
    kind = EntryKind::Link;
  } else if (::GetFileInformationByHandle(opened, &information)) {
    kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::File;
  }
  ::CloseHandle(opened);
  return kind;
}

HDIR OpenDirectoryIn(HDIR directory, const char* name) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::Open)) return HDIR_ERROR;
  const win32::DirectoryHandle held(directory);
  const HANDLE opened = OpenEntry(held.get(), name, kHeldAccess, win32::Kind::Directory);
  return opened == nullptr ? HDIR_ERROR : win32::Hold(opened);
}

HDIR OpenDirectoryBelow(HDIR directory, const char* path) {
  const win32::DirectoryHandle start(directory);
  HANDLE again = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (start.get() == nullptr ||
      !::DuplicateHandle(process, start.get(), process, &again, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return HDIR_ERROR;
  }
  HDIR held = win32::Hold(again);
  std::string component;
  for (const char* at = path; held != HDIR_ERROR && *at != '\0';) {
    const char* end = std::strchr(at, '/');
    if (end == nullptr) end = at + std::strlen(at);
    component.assign(at, end);
    const HDIR next = *end == '/' && end[1] == '\0' ? HDIR_ERROR : OpenDirectoryIn(held, component.c_str());
    CloseDirectory(held);
    held = next;
    at = *end == '/' ? end + 1 : end;
  }
  return held;
}

int MakeDirectoryIn(HDIR directory, const char* name) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::MakeDirectory)) return HFILE_ERROR;
  const win32::DirectoryHandle held(directory);
  HANDLE made = nullptr;
  if (held.get() == nullptr || win32::OpenIn(held.get(), win32::Wide(name), FILE_LIST_DIRECTORY,
                                             win32::Disposition::New, win32::Kind::Directory, made) < 0) {
    return HFILE_ERROR;
  }
  ::CloseHandle(made);
  return 0;
}

int GiveModeAndTimes(HFILE file, WORD mode, const FileTimes& modified) {
  if (faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file));
  if (handle == INVALID_HANDLE_VALUE) return HFILE_ERROR;
  const bool readOnly = (mode & 0222) == 0;
  if (!GiveTimeAndAttributes(handle, modified, readOnly)) return HFILE_ERROR;
  // This handle is the last that may write a read-only file: its content goes to the disk now.
  return !readOnly || ::FlushFileBuffers(handle) ? 0 : HFILE_ERROR;
}

int GiveDirectoryModeAndTimes(HDIR directory, const char* name, WORD, const FileTimes& modified) {
  if (!IsOneComponent(name) || faults::ShouldFail(faults::Call::SetMode)) return HFILE_ERROR;
  const win32::DirectoryHandle held(directory);
  const HANDLE opened =
      OpenEntry(held.get(), name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, win32::Kind::Directory);
  if (opened == nullptr) return HFILE_ERROR;
  const bool given = GiveTimeAndAttributes(opened, modified, false);
  ::CloseHandle(opened);
  return given ? 0 : HFILE_ERROR;
}

int FlushFileSystemOf(HDIR) {
  // Each new file went to the disk before its rename; there is nothing left to flush.
  return faults::ShouldFail(faults::Call::Flush) ? HFILE_ERROR : 0;
}

void StartFlushingFileSystemOf(HDIR) {}

// Links are not made here: a symbolic link needs a privilege most Windows users lack,
// and one made would point by a Linux text that may mean nothing on Windows. The run
// says which it left out.
int MakeSymbolicLinkIn(HDIR, const char*, const char*, const FileTimes&) { return HFILE_ERROR; }

int ReplaceWithSymbolicLinkIn(HDIR, const char*, const char*, const FileTimes&) { return HFILE_ERROR; }

int GiveOwnerIn(HDIR, const char*, std::uint32_t, std::uint32_t) { return HFILE_ERROR; }

bool MayGiveOwners() { return false; }

bool MakesSymbolicLinks() { return false; }

bool LinkHoldsTarget(HDIR, const char*, const char*) { return false; }

HFILE HoldMadeFile(HDIR, const char*) { return HFILE_ERROR; }

void ReleaseMadeFile(HFILE) {}

int LinkMadeFileIn(HFILE, HDIR, const char*) { return HFILE_ERROR; }

int PlaceWriteAt(HFILE file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return HFILE_ERROR;
  LARGE_INTEGER move;
  move.QuadPart = static_cast<LONGLONG>(offset);
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file));
  return ::SetFilePointerEx(handle, move, nullptr, FILE_BEGIN) ? 0 : HFILE_ERROR;
}

int SetFileLength(HFILE file, std::uint64_t length) {
  if (faults::ShouldFail(faults::Call::Write) || PlaceWriteAt(file, length) != 0) return HFILE_ERROR;
  return ::SetEndOfFile(reinterpret_cast<HANDLE>(::_get_osfhandle(file))) ? 0 : HFILE_ERROR;
}

}  // namespace win

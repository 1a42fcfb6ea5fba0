// Names in a held directory reached from the directory's handle, never by a path: Windows builds only.
//
// Win32 opens by path alone, and a path is looked up again from its top each time, so a
// junction or a link put on it meanwhile would lead the call elsewhere. ntdll opens a
// name relative to a directory handle and, asked to, opens a reparse point itself
// instead of what it leads to; these calls are taken from ntdll as the program runs, so
// that the stub imports nothing beyond what every Windows has (KERNEL32 and the rest).
#pragma once

#include <string>

#include "platform/kernel/win32_host.h"

namespace win::win32 {

// What an ntdll call reports: 0 or more for success, negative for a failure.
using NtStatus = long;

inline constexpr NtStatus kNameInvalid = static_cast<NtStatus>(0xC0000033);
inline constexpr NtStatus kNameNotFound = static_cast<NtStatus>(0xC0000034);
inline constexpr NtStatus kNotImplemented = static_cast<NtStatus>(0xC0000002);

// How OpenIn finds the name: as it is there, or made new (failing when anything is there).
enum class Disposition : unsigned long { Existing = 1, New = 2 };

// What OpenIn must find: either kind, a directory only, or anything but a directory.
enum class Kind : unsigned long { Any = 0, Directory = 0x1, NonDirectory = 0x40 };

// Null when name is one component that Windows keeps as it is; otherwise why not: it is
// empty or longer than a component may be, holds a separator, a ':' (which would name a
// stream of another file), a wildcard, quote or control character, ends with a dot or a
// space (Win32 drops those, so it could never find the file again; "." and ".." end so
// too), or names a device, which Win32 opens instead of any file of that name: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM and LPT with a digit (0 to 9, or a superscript 1 to 3),
// with any extension, and spaces before it, after them ("nul.txt", "CON .txt").
const char* WindowsNameProblem(const std::wstring& name);

// Whether name is one such component.
inline bool IsOneWindowsName(const std::wstring& name) { return WindowsNameProblem(name) == nullptr; }

// Opens name, one component as above, in the directory whose handle is given: for
// synchronous use, shared for everything as every file here is, and a reparse point at
// name itself, not what it leads to. The status, also set as the thread's last error in
// Win32's terms; opened is set only on success.
NtStatus OpenIn(HANDLE directory, const std::wstring& name, ::DWORD access, Disposition disposition, Kind kind,
                HANDLE& opened);

// Whether the handle OpenIn gave is the entry name in the directory itself: no reparse
// point that stands for another name, and found where the directory is now under that
// name, where the system can say. Wine follows a Linux symbolic link even when told not
// to; what it opens then lies elsewhere.
bool IsEntryItself(HANDLE directory, HANDLE opened, const std::wstring& name);

// Gives the open file (opened with DELETE) the name, one component, in the directory,
// replacing a file of that name; the status, also as the last error.
NtStatus RenameTo(HANDLE file, HANDLE directory, const std::wstring& name);

// The handle of a held directory for the length of a call: the held one, or for
// kCurrentDirectory the current directory opened then and closed after.
class DirectoryHandle {
 public:
  explicit DirectoryHandle(HDIR directory);
  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  HANDLE get() const { return handle_; }  // null when there is none

 private:
  HANDLE handle_ = nullptr;
  bool owned_ = false;
};

}  // namespace win::win32

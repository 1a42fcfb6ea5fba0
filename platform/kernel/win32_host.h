// What the Win32 host side shares, and the one way it includes the system's headers: UTF-16
// at the system's boundary, UTF-8 inside, and the system's reasons in the words the POSIX
// side gives them. Windows builds only.
#pragma once

#include <windows.h>

#include <string>

// The system's macros that share a name with one of ours.
#undef HFILE_ERROR
#undef GetWindowsDirectory
#undef GetCurrentDirectory
#undef GetFileAttributes
#undef GetModuleFileName
#undef GetModuleHandle

#include "platform/kernel/types.h"

namespace win::win32 {

// The UTF-16 form of UTF-8 text (bytes that are not UTF-8 become U+FFFD).
std::wstring Wide(const std::string& text);
std::wstring Wide(const char* text);

// The UTF-8 form of UTF-16 text.
std::string Narrow(const wchar_t* text, std::size_t length);
std::string Narrow(const std::wstring& text);

// The reason for a Win32 error code, as strerror words it where the two meet
// ("No such file or directory"), else the system's own message.
std::string ReasonOf(unsigned long error);

// A path from the system with its long-path prefix (\\?\C:\x, \\?\UNC\host\x) taken off.
std::wstring WithoutLongPrefix(std::wstring path);

// The path in full, as the system resolves it from the current directory; empty when it cannot.
std::wstring FullPathOf(const std::wstring& path);

// Where the open file or directory is now, without the long-path prefix, links resolved;
// empty when the system cannot say.
std::wstring FinalPathOf(HANDLE handle);

// The system's handle of the held directory (directories.h); null for kCurrentDirectory
// and for anything that is not held.
HANDLE HandleOfHeld(HDIR directory);

// Holds a directory handle opened elsewhere (a directory, checked by the caller): its
// HDIR, counted as an open file, which CloseDirectory closes.
HDIR Hold(HANDLE directory);

// Whether the name is a path from a root: a drive's ("C:...") or the current drive's ("\\...").
bool IsFromRoot(const std::wstring& name);

// The path by which the system finds name in the held directory (directories.h): from
// where that directory is now, wherever it has been moved since it was held; a name
// that is a path from a root, and any name in kCurrentDirectory, as it is.
std::wstring PathIn(HDIR directory, const char* name);

}  // namespace win::win32

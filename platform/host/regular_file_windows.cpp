// Opening regular files only, over Win32, and the system's reasons: a descriptor of the C
// runtime over the handle. A directory, a pipe or a device such as CON or NUL is refused.
#include "platform/host/regular_file.h"

#include <io.h>
#include "platform/kernel/win32_host.h"

namespace host {

int OpenRegularFile(const char* path, std::string& reason) {
  reason.clear();
  // Backup semantics, so that a directory opens too and is refused as no regular file.
  const HANDLE handle = ::CreateFileW(win::win32::Wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    reason = LastSystemReason();
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(handle);
    reason = "not a regular file";
    return -1;
  }
  const int file = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
  if (file < 0) {
    ::CloseHandle(handle);
    reason = "too many open files";
  }
  return file;
}

bool ReadRegularFileHead(const char* path, std::size_t limit, std::string& text, std::string& reason) {
  const int in = OpenRegularFile(path, reason);
  if (in < 0) return false;
  text.assign(limit, '\0');
  std::size_t got = 0;
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(in));
  while (got < limit) {
    const DWORD ask = limit - got > 0x100000 ? 0x100000 : static_cast<DWORD>(limit - got);
    DWORD n = 0;
    if (!::ReadFile(handle, text.data() + got, ask, &n, nullptr)) reason = LastSystemReason();
    if (n == 0) break;
    got += n;
  }
  ::_close(in);
  text.resize(got);
  return reason.empty();
}

std::string RegularFileProblem(const char* path) {
  std::string reason;
  const int file = OpenRegularFile(path, reason);
  if (file >= 0) ::_close(file);
  return reason;
}

std::string LastSystemReason() { return win::win32::ReasonOf(::GetLastError()); }

}  // namespace host

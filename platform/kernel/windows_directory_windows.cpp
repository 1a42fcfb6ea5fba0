// The Windows directory's stand-in on Windows too: the user's temporary directory, where
// the program may write, as the system directory itself it may not.
#include "platform/kernel/windows_directory.h"

#include <string>

#include "platform/kernel/paths.h"
#include "platform/kernel/win32_host.h"

namespace win {

UINT GetWindowsDirectory(char* buffer, UINT size) {
  if (buffer == nullptr || size == 0) return 0;
  wchar_t wide[MAX_PATH + 1];
  const ::DWORD length = ::GetTempPathW(MAX_PATH + 1, wide);
  std::string path = length > 0 && length <= MAX_PATH ? win32::Narrow(wide, length) : std::string("C:\\");
  // Without the closing separator, as the system's directory is given, except at a root.
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return CopyPathOut(path, buffer, size);
}

}  // namespace win

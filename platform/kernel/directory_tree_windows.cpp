// Making and listing directories over Win32.
#include "platform/kernel/directory_tree.h"

#include "platform/kernel/win32_host.h"

namespace win {

// Makes single directories and lists those inside a host path through a wildcard search, whose
// results already carry the attributes that tell directories from files.
bool MakeHostDirectory(const char* hostPath) { return ::CreateDirectoryW(win32::Wide(hostPath).c_str(), nullptr); }

std::vector<std::string> SubdirectoryNames(const std::string& hostPath) {
  std::vector<std::string> names;
  if (hostPath.empty()) return names;
  std::wstring pattern = win32::Wide(hostPath);
  // Both "C:\tmp" and "C:\tmp\" become "C:\tmp\*".
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled found, so the first entry is tested before the search moves
  // on.
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.push_back(win32::Narrow(std::wstring(found.cFileName)));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

}  // namespace win

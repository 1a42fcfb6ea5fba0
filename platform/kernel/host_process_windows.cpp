// The process as Windows tells it, in UTF-8.
#include "platform/kernel/host_process.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/win32_host.h"

namespace win {

std::string RunningExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const ::DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<::DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return win32::Narrow(win32::WithoutLongPrefix(path.substr(0, length)));
    path.resize(path.size() * 2);
  }
}

std::string WorkingDirectory() {
  const ::DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  const ::DWORD length = ::GetCurrentDirectoryW(size, directory.data());
  return length > 0 && length < size ? win32::Narrow(directory.data(), length) : std::string();
}

bool IsAbsoluteHostPath(const char* path) {
  if (path[0] == '\\' || path[0] == '/') return true;
  return path[0] != '\0' && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::vector<std::string> EnvironmentStrings() {
  std::vector<std::string> strings;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return strings;
  for (const wchar_t* variable = block; *variable != L'\0';) {
    const std::wstring text = variable;
    // The system's own "=C:=C:\dir" entries keep each drive's directory; they are no variables.
    if (text[0] != L'=') strings.push_back(win32::Narrow(text));
    variable += text.size() + 1;
  }
  ::FreeEnvironmentStringsW(block);
  return strings;
}

// The C runtime's narrow copy, which getenv reads, is the program's own, made in UTF-8
// at the start (utf8_main_windows.cpp): the variable leaves it here. _putenv would make
// the copy again from the system's block, in the ANSI code page.
void RemoveEnvironmentVariable(const char* name) {
  ::SetEnvironmentVariableW(win32::Wide(name).c_str(), nullptr);
  const std::size_t length = std::strlen(name);
  char** strings = _environ;
  for (std::size_t i = 0; strings != nullptr && strings[i] != nullptr;) {
    if (::_strnicmp(strings[i], name, length) != 0 || strings[i][length] != '=') {
      ++i;
      continue;
    }
    std::free(strings[i]);
    for (std::size_t j = i; strings[j] != nullptr; ++j) strings[j] = strings[j + 1];
  }
}

}  // namespace win

// The Windows entry: the program's main takes its arguments, and getenv its variables, in
// UTF-8, as on every host.
//
// The C runtime would give main the arguments, and getenv the environment, in the
// system's ANSI code page, which cannot hold every name. The command line is taken in
// UTF-16 instead, split as the C runtime splits it, and handed on in UTF-8; the runtime's
// narrow copy of the environment is made again from the UTF-16 one, in UTF-8. The console
// shows UTF-8 output as such.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/win32_host.h"

#include <shellapi.h>

int VarkstoneMain(int argc, char** argv);

namespace {

// The runtime's narrow environment, in UTF-8: getenv reads it. Its own allocations, since
// _putenv frees and moves its entries; the process's UTF-16 block, which started programs
// get, stays as it was.
void NarrowEnvironmentInUtf8() {
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return;
  std::vector<std::string> variables;
  for (const wchar_t* variable = block; *variable != L'\0'; variable += std::wcslen(variable) + 1) {
    if (variable[0] != L'=') variables.push_back(win::win32::Narrow(std::wstring(variable)));
  }
  ::FreeEnvironmentStringsW(block);
  auto** strings = static_cast<char**>(std::calloc(variables.size() + 1, sizeof(char*)));
  if (strings == nullptr) return;
  for (std::size_t i = 0; i < variables.size(); ++i) {
    strings[i] = static_cast<char*>(std::malloc(variables[i].size() + 1));
    if (strings[i] == nullptr) {  // the runtime's own copy stays then
      for (std::size_t j = 0; j < i; ++j) std::free(strings[j]);
      std::free(strings);
      return;
    }
    std::memcpy(strings[i], variables[i].c_str(), variables[i].size() + 1);
  }
  _environ = strings;
}

}  // namespace

int main() {
  ::SetConsoleOutputCP(CP_UTF8);
  NarrowEnvironmentInUtf8();
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(win::win32::Narrow(std::wstring(wide[i])));
  if (wide != nullptr) ::LocalFree(wide);
  // The program names itself by the last part of its name; the system gives that with
  // backslashes, which the shared code does not take for separators.
  if (!arguments.empty()) {
    for (char& c : arguments[0]) c = c == '\\' ? '/' : c;
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return VarkstoneMain(static_cast<int>(arguments.size()), argv.data());
}

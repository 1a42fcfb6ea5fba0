// The Windows entry: the program's main takes its arguments in UTF-8, as on every host.
//
// The C runtime would give main the arguments in the system's ANSI code page, which
// cannot hold every name. The command line is taken in UTF-16 instead, split as the C
// runtime splits it, and handed on in UTF-8; the console shows UTF-8 output as such.
#include <string>
#include <vector>

#include "platform/kernel/win32_host.h"

#include <shellapi.h>

int VarkstoneMain(int argc, char** argv);

int main() {
  ::SetConsoleOutputCP(CP_UTF8);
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

// The Windows entry: the program's main takes its arguments, and getenv its variables, in
// UTF-8, as on every host.
//
// The C runtime would give main the arguments, and getenv the environment, in the
// system's ANSI code page, which cannot hold every name. The command line is taken in
// UTF-16 instead, split as the C runtime splits it, and handed on in UTF-8; the runtime's
// narrow copy of the environment is made again from the UTF-16 one, in UTF-8. The console
// shows UTF-8 output as such.
//
// The stub is a program of the GUI subsystem, so that a double click shows its dialogs
// and no console beside them. Started from a console, it takes that console for what
// its caller did not redirect: its lines reach the caller as a console program's would.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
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

// Whether a standard handle leads somewhere (a file, a pipe, a console the caller gave).
bool Leads(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The C runtime's stream and descriptor and the system's standard handle, all on the
// console's device.
void ReopenOnConsole(DWORD which, int descriptor, const char* device, int access, std::FILE* stream,
                     const char* mode) {
  if (std::freopen(device, mode, stream) == nullptr) {
    // Wine's C runtime reopens no stream that started without a file: the descriptor is
    // given the console, and the stream its descriptor.
    const int opened = ::_open(device, access);
    if (opened < 0) return;
    const bool moved = ::_dup2(opened, descriptor) == 0;
    ::_close(opened);
    if (!moved) return;
    stream->_file = descriptor;
  }
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  if (handle != INVALID_HANDLE_VALUE) ::SetStdHandle(which, handle);
}

// The console of the program that started this one, when it has one: the standard
// files that lead nowhere are put on it; those the caller redirected stay as they are.
// Started by a double click there is none, and the dialogs are all there is.
void UseTheCallersConsole() {
  const bool input = Leads(STD_INPUT_HANDLE), output = Leads(STD_OUTPUT_HANDLE), error = Leads(STD_ERROR_HANDLE);
  if (input && output && error) return;
  // Access denied: attached already (Wine attaches a program to its caller's console).
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) return;
  if (!input) ReopenOnConsole(STD_INPUT_HANDLE, 0, "CONIN$", _O_RDONLY, stdin, "r");
  if (!output) ReopenOnConsole(STD_OUTPUT_HANDLE, 1, "CONOUT$", _O_WRONLY, stdout, "w");
  if (!error) ReopenOnConsole(STD_ERROR_HANDLE, 2, "CONOUT$", _O_WRONLY, stderr, "w");
}

}  // namespace

int main() {
  UseTheCallersConsole();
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

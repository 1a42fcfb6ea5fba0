// Starting another program on Windows: CreateProcess, without a shell and without waiting.
//
// The program is found as on every host (a path as given, a bare name in the current
// directory and then on PATH, no extension added), and it receives the command line as
// the archive wrote it, which Windows programs split themselves. It inherits the
// environment, the current directory and the standard handles (our own files are never
// inheritable); its process and thread handles are let go at once.
#include "platform/kernel/exec.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/command_split.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/program_search.h"
#include "platform/kernel/win32_host.h"

namespace win {
namespace {

UINT ResultOfError(::DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return kExecFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY: return kExecPathNotFound;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_FILENAME_EXCED_RANGE: return kExecOutOfMemory;
    default: return kExecBadFormat;
  }
}

bool IsRegularFile(const std::string& path) {
  const ::DWORD attributes = ::GetFileAttributesW(win32::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

constexpr HostPaths kHostPaths = {';', '\\', IsRegularFile};

UINT FindProgram(const std::string& name, std::string& program) {
  if (NamesAPlace(name)) {
    program = drives::HostPathOf(name.c_str());
    if (program.empty()) return kExecPathNotFound;
    const ::DWORD attributes = ::GetFileAttributesW(win32::Wide(program).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ResultOfError(::GetLastError());
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kExecBadFormat : 0;
  }
  program = SearchProgram(name, kHostPaths);
  return program.empty() ? kExecFileNotFound : 0;
}

// Starts the program; its process handle in process when waitFor, else let go.
UINT Start(const char* commandLine, bool waitFor, ::HANDLE& process) {
  const std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty() || words[0].empty()) return kExecFileNotFound;
  std::string program;
  if (const UINT problem = FindProgram(words[0], program)) return problem;

  const std::wstring application = win32::Wide(program);
  std::wstring line = win32::Wide(commandLine);  // CreateProcessW may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                        nullptr, &startup, &started)) {
    return ResultOfError(::GetLastError());
  }
  ::CloseHandle(started.hThread);
  if (waitFor) {
    process = started.hProcess;
  } else {
    ::CloseHandle(started.hProcess);
  }
  return kExecStarted;
}

}  // namespace

UINT WinExec(const char* commandLine, UINT /*showCommand*/) {
  ::HANDLE process = nullptr;
  return Start(commandLine, false, process);
}

UINT RunAndWait(const char* commandLine, int& exitStatus) {
  ::HANDLE process = nullptr;
  const UINT outcome = Start(commandLine, true, process);
  if (outcome != kExecStarted) return outcome;
  ::WaitForSingleObject(process, INFINITE);
  ::DWORD code = 1;
  ::GetExitCodeProcess(process, &code);
  ::CloseHandle(process);
  exitStatus = static_cast<int>(code & 0xFF);
  return kExecStarted;
}

UINT RunAndWaitPassingSignals(const char* commandLine, int& exitStatus) { return RunAndWait(commandLine, exitStatus); }

}  // namespace win

// Starting the archive's command in the destination held for the run.
#include "shell/command_start.h"

#include "destination/run_destination.h"
#include "platform/kernel/exec.h"
#include "platform/user/window.h"

namespace {

constexpr win::UINT kStarted = 32;  // WinExec results from here on mean started

}  // namespace

StatusCode StartCommand(const char* command, void (*announce)(const char* command)) {
  if (!EnterHeldDestination()) return ExecFailed;
  if (announce != nullptr) announce(command);
  return win::WinExec(command, win::SW_SHOW) >= kStarted ? Ok : ExecFailed;
}

StatusCode RunCommandToEnd(const char* command, int& exitStatus, void (*announce)(const char* command)) {
  if (!EnterHeldDestination()) return ExecFailed;
  if (announce != nullptr) announce(command);
  return win::RunAndWait(command, exitStatus) == win::kExecStarted ? Ok : ExecFailed;
}

// Starting the program as a task: the stand-ins for InitTask, WaitEvent and InitApp.
//
// A host process is a task from the moment it runs, so these calls only hand over what
// the program asks of them; their failures exist for tests (TaskStartScript), which is
// how the program's own handling of a failed start-up is exercised. Ending the task is
// DOS function 4Ch: win::dos::Exit (platform/dos/process.h).
#pragma once

#include "platform/kernel/types.h"

namespace win {

// The stack limit that InitTask reports: the stack size that the stub's executable
// declares, in bytes.
inline constexpr UINT kTaskStackLimit = 8192;

// What InitTask hands the task.
struct TaskStart {
  HINSTANCE instance = nullptr;
  UINT stackLimit = 0;  // in bytes
};

// Initialises the task: nonzero on success, with the program's instance and the
// stack limit filled in; 0 on failure, with start left unchanged. Also raises the
// task's start event, which WaitEvent clears.
BOOL InitTask(TaskStart& start);

// Clears the start event of a task; 0 names the current task, the only one there is.
// Never blocks. Nonzero when there was an event to clear.
BOOL WaitEvent(WORD task);

// Nonzero when the application's message queue is ready: for this program's instance
// always (the window system makes its queue on first use), for any other instance never.
BOOL InitApp(HINSTANCE instance);

// For tests: how start-up goes from now on, until the next script. The default
// script is a start-up that succeeds with kTaskStackLimit.
struct TaskStartScript {
  bool initTaskFails = false;
  bool initAppFails = false;
  UINT stackLimit = kTaskStackLimit;
};
void SetTaskStartScript(const TaskStartScript& script);

}  // namespace win

// The task start-up stand-ins.
#include "platform/kernel/task.h"

#include "platform/kernel/module.h"

namespace win {
namespace {

TaskStartScript script;
// Raised by a successful InitTask and lowered by WaitEvent, so a second wait without another
// InitTask in between returns 0.
bool startEventPending = false;

}  // namespace

BOOL InitTask(TaskStart& start) {
  if (script.initTaskFails) return 0;
  start.instance = ProgramInstance();
  start.stackLimit = script.stackLimit;
  startEventPending = true;
  return 1;
}

BOOL WaitEvent(WORD task) {
  if (task != 0 || !startEventPending) return 0;
  startEventPending = false;
  return 1;
}

BOOL InitApp(HINSTANCE instance) {
  return !script.initAppFails && instance != nullptr && instance == ProgramInstance();
}

// Replaces the whole script, but a start event that is already pending stays pending.
void SetTaskStartScript(const TaskStartScript& newScript) { script = newScript; }

}  // namespace win

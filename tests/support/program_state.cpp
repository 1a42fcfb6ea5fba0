// The program's state reset between tests.
#include "tests/support/program_state.h"

#include "destination/directory.h"
#include "destination/progress_stack.h"
#include "platform/dos/call_log.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/module.h"
#include "platform/user/reset.h"
#include "shell/dialog_extraction.h"
#include "shell/shell_state.h"
#include "shell/stub_config.h"

void ResetProgramState() {
  win::drives::Reset();
  win::ResetWindowSystem();
  win::ResetModuleDatabase();
  win::faults::Reset();
  win::dos::ClearCallLog();
  // Read after the module database is reset, so that it is the new database's instance.
  InstanceHandle = win::ProgramInstance();
  WindowsVersion = 0;
  // The pointers are only cleared here; nothing they pointed to is freed.
  LoadedConfig = nullptr;
  ActiveFlags = 0;
  MainDialogWindow = nullptr;
  PasswordBuffer = nullptr;
  CancelRequested = 0;
  BusyCount = 0;
  TheProgressStack().count = 0;
  UseDialogExtraction();
}

void ResetExtractionState() {
  // Goes first, since it zeroes both values set below.
  ResetProgramState();
  // Major version 3 in the high byte, minor 0x5F, that is 95, in the low one.
  WindowsVersion = 0x035F;
  ActiveFlags = NoOverwritePrompt;
}

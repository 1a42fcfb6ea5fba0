// The program's state before Start.
#include "tests/support/extraction_state.h"

#include "destination/progress_stack.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "shell/dialog_extraction.h"
#include "shell/shell_state.h"
#include "shell/stub_config.h"

// Puts the process-wide globals that extraction reads back to one fixed start, so that nothing an
// earlier test left there changes the next run.
void ResetExtractionState() {
  win::drives::Reset();
  win::faults::Reset();
  // The high byte is 3 and the low byte 0x5F is 95, hence 3.95.
  WindowsVersion = 0x035F;
  ActiveFlags = NoOverwritePrompt;
  CancelRequested = 0;
  TheProgressStack().count = 0;
  UseDialogExtraction();
}

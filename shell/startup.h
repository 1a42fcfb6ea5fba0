// Starting the stub as a task: the Windows version, the progress bar class, the configuration, the main dialog.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "shell/stub_config.h"

// The task's entry: never returns; the process ends with the low 8 bits of
// StartApplication's status as its exit code, or with 8 when the task cannot start.
[[noreturn]] void ProgramEntry();

// Adapts to the Windows version, loads the configuration and runs the main dialog; the
// status the dialogs ended with (RunExtraction's, or 125 for the main dialog's Cancel or
// Close), or that of a start-up failure, once its message is shown. These are the command
// line's codes for the same outcomes.
StatusCode StartApplication();

// The configuration resource with that number, read within its bounds; null when it is
// missing or damaged. It stays loaded for the life of the process.
const StubConfig* LoadStubConfig(unsigned number);

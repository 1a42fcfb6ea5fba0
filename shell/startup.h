// Starting the stub as a task: the Windows version, the progress bar class, the configuration, the main dialog.
#pragma once

#include <cstdint>

#include "shell/stub_config.h"

// The task's entry: never returns; the process ends with the main dialog's result
// (low 8 bits) as its exit code.
[[noreturn]] void ProgramEntry();

// Adapts to the Windows version, loads the configuration and runs the main dialog;
// the dialog's result, or the button that closed a start-up failure's message.
std::uint16_t StartApplication();

// The configuration resource with that number, read within its bounds; null when it is
// missing or damaged. It stays loaded for the life of the process.
const StubConfig* LoadStubConfig(unsigned number);

// Ending the process: DOS function 4Ch, which the program reaches through DOS3Call.
#pragma once

#include "platform/kernel/types.h"

namespace win::dos {

// Function 4Ch: ends the process with the exit code (the low byte, as DOS takes it).
// Output still buffered is written out first, as it is when DOS closes a program's files.
[[noreturn]] void Exit(BYTE exitCode);

}  // namespace win::dos

// Ending the process.
#include "platform/dos/process.h"

#include <cstdlib>

namespace win::dos {

void Exit(BYTE exitCode) { std::exit(exitCode); }

}  // namespace win::dos

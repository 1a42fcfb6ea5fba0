// Extracting from the stub's command line: the overwrite question answered here, the
// destination of --target or the configured one, a password asked again at a prompt,
// and the archive's command started after.
#pragma once

#include "entry/stub_options.h"

namespace command_line {

// Extracts the archive's entry as the options say; the process's exit code.
int Extract(const Options& options);

}  // namespace command_line

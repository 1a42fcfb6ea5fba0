// Extracting from the stub's command line: the overwrite question answered here, the
// destination of --target or the configured one, a password asked again at a prompt,
// and the archive's command started after.
#pragma once

#include <string>

#include "entry/stub_options.h"
#include "shell/stub_config.h"

namespace command_line {

// Extracts the archive's entry as the options say; the process's exit code.
int Extract(const Options& options);

// A check of the whole content compares a strong archive's authenticated configuration
// with config, the one read from its file, as an extraction would.
void UseConfigForCheck(const StubConfig& config);

// Reports status with why, when there is a why; the exit code.
int ReportFailureWhy(StatusCode status, const std::string& why, bool encrypted = true);

}  // namespace command_line

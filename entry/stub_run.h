// The stub's command line: listing, checking and extracting an archive without the dialogs.
#pragma once

namespace command_line {

// Runs the stub as its arguments ask and returns the process's exit code: 0 on
// success, otherwise the low 8 bits of the final status (86 for a wrong password, 125 for a kept file,
// 126 for no archive), 64 for a usage error.
int RunStubCommandLine(int argc, char** argv);

}  // namespace command_line

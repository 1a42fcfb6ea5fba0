// The stub's command line: listing, checking and extracting an archive without the dialogs.
#pragma once

#include <string>

// Runs the stub as its arguments ask and returns the process's exit code: 0 on
// success, otherwise the low 8 bits of the final status (86 for a wrong password, 125 for a kept file,
// 126 for no archive), 64 for a usage error.
int RunStubCommandLine(int argc, char** argv);

// The name the program was invoked by, for its messages: argv[0]'s last component
// (an archive's own name, usually), its control characters escaped; "varkstone-stub"
// when argv[0] is missing or empty.
std::string InvokedName(const char* argv0);

// Starting the archive's command once its file is extracted, for the dialogs and the command line alike.
#pragma once

#include "common/status.h"

// Starts command in the destination held for the run (run_destination.h), not wherever
// the current directory is by now: a Browse during the copy may have moved it, and the
// destination's path may lead elsewhere since, while a bare "setup.exe" must name the
// file just extracted. announce, when given, learns the command once the destination is
// entered and before the command starts. Ok once it has started, else ExecFailed.
StatusCode StartCommand(const char* command, void (*announce)(const char* command) = nullptr);

// The same, waiting for the command to end: Ok once it has run, exitStatus its status;
// else ExecFailed.
StatusCode RunCommandToEnd(const char* command, int& exitStatus, void (*announce)(const char* command) = nullptr);

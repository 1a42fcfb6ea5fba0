// The program's state reset between tests that run the stub's code in their own process.
#pragma once

// As a fresh process has it: the drive table, the window system and the module
// database anew, every injected fault disarmed, the DOS call log empty, the shell's
// globals as the task starts (the instance set, no configuration, no flags, no main
// dialog, no password, no Cancel, nothing busy, the version not yet read), no progress
// range open, and extraction asking the dialogs.
void ResetProgramState();

// As the dialogs leave it just before Start: the above, with Windows 3.95 and an
// existing file replaced without a question.
void ResetExtractionState();

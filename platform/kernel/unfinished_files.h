// The files that CreateNewFile and CreateTemporaryFileIn made and the program has neither
// renamed nor deleted yet: half-written files that must not outlive the process.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

#include "platform/kernel/types.h"

namespace win {

// Deletes every unfinished file. Async-signal-safe: for the handler of a signal that
// ends the process, which no Cancel path can clean up after.
void DeleteUnfinishedFiles();

// From now on every signal whose default action ends the process (the terminal's INT,
// QUIT, HUP and TERM, PIPE, ALRM, XFSZ, USR1, USR2, the crashes and the rest) first
// deletes the unfinished files, then calls lastWords when given (async-signal-safe, like
// the terminal driver giving the screen back), then ends the process as the signal
// would have without us. A later call replaces lastWords; a handler installed after
// this one for some of the signals (the command line's Ctrl-C as Cancel) takes their
// place. A signal that the parent told us to ignore, or that a runtime of the process
// handles already, stays as it was.
void DeleteUnfinishedFilesOnEndingSignals(void (*lastWords)() = nullptr);

// Installs handler for each of those signals that still has its default action, to be
// called once (the default is back when it runs) with the signal's number; a handler
// that raises the signal again ends the process as the signal would. For a program
// that keeps its half-written files itself (the builder's output).
void CatchEndingSignals(void (*handler)(int));

namespace unfinished {

// Kept by files.cpp: name is the host's name of the file in the held directory (or,
// for kCurrentDirectory, from the current directory). A file beyond the places kept is
// simply not remembered. The directory stays held for as long as the file is remembered.
void Remember(HDIR directory, const char* name);
void Forget(HDIR directory, const char* name);

// Holds back every signal while it lives, so that a file is created and remembered in
// one step: a signal between the two would leave behind a file nobody knew of. (On
// Windows the console's events come on a thread of their own, which waits instead.)
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t before_;
#endif
};

}  // namespace unfinished
}  // namespace win

// Giving the terminal back: at exit, and from the signals that end the process.
//
// The signal handlers are installed before curses starts, so curses leaves them to us
// and keeps only its own SIGWINCH and SIGTSTP handling. The kernel's handler of the
// ending signals deletes a half-written file, lets us restore with async-signal-safe
// calls only, then raises the signal again with its default action, so the exit status
// tells the parent the truth.
#include "platform/drivers/terminal/restore.h"

#include <cstdio>
#include <cstdlib>

#include "platform/drivers/terminal/held_output.h"
#include "platform/drivers/terminal/screen.h"
#include "platform/kernel/unfinished_files.h"

namespace win::terminal {
namespace {

void RestoreAtExit() { RestoreTerminal(); }

void RestoreFromSignal() {
  CloseScreenFromSignal();
  ReleaseOutput();
}

}  // namespace

void RestoreOnEveryExit() {
  static const bool registered = std::atexit(RestoreAtExit) == 0;
  (void)registered;
  win::DeleteUnfinishedFilesOnEndingSignals(RestoreFromSignal);
}

void RestoreTerminal() {
  CloseScreen();
  std::fflush(stdout);
  ReleaseOutput();
}

}  // namespace win::terminal

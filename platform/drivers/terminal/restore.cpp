// Giving the terminal back: at exit, and from the signals that end the process.
//
// The signal handlers are installed before curses starts, so curses leaves them to us
// and keeps only its own SIGWINCH and SIGTSTP handling. A handler restores with
// async-signal-safe calls only, deletes a half-written file, then raises the signal again with its default action
// (SA_RESETHAND has put that back), so the exit status tells the parent the truth.
#include "platform/drivers/terminal/restore.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "platform/drivers/terminal/held_output.h"
#include "platform/drivers/terminal/screen.h"
#include "platform/kernel/unfinished_files.h"

namespace win::terminal {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

void RestoreAtExit() { RestoreTerminal(); }

void RestoreAndDie(int signal) {
  win::DeleteUnfinishedFiles();  // a copy under way ends here, with no Cancel to clean up
  CloseScreenFromSignal();
  ReleaseOutput();
  ::raise(signal);
}

void CatchEndingSignals() {
  struct sigaction action = {};
  action.sa_handler = RestoreAndDie;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) {
    struct sigaction previous = {};
    // A signal the parent told us to ignore stays ignored, as it would without us.
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void RestoreOnEveryExit() {
  static const bool registered = std::atexit(RestoreAtExit) == 0;
  (void)registered;
  CatchEndingSignals();
}

void RestoreTerminal() {
  CloseScreen();
  std::fflush(stdout);
  ReleaseOutput();
}

}  // namespace win::terminal

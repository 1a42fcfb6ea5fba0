// Ctrl-C as a request to stop.
#include "platform/host/interrupt.h"

#include <signal.h>

namespace host {
namespace {

constexpr int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t theInterruptArrived = 0;

void NoteInterrupt(int) { theInterruptArrived = 1; }

}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = NoteInterrupt;
  action.sa_flags = 0;  // no SA_RESTART: a read waiting at a prompt comes back at once
  sigemptyset(&action.sa_mask);
  for (const int signal : kStoppingSignals) {
    struct sigaction previous = {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

bool InterruptArrived() { return theInterruptArrived != 0; }

}  // namespace host

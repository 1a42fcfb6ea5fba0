// Ctrl-C as a request to stop, on the Windows console: Ctrl-C and Ctrl-Break are noted
// and go no further; closing the console still ends the process (after the unfinished
// files are deleted, platform/kernel/unfinished_files.h), since Windows ends it anyway.
#include "platform/host/interrupt.h"

#include <windows.h>

namespace host {
namespace {

volatile LONG theInterruptArrived = 0;

BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ::InterlockedExchange(&theInterruptArrived, 1);
  return TRUE;
}

}  // namespace

void CatchInterrupts() { ::SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

bool InterruptArrived() { return theInterruptArrived != 0; }

}  // namespace host

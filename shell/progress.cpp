// The extraction's pump.
#include "shell/progress.h"

#include "destination/progress_stack.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/message_queue.h"
#include "shell/shell_state.h"
#include "resources/ids.h"

namespace {

StatusCode PumpMessages() {
  win::MSG message;
  for (;;) {
    if (CancelRequested != 0) return Cancelled;
    if (!win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) return Ok;
    // The main dialog's keys keep their meaning during the copy, so that a person at the
    // keyboard can reach Cancel (Escape) as well as one with a mouse.
    if (win::IsDialogMessage(MainDialogWindow, &message)) continue;
    win::TranslateMessage(&message);
    win::DispatchMessage(&message);
  }
}

}  // namespace

StatusCode AdvanceProgress(std::uint32_t bytes) { return AdvanceProgressWatched(bytes, nullptr); }

StatusCode AdvanceProgressWatched(std::uint32_t bytes, ProgressObserver observer) {
  ProgressStack& stack = TheProgressStack();
  AddProgress(stack, bytes);
  const unsigned percent = OverallPercent(stack);
  win::SendDlgItemMessage(MainDialogWindow, kProgressBar, win::PBM_SETPOS, percent,
                          win::MAKELPARAM(static_cast<win::WORD>(percent), static_cast<win::WORD>(percent)));
  if (observer != nullptr) observer(stack);
  return PumpMessages();
}

// DefDlgProc: the dialog class's window procedure, which asks the dialog procedure first.
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/internal/dialog_state.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace win {
namespace {

LRESULT DefaultId(const user::DialogState& state) {
  if (state.defaultId == 0) return 0;
  return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(state.defaultId), DC_HASDEFID));
}

// Close means Cancel, unless the Cancel button is there and disabled.
LRESULT Close(HWND dialog) {
  const HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel != nullptr && IsWindowEnabled(cancel) == 0) return 0;
  PostMessage(dialog, WM_COMMAND, IDCANCEL, CommandParameter(cancel, BN_CLICKED));
  return 0;
}

}  // namespace

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const user::DialogState* state = user::DialogOf(dialog);
  if (state != nullptr && state->procedure != nullptr) {
    const BOOL handled = state->procedure(dialog, message, wParam, lParam);
    if (handled != 0) return handled;
  }
  // The procedure may have destroyed the dialog.
  user::DialogState* now = user::DialogOf(dialog);
  if (now == nullptr) return DefWindowProc(dialog, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return 0;
    case DM_GETDEFID: return DefaultId(*now);
    case DM_SETDEFID: now->defaultId = static_cast<std::int16_t>(wParam & 0xFFFF); return 1;
    case WM_CLOSE: return Close(dialog);
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

}  // namespace win

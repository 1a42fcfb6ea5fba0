// Moving a dialog's default push button.
#include "shell/default_button.h"

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/styles.h"
#include "platform/user/window.h"

void SetDefaultButton(win::HWND dialog, int id) {
  // Read before DM_SETDEFID replaces the old id; the low word is an id only when the high word is
  // DC_HASDEFID.
  const auto answer = static_cast<win::DWORD>(win::SendMessage(dialog, win::DM_GETDEFID, 0, 0));
  if (win::HIWORD(answer) == win::DC_HASDEFID) {
    win::SendDlgItemMessage(dialog, win::LOWORD(answer), win::BM_SETSTYLE, win::BS_PUSHBUTTON, 1);
  }
  win::SendMessage(dialog, win::DM_SETDEFID, static_cast<win::WPARAM>(id), 0);
  // Restyling the new button last keeps its frame even when id was already the default.
  win::SendDlgItemMessage(dialog, id, win::BM_SETSTYLE, win::BS_DEFPUSHBUTTON, 1);
}

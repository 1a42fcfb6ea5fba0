// The password dialog.
#include "shell/password_dialog.h"

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "shell/default_button.h"
#include "resources/ids.h"
#include "shell/shell_state.h"

namespace {

// OK only makes sense once something is typed.
void FollowPasswordLength(win::HWND dialog) {
  const win::LRESULT length = win::SendMessage(win::GetDlgItem(dialog, kPasswordField), win::WM_GETTEXTLENGTH, 0, 0);
  win::EnableWindow(win::GetDlgItem(dialog, kStartButton), length != 0);
  SetDefaultButton(dialog, length != 0 ? kStartButton : kCancelButton);
}

win::BOOL OnPasswordCommand(win::HWND dialog, win::WPARAM wParam, win::LPARAM lParam) {
  switch (win::CommandId(wParam)) {
    case kPasswordField:
      if (win::CommandNotification(lParam) == win::EN_CHANGE) FollowPasswordLength(dialog);
      return 1;
    case kStartButton:
      win::GetDlgItemText(dialog, kPasswordField, PasswordBuffer, kPasswordBufferSize);
      win::EndDialog(dialog, 1);
      return 1;
    case kCancelButton:
      win::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}

// A visitor (context: a bool): notes an entry that is encrypted.
StatusCode NoteEncryption(win::HFILE, const EntryHeader& header, const char*, void* encrypted) {
  if (CipherKindOf(header) != 0) *static_cast<bool*>(encrypted) = true;
  return Ok;
}

}  // namespace

bool ArchiveNeedsPassword() {
  bool encrypted = false;
  return WalkArchive(NoteEncryption, &encrypted) != Ok || encrypted;
}

win::BOOL PasswordDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_INITDIALOG:
      win::SetFocus(win::GetDlgItem(dialog, kPasswordField));
      return 1;
    case win::WM_COMMAND:
      return OnPasswordCommand(dialog, wParam, lParam);
    default:
      return 0;
  }
}

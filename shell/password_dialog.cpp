// The password dialog.
#include "shell/password_dialog.h"

#include <string>

#include "archive/archive_actions.h"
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

// What the box keeps of the typed text, its zero included: 31 bytes for a legacy
// archive, as it always has, 255 for a strong one.
int PasswordBoxKeeps() {
  ArchiveSummary summary;
  SummarizeArchive(summary);
  return static_cast<int>(PasswordBytesKept(summary) + 1);
}

win::BOOL OnPasswordCommand(win::HWND dialog, win::WPARAM wParam, win::LPARAM lParam) {
  switch (win::CommandId(wParam)) {
    case kPasswordField:
      if (win::CommandNotification(lParam) == win::EN_CHANGE) FollowPasswordLength(dialog);
      return 1;
    case kStartButton:
      win::GetDlgItemText(dialog, kPasswordField, PasswordBuffer, PasswordBoxKeeps());
      win::EndDialog(dialog, 1);
      return 1;
    case kCancelButton:
      win::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

bool ArchiveNeedsPassword() {
  ArchiveSummary summary;
  std::string problem;
  // An archive that was found but refused (a name, its catalogue) is refused before any
  // password, as the command line refuses it; one that was not found asks first, as it
  // always has, and is then said to be damaged.
  if (SummarizeArchive(summary, &problem) != Ok) return problem.empty();
  return summary.encrypted;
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

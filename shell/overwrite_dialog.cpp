// The overwrite question for one file among many.
#include "shell/overwrite_dialog.h"

#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "resources/ids.h"
#include "shell/messages.h"
#include "shell/shell_state.h"

namespace {

// The question of the dialog being shown: one at a time, modal.
const char* theQuestion = "";

win::BOOL OverwriteDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
  if (message == win::WM_INITDIALOG) {
    char* caption = LoadStringCopy(kCaptionString);
    if (caption != nullptr) win::SetWindowText(dialog, caption);
    win::LocalFree(caption);
    win::SetDlgItemText(dialog, kOverwriteQuestionText, theQuestion);
    win::SetFocus(win::GetDlgItem(dialog, kYesButton));
    return 0;
  }
  if (message != win::WM_COMMAND) return 0;
  switch (win::CommandId(wParam)) {
    case kYesButton:
    case kNoButton:
    case kYesToAllButton:
    case kNoToAllButton:
      win::EndDialog(dialog, win::CommandId(wParam));
      return 1;
    case kCancelButton:  // Escape or Close
      win::EndDialog(dialog, kNoButton);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

OverwriteAnswer AskOverwriteForMany(win::HWND owner, const char* question) {
  theQuestion = question;
  const int answer = win::DialogBox(InstanceHandle, kOverwriteDialogTemplate, owner, OverwriteDialogProc);
  theQuestion = "";
  switch (answer) {
    case kYesButton: return OverwriteAnswer::Replace;
    case kYesToAllButton: return OverwriteAnswer::ReplaceAll;
    case kNoToAllButton: return OverwriteAnswer::KeepAll;
    default: return OverwriteAnswer::Keep;
  }
}

// IsDialogMessage: the dialog manager's key handling, for a loop of the program's own.
#include "platform/user/dialog.h"
#include "platform/user/internal/dialog_manager.h"

namespace win {

BOOL IsDialogMessage(HWND dialog, MSG* message) {
  return message != nullptr && user::HandleDialogMessage(dialog, *message) ? 1 : 0;
}

}  // namespace win

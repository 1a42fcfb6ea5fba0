// Running a modal dialog: the owner disabled, the modal loop, EndDialog.
#include "platform/user/dialog.h"
#include "platform/user/internal/dialog_manager.h"
#include "platform/user/internal/dialog_state.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"

namespace win {
namespace user {
namespace {

// Runs until the dialog is ended (its result) or input ends first (-1). EndDialog may
// be called from anywhere inside, also from a handler running in a nested loop; the
// loop notices it as soon as control comes back here.
int ModalLoop(HWND dialog) {
  for (;;) {
    const DialogState* state = DialogOf(dialog);
    if (state == nullptr) return -1;
    if (state->ended) return state->result;
    MSG message;
    if (GetMessage(&message, nullptr, 0, 0) == 0) {
      state = DialogOf(dialog);
      return state != nullptr && state->ended ? state->result : -1;
    }
    if (!HandleDialogMessage(dialog, message)) {
      TranslateMessage(&message);
      DispatchMessage(&message);
    }
  }
}

}  // namespace

int RunDialog(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param, DialogKind kind) {
  if (owner != nullptr) {
    const Window* ownerTop = TopLevelOf(Find(owner));
    if (ownerTop == nullptr) return -1;
    owner = ownerTop->handle;
  }
  const HWND dialog = MakeDialog(dialogTemplate, owner, procedure, param, kind);
  if (dialog == nullptr) return -1;

  const bool disablesOwner = owner != nullptr && IsWindowEnabled(owner) != 0;
  if (disablesOwner) EnableWindow(owner, 0);
  // A modal dialog is shown whether or not its template asks for it, unless it was
  // ended while it initialised.
  const DialogState* state = DialogOf(dialog);
  if (state != nullptr && !state->ended) ShowWindow(dialog, SW_SHOW);
  const int result = ModalLoop(dialog);

  if (disablesOwner) EnableWindow(owner, 1);
  DestroyWindow(dialog);
  if (Window* ownerRecord = Find(owner); ownerRecord != nullptr && ownerRecord->Shown() && ownerRecord->Enabled()) {
    Activate(*ownerRecord);
  }
  return result;
}

}  // namespace user

int DialogBoxIndirectParam(HINSTANCE, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC procedure,
                           LPARAM param) {
  if (dialogTemplate == nullptr) return -1;
  return user::RunDialog(*dialogTemplate, owner, procedure, param, user::DialogKind::Dialog);
}

int DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC procedure) {
  return DialogBoxIndirectParam(instance, dialogTemplate, owner, procedure, 0);
}

BOOL EndDialog(HWND dialog, int result) {
  user::DialogState* state = user::DialogOf(dialog);
  if (state == nullptr) return 0;
  state->ended = true;
  state->result = result;
  ShowWindow(dialog, SW_HIDE);
  return 1;
}

}  // namespace win

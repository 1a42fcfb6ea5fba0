// Inside the window system: what a dialog keeps beside its window, and making and running one.
#pragma once

#include "resources/dialog_template.h"
#include "platform/user/internal/window_object.h"

namespace win::user {

enum class DialogKind : std::uint8_t { Dialog, MessageBox };

struct DialogState : Extension {
  DLGPROC procedure = nullptr;
  DialogKind kind = DialogKind::Dialog;
  unsigned templateId = 0;
  int defaultId = 0;  // 0: no default push button
  bool ended = false;
  int result = 0;
  LPARAM param = 0;  // WM_INITDIALOG's lParam
};

// The dialog's state, or null for a window that is not a dialog.
DialogState* DialogOf(HWND dialog);

// Makes the dialog and its controls and sends WM_INITDIALOG; the dialog is not shown.
// Null when a control cannot be made.
HWND MakeDialog(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param, DialogKind kind);

// Makes the dialog, runs it modally and destroys it: DialogBox and MessageBox.
int RunDialog(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param, DialogKind kind);

}  // namespace win::user

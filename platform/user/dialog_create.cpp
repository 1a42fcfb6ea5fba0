// Making a dialog from its template: the window, its controls in template order, WM_INITDIALOG.
#include <cstring>

#include "platform/gdi/mul_div.h"
#include "platform/gdi/text.h"
#include "platform/kernel/module.h"
#include "platform/user/internal/builtin_procedures.h"
#include "platform/user/dialog.h"
#include "platform/user/internal/dialog_manager.h"
#include "platform/user/internal/dialog_state.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/internal/paint_internal.h"
#include "platform/user/internal/static_control.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_classes.h"

namespace win::user {
namespace {

// Dialog units in pixels: a quarter of the dialog font's average character width
// across, an eighth of its height down (2 and 2 with the cell font).
int UnitsAcross(int units) { return MulDiv(units, LOWORD(GetDialogBaseUnits()), 4); }
int UnitsDown(int units) { return MulDiv(units, HIWORD(GetDialogBaseUnits()), 8); }

// Width and height are the whole window's in pixels, frame included. DS_CENTER overrides both the
// template's place and the owner: a 300 x 200 dialog on a 640 x 480 screen goes to (170, 140).
POINT PlaceOf(const DialogTemplate& dialogTemplate, HWND owner, int width, int height) {
  if ((dialogTemplate.style & DS_CENTER) != 0) {
    return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
  }
  POINT place = {UnitsAcross(dialogTemplate.x), UnitsDown(dialogTemplate.y)};
  const Window* ownerRecord = Find(owner);
  if (ownerRecord != nullptr && (dialogTemplate.style & DS_ABSALIGN) == 0) {
    const POINT origin = ClientScreenOrigin(*ownerRecord);
    place.x += origin.x;
    place.y += origin.y;
  }
  return place;
}

bool IsDefaultPushButton(const DialogItemTemplate& item) {
  // The button kind is a number held in the masked bits, not a flag of its own, so the whole field
  // is compared.
  return item.className != nullptr && SameName("button", item.className) &&
         (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

bool IsIconStatic(const DialogItemTemplate& item) {
  return item.className != nullptr && SameName("static", item.className) && (item.style & SS_TYPEMASK) == SS_ICON;
}

bool MakeControl(HWND dialog, const DialogItemTemplate& item, DialogState& state) {
  const HWND control =
      CreateWindow(item.className, item.text != nullptr ? item.text : "", item.style | WS_CHILD,
                   UnitsAcross(item.x), UnitsDown(item.y), UnitsAcross(item.cx), UnitsDown(item.cy), dialog, ControlIdAsMenu(item.id), ProgramInstance(), nullptr);
  if (control == nullptr) return false;
  if (IsIconStatic(item)) AssignIcon(control, item.iconResource);
  // The first default push button in template order wins. Zero stands for "none yet", the same
  // meaning DM_GETDEFID's answer gives it.
  if (IsDefaultPushButton(item) && state.defaultId == 0) state.defaultId = item.id;
  return true;
}

// Hands the window ownership of a new dialog state. The returned reference stays good after the
// move, since only the pointer moves, but it must not be used once the window is gone.
DialogState& AttachState(Window& window, DLGPROC procedure, LPARAM param, DialogKind kind, unsigned templateId) {
  auto state = std::make_unique<DialogState>();
  state->procedure = procedure;
  state->param = param;
  state->kind = kind;
  state->templateId = templateId;
  DialogState& attached = *state;
  window.dialog = std::move(state);
  // The dialog frame is known only now that the window is a dialog.
  InvalidateWhole(window);
  return attached;
}

}  // namespace

// Null for a dead handle and for a window that has no dialog state. Sent messages can destroy the
// dialog, so callers ask again afterwards instead of keeping the pointer.
DialogState* DialogOf(HWND dialog) {
  Window* record = Find(dialog);
  return record != nullptr ? static_cast<DialogState*>(record->dialog.get()) : nullptr;
}

// Returns null when the window or one of its controls cannot be made, or when the dialog is
// destroyed during WM_INITDIALOG. The dialog is still hidden on return; RunDialog shows it.
HWND MakeDialog(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC procedure, LPARAM param, DialogKind kind) {
  const RECT insets = FrameInsets(dialogTemplate.style, true);
  const int width = UnitsAcross(dialogTemplate.cx) + insets.left + insets.right;
  const int height = UnitsDown(dialogTemplate.cy) + insets.top + insets.bottom;
  const POINT place = PlaceOf(dialogTemplate, owner, width, height);
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist. Messages
  // sent during this call find no dialog state yet, so DefDlgProc passes them to DefWindowProc and
  // the dialog procedure does not see them.
  const HWND dialog = CreateWindow(kDialogClassName, dialogTemplate.caption, dialogTemplate.style & ~WS_VISIBLE,
                                   place.x, place.y, width, height, owner, nullptr, ProgramInstance(), nullptr);
  Window* record = Find(dialog);
  if (record == nullptr) return nullptr;
  // Must come before the controls are made, because MakeControl records the default button's id in
  // this state.
  DialogState& state = AttachState(*record, procedure, param, kind, dialogTemplate.id);

  for (std::size_t i = 0; i < dialogTemplate.itemCount; ++i) {
    if (!MakeControl(dialog, dialogTemplate.items[i], state)) {
      // One failed control gives up the whole dialog, and the state goes with its window.
      DestroyWindow(dialog);
      return nullptr;
    }
  }

  const HWND firstTabStop = FirstTabStop(dialog);
  const LRESULT giveFocus = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), param);
  // The procedure may have ended the dialog, or changed which controls can take the focus.
  const DialogState* after = DialogOf(dialog);
  // Null here means destroyed, which RunDialog reports as -1. A dialog merely ended is still
  // returned, so that the modal loop can deliver its result.
  if (after == nullptr) return nullptr;
  // A zero answer leaves the focus wherever the procedure put it.
  if (giveFocus != 0 && !after->ended) {
    if (const HWND first = FirstTabStop(dialog)) FocusAsTabWould(first);
  }
  return dialog;
}

}  // namespace win::user

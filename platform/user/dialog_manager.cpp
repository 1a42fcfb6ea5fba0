// The dialog manager: Tab and Shift-Tab, Enter, Escape, mnemonics, and the default button's look.
#include "platform/user/internal/dialog_manager.h"

#include <algorithm>
#include <cctype>

#include "platform/user/internal/control_notify.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/internal/dialog_state.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/internal/input_queue.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/internal/mnemonic.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_classes.h"

namespace win::user {
namespace {

LRESULT DialogCode(HWND control, const MSG* message = nullptr) {
  return SendMessage(control, WM_GETDLGCODE, message != nullptr ? message->wParam : 0,
                     reinterpret_cast<LPARAM>(message));
}

bool IsPushButton(HWND control) {
  return (DialogCode(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// A control the person can reach: shown and enabled (the dialog itself may still be
// hidden while it initialises).
bool Reachable(const Window& control) { return control.Shown() && control.Enabled(); }

bool IsTabStop(const Window& control) { return Reachable(control) && (control.style & WS_TABSTOP) != 0; }

bool IsStatic(HWND control) { return (DialogCode(control) & DLGC_STATIC) != 0; }

// The position of the dialog's control that has the focus, or -1.
int FocusIndex(const Window& dialog) {
  const HWND focus = CurrentFocus();
  for (std::size_t i = 0; i < dialog.children.size(); ++i) {
    if (dialog.children[i] == focus) return static_cast<int>(i);
  }
  return -1;
}

// The controls after position from (or before it, backwards), round the end, from
// itself excluded; from -1 starts at the first (or last) control.
template <typename Accept>
HWND NextControl(const Window& dialog, int from, bool backwards, Accept accept) {
  const int count = static_cast<int>(dialog.children.size());
  for (int step = 1; step <= count; ++step) {
    int index = from < 0 ? (backwards ? count - step : step - 1) : from + (backwards ? -step : step);
    index = ((index % count) + count) % count;
    if (index == from) break;
    const Window* control = Find(dialog.children[static_cast<std::size_t>(index)]);
    if (control != nullptr && accept(*control)) return control->handle;
  }
  return nullptr;
}

void MoveToNextTabStop(HWND dialog, bool backwards) {
  const Window* record = Find(dialog);
  if (record == nullptr) return;
  if (const HWND next = NextControl(*record, FocusIndex(*record), backwards, IsTabStop)) FocusAsTabWould(next);
}

// Enter: the focused push button, else the default one, else IDOK. A default button
// that is disabled or hidden cannot be pressed, so nothing happens then.
void PressDefaultButton(HWND dialog) {
  const HWND focus = CurrentFocus();
  int id = 0;
  if (focus != nullptr && GetParent(focus) == dialog && IsPushButton(focus)) {
    id = GetDlgCtrlID(focus);
  } else {
    const auto answer = static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0));
    id = HIWORD(answer) == DC_HASDEFID ? static_cast<std::int16_t>(LOWORD(answer)) : IDOK;
  }
  const HWND button = GetDlgItem(dialog, id);
  if (button != nullptr && (IsWindowEnabled(button) == 0 || !Find(button)->Shown())) return;
  SendMessage(dialog, WM_COMMAND, static_cast<WORD>(id), CommandParameter(button, BN_CLICKED));
}

// Escape: Cancel, unless the Cancel button is there and disabled.
void Cancel(HWND dialog) {
  const HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel != nullptr && IsWindowEnabled(cancel) == 0) return;
  SendMessage(dialog, WM_COMMAND, IDCANCEL, CommandParameter(cancel, BN_CLICKED));
}

bool HasMnemonic(const Window& control, char letter) {
  if (!Reachable(control)) return false;
  const bool isStatic = SameName(control.windowClass->name, "static");
  if (isStatic && ((control.style & SS_NOPREFIX) != 0 || (control.style & SS_TYPEMASK) == SS_ICON)) return false;
  return MnemonicOf(control.text) == letter;
}

// How far control lies after the label as one reads: below it and overlapping it
// across, or on its right and overlapping it down; -1 when it lies elsewhere.
int DistanceAfterLabel(const RECT& label, const RECT& control) {
  const bool across = control.left < label.right && control.right > label.left;
  const bool down = control.top < label.bottom && control.bottom > label.top;
  if (across && control.top > label.top) return std::max(0, control.top - label.bottom);
  if (down && control.left > label.left) return std::max(0, control.left - label.right);
  return -1;
}

bool CanBeLabelled(const Window& control) { return Reachable(control) && !IsStatic(control.handle); }

// The control a label names: the one after it in template order, unless the one just
// before it stands nearer below or beside it. A template may list a label after its
// field: the main dialog's "&Destination directory:" lies above the field and comes
// after it, before Browse.
HWND LabelledControl(const Window& dialog, HWND label) {
  int labelIndex = 0;
  while (dialog.children[static_cast<std::size_t>(labelIndex)] != label) ++labelIndex;
  const HWND next = NextControl(dialog, labelIndex, false, CanBeLabelled);
  HWND previous = nullptr;
  for (int i = labelIndex - 1; i >= 0 && previous == nullptr; --i) {
    const Window* control = Find(dialog.children[static_cast<std::size_t>(i)]);
    if (control != nullptr && CanBeLabelled(*control)) previous = control->handle;
  }
  if (previous == nullptr) return next;
  const RECT& labelRect = Find(label)->rect;
  const int previousDistance = DistanceAfterLabel(labelRect, Find(previous)->rect);
  const int nextDistance = next != nullptr ? DistanceAfterLabel(labelRect, Find(next)->rect) : -1;
  const bool previousIsNearer = previousDistance >= 0 && (nextDistance < 0 || previousDistance < nextDistance);
  return previousIsNearer ? previous : next;
}

// A push button's mnemonic presses it; another control's gives it the focus.
void ActivateControl(HWND control) {
  const bool button = (DialogCode(control) & DLGC_BUTTON) != 0;
  FocusAsTabWould(control);
  if (button) PressButton(control);
}

bool ActivateMnemonic(HWND dialog, char typed) {
  const Window* record = Find(dialog);
  if (record == nullptr || record->children.empty()) return false;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(typed)));
  const int focusIndex = FocusIndex(*record);
  HWND target = NextControl(*record, focusIndex, false, [letter](const Window& c) { return HasMnemonic(c, letter); });
  // Only the focused control itself is left to look at.
  if (target == nullptr && focusIndex >= 0) {
    const Window* focused = Find(record->children[static_cast<std::size_t>(focusIndex)]);
    if (focused != nullptr && HasMnemonic(*focused, letter)) target = focused->handle;
  }
  if (target == nullptr) return false;
  // A label gives the focus to the control it names, and presses nothing: the control
  // beside a field's label may well be a button.
  if (IsStatic(target)) {
    if (const HWND labelled = LabelledControl(*record, target)) FocusAsTabWould(labelled);
    return true;
  }
  ActivateControl(target);
  return true;
}

bool HandleKeyDown(HWND dialog, const MSG& message) {
  const LRESULT code = message.hwnd != dialog ? DialogCode(message.hwnd, &message) : 0;
  if ((code & DLGC_WANTALLKEYS) != 0) return false;
  switch (message.wParam) {
    case VK_TAB:
      if ((code & DLGC_WANTTAB) != 0) return false;
      MoveToNextTabStop(dialog, ShiftDown());
      return true;
    case VK_RETURN: PressDefaultButton(dialog); return true;
    case VK_ESCAPE: Cancel(dialog); return true;
    default: return false;
  }
}

// The characters of Tab, Enter and Escape belong to keys handled above. A control
// that does not take characters (a button) treats a letter as a mnemonic.
bool HandleChar(HWND dialog, const MSG& message) {
  const LRESULT code = message.hwnd != dialog ? DialogCode(message.hwnd, &message) : 0;
  if ((code & DLGC_WANTALLKEYS) != 0) return false;
  const auto typed = static_cast<char>(message.wParam);
  if (typed == '\t' || typed == '\r' || typed == '\x1b') return true;
  if ((code & DLGC_WANTCHARS) != 0) return false;
  ActivateMnemonic(dialog, typed);
  return true;
}

}  // namespace

bool HandleDialogMessage(HWND dialog, const MSG& message) {
  const Window* dialogRecord = Find(dialog);
  if (dialogRecord == nullptr || !IsSelfOrAncestor(dialogRecord, Find(message.hwnd))) return false;
  switch (message.message) {
    case WM_KEYDOWN: return HandleKeyDown(dialog, message);
    case WM_CHAR: return HandleChar(dialog, message);
    case WM_SYSCHAR: return ActivateMnemonic(dialog, static_cast<char>(message.wParam));
    default: return false;
  }
}

HWND FirstTabStop(HWND dialog) {
  const Window* record = Find(dialog);
  return record != nullptr ? NextControl(*record, -1, false, IsTabStop) : nullptr;
}

void FocusAsTabWould(HWND control) {
  if (SetFocus(control) == nullptr && GetFocus() != control) return;
  if ((DialogCode(control) & DLGC_HASSETSEL) != 0) SendMessage(control, EM_SETSEL, 1, MAKELPARAM(0, 0xFFFF));
}

void ShowDefaultLookForFocus(HWND window) {
  Window* focus = Find(window);
  if (focus == nullptr) return;
  Window* dialog = focus->IsChild() ? Find(focus->parent) : focus;
  if (dialog == nullptr || DialogOf(dialog->handle) == nullptr) return;
  HWND looksDefault = nullptr;
  if (focus != dialog && IsPushButton(window)) {
    looksDefault = window;
  } else if (const int defaultId = DialogOf(dialog->handle)->defaultId; defaultId != 0) {
    looksDefault = GetDlgItem(dialog->handle, defaultId);
  }
  const std::vector<HWND> controls = dialog->children;
  for (HWND control : controls) {
    const LRESULT code = DialogCode(control);
    if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) == 0) continue;
    const bool shouldLookDefault = control == looksDefault;
    const bool looks = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (looks != shouldLookDefault) {
      SendMessage(control, BM_SETSTYLE, shouldLookDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
    }
  }
}

}  // namespace win::user

// The button class: push buttons, the default push button's look, clicks and the space bar.
#include "platform/gdi/rectangles.h"
#include "platform/gdi/system_colours.h"
#include "platform/user/internal/builtin_procedures.h"
#include "platform/user/internal/control_notify.h"
#include "platform/user/internal/control_paint.h"
#include "platform/user/controls.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_object.h"

namespace win::user {
namespace {

// Turns mouse and space-bar messages into one pushed flag, and a release while it is set into a
// click sent to the parent. ButtonProc receives the messages; WM_CREATE hangs the flag on the
// window's record, and the helpers look both up again by handle, so a press or release without
// them does nothing. State changes only invalidate the window; the drawing is done in WM_PAINT,
// from the flag, the style, the focus and the enabled state.
struct ButtonState : Extension {
  bool pushed = false;  // held down by the mouse or the space bar, not yet released
};

ButtonState* StateOf(HWND button) {
  Window* record = Find(button);
  return record != nullptr ? static_cast<ButtonState*>(record->control.get()) : nullptr;
}

DWORD Kind(HWND button) {
  const Window* record = Find(button);
  return record != nullptr ? record->style & BS_TYPEMASK : BS_PUSHBUTTON;
}

LRESULT DialogCode(HWND button) {
  switch (Kind(button)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    default: return DLGC_BUTTON;
  }
}

// BM_SETSTYLE changes the kind of button (the default look), and nothing else.
LRESULT SetStyle(HWND button, WPARAM style, LPARAM redraw) {
  Window* record = Find(button);
  if (record == nullptr) return 0;
  // Only the type bits are swapped: a style of 0x50010000 given BS_DEFPUSHBUTTON (1) becomes
  // 0x50010001.
  record->style = (record->style & ~BS_TYPEMASK) | (static_cast<DWORD>(style) & BS_TYPEMASK);
  if (redraw != 0) InvalidateRect(button, nullptr, 1);
  return 0;
}

void SetPushed(HWND button, bool pushed) {
  ButtonState* state = StateOf(button);
  // Key repeat sends WM_KEYDOWN again while the space bar is held; an unchanged state stops here,
  // without another repaint.
  if (state == nullptr || state->pushed == pushed) return;
  state->pushed = pushed;
  InvalidateRect(button, nullptr, 1);
}

// Released while held down: that is a click.
void Release(HWND button) {
  ButtonState* state = StateOf(button);
  if (state == nullptr || !state->pushed) return;
  // The flag is cleared before the parent hears of the click, so a handler that runs its own
  // message loop finds the button released; nothing here touches the state afterwards, should the
  // handler destroy it.
  SetPushed(button, false);
  PressButton(button);
}

void MouseDown(HWND button) {
  SetFocus(button);
  SetPushed(button, true);
}

void Paint(HWND button) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(button, &paint);
  const Window* record = Find(button);
  const ButtonState* state = StateOf(button);
  if (record != nullptr && state != nullptr) {
    RECT face;
    GetClientRect(button, &face);
    const ButtonLook look = {.isDefault = Kind(button) == BS_DEFPUSHBUTTON, .pushed = state->pushed,
                             .focused = GetFocus() == button, .enabled = record->Enabled()};
    DrawPushButton(context, face, record->text, look);
  }
  EndPaint(button, &paint);
}

}  // namespace

LRESULT ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (Window* record = Find(button)) record->control = std::make_unique<ButtonState>();
      return 0;
    case WM_GETDLGCODE: return DialogCode(button);
    case BM_SETSTYLE: return SetStyle(button, wParam, lParam);
    case WM_LBUTTONDOWN: MouseDown(button); return 0;
    case WM_LBUTTONUP: Release(button); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SetPushed(button, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) Release(button);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus ends a press without a click, as the space bar's WM_KEYUP would now go
      // elsewhere. SetPushed repaints only on a change, so the focus look needs the InvalidateRect
      // below to go away.
      SetPushed(button, false);
      InvalidateRect(button, nullptr, 1);
      return 0;
    case WM_SETFOCUS:
    case WM_ENABLE: InvalidateRect(button, nullptr, 1); return 0;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProc(button, message, wParam, lParam);
      InvalidateRect(button, nullptr, 1);
      return result;
    }
    case WM_PAINT: Paint(button); return 0;
    default: return DefWindowProc(button, message, wParam, lParam);
  }
}

}  // namespace win::user

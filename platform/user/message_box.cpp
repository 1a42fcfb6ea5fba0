// MessageBox: a modal dialog of the window system's own, answered by one of its buttons.
#include "platform/user/message_box.h"

#include <algorithm>

#include "platform/user/internal/dialog_state.h"
#include "platform/user/internal/message_box_layout.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace win {
namespace user {
namespace {

const MessageBoxKind* KindOf(HWND box) {
  const DialogState* state = DialogOf(box);
  return state != nullptr ? reinterpret_cast<const MessageBoxKind*>(state->param) : nullptr;
}

// A button ends the box with its own result; IDCANCEL that no button sent is Escape
// or Close, which answers what EscapeAnswer says.
BOOL Command(HWND box, int id) {
  const MessageBoxKind* kind = KindOf(box);
  if (kind == nullptr) return 0;
  const bool isButton = std::find(kind->buttons.begin(), kind->buttons.end(), id) != kind->buttons.end();
  const int answer = isButton ? id : id == IDCANCEL ? EscapeAnswer(*kind) : 0;
  if (answer != 0) EndDialog(box, answer);
  return 1;
}

BOOL MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* kind = reinterpret_cast<const MessageBoxKind*>(lParam);
      SetFocus(GetDlgItem(box, kind->buttons.front()));
      return 0;
    }
    case WM_COMMAND: return Command(box, CommandId(wParam));
    default: return 0;
  }
}

}  // namespace
}  // namespace user

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  using namespace user;
  MessageBoxKind kind;
  if (!KindFromStyle(style, kind) || (owner != nullptr && IsWindow(owner) == 0)) return 0;
  std::vector<DialogItemTemplate> items;
  const DialogTemplate layout = LayOutMessageBox(kind, text != nullptr ? text : "", caption, items);
  const int answer =
      RunDialog(layout, owner, MessageBoxProc, reinterpret_cast<LPARAM>(&kind), DialogKind::MessageBox);
  return answer > 0 ? answer : 0;
}

}  // namespace win

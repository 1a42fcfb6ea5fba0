// Controls notifying their parents.
#include "platform/user/internal/control_notify.h"

#include "platform/user/controls.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/internal/window_object.h"

namespace win::user {

// Sends a control's event to its parent as WM_COMMAND, with the control's id in wParam and its
// handle and notification code in lParam; a window that is no child sends nothing.
void NotifyParent(HWND control, WORD notification) {
  const Window* record = Find(control);
  if (record == nullptr || !record->IsChild()) return;
  SendMessage(record->parent, WM_COMMAND, static_cast<WORD>(record->id), CommandParameter(control, notification));
}

void PressButton(HWND button) { NotifyParent(button, BN_CLICKED); }

}  // namespace win::user

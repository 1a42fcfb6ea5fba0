// A dialog's controls by id: GetDlgItem and the calls that go through it.
#include "platform/user/dialog.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_object.h"

namespace win {

// Looks only at direct children, in their stored order, so the first of several controls sharing
// an id is found.
HWND GetDlgItem(HWND dialog, int id) {
  const user::Window* record = user::Find(dialog);
  if (record == nullptr) return nullptr;
  for (HWND child : record->children) {
    const user::Window* control = user::Find(child);
    // Cutting both ids to 16 bits lets -1 match a control whose id is 0xFFFF.
    if (control != nullptr && static_cast<WORD>(control->id) == static_cast<WORD>(id)) return child;
  }
  return nullptr;
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  // Emptied first, so the buffer starts as a valid empty string even if no control has that id.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, size));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

}  // namespace win

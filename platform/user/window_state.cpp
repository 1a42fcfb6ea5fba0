// A window's states, text and words: shown, enabled, SetWindowText, SetWindowWord and their readers.
#include "platform/user/internal/changes.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/internal/paint_internal.h"
#include "platform/user/window.h"

namespace win {
namespace {

// Reads and changes a window's style bits, text and words. ShowWindow and EnableWindow note the
// old state first, since that is what they return, and report through Changed only after the new
// state is stored. Both look the handle up again after moving the focus, because the window may be
// gone by then. Text travels by messages to the window's procedure, while words are read and
// written directly in the record.
bool Activates(int command) { return command != SW_SHOWNA && command != SW_SHOWNOACTIVATE; }

}  // namespace

BOOL IsWindow(HWND window) { return user::Find(window) != nullptr ? 1 : 0; }

HWND GetParent(HWND window) {
  const user::Window* record = user::Find(window);
  if (record == nullptr) return nullptr;
  return record->IsChild() ? record->parent : record->owner;
}

int GetDlgCtrlID(HWND window) {
  const user::Window* record = user::Find(window);
  // A top-level window gives 0, just as an unknown handle does.
  return record != nullptr && record->IsChild() ? record->id : 0;
}

BOOL ShowWindow(HWND window, int command) {
  using namespace user;
  Window* record = Find(window);
  if (record == nullptr) return 0;
  const bool wasShown = record->Shown();
  if (command == SW_HIDE) {
    // Hiding a hidden window moves no focus and reports no change.
    if (!wasShown) return 0;
    if (record->IsChild()) {
      FocusLeavingChild(*record);
    } else {
      ActivateAfterLeaving(window, record->owner);
    }
    // The window went away while the focus moved. It was visible before, so the answer is still 1.
    if ((record = Find(window)) == nullptr) return 1;
    record->style &= ~WS_VISIBLE;
  } else {
    record->style |= WS_VISIBLE;
    // Only a window that was hidden needs painting; one already shown can still be activated
    // below.
    if (!wasShown) InvalidateWhole(*record);
    if (!record->IsChild() && Activates(command)) Activate(*record);
  }
  Changed(window);
  return wasShown ? 1 : 0;
}

BOOL IsWindowVisible(HWND window) {
  const user::Window* record = user::Find(window);
  // Unlike the result of ShowWindow, this takes the parents into account: a shown child of a
  // hidden parent gives 0.
  return record != nullptr && user::ShownWithParents(*record) ? 1 : 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  using namespace user;
  Window* record = Find(window);
  if (record == nullptr) return 0;
  const bool wasDisabled = !record->Enabled();
  // Nothing to change: for an enabled window and a nonzero enable both sides are false, so no
  // repaint and no WM_ENABLE follow.
  if (wasDisabled == (enable == 0)) return wasDisabled ? 1 : 0;
  if (enable != 0) {
    record->style &= ~WS_DISABLED;
  } else {
    record->style |= WS_DISABLED;
    // A disabled control cannot keep the keyboard. A disabled top-level window keeps
    // its focus: it is disabled only while a window it owns takes over, which then
    // takes the focus itself.
    if (record->IsChild()) FocusLeavingChild(*record);
  }
  if ((record = Find(window)) == nullptr) return wasDisabled ? 1 : 0;
  InvalidateWhole(*record);
  // Sent once the style bit is in place, so a handler that asks IsWindowEnabled gets the new
  // state.
  SendMessage(window, WM_ENABLE, enable != 0 ? 1 : 0, 0);
  Changed(window);
  return wasDisabled ? 1 : 0;
}

BOOL IsWindowEnabled(HWND window) {
  const user::Window* record = user::Find(window);
  return record != nullptr && record->Enabled() ? 1 : 0;
}

BOOL SetWindowText(HWND window, const char* text) {
  if (user::Find(window) == nullptr) return 0;
  // A null text is sent as an empty one, so the handler gets a real string either way.
  return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0 ? 1 : 0;
}

int GetWindowText(HWND window, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Leaves an empty string in the buffer should the handler write nothing.
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

WORD SetWindowWord(HWND window, int offset, WORD value) {
  user::Window* record = user::Find(window);
  // The sign is checked before the cast, which would turn a negative offset into a huge one. A
  // word needs two bytes: with 4 bytes of words, offset 2 passes and 3 does not.
  if (record == nullptr || offset < 0 || static_cast<std::size_t>(offset) + 2 > record->words.size()) return 0;
  BYTE* word = record->words.data() + offset;
  // Words lie low byte first, 0x1234 as 0x34 then 0x12, and go byte by byte, so an odd offset
  // works too.
  const WORD previous = static_cast<WORD>(word[0] | word[1] << 8);
  word[0] = static_cast<BYTE>(value & 0xFF);
  word[1] = static_cast<BYTE>(value >> 8);
  return previous;
}

WORD GetWindowWord(HWND window, int offset) {
  const user::Window* record = user::Find(window);
  // Same bounds as SetWindowWord. A result of 0 may be a stored 0 or a refused offset.
  if (record == nullptr || offset < 0 || static_cast<std::size_t>(offset) + 2 > record->words.size()) return 0;
  const BYTE* word = record->words.data() + offset;
  return static_cast<WORD>(word[0] | word[1] << 8);
}

}  // namespace win

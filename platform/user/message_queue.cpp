// The task's message queue: posted messages, then input, then WM_PAINT; and sending and dispatching.
#include "platform/user/message_queue.h"

#include <chrono>
#include <deque>

#include "platform/user/internal/dialog_manager.h"
#include "platform/user/driver.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/internal/input_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/internal/paint_internal.h"
#include "platform/user/internal/queue_internal.h"

namespace win {
namespace user {
namespace {

// Delivers messages to window procedures, either at once through SendMessage or by way of a fetch.
// GetMessage and PeekMessage both go through Take, which tries the posted messages, the input
// queue and pending painting in that order. TranslateMessage posts its characters, so they are
// fetched before any input still waiting. When nothing matches, GetMessage waits on the driver and
// tries again, while PeekMessage polls it once.
std::deque<MSG>& PostedQueue() {
  static std::deque<MSG> queue;
  return queue;
}

// Milliseconds since the first call, which starts the clock; the 32-bit count wraps after about 49
// days.
DWORD Now() {
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

bool Matches(const MSG& message, HWND filter, UINT first, UINT last) {
  if (filter != nullptr && !IsSelfOrAncestor(Find(filter), Find(message.hwnd))) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

// Checked when input is fetched, not when it arrives, so a window disabled in between no longer
// gets it.
bool CanReceiveInput(HWND window) {
  const Window* record = Find(window);
  return record != nullptr && ShownWithParents(*record) && EnabledWithParents(*record);
}

bool TakePosted(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
  auto& queue = PostedQueue();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(*it, filter, first, last)) continue;
    out = *it;
    // Erasing invalidates the iterator, so the message is copied out before and the loop is left
    // right after.
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

// Input is taken strictly in order: when the next input is not for this fetch, no
// later input is either. Input for a window that can no longer take it is lost, as a
// click on a disabled button is.
bool TakeInput(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
  auto& queue = InputQueue();
  while (!queue.empty()) {
    // A copy, because the entry is still needed after pop_front destroys the original.
    const InputEntry entry = queue.front();
    // Focus moves are carried out and removed even when the caller only peeks, since the input
    // behind them depends on the new focus.
    if (entry.target == InputEntry::Target::MoveFocus) {
      queue.pop_front();
      // Moving to where the focus already is changes nothing, so typing goes on at the caret.
      if (CanReceiveInput(entry.message.hwnd) && CurrentFocus() != entry.message.hwnd) {
        FocusAsTabWould(entry.message.hwnd);
      }
      continue;
    }
    MSG message = entry.message;
    // The window is filled in on the copy only. A peeked key therefore stays unaddressed in the
    // queue and follows the focus if that changes before it is taken.
    if (entry.target == InputEntry::Target::Focus) {
      message.hwnd = CurrentFocus() != nullptr ? CurrentFocus() : TopmostUsable();
    }
    if (!CanReceiveInput(message.hwnd)) {
      queue.pop_front();
      continue;
    }
    if (!Matches(message, filter, first, last)) return false;
    if (remove) {
      queue.pop_front();
      // Noted only on removal, so that peeking at a key and then taking it does not count it
      // twice.
      NoteKeyMessage(message);
    }
    out = message;
    return true;
  }
  return false;
}

// No queue entry stands behind WM_PAINT: it is made from the window's pending state and comes
// again on each fetch until BeginPaint clears that state. Hence there is no remove flag.
bool TakePaint(MSG& out, HWND filter, UINT first, UINT last) {
  if (!(first == 0 && last == 0) && !(WM_PAINT >= first && WM_PAINT <= last)) return false;
  const HWND window = NextWindowToPaint(filter);
  if (window == nullptr) return false;
  out = MakeMessage(window, WM_PAINT, 0, 0);
  return true;
}

bool Take(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
  const bool found = TakePosted(out, filter, first, last, remove) || TakeInput(out, filter, first, last, remove) ||
                     TakePaint(out, filter, first, last);
  // The time is that of the fetch, not of posting, and a later fetch of a peeked message stamps it
  // anew.
  if (found) out.time = Now();
  return found;
}

}  // namespace

void ForgetQueue() {
  PostedQueue().clear();
  ForgetInput();
}

}  // namespace user

// Sends WM_PAINT directly, ahead of anything posted, until no window under this one is pending. A
// procedure must validate its window, through BeginPaint or DefWindowProc, or the loop does not
// end.
BOOL UpdateWindow(HWND window) {
  if (user::Find(window) == nullptr) return 0;
  MSG message;
  while (user::TakePaint(message, window, 0, 0)) SendMessage(message.hwnd, WM_PAINT, 0, 0);
  if (driver::Driver* driver = driver::Installed()) driver->ShowNow();
  return 1;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const user::Window* record = user::Find(window);
  if (record == nullptr || record->procedure == nullptr) return 0;
  const WNDPROC procedure = record->procedure;
  // Lives until the procedure returns, so sends made from inside it nest their scopes.
  user::DeliveryScope delivery;
  return procedure(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && user::Find(window) == nullptr) return 0;
  user::PostedQueue().push_back(user::MakeMessage(window, message, wParam, lParam));
  return 1;
}

BOOL GetMessage(MSG* message, HWND filter, UINT first, UINT last) {
  if (message == nullptr) return 0;
  for (;;) {
    // A wait can bring input that the filter rejects, so each round tries the whole fetch again.
    // WM_QUIT is handed over but returns 0, which ends the usual message loop.
    if (user::Take(*message, filter, first, last, true)) return message->message == WM_QUIT ? 0 : 1;
    driver::Driver* driver = driver::Installed();
    if (driver == nullptr || !driver->WaitForInput()) {
      *message = user::MakeMessage(nullptr, WM_QUIT, 0, 0);
      return 0;
    }
  }
}

BOOL PeekMessage(MSG* message, HWND filter, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return 0;
  const bool removing = (remove & PM_REMOVE) != 0;
  if (user::Take(*message, filter, first, last, removing)) return 1;
  // Polled only when nothing already queued matches; the second Take then sees what the driver
  // added.
  if (driver::Driver* driver = driver::Installed()) driver->PollInput();
  return user::Take(*message, filter, first, last, removing) ? 1 : 0;
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return 0;
  // The typed character is carried in bits 16 to 23 of lParam: 0x00410000 yields 0x41, 'A'. Zero
  // means the key types nothing.
  const auto typed = static_cast<WPARAM>((message->lParam >> 16) & 0xFF);
  if (typed == 0) return 0;
  if (message->message == WM_KEYDOWN) return PostMessage(message->hwnd, WM_CHAR, typed, message->lParam);
  // Bit 29 is the Alt flag; without it a WM_SYSKEYDOWN posts no character.
  const bool withAlt = (message->lParam & (LPARAM{1} << 29)) != 0;
  if (message->message == WM_SYSKEYDOWN && withAlt) {
    return PostMessage(message->hwnd, WM_SYSCHAR, typed, message->lParam);
  }
  return 0;
}

LRESULT DispatchMessage(const MSG* message) {
  if (message == nullptr) return 0;
  return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

}  // namespace win

// DefWindowProc: what every window does with the messages its procedure leaves.
#include <algorithm>
#include <cstring>

#include "platform/gdi/rectangles.h"
#include "platform/user/internal/changes.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_object.h"

namespace win {
namespace {

// A null text is stored as an empty one. The result is 0 only when the handle names no window.
LRESULT SetText(HWND window, const char* text) {
  user::Window* record = user::Find(window);
  if (record == nullptr) return 0;
  record->text = text != nullptr ? text : "";
  // The caption is part of the frame.
  if (!record->IsChild()) record->framePending = true;
  // Comes after the text and the frame flag are set, so a driver that reads the window on this
  // notice finds the new caption.
  user::Changed(window);
  return 1;
}

LRESULT GetText(HWND window, WPARAM size, char* buffer) {
  const user::Window* record = user::Find(window);
  if (record == nullptr || buffer == nullptr || size == 0) return 0;
  // The size counts the closing zero: with size 5, "Cancel" is cut to "Canc" and the result is 4.
  // A zero size has already returned, so size - 1 cannot wrap round.
  const std::size_t copied = std::min<std::size_t>(record->text.size(), size - 1);
  std::memcpy(buffer, record->text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<LRESULT>(copied);
}

LRESULT TextLength(HWND window) {
  const user::Window* record = user::Find(window);
  return record != nullptr ? static_cast<LRESULT>(record->text.size()) : 0;
}

LRESULT Paint(HWND window) {
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  return 0;
}

// Erases with the class background brush; 0 (not erased) for a class without one.
LRESULT EraseBackground(HWND window, HDC context) {
  const user::Window* record = user::Find(window);
  if (record == nullptr || record->windowClass->background == nullptr) return 0;
  RECT client;
  GetClientRect(window, &client);
  return FillRect(context, &client, record->windowClass->background) != 0 ? 1 : 0;
}

}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: return SetText(window, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: return GetText(window, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH: return TextLength(window);
    case WM_PAINT: return Paint(window);
    case WM_ERASEBKGND: return EraseBackground(window, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are masked off before the comparison. WM_CLOSE is sent rather
      // than the window destroyed here, so that the window's own procedure can decide; a dialog,
      // for one, turns it into IDCANCEL.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    default: return 0;
  }
}

}  // namespace win

// Where windows are: SetWindowPos, their rectangles, and the screen's size.
#include "platform/user/internal/changes.h"
#include "platform/user/driver.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/internal/paint_internal.h"
#include "platform/user/window.h"

namespace win {

// Changes a window's stored rectangle and answers questions about places and sizes. SetWindowPos
// moves first, then sizes, then shows, hides or activates, and reports through Changed last. The
// readers work their rectangles out from the record at each call.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
  using namespace user;
  Window* record = Find(window);
  if (record == nullptr) return 0;
  if ((flags & SWP_NOMOVE) == 0) {
    // The old size is taken before the rectangle is overwritten: {10, 10, 110, 60} moved to 30, 40
    // becomes {30, 40, 130, 90}.
    const int oldWidth = Width(record->rect);
    const int oldHeight = Height(record->rect);
    record->rect = {x, y, x + oldWidth, y + oldHeight};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    // Sizing starts from the corner the move has just set. A negative width or height counts as 0,
    // so right never falls below left.
    record->rect.right = record->rect.left + (width > 0 ? width : 0);
    record->rect.bottom = record->rect.top + (height > 0 ? height : 0);
    record->surface.Resize(Width(record->rect), Height(record->rect));
    InvalidateWhole(*record);
  }
  // Hiding wins when both flags are given. With neither, a shown top-level window is still
  // activated unless SWP_NOACTIVATE is set.
  if ((flags & SWP_HIDEWINDOW) != 0) {
    ShowWindow(window, SW_HIDE);
  } else if ((flags & SWP_SHOWWINDOW) != 0) {
    ShowWindow(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
  } else if ((flags & SWP_NOACTIVATE) == 0 && !record->IsChild() && record->Shown()) {
    Activate(*record);
  }
  Changed(window);
  return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  const user::Window* record = user::Find(window);
  if (record == nullptr || rect == nullptr) return 0;
  // The stored rectangle of a child is relative to its parent, so only its size is used here.
  const POINT origin = user::ScreenOrigin(*record);
  *rect = {origin.x, origin.y, origin.x + user::Width(record->rect), origin.y + user::Height(record->rect)};
  return 1;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const user::Window* record = user::Find(window);
  if (record == nullptr || rect == nullptr) return 0;
  const RECT client = user::ClientArea(*record);
  *rect = {0, 0, user::Width(client), user::Height(client)};
  return 1;
}

int GetSystemMetrics(int index) {
  const driver::ScreenSize screen = driver::Installed() != nullptr ? driver::Installed()->Screen() : driver::ScreenSize{};
  if (index == SM_CXSCREEN) return screen.width;
  if (index == SM_CYSCREEN) return screen.height;
  return 0;
}

}  // namespace win

// Painting: the part of a window that needs it, BeginPaint and EndPaint, and the frames USER draws itself.
#include "platform/user/paint.h"

#include <algorithm>

#include "platform/gdi/device_context.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"
#include "platform/user/internal/control_paint.h"
#include "platform/user/internal/changes.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/internal/paint_internal.h"

namespace win {
namespace user {
namespace {

// Keeps track of which parts of a window need painting and draws the frame around its client area.
// InvalidateRect and InvalidateWhole mark the damage on the window record, and NextWindowToPaint
// draws pending frames on its way to the first window whose client area is pending. BeginPaint
// turns the damage into a clip and clears it; EndPaint closes the context and reports the change.
// Damage is kept in client coordinates, while frames and clips use those of the window's surface.
RECT Union(const RECT& a, const RECT& b) {
  // An empty rectangle must not stretch the result: {0, 0, 0, 0} joined with {10, 10, 20, 20}
  // stays the latter instead of reaching to the origin.
  if (Width(a) <= 0 || Height(a) <= 0) return b;
  if (Width(b) <= 0 || Height(b) <= 0) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT Intersection(const RECT& a, const RECT& b) {
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet would give a negative size; they are closed to an empty one
  // instead.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

RECT WholeClient(const Window& window) {
  const RECT client = ClientArea(window);
  return {0, 0, Width(client), Height(client)};
}

// The system menu's box at the left of the caption: a grey square with a bar of white
// and its shadow, as the Close command's button.
void DrawSystemMenuBox(HDC context, const RECT& box) {
  FillSystemColour(context, box, COLOR_BTNFACE);
  // For a box of 18 x 18 at the origin the middle is 9 and the inset 4: the white bar covers x 4
  // to 14 in rows 8 and 9, and its shadow lies one pixel to the right in row 10.
  const int middle = (box.top + box.bottom) / 2;
  const int inset = (box.right - box.left) / 4;
  FillSystemColour(context, {box.left + inset, middle - 1, box.right - inset, middle + 1}, COLOR_BTNHIGHLIGHT);
  FillSystemColour(context, {box.left + inset + 1, middle + 1, box.right - inset + 1, middle + 2}, COLOR_WINDOWFRAME);
}

// The caption's text, centred in the bar, and the system menu's box; with the cell
// font the bar stays plain, since those drivers write the caption themselves.
void DrawCaption(Window& window, const RECT& bar, bool active) {
  if (!gdi::TrueTypeFontInUse()) return;
  const HDC context = gdi::OpenDeviceContext(window.surface, {0, 0}, {0, 0, window.surface.Width(), window.surface.Height()});
  if (context == nullptr) return;
  RECT title = bar;
  if ((window.style & WS_SYSMENU) != 0) {
    const int side = Height(bar);
    DrawSystemMenuBox(context, {bar.left, bar.top, bar.left + side, bar.bottom});
    FillSystemColour(context, {bar.left + side, bar.top, bar.left + side + 1, bar.bottom}, COLOR_WINDOWFRAME);
    title.left += side + 1;
  }
  WriteText(context, window.text, title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
            active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
  gdi::CloseDeviceContext(context);
}

// The frame: a black outline, for a dialog frame the border colour inside it, and the
// caption bar with its text; a vertical scroll bar is shown as its trough.
void DrawFrame(Window& window) {
  gdi::Surface& surface = window.surface;
  const RECT whole = {0, 0, surface.Width(), surface.Height()};
  const RECT client = ClientArea(window);
  const RECT insets = FrameInsets(window.style, IsDialogWindow(window));
  if (insets.left > 0 || insets.top > 0) {
    surface.Fill({whole.left, whole.top, whole.right, client.top}, GetSysColor(COLOR_ACTIVEBORDER));
    surface.Fill({whole.left, client.bottom, whole.right, whole.bottom}, GetSysColor(COLOR_ACTIVEBORDER));
    surface.Fill({whole.left, client.top, client.left, client.bottom}, GetSysColor(COLOR_ACTIVEBORDER));
    surface.Fill({client.right, client.top, whole.right, client.bottom}, GetSysColor(COLOR_ACTIVEBORDER));
    const COLORREF outline = GetSysColor(COLOR_WINDOWFRAME);
    surface.Fill({0, 0, whole.right, 1}, outline);
    surface.Fill({0, whole.bottom - 1, whole.right, whole.bottom}, outline);
    surface.Fill({0, 0, 1, whole.bottom}, outline);
    surface.Fill({whole.right - 1, 0, whole.right, whole.bottom}, outline);
  }
  if ((window.style & WS_CAPTION) == WS_CAPTION) {
    // The window input goes to shows it in its caption; one under a modal dialog does not.
    const bool active = window.handle == TopmostUsable();
    const RECT bar = {insets.left, insets.left, whole.right - insets.left, client.top - 1};
    surface.Fill({bar.left, bar.top, bar.right, client.top}, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    if (gdi::TrueTypeFontInUse()) surface.Fill({bar.left, bar.bottom, bar.right, client.top}, GetSysColor(COLOR_WINDOWFRAME));
    DrawCaption(window, bar, active);
  }
  if ((window.style & WS_VSCROLL) != 0) {
    surface.Fill({client.right, client.top, client.right + ScrollBarWidth(), client.bottom}, GetSysColor(COLOR_SCROLLBAR));
  }
}

bool InFilter(HWND filter, const Window& window) {
  return filter == nullptr || IsSelfOrAncestor(Find(filter), &window);
}

}  // namespace

void InvalidateWhole(Window& window) {
  window.framePending = true;
  window.paintPending = true;
  window.erasePending = true;
  window.invalid = WholeClient(window);
}

HWND NextWindowToPaint(HWND filter) {
  // The active window changed since the last look: both captions are drawn anew.
  static HWND shownActive = nullptr;
  if (const HWND active = TopmostUsable(); active != shownActive) {
    for (HWND handle : {shownActive, active}) {
      if (Window* window = Find(handle)) window->framePending = true;
    }
    shownActive = active;
  }
  for (HWND handle : AllWindows()) {
    Window* window = Find(handle);
    if (window == nullptr || !InFilter(filter, *window) || !ShownWithParents(*window)) continue;
    if (window->framePending) {
      window->framePending = false;
      DrawFrame(*window);
      Changed(handle);
    }
    if (window->paintPending) return handle;
  }
  return nullptr;
}

}  // namespace user

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  user::Window* record = user::Find(window);
  if (record == nullptr) return 0;
  const RECT whole = user::WholeClient(*record);
  const RECT area = rect != nullptr ? user::Intersection(*rect, whole) : whole;
  // Only one bounding rectangle is kept: {0, 0, 10, 10} and {50, 50, 60, 60} become {0, 0, 60,
  // 60}.
  record->invalid = user::Union(record->paintPending ? record->invalid : RECT{}, area);
  record->paintPending = true;
  // A request to erase is never withdrawn by a later call without one; it holds until BeginPaint.
  if (erase != 0) record->erasePending = true;
  return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  using namespace user;
  Window* record = Find(window);
  if (record == nullptr || paint == nullptr) return nullptr;
  const RECT client = ClientArea(*record);
  // With nothing pending the clip is empty.
  const RECT toPaint = record->paintPending ? record->invalid : RECT{};
  // Moves the damage from client to surface coordinates: with the client area at 4, 20, {0, 0, 10,
  // 10} becomes {4, 20, 14, 30}.
  const RECT clip = {client.left + toPaint.left, client.top + toPaint.top, client.left + toPaint.right,
                     client.top + toPaint.bottom};
  HDC context = gdi::OpenDeviceContext(record->surface, {client.left, client.top}, clip);
  const bool erase = record->erasePending;
  // Cleared before WM_ERASEBKGND is sent, so that an invalidation made while erasing is kept for
  // the next WM_PAINT.
  record->paintPending = false;
  record->erasePending = false;
  record->invalid = {};
  *paint = PAINTSTRUCT{context, 0, toPaint};
  if (erase && context != nullptr) {
    // fErase is 1 when the procedure did not erase, which leaves the background to the caller.
    paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(context), 0) != 0 ? 0 : 1;
  }
  return context;
}

// Expects the structure that BeginPaint filled, since its context is closed here. The change is
// reported only now, when drawing is complete.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return 0;
  gdi::CloseDeviceContext(paint->hdc);
  user::Changed(window);
  return 1;
}

}  // namespace win

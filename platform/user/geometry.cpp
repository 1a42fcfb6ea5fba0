// Frames, client areas and screen places.
#include "platform/user/internal/geometry.h"

#include "platform/gdi/text.h"
#include "platform/user/window.h"

namespace win {

// Works out how much of a window its frame, caption and scroll bar take, and from that the client
// area and its place on the screen. ScreenOrigin and ClientScreenOrigin call each other up the
// parent chain, while the remaining walks climb only as long as a window is a child. Heights
// follow the dialog font when a TrueType font is in use and are fixed otherwise.
int CaptionHeight() { return gdi::TrueTypeFontInUse() ? gdi::DialogFontMetrics().height + 5 : kCaptionHeight; }

namespace user {

int ScrollBarWidth() { return gdi::TrueTypeFontInUse() ? gdi::DialogFontMetrics().height + 1 : kScrollBarWidth; }

int LineHeight() { return gdi::DialogFontMetrics().height; }

bool IsDialogWindow(const Window& window) { return window.dialog != nullptr; }

RECT FrameInsets(DWORD style, bool dialog) {
  int frame = 0;
  if ((style & WS_DLGFRAME) != 0 || (style & WS_THICKFRAME) != 0 || (dialog && (style & DS_MODALFRAME) != 0)) {
    frame = kDialogFrame;
  } else if ((style & WS_BORDER) != 0) {
    frame = 1;
  }
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be there; either alone
  // gives a frame without a caption.
  const int caption = (style & WS_CAPTION) == WS_CAPTION ? CaptionHeight() : 0;
  const int scrollBar = (style & WS_VSCROLL) != 0 ? ScrollBarWidth() : 0;
  // Four thicknesses, not a rectangle: WS_BORDER with WS_VSCROLL and a TrueType font 16 high gives
  // 1, 1, 18, 1.
  return {frame, frame + caption, frame + scrollBar, frame};
}

RECT ClientArea(const Window& window) {
  const RECT insets = FrameInsets(window.style, IsDialogWindow(window));
  const int width = Width(window.rect);
  const int height = Height(window.rect);
  RECT area = {insets.left, insets.top, width - insets.right, height - insets.bottom};
  // A window smaller than its frame gets an empty area, never a negative size: width 10 with
  // insets 1 and 18 gives right -8, raised to 1.
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

POINT ScreenOrigin(const Window& window) {
  POINT origin = {window.rect.left, window.rect.top};
  // With a parent, rect counts from the parent's client corner: a child at 10, 20 in a parent at
  // 100, 50 with insets of 1 lies at 111, 71.
  if (const Window* parent = Find(window.parent)) {
    const POINT parentClient = ClientScreenOrigin(*parent);
    origin.x += parentClient.x;
    origin.y += parentClient.y;
  }
  return origin;
}

POINT ClientScreenOrigin(const Window& window) {
  const POINT origin = ScreenOrigin(window);
  const RECT client = ClientArea(window);
  return {origin.x + client.left, origin.y + client.top};
}

Window* TopLevelOf(Window* window) {
  while (window != nullptr && window->IsChild()) {
    Window* parent = Find(window->parent);
    // A child whose parent is gone counts as its own top level, so only a null window gives null.
    if (parent == nullptr) return window;
    window = parent;
  }
  return window;
}

bool IsSelfOrAncestor(const Window* ancestor, const Window* window) {
  while (window != nullptr) {
    if (window == ancestor) return true;
    window = window->IsChild() ? Find(window->parent) : nullptr;
  }
  return false;
}

bool ShownWithParents(const Window& window) {
  for (const Window* w = &window; w != nullptr; w = w->IsChild() ? Find(w->parent) : nullptr) {
    if (!w->Shown()) return false;
  }
  return true;
}

bool EnabledWithParents(const Window& window) {
  for (const Window* w = &window; w != nullptr; w = w->IsChild() ? Find(w->parent) : nullptr) {
    if (!w->Enabled()) return false;
  }
  return true;
}

}  // namespace user
}  // namespace win

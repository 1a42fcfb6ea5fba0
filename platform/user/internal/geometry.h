// Inside the window system: frames, client areas and where windows lie on the screen.
#pragma once

#include "platform/user/internal/window_object.h"

namespace win::user {

// A vertical scroll bar takes one character cell's width from the client area.
inline constexpr int kScrollBarWidth = 8;

// The scroll bar's width for the dialog font: kScrollBarWidth for the cell font, a
// line's height for the TrueType one.
int ScrollBarWidth();

// The height of a line of text in the dialog font: a list box row, an edit's line.
int LineHeight();

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

// How far the client area lies inside the window rectangle on each side, for a window
// of that style (dialog: made by the dialog class, whose DS_MODALFRAME counts).
RECT FrameInsets(DWORD style, bool dialog);

// The client area in the window's own coordinates (0, 0 is the window's top left).
RECT ClientArea(const Window& window);

// The window's top left and its client area's top left on the screen.
POINT ScreenOrigin(const Window& window);
POINT ClientScreenOrigin(const Window& window);

// The top-level window that holds the window (the window itself if it is one).
Window* TopLevelOf(Window* window);

// True when ancestor is window or one of its parents.
bool IsSelfOrAncestor(const Window* ancestor, const Window* window);

// The window and every parent are shown, or enabled.
bool ShownWithParents(const Window& window);
bool EnabledWithParents(const Window& window);

bool IsDialogWindow(const Window& window);

}  // namespace win::user

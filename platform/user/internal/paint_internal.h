// Inside the window system: what needs painting, and painting a window's frame.
#pragma once

#include "platform/user/internal/window_object.h"

namespace win::user {

// The whole window needs drawing: frame, caption and client area with its background.
void InvalidateWhole(Window& window);

// The next window, among filter and its children (null: all), that is shown and whose
// client area needs WM_PAINT. Frames that need drawing on the way are drawn at once.
HWND NextWindowToPaint(HWND filter);

}  // namespace win::user

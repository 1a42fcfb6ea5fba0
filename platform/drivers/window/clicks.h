// The mouse: the control under a point of a top-level window, and clicks on it.
#pragma once

#include <optional>

#include "platform/user/driver.h"

namespace win::window {

// The deepest visible control of the top-level window under the point (the window's
// own coordinates, frame included); null for none.
HWND ControlAt(HWND topLevel, POINT point);

// The point of the top-level window in the client coordinates of one of its controls.
POINT InClient(HWND topLevel, HWND control, POINT point);

// The point lies in the top-level window's caption bar, or in the system menu's box at its left.
bool InCaption(HWND topLevel, POINT point);
bool InSystemMenuBox(HWND topLevel, POINT point);

// A press remembers what it was on; a release on the same control clicks it where it
// was released, and on the same system menu box closes the window.
class Clicks {
 public:
  void Press(HWND topLevel, POINT point);
  std::optional<driver::InputEvent> Release(HWND topLevel, POINT point);

 private:
  HWND pressedControl_ = nullptr;
  HWND pressedBox_ = nullptr;
};

}  // namespace win::window

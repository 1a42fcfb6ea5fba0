// The mouse: the control under a point of a top-level window, and clicks on it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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
// was released, and on the same system menu box closes the window. A second click on
// the same control soon after the first and near it is a double click. Moving the
// pointer a few pixels with the button held makes the press a drag of its control,
// which its release ends, clicking nothing. Times are the server's, in milliseconds.
class Clicks {
 public:
  void Press(HWND topLevel, POINT point, std::uint32_t time);
  std::vector<driver::InputEvent> Move(HWND topLevel, POINT point);
  std::optional<driver::InputEvent> Release(HWND topLevel, POINT point, std::uint32_t time);

 private:
  struct LastClick {
    HWND control = nullptr;
    POINT point;
    std::uint32_t time = 0;
  };
  bool Doubles(HWND control, POINT point, std::uint32_t time) const;

  HWND pressedControl_ = nullptr;
  HWND pressedBox_ = nullptr;
  POINT pressedAt_;
  bool dragging_ = false;
  LastClick last_;
};

}  // namespace win::window

// Test helper: where a dialog's parts are on a screenshot, what colours are there, and a
// person's mouse and keys on them through xdotool.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/types.h"
#include "tests/platform/window/x_session.h"

namespace screen {

// The pixels of the area within tolerance of the colour in each channel.
int CountNear(const win::gdi::Surface& shot, const win::RECT& area, win::COLORREF colour, int tolerance = 40);

// The pixels of the area where two screenshots differ, outside the areas left out.
int CountDifferent(const win::gdi::Surface& a, const win::gdi::Surface& b, const win::RECT& area,
                   const std::vector<win::RECT>& leftOut = {});

win::RECT Inset(win::RECT r, int by);

win::RECT Area(const XSession::Geometry& place);

// A control of a template's dialog on the screen, the dialog's window at place (in the
// dialog font's units, which the test must have chosen as the stub does).
win::RECT ControlOnScreen(unsigned dialogId, int controlId, const XSession::Geometry& place);

// The caption bar of a dialog's window at place.
win::RECT CaptionBar(const XSession::Geometry& place);

// Polls screenshots until the predicate holds or a minute has passed; the last is kept as
// the PNG at path.
win::gdi::Surface ShotWhen(const XSession& x, const std::function<bool(const win::gdi::Surface&)>& holds,
                           const std::string& path);

// A person at the X display: the mouse, and the keys, which go to the window under the
// pointer (there is no window manager).
class Person {
 public:
  explicit Person(const XSession& x) : x_(x) {}

  void ClickAt(int x, int y) const;
  void ClickOn(const win::RECT& r) const { ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
  void PointInto(const XSession::Geometry& place) const;
  void Keys(const std::vector<std::string>& keys) const;
  void Type(const std::string& text) const;

 private:
  const XSession& x_;
};

}  // namespace screen

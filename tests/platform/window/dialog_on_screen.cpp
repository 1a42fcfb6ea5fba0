// Dialogs on screenshots, and a person's mouse and keys on them.
#include "tests/platform/window/dialog_on_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/gdi/mul_div.h"
#include "platform/gdi/text.h"
#include "platform/user/window.h"
#include "resources/dialogs.h"
#include "tests/platform/painting/png_file.h"

namespace screen {

using win::RECT;

// Each channel is compared on its own: at the default tolerance of 40 a red of 200 accepts 160 to
// 240, however close green and blue are. Right and bottom are exclusive.
int CountNear(const win::gdi::Surface& shot, const RECT& area, win::COLORREF colour, int tolerance) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const win::COLORREF pixel = shot.Pixel(x, y);
      count += std::abs(win::GetRValue(pixel) - win::GetRValue(colour)) <= tolerance &&
                       std::abs(win::GetGValue(pixel) - win::GetGValue(colour)) <= tolerance &&
                       std::abs(win::GetBValue(pixel) - win::GetBValue(colour)) <= tolerance
                   ? 1
                   : 0;
    }
  }
  return count;
}

// Pixels are compared exactly, at the same coordinates in both shots, so the dialog must be at the
// same place in each.
int CountDifferent(const win::gdi::Surface& a, const win::gdi::Surface& b, const RECT& area,
                   const std::vector<RECT>& leftOut) {
  // Left-out edges follow the same rule as the area: a rectangle from 10 to 20 hides pixel 19 but
  // not 20.
  const auto inLeftOut = [&](int x, int y) {
    for (const RECT& r : leftOut) {
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
  };
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += a.Pixel(x, y) != b.Pixel(x, y) && !inLeftOut(x, y) ? 1 : 0;
  }
  return count;
}

// A negative amount grows the rectangle. One narrower than twice the amount turns inside out, and
// the counting loops then find no pixels in it.
RECT Inset(RECT r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

RECT Area(const XSession::Geometry& place) {
  return {place.x, place.y, place.x + place.width, place.y + place.height};
}

// Template units become pixels by the font's base units: with a base of 6 by 13, x 10 gives 10*6/4
// = 15 and y 16 gives 16*13/8 = 26. The dialogId must name an existing template.
RECT ControlOnScreen(unsigned dialogId, int controlId, const XSession::Geometry& place) {
  const win::DialogTemplate* dialog = resources::FindDialogTemplate(dialogId);
  const win::DWORD units = win::GetDialogBaseUnits();
  const auto across = [&](int u) { return win::MulDiv(u, win::LOWORD(units), 4); };
  const auto down = [&](int u) { return win::MulDiv(u, win::HIWORD(units), 8); };
  for (std::size_t i = 0; i < dialog->itemCount; ++i) {
    const win::DialogItemTemplate& item = dialog->items[i];
    if (item.id != controlId) continue;
    const int left = place.x + win::kDialogFrame + across(item.x);
    const int top = place.y + win::kDialogFrame + win::CaptionHeight() + down(item.y);
    return {left, top, left + across(item.cx), top + down(item.cy)};
  }
  // The failure does not stop the test; the caller goes on with an empty rectangle, in which the
  // counts are zero.
  ADD_FAILURE() << "no control " << controlId << " in dialog " << dialogId;
  return {};
}

RECT CaptionBar(const XSession::Geometry& place) {
  const int frame = win::kDialogFrame;
  // The bar stops one row above where ControlOnScreen starts the client area.
  return {place.x + frame, place.y + frame, place.x + place.width - frame, place.y + frame + win::CaptionHeight() - 1};
}

// The last shot comes back even when time ran out, so the caller must check the condition again on
// the result.
win::gdi::Surface ShotWhen(const XSession& x, const std::function<bool(const win::gdi::Surface&)>& holds,
                           const std::string& path) {
  const auto shoot = [&] {
    win::gdi::Surface shot;
    std::string error;
    EXPECT_TRUE(x.Screenshot(shot, error)) << error;
    return shot;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  win::gdi::Surface shot = shoot();
  // The predicate is tried before the clock, so a first shot that holds returns without sleeping.
  while (!holds(shot) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shot = shoot();
  }
  painting::WritePng(shot, path);
  return shot;
}

void Person::ClickAt(int x, int y) const {
  // Move and click share one xdotool run, and --sync waits for the pointer to arrive, so the click
  // cannot land at the old position.
  const ProgramRun run = x_.Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// Call this before Keys or Type, since the keys follow the pointer. It rests near the top middle
// and does not click.
void Person::PointInto(const XSession::Geometry& place) const {
  x_.Xdotool({"mousemove", "--sync", std::to_string(place.x + place.width / 2), std::to_string(place.y + 10)});
}

// The strings are xdotool key names or chords such as shift+Tab, pressed in order.
void Person::Keys(const std::vector<std::string>& keys) const {
  std::vector<std::string> args = {"key", "--delay", "30"};
  args.insert(args.end(), keys.begin(), keys.end());
  EXPECT_EQ(x_.Xdotool(args).exitCode, 0);
}

// The text is one argument, so its spaces are typed too.
void Person::Type(const std::string& text) const {
  EXPECT_EQ(x_.Xdotool({"type", "--delay", "30", text}).exitCode, 0);
}

}  // namespace screen

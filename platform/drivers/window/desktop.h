// The X windows that show the window system's top-level windows, one each.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/drivers/window/server.h"
#include "platform/user/types.h"

namespace win::window {

class Desktop {
 public:
  explicit Desktop(const Server& server) : server_(server) {}
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  ~Desktop();

  // Makes, places, titles, stacks and takes away X windows so that they match the
  // visible top-level windows, the topmost above the others and given the keys.
  void Match();

  // Every shown window's pixels are stale (a change anywhere), or one window's (exposed).
  void MarkAllStale();
  void MarkStale(xcb_window_t id);

  // Puts the pixels of the stale windows on the screen.
  void Present();

  // The top-level window shown in the X window of that id; null for none.
  HWND WindowOf(xcb_window_t id) const;

  // Raises the X window of the window system's topmost window again.
  void RaiseTopmost();

 private:
  struct Shown {
    xcb_window_t id = XCB_WINDOW_NONE;
    RECT rect;
    std::string title;
    bool stale = true;
  };
  void Show(HWND window, Shown& shown);

  const Server& server_;
  std::map<HWND, Shown> shown_;
  std::vector<HWND> stacking_;  // bottom to top, as last matched
};

}  // namespace win::window

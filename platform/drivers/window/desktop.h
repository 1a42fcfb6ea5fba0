// The desktop windows that show the window system's top-level windows, one each.
#pragma once

#include <SDL.h>

#include <map>
#include <vector>

#include "platform/user/types.h"

namespace win::window {

class Desktop {
 public:
  Desktop() = default;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  ~Desktop();

  // Makes, places, sizes, stacks and takes away desktop windows so that they match
  // the visible top-level windows, the topmost raised above the others.
  void Match();

  // Every shown window's pixels are stale (a change anywhere), or one window's (exposed).
  void MarkAllStale();
  void MarkStale(Uint32 desktopWindowId);

  // Puts the pixels of the stale windows on the desktop.
  void Present();

  // The top-level window shown in the desktop window of that id; null for none.
  HWND WindowOf(Uint32 desktopWindowId) const;

  // Raises the desktop window of the window system's topmost window again.
  void RaiseTopmost();

 private:
  struct Shown {
    SDL_Window* desktop = nullptr;
    RECT rect;
    bool stale = true;
  };
  void Show(HWND window, Shown& shown);

  std::map<HWND, Shown> shown_;
  std::vector<HWND> stacking_;  // bottom to top, as last matched
};

}  // namespace win::window

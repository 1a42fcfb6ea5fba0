// The window driver: desktop windows matched to the window system when the program waits or polls, and the person's input.
//
// Drawing is coalesced as in the terminal: a change marks the windows stale; they are
// shown again before the driver waits, and while the program is busy at most every
// 50 ms, so that a long extraction spends its time extracting.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/drivers/window/clicks.h"
#include "platform/drivers/window/desktop.h"
#include "platform/drivers/window/keys.h"
#include "platform/drivers/window/window.h"
#include "platform/gdi/text.h"
#include "platform/user/query.h"
#include "platform/user/window.h"

// Last, for the macros it defines.
#include <X11/Xlib.h>

namespace win::window {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitSliceMilliseconds = 10;
constexpr auto kBusyRedrawInterval = std::chrono::milliseconds(50);

class WindowDriver final : public driver::Driver {
 public:
  // Polls in short slices rather than blocking in SDL: SDL's wake-up of a blocked wait
  // sends an X event to a window it chose before the wait, which may be gone by then,
  // and an X error ends the process.
  bool WaitForInput() override {
    for (;;) {
      Show();
      SDL_Event event;
      bool posted = false;
      while (SDL_PollEvent(&event) != 0) posted = Accept(event) || posted;
      if (posted) return true;
      SDL_Delay(kWaitSliceMilliseconds);
    }
  }

  void PollInput() override {
    if (Clock::now() - lastShown_ >= kBusyRedrawInterval) Show();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Accept(event);
  }

  driver::ScreenSize Screen() const override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return {mode.w, mode.h};
  }

  void WindowChanged(HWND window) override {
    (void)window;
    changed_ = true;
  }

 private:
  void Show() {
    lastShown_ = Clock::now();
    if (changed_) {
      changed_ = false;
      desktop_.Match();
      desktop_.MarkAllStale();
    }
    desktop_.Present();
  }

  // Posts what the event means; true when it meant input.
  bool Accept(const SDL_Event& event) {
    switch (event.type) {
      case SDL_KEYDOWN: return Post(EventsOfKey(event.key));
      case SDL_TEXTINPUT: return Post(EventsOfText(event.text.text, SDL_GetModState()));
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: return Mouse(event.button);
      case SDL_WINDOWEVENT: WindowEvent(event.window); return false;
      default: return false;
    }
  }

  bool Post(const std::vector<driver::InputEvent>& events) {
    for (const driver::InputEvent& event : events) driver::PostInput(event);
    return !events.empty();
  }

  // Only the window system's topmost window takes clicks; a click on another brings
  // the topmost back to the front.
  bool Mouse(const SDL_MouseButtonEvent& button) {
    if (button.button != SDL_BUTTON_LEFT) return false;
    const HWND window = desktop_.WindowOf(button.windowID);
    if (window == nullptr) return false;
    if (window != query::ActiveWindow()) {
      desktop_.RaiseTopmost();
      return false;
    }
    const POINT point = {button.x, button.y};
    if (button.type == SDL_MOUSEBUTTONDOWN) {
      clicks_.Press(window, point);
      return false;
    }
    const std::optional<driver::InputEvent> click = clicks_.Release(window, point);
    if (click) driver::PostInput(*click);
    return click.has_value();
  }

  void WindowEvent(const SDL_WindowEvent& event) {
    const HWND window = desktop_.WindowOf(event.windowID);
    switch (event.event) {
      case SDL_WINDOWEVENT_EXPOSED: desktop_.MarkStale(event.windowID); break;
      case SDL_WINDOWEVENT_CLOSE:
        if (window != nullptr) driver::PostInput(driver::InputEvent::CloseWindow(window));
        break;
      case SDL_WINDOWEVENT_MOVED: Moved(window, event.data1, event.data2); break;
      default: break;
    }
  }

  // The person dragged the window by its caption: the window system learns its place.
  void Moved(HWND window, int x, int y) {
    if (window == nullptr) return;
    const RECT rect = query::Describe(window).rect;
    if (rect.left == x && rect.top == y) return;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  Desktop desktop_;
  Clicks clicks_;
  bool changed_ = true;
  Clock::time_point lastShown_;
};

std::unique_ptr<WindowDriver>& Installed() {
  static std::unique_ptr<WindowDriver> installed;
  return installed;
}

// The desktop windows go before SDL does, at the end of the process.
void CloseDisplay() {
  if (driver::Installed() == Installed().get()) driver::Install(nullptr);
  Installed().reset();
  SDL_Quit();
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// An X display that is named but does not answer is found out before SDL starts: a
// failed start of SDL leaves memory of the libraries it loaded behind.
bool NamedXDisplayAnswers() {
  if (!Named("DISPLAY") || Named("WAYLAND_DISPLAY")) return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

// SDL's names of the kinds of desktop the environment names, X first.
std::string DesktopsNamed() {
  std::string desktops = Named("DISPLAY") ? "x11" : "";
  if (Named("WAYLAND_DISPLAY")) desktops += desktops.empty() ? "wayland" : ",wayland";
  return desktops;
}

std::string DisplayName() {
  return Named("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

bool DisplayNamed() { return Named("DISPLAY") || Named("WAYLAND_DISPLAY"); }

bool Install(std::string& error) {
  if (!DisplayNamed()) {
    error = "no desktop display is named (DISPLAY or WAYLAND_DISPLAY)";
    return false;
  }
  // Ctrl-C and the like keep their usual meaning: the program ends.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Only the desktops named will do: else SDL would try the console's framebuffer or a
  // window nobody sees, and the program would wait for a person who is not there.
  if (!NamedXDisplayAnswers()) {
    error = "the display " + DisplayName() + " cannot be opened";
    return false;
  }
  const std::string desktops = DesktopsNamed();
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, desktops.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = "the display " + DisplayName() + " cannot be opened (" + SDL_GetError() + ")";
    return false;
  }
  if (!gdi::UseTrueTypeFont(error)) {
    SDL_Quit();
    return false;
  }
  SDL_StartTextInput();
  Installed() = std::make_unique<WindowDriver>();
  driver::Install(Installed().get());
  static const bool registered = std::atexit(CloseDisplay) == 0;
  (void)registered;
  return true;
}

}  // namespace win::window

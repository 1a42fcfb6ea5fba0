// The window driver: X windows matched to the window system when the program waits or polls, and the person's input.
//
// Drawing is coalesced as in the terminal: a change marks the windows stale; they are
// shown again before the driver waits, and while the program is busy at most every
// 50 ms, so that a long extraction spends its time extracting. Waiting blocks in poll()
// on the connection's socket, after every request has been sent and every event read.
#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/drivers/window/clicks.h"
#include "platform/drivers/window/desktop.h"
#include "platform/drivers/window/keyboard_map.h"
#include "platform/drivers/window/keys.h"
#include "platform/drivers/window/server.h"
#include "platform/drivers/window/window.h"
#include "platform/gdi/text.h"
#include "platform/kernel/unfinished_files.h"
#include "platform/user/query.h"
#include "platform/user/window.h"

namespace win::window {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kBusyRedrawInterval = std::chrono::milliseconds(50);
// The exit status when the display goes away: the stub's status of a cancelled run,
// for that is what the person's absence amounts to.
constexpr int kDisplayLost = 125;
constexpr std::uint8_t kLeftButton = 1;
// X reports a turn of the wheel as a press of button 4 (away from the person) or 5.
constexpr std::uint8_t kWheelAway = 4;
constexpr std::uint8_t kWheelToward = 5;

// A caption drag: the window, and where in it the pointer took hold.
struct Drag {
  HWND window = nullptr;
  POINT hold;
};

class WindowDriver final : public driver::Driver {
 public:
  ~WindowDriver() override {
    desktop_.reset();
    CloseServer(server_);
  }

  bool Open(const std::string& displayName, std::string& error) {
    if (!OpenServer(displayName, server_, error)) return false;
    if (!FetchKeyboardMap(server_.connection, keyboard_)) {
      error = "the display " + displayName + " does not say what its keys are";
      return false;
    }
    desktop_.emplace(server_);
    return true;
  }

  bool WaitForInput() override {
    for (bool hungUp = false;;) {
      Show();
      if (Drain()) return true;
      // Events that changed what is shown without input (a caption drag) are shown
      // before the wait, which may be long.
      if (changed_) continue;
      if (hungUp || ConnectionLost(server_)) EndOnLostDisplay();
      pollfd ready{xcb_get_file_descriptor(server_.connection), POLLIN, 0};
      if (::poll(&ready, 1, -1) > 0) hungUp = (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
  }

  void PollInput() override {
    if (Clock::now() - lastShown_ >= kBusyRedrawInterval) Show();
    Drain();
    if (ConnectionLost(server_)) EndOnLostDisplay();
  }

  driver::ScreenSize Screen() const override {
    return {server_.screen->width_in_pixels, server_.screen->height_in_pixels};
  }

  void WindowChanged(HWND window) override {
    (void)window;
    changed_ = true;
  }

  void ShowNow() override { Show(); }

 private:
  void Show() {
    lastShown_ = Clock::now();
    if (changed_) {
      changed_ = false;
      desktop_->Match();
      desktop_->MarkAllStale();
    }
    desktop_->Present();
    xcb_flush(server_.connection);
  }

  // Takes every event the server has sent; true when one meant input.
  bool Drain() {
    bool posted = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(server_.connection)) {
      posted = Accept(*event) || posted;
      std::free(event);
    }
    return posted;
  }

  // Ends the process as a confirmed Cancel would, with nobody left to ask.
  [[noreturn]] void EndOnLostDisplay() {
    // Named as the person ran it: the archive's own name.
    std::fprintf(stderr, "%s: the display %s was lost\n", program_invocation_short_name, server_.displayName.c_str());
    DeleteUnfinishedFiles();
    std::exit(kDisplayLost);
  }

  // Posts what the event means; true when it meant input. Errors come as events too
  // (a focus given to a window that is not viewable yet): they change nothing.
  bool Accept(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
      case XCB_KEY_PRESS: {
        const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
        return Post(EventsOfKey(Translate(keyboard_, key.detail, key.state)));
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: return Mouse(reinterpret_cast<const xcb_button_press_event_t&>(event));
      case XCB_MOTION_NOTIFY: return Dragged(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
      case XCB_EXPOSE: desktop_->MarkStale(reinterpret_cast<const xcb_expose_event_t&>(event).window); return false;
      case XCB_CLIENT_MESSAGE: return ClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
      case XCB_MAPPING_NOTIFY:
        if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request != XCB_MAPPING_POINTER) {
          FetchKeyboardMap(server_.connection, keyboard_);
        }
        return false;
      default: return false;
    }
  }

  bool Post(const std::vector<driver::InputEvent>& events) {
    for (const driver::InputEvent& event : events) driver::PostInput(event);
    return !events.empty();
  }

  // Only the window system's topmost window takes clicks; a click on another brings
  // the topmost back to the front. A press on the caption, but not on its system menu
  // box, starts a drag.
  bool Mouse(const xcb_button_press_event_t& button) {
    const bool pressed = (button.response_type & 0x7F) == XCB_BUTTON_PRESS;
    if (button.detail == kWheelAway || button.detail == kWheelToward) return pressed && Wheel(button);
    if (button.detail != kLeftButton) return false;
    const HWND window = desktop_->WindowOf(button.event);
    if (window == nullptr) return false;
    if (window != query::ActiveWindow()) {
      desktop_->RaiseTopmost();
      return false;
    }
    const POINT point = {button.event_x, button.event_y};
    if (pressed) {
      clicks_.Press(window, point, button.time);
      if (InCaption(window, point) && !InSystemMenuBox(window, point)) drag_ = Drag{window, point};
      return false;
    }
    drag_.reset();
    const std::optional<driver::InputEvent> click = clicks_.Release(window, point, button.time);
    if (click) driver::PostInput(*click);
    return click.has_value();
  }

  // A notch of the wheel over a control of the topmost window, or over the window itself.
  bool Wheel(const xcb_button_press_event_t& button) {
    const HWND window = desktop_->WindowOf(button.event);
    if (window == nullptr || window != query::ActiveWindow()) return false;
    const HWND control = ControlAt(window, {button.event_x, button.event_y});
    driver::PostInput(driver::InputEvent::TurnWheel(control != nullptr ? control : window,
                                                    button.detail == kWheelAway ? 1 : -1));
    return true;
  }

  // With the button held: a drag of the control pressed, or of the caption, which the
  // window follows (in the root's coordinates, as the window moves under the pointer);
  // the window system moves the X window when it shows the change.
  bool Dragged(const xcb_motion_notify_event_t& motion) {
    const HWND window = desktop_->WindowOf(motion.event);
    if (window != nullptr && window == query::ActiveWindow() && !drag_) {
      return Post(clicks_.Move(window, {motion.event_x, motion.event_y}));
    }
    if (!drag_ || window != drag_->window) return false;
    const RECT rect = query::Describe(drag_->window).rect;
    const int x = motion.root_x - drag_->hold.x, y = motion.root_y - drag_->hold.y;
    if (rect.left == x && rect.top == y) return false;
    SetWindowPos(drag_->window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return false;
  }

  // The window manager's close box (WM_DELETE_WINDOW).
  bool ClientMessage(const xcb_client_message_event_t& message) {
    const HWND window = desktop_->WindowOf(message.window);
    if (window == nullptr || message.type != server_.atoms.protocols || message.format != 32 ||
        message.data.data32[0] != server_.atoms.deleteWindow) {
      return false;
    }
    driver::PostInput(driver::InputEvent::CloseWindow(window));
    return true;
  }

  Server server_;
  std::optional<Desktop> desktop_;
  KeyboardMap keyboard_;
  Clicks clicks_;
  std::optional<Drag> drag_;
  bool changed_ = true;
  Clock::time_point lastShown_;
};

std::unique_ptr<WindowDriver>& Installed() {
  static std::unique_ptr<WindowDriver> installed;
  return installed;
}

// At the end of the process the windows go, then the connection; on a lost connection
// neither asks the server anything.
void CloseDisplay() {
  if (driver::Installed() == Installed().get()) driver::Install(nullptr);
  Installed().reset();
}

// A write to a server that has gone raises SIGPIPE, which would end the process before
// the driver sees the broken connection. A handler that does nothing (unlike ignoring
// the signal) is not passed on to the programs the stub starts.
void IgnoreBrokenPipes(int) {}

void KeepBrokenPipesFromEndingTheProcess() {
  struct sigaction previous = {};
  if (::sigaction(SIGPIPE, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = IgnoreBrokenPipes;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

bool DisplayNamed() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

bool Install(std::string& error) {
  if (!DisplayNamed()) {
    error = "no desktop display is named (DISPLAY)";
    return false;
  }
  auto driver = std::make_unique<WindowDriver>();
  if (!driver->Open(std::getenv("DISPLAY"), error) || !gdi::UseTrueTypeFont(error)) return false;
  KeepBrokenPipesFromEndingTheProcess();
  Installed() = std::move(driver);
  driver::Install(Installed().get());
  static const bool registered = std::atexit(CloseDisplay) == 0;
  (void)registered;
  return true;
}

}  // namespace win::window

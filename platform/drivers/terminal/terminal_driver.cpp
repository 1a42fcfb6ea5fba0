// The terminal driver: draws when the program waits or polls, and posts what the person does.
//
// Drawing is coalesced: a change only marks the screen as stale, and the screen is
// drawn again before the driver waits, and while the program is busy at most every
// 50 ms, so that a long extraction spends its time extracting.
#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>

#include "platform/drivers/terminal/canvas.h"
#include "platform/drivers/terminal/draw.h"
#include "platform/drivers/terminal/held_output.h"
#include "platform/drivers/terminal/input.h"
#include "platform/drivers/terminal/restore.h"
#include "platform/drivers/terminal/screen.h"
#include "platform/drivers/terminal/terminal.h"

namespace win::terminal {
namespace {

using Clock = std::chrono::steady_clock;

// The smallest terminal the dialogs are laid out for.
constexpr int kLeastColumns = 80;
constexpr int kLeastRows = 24;
// How long one wait for a key lasts before the driver looks at the screen again.
constexpr int kWaitSliceMilliseconds = 100;
constexpr auto kBusyRedrawInterval = std::chrono::milliseconds(50);

bool TooSmall() { return ScreenColumns() < kLeastColumns || ScreenRows() < kLeastRows; }

class TerminalDriver final : public driver::Driver {
 public:
  bool WaitForInput() override {
    for (;;) {
      if (stale_) Redraw();
      if (Accept(ReadTerminal(kWaitSliceMilliseconds, placement_))) return true;
    }
  }

  void PollInput() override {
    if (stale_ && Clock::now() - lastDrawn_ >= kBusyRedrawInterval) Redraw();
    for (;;) {
      const TerminalInput input = ReadTerminal(0, placement_);
      if (!input.anything) return;
      Accept(input);
    }
  }

  driver::ScreenSize Screen() const override { return ScreenInPixels(ScreenColumns(), ScreenRows()); }

  void WindowChanged(HWND window) override {
    (void)window;
    stale_ = true;
  }

  void ShowNow() override {
    if (stale_) Redraw();
  }

  // The program run meanwhile writes and reads on the terminal itself, not into the
  // held pipe, which nobody would drain while we wait for it.
  void LendTerminal(bool lent) override {
    if (lent) {
      SuspendScreen();
      ReleaseOutput();
      return;
    }
    HoldOutput();
    ResumeScreen();
    stale_ = true;
    Redraw();
  }

 private:
  // Posts the input; true when there was some. While the terminal is too small
  // nothing is shown, so keys and clicks are not taken either.
  bool Accept(const TerminalInput& input) {
    if (input.resized) stale_ = true;
    if (TooSmall() || input.events.empty()) return false;
    for (const driver::InputEvent& event : input.events) driver::PostInput(event);
    return true;
  }

  void Redraw() {
    stale_ = false;
    lastDrawn_ = Clock::now();
    Caret caret;
    if (TooSmall()) {
      DrawTooSmall(ScreenColumns(), ScreenRows());
    } else {
      placement_.Update(query::VisibleTopLevelWindows(), Screen());
      caret = DrawWindows(placement_);
    }
    curs_set(caret.shown ? 1 : 0);
    if (caret.shown) move(caret.row, caret.column);
    refresh();
  }

  Placement placement_;
  bool stale_ = true;
  Clock::time_point lastDrawn_;
};

}  // namespace

bool StandardStreamsAreTerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

bool Install(std::string& error) {
  if (!StandardStreamsAreTerminal()) {
    error = "standard input and output are not a terminal";
    return false;
  }
  if (!TerminalTypeUsable(STDOUT_FILENO, error)) return false;
  const int terminal = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (terminal < 0) {
    error = "the terminal cannot be opened";
    return false;
  }
  // Before curses starts, so that curses leaves these signals to us.
  RestoreOnEveryExit();
  // The person's locale decides whether names and the block glyphs can be drawn as
  // their characters; where it is missing (a static program finds no locale files)
  // the characters stay "C".
  ChooseCharacterForm();
  if (!OpenScreen(terminal)) {
    ::close(terminal);
    error = "curses cannot use the terminal";
    return false;
  }
  HoldOutput();
  static TerminalDriver driver;
  driver::Install(&driver);
  return true;
}

}  // namespace win::terminal

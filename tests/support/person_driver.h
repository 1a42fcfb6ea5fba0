// The one driver for tests that play a person in their own process.
//
// Each time the program waits for input, the next step looks at the active window and
// posts input (true), or says that no input will come (false); with no steps left, no
// more input comes. Installed on construction, gone on destruction. Over a script's
// driver instead (Watching), the person looks before each of that driver's waits and
// leaves the input to it.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/user/driver.h"
#include "platform/user/query.h"

class PersonDriver final : public win::driver::Driver {
 public:
  using Step = std::function<bool(win::HWND active)>;
  using Action = std::function<void()>;
  struct Watching {};

  // Steps to play on a screen of that size (none: the driver's default).
  explicit PersonDriver(std::vector<Step> steps, win::driver::ScreenSize screen = {})
      : steps_(std::move(steps)), screen_(screen) {
    win::driver::Install(this);
  }
  // Over the driver installed now, which is put back on destruction.
  PersonDriver(Watching, Action look) : inner_(win::driver::Installed()), look_(std::move(look)) {
    win::driver::Install(this);
  }
  ~PersonDriver() override { win::driver::Install(inner_); }
  PersonDriver(const PersonDriver&) = delete;
  PersonDriver& operator=(const PersonDriver&) = delete;

  // Steps that each act and always post input.
  static std::vector<Step> Acts(std::vector<Action> actions) {
    std::vector<Step> steps;
    for (Action& action : actions) {
      steps.push_back([action = std::move(action)](win::HWND) {
        action();
        return true;
      });
    }
    return steps;
  }

  bool WaitForInput() override {
    if (inner_ != nullptr) {
      look_();
      return inner_->WaitForInput();
    }
    if (next_ == steps_.size()) return false;
    return steps_[next_++](win::query::ActiveWindow());
  }
  void PollInput() override {
    if (inner_ != nullptr) inner_->PollInput();
  }
  win::driver::ScreenSize Screen() const override { return inner_ != nullptr ? inner_->Screen() : screen_; }
  void WindowChanged(win::HWND window) override {
    if (inner_ != nullptr) inner_->WindowChanged(window);
  }

  // Every step has been played.
  bool Done() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  win::driver::ScreenSize screen_;
  win::driver::Driver* inner_ = nullptr;  // the script's driver, when watching
  Action look_;
};

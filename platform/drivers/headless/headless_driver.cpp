// The headless driver: runs the script's steps when the program asks for input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/drivers/headless/headless.h"
#include "platform/drivers/headless/script.h"
#include "platform/drivers/headless/steps.h"
#include "platform/drivers/headless/window_report.h"
#include "platform/host/regular_file.h"
#include "platform/user/driver.h"

namespace win::headless {
namespace {

using Clock = std::chrono::steady_clock;

// The screen a headless program is given, in pixels.
constexpr driver::ScreenSize kScreen{640, 480};

void ExitWithMessage(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(kFailureExitCode);
}

struct Settings {
  FailureHandler handler;
  std::chrono::milliseconds waitTimeout = kDefaultWaitTimeout;
};

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

void ReportFailure(const std::string& message) {
  const FailureHandler& handler = TheSettings().handler;
  if (handler) {
    handler(message);
  } else {
    ExitWithMessage(message);
  }
}

class HeadlessDriver final : public driver::Driver {
 public:
  explicit HeadlessDriver(std::vector<Step> steps) : steps_(std::move(steps)) {}

  bool WaitForInput() override {
    if (failed_) return false;
    switch (RunSteps(true)) {
      case Outcome::GaveInput: return true;
      case Outcome::Finished:
        Fail("the program waits for input after the last step of the script" + LastLine());
        return false;
      default: return false;
    }
  }

  void PollInput() override {
    if (!failed_) RunSteps(false);
  }

  driver::ScreenSize Screen() const override { return kScreen; }

  bool Finished() const { return next_ == steps_.size(); }
  bool Failed() const { return failed_; }

  // At the end of the process: a step that never ran was expected by somebody.
  void CheckEveryStepRan() {
    if (failed_ || Finished()) return;
    FailStep(steps_[next_], "the program ended before this step");
  }

 private:
  enum class Outcome { GaveInput, Waiting, Finished, Failed };

  // Runs steps until one gives input, a wait is not met or the script ends. When the
  // program waits for input, an unmet wait can never be met any more.
  Outcome RunSteps(bool programWaits) {
    while (next_ < steps_.size()) {
      const Step& step = steps_[next_];
      std::string why;
      if (IsWait(step)) {
        if (!WaitMet(step)) return WaitNotMet(step, programWaits);
        waitDeadline_.reset();
      } else if (IsExpectation(step)) {
        if (!ExpectationHolds(step, why)) return FailStep(step, why);
      } else {
        if (!PerformAction(step, why)) return FailStep(step, why);
        ++next_;
        return Outcome::GaveInput;
      }
      ++next_;
    }
    return Outcome::Finished;
  }

  Outcome WaitNotMet(const Step& step, bool programWaits) {
    if (programWaits) {
      return FailStep(step, "expected " + Awaited(step) + ", but the program is waiting for input with "
                            "nothing left to happen");
    }
    const auto now = Clock::now();
    if (!waitDeadline_) waitDeadline_ = now + TheSettings().waitTimeout;
    if (now < *waitDeadline_) return Outcome::Waiting;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", std::chrono::duration<double>(TheSettings().waitTimeout).count());
    return FailStep(step, "expected " + Awaited(step) + " within " + seconds + " seconds");
  }

  Outcome FailStep(const Step& step, const std::string& why) {
    Fail("script line " + std::to_string(step.line) + " (" + step.source + "): " + why);
    return Outcome::Failed;
  }

  // what may quote the program's texts (a caption that is not the one expected).
  void Fail(const std::string& what) {
    failed_ = true;
    ReportFailure(Printable(what) + "\n" + ReportActiveWindow());
  }

  std::string LastLine() const {
    return steps_.empty() ? " (the script has no steps)" : " (line " + std::to_string(steps_.back().line) + ")";
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool failed_ = false;
  std::optional<Clock::time_point> waitDeadline_;
};

std::unique_ptr<HeadlessDriver>& Installed() {
  static std::unique_ptr<HeadlessDriver> installed;
  return installed;
}

void CheckEveryStepRanAtExit() {
  if (Installed()) Installed()->CheckEveryStepRan();
}

// Far more than any script a test or a person writes.
constexpr std::size_t kLargestScript = std::size_t{4} << 20;
constexpr const char* kTooLarge = "larger than 4 MiB";

// The script's text; false, with the reason, when the file is no script: not a regular
// file (a FIFO is refused instead of waited on), or too large.
bool ReadScriptFile(const char* path, std::string& text, std::string& reason) {
  if (!host::ReadRegularFileHead(path, kLargestScript + 1, text, reason)) return false;
  if (text.size() > kLargestScript) reason = kTooLarge;
  return reason.empty();
}

}  // namespace

bool InstallScript(std::string_view script) {
  std::vector<Step> steps;
  std::string error;
  if (!ParseScript(script, steps, error)) {
    ReportFailure(error + "\n");
    return false;
  }
  Uninstall();
  Installed() = std::make_unique<HeadlessDriver>(std::move(steps));
  driver::Install(Installed().get());
  return true;
}

bool InstallFromEnvironment() {
  const char* path = std::getenv("VARKSTONE_SCRIPT");
  if (path == nullptr || path[0] == '\0') return false;
  std::string script;
  std::string reason;
  if (!ReadScriptFile(path, script, reason)) {
    ReportFailure(std::string("cannot read the script ") + path + " (VARKSTONE_SCRIPT): " + reason + "\n");
    return false;
  }
  if (!InstallScript(script)) return false;
  static const bool registered = std::atexit(CheckEveryStepRanAtExit) == 0;
  (void)registered;
  return true;
}

void Uninstall() {
  if (Installed() && driver::Installed() == Installed().get()) driver::Install(nullptr);
  Installed().reset();
}

void SetFailureHandler(FailureHandler handler) { TheSettings().handler = std::move(handler); }

void SetWaitTimeout(std::chrono::milliseconds timeout) { TheSettings().waitTimeout = timeout; }

bool ScriptFinished() { return Installed() && Installed()->Finished(); }

bool ScriptFailed() { return Installed() && Installed()->Failed(); }

}  // namespace win::headless

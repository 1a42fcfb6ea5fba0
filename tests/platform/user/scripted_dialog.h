// Test helpers: dialogs of the tests' own, run by the headless driver from a script.
//
// A fixture resets the window system, installs a failure handler that collects the
// driver's failures instead of ending the test program, and lowers the wait timeout.
// A dialog procedure of the test is a lambda kept in DialogHandler(); RecordingProc
// forwards to it and also records every WM_COMMAND.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/headless/headless.h"
#include "platform/kernel/module.h"
#include "platform/user/driver.h"
#include "platform/user/query.h"
#include "platform/user/reset.h"
#include "platform/user/user.h"
#include "tests/support/person_driver.h"

namespace scripted {

struct Command {
  int id = 0;
  int notification = 0;
  bool operator==(const Command&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Command& command) {
  return out << "{" << command.id << ", " << command.notification << "}";
}

using Handler = std::function<win::BOOL(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>;

inline Handler& DialogHandler() {
  static Handler handler;
  return handler;
}

inline std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

// Records the command, then lets the test's handler act. Without a handler, IDOK and
// IDCANCEL end the dialog with their id and WM_INITDIALOG gives the focus away.
inline win::BOOL RecordingProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_COMMAND) {
    Commands().push_back({win::CommandId(wParam), win::CommandNotification(lParam)});
  }
  if (DialogHandler()) return DialogHandler()(dialog, message, wParam, lParam);
  if (message == win::WM_INITDIALOG) return 1;
  if (message == win::WM_COMMAND && (wParam == win::IDOK || wParam == win::IDCANCEL)) {
    win::EndDialog(dialog, static_cast<int>(wParam));
    return 1;
  }
  return 0;
}

inline constexpr win::DWORD kDialogStyle =
    win::WS_POPUP | win::WS_VISIBLE | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME;
inline constexpr win::DWORD kChild = win::WS_CHILD | win::WS_VISIBLE;

inline win::DialogTemplate MakeTemplate(unsigned id, const win::DialogItemTemplate* items, std::size_t count,
                                        std::int16_t cx = 200, std::int16_t cy = 100) {
  return {.id = static_cast<std::uint16_t>(id), .style = kDialogStyle, .x = 10, .y = 10, .cx = cx, .cy = cy,
          .caption = "Test", .items = items, .itemCount = count};
}

inline int RunDialog(const win::DialogTemplate& dialogTemplate, win::HWND owner = nullptr) {
  return win::DialogBoxIndirect(win::ProgramInstance(), &dialogTemplate, owner, RecordingProc);
}

inline void Click(win::HWND window) { win::driver::PostInput(win::driver::InputEvent::ClickOn(window)); }
inline void Press(win::driver::Key key) { win::driver::PostInput(win::driver::InputEvent::Press(key)); }

class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    DialogHandler() = nullptr;
    Commands().clear();
    win::headless::SetFailureHandler([this](const std::string& message) { failures_.push_back(message); });
    win::headless::SetWaitTimeout(std::chrono::milliseconds(50));
  }

  void TearDown() override {
    win::headless::Uninstall();
    win::headless::SetFailureHandler(nullptr);
    win::headless::SetWaitTimeout(win::headless::kDefaultWaitTimeout);
    DialogHandler() = nullptr;
    win::ResetWindowSystem();
  }

  void Script(std::string_view script) { ASSERT_TRUE(win::headless::InstallScript(script)); }

  // Every step ran and none failed.
  void ExpectScriptDone() {
    EXPECT_TRUE(failures_.empty()) << failures_.front();
    EXPECT_TRUE(win::headless::ScriptFinished());
  }

  // The commands with that notification code, in order.
  static std::vector<int> CommandIds(int notification) {
    std::vector<int> ids;
    for (const Command& command : Commands()) {
      if (command.notification == notification) ids.push_back(command.id);
    }
    return ids;
  }

  std::vector<std::string> failures_;
};

}  // namespace scripted

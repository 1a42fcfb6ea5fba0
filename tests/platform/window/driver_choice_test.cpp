// Choosing the driver: VARKSTONE_SCRIPT first, then a desktop display, then a terminal; VARKSTONE_DRIVER forces one.
//
// The stub runs in a session of its own with standard input from /dev/null, so it has
// no terminal; the display :59999 names one that does not exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/platform/window/x_session.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

struct ChoiceCase {
  const char* description;
  const char* driver;   // VARKSTONE_DRIVER, null for unset
  const char* display;  // DISPLAY
  bool script;          // a script that cancels the main dialog
  int exitCode;
  const char* message;  // the one line on stderr (empty: nothing)
};

const ChoiceCase kCases[] = {
    {"a script goes first, whatever the display", nullptr, ":59999", true, 125, ""},
    {"a display that does not open and no terminal leave the command line", nullptr, ":59999", false, 1,
     "no display is available for the dialogs"},
    {"no display and no terminal leave the command line", nullptr, "", false, 1,
     "no display is available for the dialogs"},
    {"forced window without a display", "window", "", false, 3,
     "the window driver (VARKSTONE_DRIVER) cannot start: no desktop display is named"},
    {"forced window on a display that does not open", "window", ":59999", false, 3,
     "the window driver (VARKSTONE_DRIVER) cannot start: the display :59999 cannot be opened"},
    {"forced window on a host that no hosts file names", "window", "nosuchhost.invalid:0", false, 3,
     "the display nosuchhost.invalid:0 cannot be opened (cannot look up host nosuchhost.invalid)"},
    {"forced terminal without a terminal", "terminal", "", false, 3,
     "the terminal driver (VARKSTONE_DRIVER) cannot start: standard input and output are not a terminal"},
    {"forced headless without a script", "headless", "", false, 3,
     "the headless driver (VARKSTONE_DRIVER) cannot start: VARKSTONE_SCRIPT names no script"},
    {"forced headless with a script", "headless", ":59999", true, 125, ""},
    {"an unknown driver", "curses", "", false, 3, "VARKSTONE_DRIVER is \"curses\"; it must be window, terminal or headless"},
};

class DriverChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DriverChoiceTest, TheStubTakesTheDriverItCanStartOrSaysWhyNot) {
  const ChoiceCase& c = GetParam();
  ScratchDirectory scratch;
  const std::string script = scratch.File("cancel.script");
  const std::string steps = "wait dialog 101\nclick 2\n";
  WriteFileBytes(script, Bytes(steps.begin(), steps.end()));
  const EnvironmentSetting driver("VARKSTONE_DRIVER", c.driver);
  const EnvironmentSetting display("DISPLAY", c.display);
  const EnvironmentSetting scripted("VARKSTONE_SCRIPT", c.script ? script.c_str() : nullptr);
  const ProgramRun run = RunProgram(ProgramDirectory() + "/varkstone-stub", {});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (c.message[0] == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << "one line\n" << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DriverChoiceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseName(info.param.description); });

}  // namespace

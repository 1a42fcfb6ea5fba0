// The headless driver: reading scripts, and how each kind of failure is reported and ends the program.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/drivers/headless/headless.h"
#include "platform/drivers/headless/window_report.h"
#include "tests/platform/user/scripted_dialog.h"
#include "tests/support/scratch.h"

namespace {

using namespace scripted;
using ::testing::HasSubstr;
using win::DialogItemTemplate;

// The expected failure texts below quote these ids, captions and states. Control 31 has plain
// WS_CHILD where the others have kChild, which makes it the hidden one; control 32 is disabled.
// Control 10 is the first that can take the focus, and control 1 is the default button.
constexpr DialogItemTemplate kItems[] = {
    {.id = 10, .className = "edit", .x = 4, .y = 4, .cx = 100, .cy = 12,
     .style = kChild | win::WS_TABSTOP | win::WS_BORDER | win::ES_AUTOHSCROLL},
    {.id = 1, .className = "button", .text = "OK", .x = 4, .y = 20, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON},
    {.id = 2, .className = "button", .text = "Cancel", .x = 50, .y = 20, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP},
    {.id = 31, .className = "button", .text = "Hidden", .x = 100, .y = 20, .cx = 40, .cy = 14,
     .style = win::WS_CHILD},
    {.id = 32, .className = "edit", .x = 4, .y = 40, .cx = 100, .cy = 12,
     .style = kChild | win::WS_BORDER | win::WS_DISABLED},
};

// 100 is the id by which the scripts wait for this dialog.
const win::DialogTemplate kDialog = MakeTemplate(100, kItems, std::size(kItems));

struct MalformedCase {
  const char* script;
  // Counted from 1, as in the failure message.
  int line;
};

class MalformedScriptTest : public ScriptedTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedScriptTest, FailsAtOnceNamingTheLine) {
  EXPECT_FALSE(win::headless::InstallScript(GetParam().script));
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_THAT(failures_[0], HasSubstr("script line " + std::to_string(GetParam().line) + ": "));
  // No driver may be installed from a script with a mistake in it, even if the lines before the
  // mistake are good, as in the last case of the list.
  EXPECT_EQ(win::driver::Installed(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedScriptTest,
    ::testing::Values(MalformedCase{"wait", 1}, MalformedCase{"wait dialog", 1}, MalformedCase{"wait dialog x", 1},
                      MalformedCase{"wait window 3", 1}, MalformedCase{"wait dialog 3 more", 1},
                      MalformedCase{"wait dialog 70000", 1}, MalformedCase{"type", 1},
                      MalformedCase{"type x abc", 1}, MalformedCase{"type 20 a\x01z", 1}, MalformedCase{"key", 1},
                      MalformedCase{"key ctrl-x", 1}, MalformedCase{"key alt-", 1}, MalformedCase{"key alt-ab", 1},
                      MalformedCase{"key Enter", 1}, MalformedCase{"click", 1}, MalformedCase{"click 1 2", 1},
                      MalformedCase{"answer maybe", 1}, MalformedCase{"close now", 1}, MalformedCase{"expect", 1},
                      MalformedCase{"expect text", 1}, MalformedCase{"expect item 60", 1},
                      MalformedCase{"expect visible 3", 1}, MalformedCase{"expect not 3", 1},
                      MalformedCase{"expect default", 1}, MalformedCase{"jump 3", 1},
                      // Comments and blank lines count as lines.
                      MalformedCase{"# first\n\n  wait dialog 1\r\nkey tab\nkey tabs\n", 5}));

class HeadlessTest : public ScriptedTest {
 protected:
  // The one failure there must be.
  std::string Failure() {
    // EXPECT and not ASSERT, since an ASSERT cannot be used in a function that returns a value.
    // The test therefore goes on, and the next line must not call front() on an empty list.
    EXPECT_EQ(failures_.size(), 1u);
    return failures_.empty() ? "" : failures_.front();
  }
};

TEST_F(HeadlessTest, AWaitThatIsNotMetWhileTheProgramWaitsForInputFailsAtOnceWithTheWindowsState) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) -> win::BOOL {
    // Puts text into the field at run time, so the report has to show the control's present
    // content and not that of the template.
    if (message == win::WM_INITDIALOG) win::SetDlgItemText(dialog, 10, "typed");
    // Returning true for WM_INITDIALOG leaves the focus to the dialog manager, which gives it to
    // the first tab stop, control 10; the report is expected to call it focused.
    return message == win::WM_INITDIALOG;
  };
  Script("wait dialog 100\nwait dialog 102\nkey escape\n");
  // The failure leaves the driver giving no input: the dialog ends as one that could not run.
  EXPECT_EQ(RunDialog(kDialog), -1);
  const std::string failure = Failure();
  EXPECT_THAT(failure, HasSubstr("script line 2 (wait dialog 102): expected dialog 102 active"));
  EXPECT_THAT(failure, HasSubstr("active window: dialog 100 \"Test\""));
  EXPECT_THAT(failure, HasSubstr("control 10 edit \"typed\" shown enabled focused"));
  EXPECT_THAT(failure, HasSubstr("control 1 button \"OK\" shown enabled default"));
  EXPECT_THAT(failure, HasSubstr("control 31 button \"Hidden\" hidden enabled"));
  EXPECT_THAT(failure, HasSubstr("control 32 edit \"\" shown disabled"));
  EXPECT_TRUE(win::headless::ScriptFailed());
}

TEST_F(HeadlessTest, AWaitThatIsNotMetWhileTheProgramPollsFailsWhenTheTimeoutHasPassed) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    // Pressing OK arrives as WM_COMMAND with the button's id in wParam, and the handler then stays
    // in its loop instead of closing the dialog.
    if (message == win::WM_COMMAND && wParam == win::IDOK) {
      // Busy, looking for input between steps of work, until the script gives up.
      win::MSG pending;
      // PeekMessage returns at once when there is nothing to fetch, so the program is never seen
      // waiting and the time limit has to end the step. The loop relies on the failure being
      // recorded; without that it would not end.
      while (!win::headless::ScriptFailed()) {
        while (win::PeekMessage(&pending, nullptr, 0, 0, win::PM_REMOVE) != 0) win::DispatchMessage(&pending);
      }
      win::EndDialog(dialog, 1);
    }
    return message == win::WM_INITDIALOG || message == win::WM_COMMAND;
  };
  Script("wait dialog 100\nclick 1\nwait message 12\n");
  // The handler closes the dialog itself after the failure, so its own result 1 comes back and not
  // the -1 of a dialog cut short.
  EXPECT_EQ(RunDialog(kDialog), 1);
  EXPECT_THAT(Failure(), HasSubstr("script line 3 (wait message 12): expected a message box showing string 12 "
                                   "\"The file(s) have been decrypted.\" within 0.05 seconds"));
}

TEST_F(HeadlessTest, AProgramThatWaitsForInputAfterTheLastStepFails) {
  // Tab moves the focus but leaves the dialog open. With no step left there is no input to come,
  // so without this failure the program would wait forever.
  Script("wait dialog 100\nkey tab\n");
  EXPECT_EQ(RunDialog(kDialog), -1);
  EXPECT_THAT(Failure(), HasSubstr("the program waits for input after the last step of the script (line 2)"));
}

struct StepFailureCase {
  const char* name;
  // Used twice: as the second line of the script and, word for word, inside the expected message.
  const char* step;
  const char* why;
};

class StepFailureTest : public HeadlessTest, public ::testing::WithParamInterface<StepFailureCase> {};

TEST_P(StepFailureTest, NamesTheStepAndWhatWasFound) {
  Script(std::string("wait dialog 100\n") + GetParam().step + "\nkey escape\n");
  RunDialog(kDialog);
  EXPECT_THAT(Failure(), HasSubstr(std::string("script line 2 (") + GetParam().step + "): " + GetParam().why));
}

// Control 10 is an edit field, so asking for an item in it is answered with a count of 0. Clicking
// and typing check that the control exists, is visible and is enabled before any input is sent.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepFailureTest,
    ::testing::Values(
        StepFailureCase{"TextDiffers", "expect text 10 other", "control 10 shows \"\", not \"other\""},
        StepFailureCase{"CaptionDiffers", "expect caption Other", "the caption is \"Test\", not \"Other\""},
        StepFailureCase{"StateDiffers", "expect disabled 1", "control 1 is not disabled"},
        StepFailureCase{"NegatedStateDiffers", "expect not default 1", "control 1 is the default button"},
        StepFailureCase{"NoSuchItem", "expect item 10 0 x", "control 10 has 0 items"},
        StepFailureCase{"NoSuchControl", "click 5", "the active window has no control 5"},
        StepFailureCase{"HiddenControl", "click 31", "control 31 is hidden"},
        StepFailureCase{"DisabledField", "type 32 abc", "control 32 is disabled"},
        StepFailureCase{"NotAMessageBox", "answer yes", "the active window is not a message box"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, AnAnswerTheMessageBoxDoesNotOfferFails) {
  Script("wait message 12\nanswer yes\n");
  // The type 0x40 asks for the information icon and, with its low bits zero, for an OK button
  // alone, so "yes" has nothing to press. The box returns 0, its failure value, because no button
  // was chosen.
  EXPECT_EQ(win::MessageBox(nullptr, "The file(s) have been decrypted.", "Varkstone", 0x40), 0);
  EXPECT_THAT(Failure(), HasSubstr("script line 2 (answer yes): the message box has no such button\n"
                                   "active window: message box \"Varkstone\"\n"
                                   "  text: \"The file(s) have been decrypted.\"\n  buttons: [OK]"));
}

TEST_F(HeadlessTest, APasswordFieldIsReportedMasked) {
  constexpr DialogItemTemplate kSecret[] = {
      {.id = 20, .className = "edit", .x = 4, .y = 4, .cx = 100, .cy = 12,
       .style = kChild | win::WS_TABSTOP | win::ES_AUTOHSCROLL | win::ES_PASSWORD},
  };
  // The last step is meant to fail, because a failure is what produces the report. The six letters
  // of "hidden" must appear in it as six asterisks.
  Script("wait dialog 100\ntype 20 hidden\nexpect disabled 20\n");
  RunDialog(MakeTemplate(100, kSecret, 1));
  EXPECT_THAT(Failure(), HasSubstr("control 20 edit \"******\""));
}

// An archive's title and message reach the report: none of their control characters
// may act on the terminal that shows it.
TEST_F(HeadlessTest, TheProgramsTextsAreReportedWithTheirControlsEscaped) {
  // Meant to fail on any caption but "Other", so that the report with the box's title and text is
  // written.
  Script("expect caption Other\n");
  // The title carries the control 9Bh as a single byte and as its UTF-8 form C2 9B. The literals
  // are split because a hex escape takes in all hex digits that follow, and the 1 of "1m" would be
  // read as part of it.
  win::MessageBox(nullptr, "\x1b[2J\x1b]0;taken\x07gone\r\n", "Title\x9b" "1m\xc2\x9b" "1m", 0x40);
  const std::string failure = Failure();
  EXPECT_THAT(failure, HasSubstr(R"(the caption is "Title\x9B1m\xC2\x9B1m", not "Other")"));
  EXPECT_THAT(failure, HasSubstr(R"(active window: message box "Title\x9B1m\xC2\x9B1m")"));
  EXPECT_THAT(failure, HasSubstr(R"(text: "\x1B[2J\x1B]0;taken\x07gone\x0D\x0A")"));
  // The newline is left out of this list, because the report uses real newlines between its own
  // lines.
  for (const char control : {'\x1b', '\x07', '\r', '\x9b'}) {
    // A char may be signed; the mask prints 9Bh as 9b and not as a sign-extended ffffff9b.
    EXPECT_EQ(failure.find(control), std::string::npos) << "a raw control 0x" << std::hex << (control & 0xFF);
  }
}

struct PrintableCase {
  const char* name;
  const char* text;
  const char* shown;
};

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, ShowsEveryControlAsItsBytes) {
  EXPECT_EQ(win::headless::Printable(GetParam().text), GetParam().shown);
}

// Bytes 80h to 9Fh are escaped unless they belong to a well-formed character past the C1 block:
// 82h stays in E2 82 AC, the euro sign, but is escaped when the sequence is cut after it. In the
// malformed cases the lead bytes E0h and E2h stay as they are, being no controls themselves.
// Backslashes and quotes in the text are not escaped.
INSTANTIATE_TEST_SUITE_P(
    Texts, PrintableTest,
    ::testing::Values(PrintableCase{"Plain", "C:\\tmp\\out \"x\"", "C:\\tmp\\out \"x\""},
                      PrintableCase{"C0AndDelete", "a\tb\nc\x7f", R"(a\x09b\x0Ac\x7F)"},
                      PrintableCase{"C1Byte", "\x85" "a\x9f", R"(\x85a\x9F)"},
                      PrintableCase{"C1InUtf8", "\xc2\x80\xc2\x9f", R"(\xC2\x80\xC2\x9F)"},
                      // Characters past the C1 block stay, though their bytes include 0x80 to 0x9F.
                      PrintableCase{"Utf8Kept", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                                    "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
                      PrintableCase{"Windows1252Kept", "caf\xe9", "caf\xe9"},
                      // Not well-formed: an overlong form, a cut sequence, a lone continuation.
                      PrintableCase{"Malformed", "\xe0\x80\x9b|\xe2\x82|\x8f", "\xe0\\x80\\x9B|\xe2\\x82|\\x8F"}),
    [](const auto& info) { return std::string(info.param.name); });

using HeadlessDeathTest = HeadlessTest;

TEST_F(HeadlessDeathTest, TheDefaultHandlerEndsTheProgramWithExitCode99) {
  // Null brings back the default handler, which ends the process. The fixture's own handler
  // collects failures in a list and would let the child run on to exit(0).
  win::headless::SetFailureHandler(nullptr);
  // GoogleTest matches the last argument as a regular expression against the child's error output,
  // hence the escaped parentheses. The exit(0) gives a wrong code if the failure does not end the
  // program first.
  EXPECT_EXIT(
      {
        win::headless::InstallScript("wait dialog 100\nexpect disabled 1\n");
        RunDialog(kDialog);
        std::exit(0);
      },
      ::testing::ExitedWithCode(win::headless::kFailureExitCode), "script line 2 \\(expect disabled 1\\)");
  EXPECT_EXIT(win::headless::InstallScript("\nclick\n"), ::testing::ExitedWithCode(99), "script line 2: ");
}

class EnvironmentTest : public HeadlessTest {
 protected:
  void TearDown() override {
    // Removed so that a later test in this process does not find the name of a script file that
    // belonged to this one.
    unsetenv("VARKSTONE_SCRIPT");
    HeadlessTest::TearDown();
  }
  std::string WriteScript(const std::string& text) {
    const std::string path = scratch_.File("script.txt");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path) << text;
    return path;
  }
  ScratchDirectory scratch_;
};

TEST_F(EnvironmentTest, TheVariableNamesTheScriptFileAndAnUnsetOrEmptyOneInstallsNothing) {
  unsetenv("VARKSTONE_SCRIPT");
  EXPECT_FALSE(win::headless::InstallFromEnvironment());
  setenv("VARKSTONE_SCRIPT", "", 1);
  EXPECT_FALSE(win::headless::InstallFromEnvironment());
  // Having no script is a normal way to run and reports no failure, whereas a named file that
  // cannot be read does, as the next step shows.
  EXPECT_TRUE(failures_.empty());
  EXPECT_EQ(win::driver::Installed(), nullptr);

  setenv("VARKSTONE_SCRIPT", scratch_.File("missing.txt").c_str(), 1);
  EXPECT_FALSE(win::headless::InstallFromEnvironment());
  EXPECT_THAT(Failure(), HasSubstr("cannot read the script"));

  // Installing has to work after the failed attempt above. Clicking control 1 ends the dialog with
  // IDOK, and with that the last step is done.
  setenv("VARKSTONE_SCRIPT", WriteScript("wait dialog 100\nclick 1\n").c_str(), 1);
  EXPECT_TRUE(win::headless::InstallFromEnvironment());
  EXPECT_EQ(RunDialog(kDialog), win::IDOK);
  EXPECT_TRUE(win::headless::ScriptFinished());
  // The screen a headless program is given.
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 640);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 480);
}

using EnvironmentDeathTest = EnvironmentTest;

TEST_F(EnvironmentDeathTest, StepsThatNeverRanFailWhenTheProgramEnds) {
  win::headless::SetFailureHandler(nullptr);
  const std::string path = WriteScript("wait dialog 100\nkey escape\nwait dialog 100\n");
  // The script is installed inside the child, so the test process itself gets no driver. The child
  // asks for exit code 0, yet 99 must come out: leftover steps are noticed when the program ends
  // and replace its own code.
  EXPECT_EXIT(
      {
        setenv("VARKSTONE_SCRIPT", path.c_str(), 1);
        win::headless::InstallFromEnvironment();
        RunDialog(kDialog);
        std::exit(0);
      },
      ::testing::ExitedWithCode(99), "script line 3 \\(wait dialog 100\\): the program ended before this step");
}

}  // namespace

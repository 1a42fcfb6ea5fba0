// The stub in a terminal: the terminal given back on every way out, a started program's output held back.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/platform/terminal/terminal_fixture.h"

namespace {

class RestoreAfterSignalTest : public TerminalStubTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(RestoreAfterSignalTest, TerminalIsGivenBackAndTheSignalEndsTheStub) {
  Open(BuildArchive(SampleContent(2000)));
  const int stub = terminal->ProgramPid();
  ASSERT_GT(stub, 0);
  ASSERT_EQ(::kill(stub, GetParam().signal), 0);
  ExpectRestored(128 + GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, RestoreAfterSignalTest, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalStubTest, ControlCAtTheKeyboardEndsTheStubAndGivesTheTerminalBack) {
  Open(BuildArchive(SampleContent(2000)));
  terminal->Keys({"C-c"});
  ExpectRestored(128 + SIGINT);
}

// A signal that ends the stub during the copy takes the half-written file with it, and
// gives the terminal back: any signal whose default action ends a process.
class SignalDuringTheCopyTest : public RestoreAfterSignalTest {};

TEST_P(SignalDuringTheCopyTest, LeavesNoTemporaryFile) {
  // Long enough to take many steps, however much of it a loaded machine runs in one.
  Open(BuildArchive(SampleContent(64 << 20), {"--no-run-command", "--no-compress"}));
  const int stub = StartExtraction();
  ASSERT_GT(stub, 0);
  StepUntil(stub, [](const Screen& s) { return s.Shows("Decrypting setup.exe...") || s.Shows("have been decrypted"); });
  ASSERT_TRUE(screen.Shows("Decrypting setup.exe...")) << "the copy under way\n" << screen.Text();
  ::kill(stub, GetParam().signal);
  LetGo();
  ExpectRestored(128 + GetParam().signal);
  EXPECT_EQ(OtherEntries(scratch.path(), {"password", "content", "archive.exe"}), std::vector<std::string>{})
      << "neither the file nor its temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalDuringTheCopyTest, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalStubTest, StartedProgramsOutputFollowsOnceTheLastMessageIsGone) {
  // The command runs in the destination, here the scratch directory; it leaves a
  // mark once it has written, so the test knows its output is waiting.
  Open(BuildArchive(SampleContent(2000),
                    {"--run-command", "--command", "/bin/sh -c \"echo started-program-says-hello; : > written\""}));
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Password:")) << screen.Text();
  terminal->Type("secret");
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("have been decrypted")) << screen.Text();
  ASSERT_TRUE(terminal->WaitUntil([&](const Screen&) { return FileExists(scratch.File("written")); }, screen));
  screen = terminal->Capture();
  EXPECT_FALSE(screen.Shows("started-program-says-hello")) << "written over the dialogs\n" << screen.Text();
  EXPECT_TRUE(screen.Shows("have been decrypted")) << screen.Text();
  terminal->Keys({"Enter"});
  ExpectRestored(0);
  EXPECT_TRUE(screen.Shows("started-program-says-hello")) << screen.Text();
}

TEST_F(TerminalStubTest, ResizeDrawsAgainAndCentresTheDialog) {
  Open(BuildArchive(SampleContent(2000)));
  int row = 0;
  int column = 0;
  ASSERT_TRUE(screen.Find(kMainCaption, row, column));
  terminal->Resize(120, 40);
  int newRow = 0;
  int newColumn = 0;
  ASSERT_TRUE(terminal->WaitUntil(
      [&](const Screen& s) { return s.Find(kMainCaption, newRow, newColumn) && newColumn != column; }, screen))
      << screen.Text();
  EXPECT_EQ(newColumn - column, 10) << "half of the 20 columns more";
  EXPECT_EQ(newRow - row, 5) << "half of the 10 rows more";
  // The dialog still works at its new place.
  terminal->Type("x");
  EXPECT_TRUE(WaitFor("x ")) << screen.Text();
}

// A terminal resized under the dialogs keeps nothing of them once they are left: no
// frame line on the screen, none in its history (where tmux puts what the alternate
// screen last showed when its size has changed).
TEST_F(TerminalStubTest, LeavingAfterAResizeLeavesNoFrameLines) {
  Open(BuildArchive(SampleContent(2000)), 80, 24);
  int row = 0;
  int column = 0;
  ASSERT_TRUE(screen.Find(kMainCaption, row, column));
  const int before = column;
  terminal->Resize(100, 30);
  ASSERT_TRUE(terminal->WaitUntil([&](const Screen& s) { return s.Find(kMainCaption, row, column) && column != before; },
                                  screen))
      << screen.Text();
  terminal->Keys({"Escape"});
  ExpectRestored(125);
  // The frame's corners and sides are line-drawing characters or their ASCII stand-ins;
  // the dialog's own texts are on the same lines.
  const std::string left = terminal->CaptureWithHistory().Text();
  for (const char* shown : {kMainCaption, "Destination directory:", "[ Browse ]", "\u2502"}) {
    EXPECT_EQ(left.find(shown), std::string::npos) << "left on the screen: " << shown << "\n" << left;
  }
}

TEST_F(TerminalStubTest, TooSmallTerminalAsksForMoreAndCarriesOnWhenItGrows) {
  Open(BuildArchive(SampleContent(2000)), 70, 20, "", false);
  ASSERT_TRUE(WaitFor("Please enlarge the terminal to 80 x 24 (it is 70 x 20).")) << screen.Text();
  EXPECT_FALSE(screen.Shows(kMainCaption));
  terminal->Resize(90, 26);
  ASSERT_TRUE(WaitFor(kMainCaption)) << screen.Text();
  EXPECT_FALSE(screen.Shows("Please enlarge"));
  terminal->Resize(79, 26);
  EXPECT_TRUE(WaitFor("(it is 79 x 26)")) << screen.Text();
  terminal->Resize(100, 30);
  ASSERT_TRUE(WaitFor(kMainCaption)) << screen.Text();
  terminal->Keys({"Escape"});
  ExpectRestored(125);
}

TEST_F(TerminalStubTest, WithoutTerminalOrScriptTheStubSaysSoInOneLine) {
  const ProgramRun run = RunProgram(BuildArchive(SampleContent(2000)), {}, {"VARKSTONE_SCRIPT="});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// A terminal whose type curses cannot draw on gets one line naming the command-line way,
// not a screen of garbage.
struct UnusableTypeCase {
  const char* name;
  const char* setting;  // after TERM=xterm, for the stub
  const char* reason;
};

class UnusableTerminalTypeTest : public TerminalStubTest, public ::testing::WithParamInterface<UnusableTypeCase> {};

TEST_P(UnusableTerminalTypeTest, TheStubSaysSoAndNamesTheCommandLine) {
  Open(BuildArchive(SampleContent(2000)), 200, 30, GetParam().setting, false);  // the line unwrapped
  ASSERT_TRUE(WaitFor("[modes shown]")) << screen.Text();
  EXPECT_TRUE(screen.Shows("[exit 1]")) << screen.Text();
  EXPECT_TRUE(screen.Shows(GetParam().reason)) << screen.Text();
  EXPECT_TRUE(screen.Shows("extract with --target DIR")) << screen.Text();
  EXPECT_FALSE(screen.Shows(kMainCaption)) << screen.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Types, UnusableTerminalTypeTest,
    ::testing::Values(UnusableTypeCase{"Unset", "TERM=", "(TERM is not set)"},
                      UnusableTypeCase{"Dumb", "TERM=dumb", "\"dumb\" cannot move the cursor"},
                      UnusableTypeCase{"Unknown", "TERM=no-such-terminal", "\"no-such-terminal\" has no terminfo entry"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

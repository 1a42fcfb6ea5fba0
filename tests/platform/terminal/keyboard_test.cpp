// The stub in a terminal, driven by keys alone: the directory chooser, Cancel during the
// copy, the whole way through at the smallest size with resizes, and the looks that do
// not depend on colours.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "tests/platform/terminal/terminal_fixture.h"

namespace {

constexpr int kBlue = 4;
constexpr int kCyan = 6;

std::string AsShown(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "C:" + path;
}

bool ButtonFocused(const Screen& screen, const std::string& label) {
  int row = 0;
  int column = 0;
  if (!screen.Find("[>" + label + "<]", row, column) && !screen.Find("[ " + label + " ]", row, column)) return false;
  return screen.At(row, column + 2).background == kBlue;
}

// The chooser's own line of the path is cut to its width, so where it is is told by the
// directories listed: each directory here holds one of its own with a name to look for.
TEST_F(TerminalStubTest, BrowseIsUsableWithKeysAlone) {
  std::filesystem::create_directories(scratch.File("alpha/in-alpha"));
  std::filesystem::create_directories(scratch.File("beta/in-beta"));
  Open(BuildArchive(SampleContent(2000)));
  terminal->Keys({"M-b"});
  ASSERT_TRUE(WaitFor("Select Directory")) << screen.Text();
  ASSERT_TRUE(WaitFor("beta")) << "the chooser starts in the destination\n" << screen.Text();
  // Alt+D: the directory list, by the label before it.
  terminal->Keys({"M-d"});
  bool onBeta = false;
  for (int step = 0; step < 4 && !onBeta; ++step) {
    terminal->Keys({"Down"});
    onBeta = terminal->WaitUntil([](const Screen& s) { return s.CellOf("beta").background == kCyan; }, screen,
                                 std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(onBeta) << "Down never reached 'beta', or the selection is not shown\n" << screen.Text();
  terminal->Keys({"Enter"});  // opens the directory
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Shows("in-beta") && !s.Shows("alpha"); }, screen))
      << screen.Text();
  // Home to "..": Enter there goes back up.
  terminal->Keys({"Home", "Enter"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Shows("alpha") && !s.Shows("in-beta"); }, screen))
      << "Home and Enter on '..' go back up\n" << screen.Text();
  bool onAlpha = false;
  for (int step = 0; step < 4 && !onAlpha; ++step) {
    terminal->Keys({"Up"});
    onAlpha = terminal->WaitUntil([](const Screen& s) { return s.CellOf("alpha").background == kCyan; }, screen,
                                  std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(onAlpha) << "Up never reached 'alpha'\n" << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("in-alpha")) << screen.Text();
  // Tab past the drive box to OK, then Enter on it.
  bool onOk = false;
  for (int step = 0; step < 4 && !onOk; ++step) {
    terminal->Keys({"Tab"});
    onOk = terminal->WaitUntil([](const Screen& s) { return ButtonFocused(s, "OK"); }, screen,
                               std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(onOk) << "Tab never reached OK\n" << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("Select Directory"); }, screen))
      << screen.Text();
  EXPECT_TRUE(WaitFor(AsShown(scratch.File("alpha")))) << "the destination field shows the chosen directory\n"
                                                        << screen.Text();
  terminal->Keys({"Escape"});
  ExpectRestored(125);
}

TEST_F(TerminalStubTest, EscapeInTheChooserLeavesTheDestinationAsItWas) {
  std::filesystem::create_directory(scratch.File("alpha"));
  Open(BuildArchive(SampleContent(2000)));
  terminal->Keys({"M-b"});
  ASSERT_TRUE(WaitFor("Select Directory")) << screen.Text();
  terminal->Keys({"M-d", "End", "Enter"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("alpha"); }, screen)) << screen.Text();
  terminal->Keys({"Escape"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("Select Directory"); }, screen))
      << screen.Text();
  EXPECT_FALSE(screen.Shows(AsShown(scratch.File("alpha")))) << screen.Text();
  EXPECT_TRUE(screen.Shows(AsShown(scratch.path()))) << screen.Text();
}

// Home, End and Delete as different terminals send them (tmux and the VT220 family with
// Esc [ n ~, xterm with Esc O H or Esc [ H), and a sequence that means no key here.
TEST_F(TerminalStubTest, EditingKeysWhateverTheTerminalSendsForThem) {
  Open(BuildArchive(SampleContent(2000)));
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // tmux's key names
    std::string bytes;              // or bytes as the terminal sends them
    const char* shown;              // the field after the keys and a typed X
  };
  const std::vector<Case> cases = {
      {"Home by tmux", {"Home"}, "", "Xabc"},
      {"Esc [ 1 ~", {}, "\x1b[1~", "Xabc"},
      {"Esc [ 7 ~", {}, "\x1b[7~", "Xabc"},
      {"Esc [ H", {}, "\x1b[H", "Xabc"},
      {"Esc O H", {}, "\x1bOH", "Xabc"},
      {"End by tmux", {"Home", "End"}, "", "abcX"},
      {"Esc [ 4 ~", {"Home"}, "\x1b[4~", "abcX"},
      {"Esc O F", {"Home"}, "\x1bOF", "abcX"},
      {"Delete by tmux", {"Left", "Left", "DC"}, "", "aXc"},
      {"Esc [ 3 ~", {"Left", "Left"}, "\x1b[3~", "aXc"},
      {"F5, no key here", {}, "\x1b[15~", "abcX"},
      {"Shift+Up, no key here", {}, "\x1b[1;2A", "abcX"},
  };
  for (const Case& c : cases) {
    terminal->Keys({"End"});
    for (int i = 0; i < 40; ++i) terminal->Keys({"BSpace"});
    terminal->Type("abc");
    ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Shows(" abc "); }, screen)) << c.name << "\n"
                                                                                               << screen.Text();
    if (!c.keys.empty()) terminal->Keys(c.keys);
    if (!c.bytes.empty()) terminal->SendBytes(c.bytes);
    terminal->Type("X");
    EXPECT_TRUE(terminal->WaitUntil([&](const Screen& s) { return s.Shows(std::string(" ") + c.shown + " "); }, screen))
        << c.name << ": the field should show " << c.shown << "\n" << screen.Text();
    ASSERT_TRUE(screen.Shows(kMainCaption)) << c.name << " was taken for Escape\n" << screen.Text();
  }
  terminal->Keys({"Escape"});
  ExpectRestored(125);
}

TEST_F(TerminalStubTest, ContentsDialogAnswersToKeys) {
  Open(BuildArchive(SampleContent(2048), {"--no-run-command", "--show-contents"}));
  terminal->Keys({"M-c"});
  ASSERT_TRUE(WaitFor("setup.exe       2.0 Kb")) << screen.Text();
  // Tab goes round the list and OK; in the list, Down selects the entry.
  bool inList = false;
  for (int step = 0; step < 3 && !inList; ++step) {
    terminal->Keys({"Tab", "Down"});
    inList = terminal->WaitUntil([](const Screen& s) { return s.CellOf("setup.exe").background == kCyan; }, screen,
                                 std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(inList) << "the list never took the focus\n" << screen.Text();
  terminal->Keys({"Tab"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return ButtonFocused(s, "OK"); }, screen)) << screen.Text();
  terminal->Keys({"Space"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("2.0 Kb"); }, screen)) << screen.Text();
  EXPECT_TRUE(screen.Shows(kMainCaption)) << screen.Text();
}

// Keys in the password dialog and in a message box: each control reached and pressed.
TEST_F(TerminalStubTest, PasswordDialogAndMessageBoxAnswerToKeys) {
  Open(BuildArchive(SampleContent(2000)));
  terminal->Type(scratch.File("new"));
  terminal->Keys({"M-s"});
  ASSERT_TRUE(WaitFor("does not exist")) << screen.Text();
  // No, by Tab from the default Yes; nothing is created and the main dialog is back.
  terminal->Keys({"Tab"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return ButtonFocused(s, "No"); }, screen)) << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("does not exist"); }, screen))
      << screen.Text();
  EXPECT_FALSE(FileExists(scratch.File("new")));
  // Yes by its letter this time.
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("does not exist")) << screen.Text();
  terminal->Keys({"y"});
  ASSERT_TRUE(WaitFor("Password:")) << screen.Text();
  EXPECT_TRUE(FileExists(scratch.File("new")));
  EXPECT_TRUE(screen.Shows("Decrypt Files")) << "the password dialog's caption\n" << screen.Text();
  EXPECT_EQ(screen.CellOf("[ OK ]", 2).background, kCyan) << "OK is shown disabled before a password is typed\n"
                                                          << screen.Text();
  terminal->Type("secret");
  ASSERT_TRUE(WaitFor("******")) << screen.Text();
  terminal->Keys({"Tab"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return ButtonFocused(s, "OK"); }, screen))
      << "typing enables OK, and Tab reaches it\n" << screen.Text();
  terminal->Keys({"Tab"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return ButtonFocused(s, "Cancel"); }, screen))
      << screen.Text();
  terminal->Keys({"Space"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("Password:"); }, screen)) << screen.Text();
  EXPECT_FALSE(FileExists(scratch.File("new/setup.exe")));
}

// The extraction is stepped (the stub stopped between steps) until the label and a
// part-filled bar are on the screen; Escape is sent then, while the copy is not over.
TEST_F(TerminalStubTest, CancelDuringTheCopyLeavesNothingBehind) {
  // Long enough that the Escape sent on seeing the label is read before the copy ends,
  // however long a step runs on a loaded machine.
  Open(BuildArchive(SampleContent(64 << 20), {"--no-run-command", "--no-compress"}));
  const int stub = StartExtraction();
  ASSERT_GT(stub, 0);
  StepUntil(stub, [](const Screen& s) { return s.Shows("Decrypting setup.exe...") || s.Shows("have been decrypted"); });
  ASSERT_TRUE(screen.Shows("Decrypting setup.exe...")) << "the label during the copy\n" << screen.Text();
  terminal->Keys({"Escape"});
  StepUntil(stub, [](const Screen& s) { return s.Shows("Are you sure") || s.Shows("have been decrypted"); });
  LetGo();
  ASSERT_TRUE(WaitFor("You are about to cancel the decryption operation.")) << screen.Text();
  EXPECT_TRUE(screen.Shows("Are you sure you want to do this?")) << screen.Text();
  EXPECT_TRUE(screen.Shows("[>Yes<]")) << "Yes is the default\n" << screen.Text();
  EXPECT_TRUE(screen.Shows("[ No ]")) << screen.Text();
  terminal->Keys({"Enter"});
  ExpectRestored(125);
  EXPECT_EQ(OtherEntries(scratch.path(), {"password", "content", "archive.exe"}), std::vector<std::string>{})
      << "neither the file nor its temporary file is left";
}

// Answering No to the same question lets the copy go on to its end.
TEST_F(TerminalStubTest, CancelAnsweredNoLetsTheCopyFinish) {
  const Bytes content = SampleContent(24 << 20);
  Open(BuildArchive(content, {"--no-run-command", "--no-compress"}));
  const int stub = StartExtraction();
  ASSERT_GT(stub, 0);
  StepUntil(stub, [](const Screen& s) { return s.Shows("Decrypting setup.exe..."); });
  terminal->Keys({"Escape"});
  LetGo();
  ASSERT_TRUE(WaitFor("Are you sure")) << screen.Text();
  terminal->Keys({"M-n"});
  ASSERT_TRUE(WaitFor("have been decrypted")) << screen.Text();
  EXPECT_EQ(ReadFileBytes(scratch.File("setup.exe")), content);
  terminal->Keys({"Enter"});
  ExpectRestored(0);
}

// The smallest terminal the dialogs are laid out for, grown and shrunk while they are up.
TEST_F(TerminalStubTest, WholeWayAtEightyByTwentyFourWithResizes) {
  const Bytes content = SampleContent(50000);
  Open(BuildArchive(content), 80, 24);
  const std::string destination = scratch.File("out");
  terminal->Keys({"BSpace"});  // the selected destination goes
  terminal->Type(destination);
  ASSERT_TRUE(WaitFor(destination)) << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("The directory does not exist.  Should it be")) << screen.Text();
  EXPECT_TRUE(screen.Shows("created?")) << "the rest on the next line at this width\n" << screen.Text();
  int row = 0;
  int column = 0;
  ASSERT_TRUE(screen.Find("[>Yes<]", row, column));
  terminal->Resize(100, 30);
  int newRow = 0;
  int newColumn = 0;
  ASSERT_TRUE(terminal->WaitUntil(
      [&](const Screen& s) { return s.Find("[>Yes<]", newRow, newColumn) && newColumn != column; }, screen))
      << "the message box is drawn again in the middle\n" << screen.Text();
  EXPECT_EQ(newColumn - column, 10) << screen.Text();
  EXPECT_EQ(newRow - row, 3) << screen.Text();
  EXPECT_TRUE(screen.Shows(kMainCaption)) << "the main dialog behind it too\n" << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Password:")) << screen.Text();
  terminal->Resize(80, 24);
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Rows() == 24 && s.Shows("Password:"); }, screen))
      << screen.Text();
  terminal->Type("secret");
  ASSERT_TRUE(WaitFor("******")) << screen.Text();
  EXPECT_FALSE(screen.Shows("secret")) << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("have been decrypted")) << screen.Text();
  EXPECT_EQ(ReadFileBytes(destination + "/setup.exe"), content);
  terminal->Keys({"Enter"});
  ExpectRestored(0);
}

TEST_F(TerminalStubTest, FixedDestinationIsShownReadOnlyAndCannotBeChanged) {
  Open(BuildArchive(SampleContent(2000), {"--no-run-command", "--fixed-destination"}));
  const std::string shown = AsShown(scratch.path());
  ASSERT_TRUE(screen.Shows(shown)) << screen.Text();
  EXPECT_FALSE(screen.Shows("[ Browse ]")) << screen.Text();
  terminal->Keys({"Tab"});  // the field's selection is only shown while it has the focus
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return ButtonFocused(s, "Start"); }, screen))
      << screen.Text();
  const Cell field = screen.CellOf(shown, shown.size() - 1);
  EXPECT_EQ(field.foreground, kCyan) << "a read-only field is drawn dim\n" << screen.Text();
  EXPECT_FALSE(field.bold);
  terminal->Keys({"BTab"});
  terminal->Type("xyz");
  terminal->Keys({"M-b"});
  EXPECT_FALSE(terminal->WaitUntil([](const Screen& s) { return s.Shows("xyz") || s.Shows("Select Directory"); },
                                   screen, std::chrono::milliseconds(500)))
      << screen.Text();
  terminal->Keys({"Escape"});
  ExpectRestored(125);
}

TEST_F(TerminalStubTest, WithoutColoursLooksStandOutByVideoAttributes) {
  Open(BuildArchive(SampleContent(2000)), 100, 30, "TERM=vt100");
  for (int row = 0; row < screen.Rows(); ++row) {
    for (int column = 0; column < 100; ++column) {
      const Cell cell = screen.At(row, column);
      ASSERT_TRUE(cell.foreground == -1 && cell.background == -1)
          << "a colour at " << row << "," << column << "\n" << screen.Text();
    }
  }
  EXPECT_TRUE(screen.CellOf(kMainCaption).reverse) << screen.Text();
  EXPECT_FALSE(screen.CellOf("[>Start<]", 2).reverse) << "only the focused control is in reverse video";
  const std::string shown = AsShown(scratch.path());
  EXPECT_TRUE(screen.CellOf(shown).reverse) << "the selected destination\n" << screen.Text();
  terminal->Keys({"Tab"});
  EXPECT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.CellOf("[>Browse<]", 2).reverse; }, screen))
      << "the focused button\n" << screen.Text();
  EXPECT_TRUE(screen.CellOf(shown).underline) << "the field without the focus\n" << screen.Text();
  terminal->Keys({"Escape"});
  ExpectRestored(125);
}

}  // namespace

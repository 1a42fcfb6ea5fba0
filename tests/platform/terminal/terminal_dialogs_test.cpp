// The stub in a terminal: the main dialog, typing, focus, the password, extraction and the last message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/platform/terminal/terminal_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBlue = 4;
constexpr int kCyan = 6;

// The first letter of a push button's label, whether or not the button is the default.
Cell ButtonCell(const Screen& screen, const std::string& label) {
  int row = 0;
  int column = 0;
  if (screen.Find("[>" + label + "<]", row, column) || screen.Find("[ " + label + " ]", row, column)) {
    return screen.At(row, column + 2);
  }
  return {};
}

TEST_F(TerminalStubTest, MainDialogShowsItsTextsControlsAndMnemonics) {
  Open(BuildArchive(SampleContent(2000)));
  for (const char* text : {"Type the location of the directory that will", "When you have selected a directory",
                           "Destination directory:", "[>Start<]", "[ Cancel ]", "[ Contents ]", "[ Browse ]"}) {
    EXPECT_TRUE(screen.Shows(text)) << text << "\n" << screen.Text();
  }
  EXPECT_FALSE(screen.Shows("&")) << "the & of a mnemonic is never shown\n" << screen.Text();
  EXPECT_TRUE(screen.CellOf("[>Start<]", 2).underline) << "S of &Start";
  EXPECT_TRUE(screen.CellOf("Destination directory:").underline) << "D of &Destination";
  EXPECT_FALSE(screen.CellOf("[ Cancel ]", 2).underline) << "Cancel has no mnemonic";
  EXPECT_TRUE(screen.CellOf("[>Start<]").bold) << "the default button stands out";
  // The destination starts as the current directory, selected, with the caret in it.
  const std::string start = "C:" + scratch.path();
  std::string shown = start;
  for (char& c : shown) c = c == '/' ? '\\' : c;
  EXPECT_TRUE(screen.Shows(shown)) << screen.Text();
  EXPECT_EQ(screen.CellOf(shown).background, kCyan) << "the selected text";
  EXPECT_EQ(terminal->Format("#{cursor_flag}"), "1\n");
}

TEST_F(TerminalStubTest, DialogIsCentredAndFramedWithItsCaption) {
  Open(BuildArchive(SampleContent(2000)));
  int row = 0;
  int column = 0;
  ASSERT_TRUE(screen.Find(kMainCaption, row, column));
  EXPECT_EQ(screen.At(row, column - 1).background, kBlue) << "the caption bar";
  // The frame's corners lie as far from the left edge as from the right one.
  std::istringstream lines(screen.Text());
  std::string text;
  for (int r = 0; r <= row; ++r) std::getline(lines, text);
  const auto left = static_cast<int>(text.find_first_not_of(' '));
  const auto right = 100 - 1 - static_cast<int>(text.find_last_not_of(' '));
  EXPECT_LE(std::abs(left - right), 1) << text;
  EXPECT_GT(row, 2) << "centred down the screen too";
}

TEST_F(TerminalStubTest, TabAndShiftTabFollowTheTabOrder) {
  Open(BuildArchive(SampleContent(2000)));
  struct Step {
    std::vector<std::string> keys;
    const char* focused;  // the button that shows the focus after the keys
  };
  const std::vector<Step> steps = {
      {{"Tab"}, "Browse"}, {{"Tab"}, "Start"}, {{"Tab"}, "Contents"}, {{"Tab"}, "Cancel"},
      {{"BTab"}, "Contents"}, {{"BTab", "BTab", "BTab"}, ""},  // back in the destination field
  };
  for (const Step& step : steps) {
    terminal->Keys(step.keys);
    const bool shown = terminal->WaitUntil(
        [&](const Screen& s) {
          if (step.focused[0] == '\0') return terminal->Format("#{cursor_flag}") == "1\n";
          return ButtonCell(s, step.focused).background == kBlue;
        },
        screen);
    EXPECT_TRUE(shown) << "after " << step.keys.front() << " the focus should be on '" << step.focused << "'\n"
                       << screen.Text();
  }
}

TEST_F(TerminalStubTest, ExtractsWhatAPersonTypesAndShowsTheLastMessage) {
  const Bytes content = SampleContent(50000);
  Open(BuildArchive(content));
  const std::string destination = scratch.File("out");
  terminal->Type(destination);
  ASSERT_TRUE(WaitFor(destination)) << screen.Text();
  terminal->Keys({"Enter"});
  // A box is read once it is drawn whole: its text comes before its buttons.
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Shows("does not exist") && s.Shows("[>Yes<]"); },
                                  screen))
      << screen.Text();
  EXPECT_TRUE(screen.Shows("?")) << "the question sign";
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Password:")) << screen.Text();
  terminal->Type("secret");
  ASSERT_TRUE(WaitFor("******")) << screen.Text();
  EXPECT_FALSE(screen.Shows("secret")) << "the password is masked\n" << screen.Text();
  terminal->Keys({"Enter"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Shows("have been decrypted") && s.Shows("[>OK<]"); },
                                  screen))
      << screen.Text();
  EXPECT_EQ(ReadFileBytes(destination + "/setup.exe"), content);
  terminal->Keys({"Enter"});
  ExpectRestored(0);  // a finished extraction
}

// An installer's command has the terminal while it runs: more output than a pipe holds,
// and a question the person answers there; then the dialogs come back for the last message.
TEST_F(TerminalStubTest, AnInstallersCommandHasTheTerminalWhileItRuns) {
  const std::string answer = scratch.File("answer");
  const std::string setup = "#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' x\necho\nprintf 'Name? '\nread name\necho \"$name\" > " +
                            answer + "\n";
  fs::create_directory(scratch.File("tmp"));
  Open(BuildArchive(Bytes(setup.begin(), setup.end()), {"--installer", "/bin/sh setup.sh"}, "setup.sh"), 100, 30,
       "TEMP=" + scratch.File("tmp"));
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Password:")) << screen.Text();
  terminal->Type("secret");
  terminal->Keys({"Enter"});
  ASSERT_TRUE(terminal->WaitFor("Name?", screen)) << screen.Text();
  terminal->Type("Ann");
  terminal->Keys({"Enter"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Shows("have been decrypted") && s.Shows("[>OK<]"); },
                                  screen))
      << screen.Text();
  terminal->Keys({"Enter"});
  ExpectRestored(0);
  EXPECT_EQ(ReadFileBytes(answer), (Bytes{'A', 'n', 'n', '\n'}));
  EXPECT_TRUE(fs::is_empty(scratch.File("tmp")));
}

TEST_F(TerminalStubTest, EscapeCancelsAndGivesTheTerminalBack) {
  Open(BuildArchive(SampleContent(2000)));
  terminal->Keys({"Escape"});
  ExpectRestored(125);
  EXPECT_FALSE(FileExists(scratch.File("setup.exe")));
}

TEST_F(TerminalStubTest, AltLetterAndEscLetterPressTheMnemonic) {
  Open(BuildArchive(SampleContent(2048), {"--no-run-command", "--show-contents"}));
  terminal->Keys({"M-c"});
  ASSERT_TRUE(WaitFor("setup.exe")) << "the Contents dialog lists the entry\n" << screen.Text();
  EXPECT_TRUE(screen.Shows("setup.exe       2.0 Kb")) << "its size in the column after the tab\n" << screen.Text();
  terminal->Keys({"Enter"});  // OK; Escape does not close this dialog yet (reported)
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("2.0 Kb"); }, screen)) << screen.Text();
  // Esc and the letter in one write, as terminals without an Alt key of their own send it.
  terminal->SendBytes("\x1b" "c");
  EXPECT_TRUE(WaitFor("2.0 Kb")) << screen.Text();
}

TEST_F(TerminalStubTest, ClicksPressButtonsAndMoveTheFocus) {
  Open(BuildArchive(SampleContent(2048), {"--no-run-command", "--show-contents"}));
  int row = 0;
  int column = 0;
  ASSERT_TRUE(screen.Find("[ Cancel ]", row, column));
  const int cancelRow = row;
  const int cancelColumn = column + 3;
  ASSERT_TRUE(screen.Find("[ Contents ]", row, column));
  terminal->Click(row, column + 3);
  ASSERT_TRUE(WaitFor("2.0 Kb")) << screen.Text();
  terminal->Keys({"Enter"});  // OK; Escape does not close this dialog yet (reported)
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("2.0 Kb"); }, screen)) << screen.Text();
  terminal->Click(cancelRow, cancelColumn);
  ExpectRestored(125);
}

// The extraction is run in short steps (the stub stopped between them), so that the
// screen is read many times while the bar fills, whatever the machine's speed.
class ProgressTest : public TerminalStubTest, public ::testing::WithParamInterface<const char*> {};

int FilledBarCells(const Screen& screen) {
  int filled = 0;
  for (int row = 0; row < screen.Rows(); ++row) {
    for (int column = 0; column < 100; ++column) {
      const Cell cell = screen.At(row, column);
      // The caption and a focused button are blue too, but bold.
      if (cell.background == kBlue && cell.character == ' ' && !cell.bold) ++filled;
    }
  }
  return filled;
}

TEST_P(ProgressTest, BarFillsAsTheFileIsWritten) {
  const Bytes content = SampleContent(24 << 20);
  Open(BuildArchive(content, {"--no-run-command", "--no-compress"}), 100, 30, GetParam());
  const int stub = StartExtraction();
  ASSERT_GT(stub, 0);
  // The bar is read at every sixteenth look for input (the stub looks once a block
  // written), so that about fifty readings span the copy.
  std::vector<int> seen;
  StepUntil(
      stub,
      [&](const Screen& shown) {
        seen.push_back(FilledBarCells(shown));
        return shown.Shows("have been decrypted");
      },
      16);
  LetGo();
  ASSERT_TRUE(WaitFor("have been decrypted")) << screen.Text();
  ASSERT_FALSE(seen.empty());
  const int most = *std::max_element(seen.begin(), seen.end());
  const bool partly = std::any_of(seen.begin(), seen.end(), [&](int filled) { return filled > 0 && filled < most; });
  EXPECT_GT(most, 20) << "a full bar fills most of its row";
  EXPECT_TRUE(partly) << "the bar was never seen part way";
}

INSTANTIATE_TEST_SUITE_P(BothBars, ProgressTest,
                         ::testing::Values("", "VARKSTONE_WINVER=3.10"),
                         [](const auto& info) { return std::string(info.param[0] ? "ProgramsOwnBar" : "SystemBar"); });

}  // namespace

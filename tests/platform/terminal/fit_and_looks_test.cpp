// The stub in the smallest terminal: every dialog whole at 80 x 24, the default button unlike a disabled one, the icon.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <utility>

#include "tests/platform/terminal/terminal_fixture.h"

namespace {

// A dialog, how a person reaches it from the main dialog, and what each of its
// controls shows (the lowest last).
struct DialogCase {
  const char* name;
  std::vector<std::string> keys;
  bool typesMissingDestination;  // the destination is replaced by one that does not exist first
  std::vector<std::string> shown;
};

class EveryDialogTest : public TerminalStubTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(EveryDialogTest, EveryControlIsOnScreenAtEightyByTwentyFour) {
  const DialogCase& dialog = GetParam();
  Open(BuildArchive(SampleContent(2000)), 80, 24);
  if (dialog.typesMissingDestination) {
    terminal->Keys({"BSpace"});
    terminal->Type(scratch.File("new"));
  }
  if (!dialog.keys.empty()) terminal->Keys(dialog.keys);
  ASSERT_TRUE(WaitFor(dialog.shown.front())) << screen.Text();
  WaitUntilDrawn();
  for (const std::string& text : dialog.shown) EXPECT_TRUE(screen.Shows(text)) << text << "\n" << screen.Text();
  EXPECT_EQ(screen.Rows(), 24);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, EveryDialogTest,
    ::testing::Values(
        DialogCase{"main", {}, false,
                   {kMainCaption, "Type the location of the directory that will", "[>Start<]", "[ Cancel ]",
                    "[ Contents ]", "Destination directory:", "[ Browse ]"}},
        DialogCase{"chooser", {"M-b"}, false,
                   {"Select Directory", "Directory:", "[>OK<]", "[ Cancel ]", "..", "Drives:", "C: /"}},
        DialogCase{"contents", {"M-c"}, false,
                   {"Contents", "This archive contains the", "following encrypted files:", "setup.exe", "[>OK<]"}},
        DialogCase{"password", {"Enter"}, false,
                   {"Decrypt Files", "The files in this archive are", "[ OK ]", "[ Cancel ]", "Password:"}},
        DialogCase{"question", {"Enter"}, true,
                   {"The directory does not exist.  Should it be", "created?", "[>Yes<]", "[ No ]"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The main dialog's default Start, then the password dialog's OK, disabled until a
// password is typed, in each of the looks a terminal can have.
class DefaultButtonTest : public TerminalStubTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DefaultButtonTest, TheDefaultButtonLooksUnlikeADisabledOne) {
  Open(BuildArchive(SampleContent(2000)), 80, 24, std::string("TERM=") + GetParam());
  const Cell defaultLabel = screen.CellOf("[>Start<]", 3);
  const Cell defaultMark = screen.CellOf("[>Start<]", 1);
  terminal->Keys({"Enter"});
  ASSERT_TRUE(WaitFor("[ OK ]")) << screen.Text();
  WaitUntilDrawn();
  const Cell disabledLabel = screen.CellOf("[ OK ]", 3);
  const Cell disabledMark = screen.CellOf("[ OK ]", 1);
  EXPECT_FALSE(defaultLabel.LooksLike(disabledLabel)) << "the labels\n" << screen.Text();
  EXPECT_FALSE(defaultMark.LooksLike(disabledMark)) << "the marks\n" << screen.Text();
  // Dim, and bold black, are grey on many terminals: the look of what is disabled.
  EXPECT_FALSE(defaultLabel.dim);
  EXPECT_FALSE(defaultLabel.bold && defaultLabel.foreground == 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, DefaultButtonTest, ::testing::Values("xterm", "xterm-256color", "vt100"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// The icon's cells: the part of the main dialog left of its message, below the caption.
std::vector<Cell> IconCells(const Screen& screen) {
  int row = 0;
  int column = 0;
  std::vector<Cell> cells;
  if (!screen.Find("Type the location", row, column)) return cells;
  for (int r = row - 1; r < row + 3; ++r) {
    for (int c = column - 9; c < column; ++c) cells.push_back(screen.At(r, c));
  }
  return cells;
}

TEST_F(TerminalStubTest, TheIconIsAPictureOfHalfBlocksInAUtf8Locale) {
  Open(BuildArchive(SampleContent(2000)), 80, 24, "LC_ALL=C.UTF-8");
  int halves = 0;
  std::set<std::pair<int, int>> colours;
  for (const Cell& cell : IconCells(screen)) {
    if (cell.glyph == "\u2580") ++halves;
    colours.insert({cell.foreground, cell.background});
  }
  EXPECT_GE(halves, 8) << screen.Text();
  EXPECT_GE(colours.size(), 4u) << "the lock's shackle, body and outline, and the crate\n" << screen.Text();
}

TEST_F(TerminalStubTest, WithoutAUtf8LocaleTheIconIsColouredCells) {
  Open(BuildArchive(SampleContent(2000)), 80, 24, "LC_ALL=C");
  std::set<int> backgrounds;
  for (const Cell& cell : IconCells(screen)) {
    EXPECT_TRUE(cell.glyph.empty()) << "a character beyond ASCII\n" << screen.Text();
    backgrounds.insert(cell.background);
  }
  EXPECT_GE(backgrounds.size(), 2u) << screen.Text();
}

}  // namespace

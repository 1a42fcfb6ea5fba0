// The stub in a terminal, driven by the mouse: a click on a list item selects that item.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/terminal/terminal_fixture.h"

namespace {

constexpr int kCyan = 6;

TEST_F(TerminalStubTest, ClickOnDirectoryListItemSelectsIt) {
  std::filesystem::create_directories(scratch.File("alpha/in-alpha"));
  std::filesystem::create_directories(scratch.File("beta/in-beta"));
  std::filesystem::create_directories(scratch.File("gamma/in-gamma"));
  Open(BuildArchive(SampleContent(2000)));
  int row = 0;
  int column = 0;
  ASSERT_TRUE(screen.Find("[ Browse ]", row, column)) << screen.Text();
  terminal->Click(row, column + 3);
  ASSERT_TRUE(WaitFor("Select Directory")) << screen.Text();
  ASSERT_TRUE(WaitFor("gamma")) << screen.Text();

  ASSERT_TRUE(screen.Find("gamma", row, column)) << screen.Text();
  terminal->Click(row, column + 1);
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.CellOf("gamma").background == kCyan; }, screen))
      << "the clicked item is selected\n" << screen.Text();
  EXPECT_NE(screen.CellOf("beta").background, kCyan) << screen.Text();
  terminal->Keys({"Enter"});  // the focus is on the list: Enter opens the directory clicked
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return s.Shows("in-gamma") && !s.Shows("alpha"); }, screen))
      << screen.Text();
  terminal->Keys({"Escape"});
  ASSERT_TRUE(terminal->WaitUntil([](const Screen& s) { return !s.Shows("Select Directory"); }, screen))
      << screen.Text();
  terminal->Keys({"Escape"});
  ExpectRestored(125);
}

}  // namespace

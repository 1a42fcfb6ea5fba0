// The terminal front where nothing is installed but a terminfo database: the archive in
// an empty root draws its main dialog on the terminal.
#include <gtest/gtest.h>

#include "tests/platform/terminal/terminal_fixture.h"
#include "tests/support/empty_root.h"

namespace {

TEST_F(TerminalStubTest, TheMainDialogIsDrawnInARootWithOnlyATerminfoDatabase) {
  std::string why;
  if (!EmptyRoot::Possible(why)) GTEST_SKIP() << why;
  EmptyRoot root;
  root.Put(BuildArchive(SampleContent(2000)), "/archive.exe");
  root.PutTree("/lib/terminfo", "/lib/terminfo");
  terminal = std::make_unique<TmuxTerminal>(
      100, 30, scratch.path(),
      "env -u VARKSTONE_SCRIPT TERM=xterm " + ShellQuoted(root.Chroot()) + " " + ShellQuoted(root.Host("")) + " /archive.exe");
  ASSERT_TRUE(WaitFor(kMainCaption)) << screen.Text();
  WaitUntilDrawn();
  EXPECT_TRUE(screen.Shows("Start")) << screen.Text();
  terminal->Keys({"Escape"});
  ExpectRestored(125);
}

}  // namespace

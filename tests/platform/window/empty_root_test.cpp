// The window front where nothing is installed: the archive in an empty root that holds
// only the X server's socket opens its main dialog's window on that server.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/platform/window/x_session.h"
#include "tests/support/empty_root.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";

TEST(WindowEmptyRootTest, TheMainDialogsWindowIsMappedFromARootWithOnlyTheXSocket) {
  std::string why;
  if (!EmptyRoot::Possible(why)) GTEST_SKIP() << why;
  XSession x;
  ASSERT_TRUE(x.Start(800, 600, why)) << why;
  ScratchDirectory scratch;
  WriteFileBytes(scratch.File("content"), SampleContent(5000));
  const ProgramRun build =
      RunProgram(ProgramDirectory() + "/varkstone-build",
                 {"--no-encrypt", "-o", scratch.File("archive.exe"), scratch.File("content")});
  ASSERT_EQ(build.exitCode, 0) << build.err;

  EmptyRoot root;
  root.Put(scratch.File("archive.exe"), "/archive.exe");
  const std::string socket = "/tmp/.X11-unix/X" + x.Display().substr(1);
  ASSERT_TRUE(root.Show(socket, socket, why)) << why;
  StartedProgram stub(root.Chroot(), root.ChrootArgs("/archive.exe", {}), {"DISPLAY=" + x.Display()});
  EXPECT_TRUE(x.WaitForWindow(kMainCaption, std::chrono::seconds(30)).has_value());
  stub.Signal(SIGTERM);
  const ProgramRun run = stub.Finish();
  EXPECT_EQ(run.err.find("cannot"), std::string::npos) << run.err;
}

}  // namespace

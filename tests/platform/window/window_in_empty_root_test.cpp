// The window front where nothing is installed: the archive in an empty root opens its
// main dialog's window on a server reached through the root's only file, the X
// server's socket, or over TCP with the cookie of an X authority file, the way ssh
// forwards a display, with no name service to look up localhost.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>

#include "tests/platform/window/x_session.h"
#include "tests/support/empty_root.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";

class WindowEmptyRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!EmptyRoot::Possible(why)) GTEST_SKIP() << why;
    WriteFileBytes(scratch.File("content"), SampleContent(5000));
    const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build",
                                        {"--no-encrypt", "-o", scratch.File("archive.exe"), scratch.File("content")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    root.Put(scratch.File("archive.exe"), "/archive.exe");
  }

  // Runs the archive in the root with that display (and home directory), until its main
  // dialog is mapped. The stub takes its environment at its start; the tools keep the test's.
  void ExpectMainDialogOn(const std::string& display, const char* home = nullptr) {
    std::unique_ptr<StartedProgram> stub;
    {
      const EnvironmentSetting forStub("DISPLAY", display.c_str());
      const EnvironmentSetting noAuthority("XAUTHORITY", nullptr);
      const EnvironmentSetting withHome("HOME", home);
      stub = std::make_unique<StartedProgram>(root.Chroot(), root.ChrootArgs("/archive.exe", {}));
    }
    const bool mapped = x.WaitForWindow(kMainCaption, std::chrono::seconds(30)).has_value();
    stub->Signal(SIGTERM);
    const ProgramRun run = stub->Finish();
    EXPECT_TRUE(mapped) << "no main dialog on " << display << ": " << run.err;
  }

  ScratchDirectory scratch;
  EmptyRoot root;
  XSession x;
};

TEST_F(WindowEmptyRootTest, TheMainDialogOpensThroughTheXSocketAlone) {
  std::string why;
  ASSERT_TRUE(x.Start(800, 600, why)) << why;
  const EnvironmentSetting tools("DISPLAY", x.Display().c_str());
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(x.Number());
  ASSERT_TRUE(root.Show(socket, socket, why)) << why;
  ExpectMainDialogOn(x.Display());
}

TEST_F(WindowEmptyRootTest, TheMainDialogOpensOverTcpWithTheAuthorityFileAlone) {
  const std::string cookie = RandomCookie();
  WriteFileBytes(scratch.File("server.auth"), AuthorityFile(kFamilyWild, "", "", cookie));
  std::string why;
  ASSERT_TRUE(x.Start(800, 600, why, {true, scratch.File("server.auth")})) << why;
  const EnvironmentSetting tools("DISPLAY", x.Display().c_str());
  const EnvironmentSetting toolsAuthority("XAUTHORITY", scratch.File("server.auth").c_str());
  std::filesystem::create_directories(root.Host("/home/ann"));
  WriteFileBytes(root.Host("/home/ann/.Xauthority"),
                 AuthorityFile(kFamilyLocal, HostName(), std::to_string(x.Number()), cookie));
  ExpectMainDialogOn("localhost:" + std::to_string(x.Number()) + ".0", "/home/ann");
}

}  // namespace

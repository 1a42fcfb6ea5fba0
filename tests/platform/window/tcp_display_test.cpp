// The stub on a display reached over TCP, let in by the cookie of an X authority file.
//
// The server takes the cookie from its own authority file at its start; the stub finds
// it in another file, under the address that X clients file it under: this machine's
// name for a loopback display. A cookie filed for another display number lets nobody in.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "tests/platform/window/x_session.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";
class TcpDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(scratch.File("server.auth"), AuthorityFile(kFamilyWild, "", "", cookie));
    std::string error;
    ASSERT_TRUE(x.Start(640, 480, error, {true, scratch.File("server.auth")})) << error;
    // xdotool and the screenshots find the server on its unix socket, with the server's own file.
    display.emplace("DISPLAY", x.Display().c_str());
    authority.emplace("XAUTHORITY", scratch.File("server.auth").c_str());
  }

  const std::string cookie = RandomCookie();
  ScratchDirectory scratch;
  XSession x;
  std::optional<EnvironmentSetting> display;
  std::optional<EnvironmentSetting> authority;
};

TEST_F(TcpDisplayTest, TheStubConnectsOverTcpWithTheCookieFiledForThisMachine) {
  enum class FileIn : std::uint8_t { XAuthority, Home };
  struct Case {
    const char* description;
    const char* host;
    FileIn fileIn;
    int filedUnder;  // the display number of the cookie, from the server's
    bool opens;
  };
  const Case cases[] = {
      {"localhost, the file in XAUTHORITY", "localhost", FileIn::XAuthority, 0, true},
      {"127.0.0.1, the same cookie", "127.0.0.1", FileIn::XAuthority, 0, true},
      {"the file in HOME", "localhost", FileIn::Home, 0, true},
      {"a cookie for another display only", "localhost", FileIn::XAuthority, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const std::string home = scratch.File("home");
    std::filesystem::create_directories(home);
    const std::string file = c.fileIn == FileIn::Home ? home + "/.Xauthority" : scratch.File("client.auth");
    std::filesystem::remove(home + "/.Xauthority");
    WriteFileBytes(file, AuthorityFile(kFamilyLocal, HostName(), std::to_string(x.Number() + c.filedUnder), cookie));
    const std::string tcpDisplay = std::string(c.host) + ":" + std::to_string(x.Number());

    // The stub takes its environment at its start; the tools keep the test's.
    std::unique_ptr<StartedProgram> started;
    {
      const EnvironmentSetting forStub("DISPLAY", tcpDisplay.c_str());
      const EnvironmentSetting withFile("XAUTHORITY", c.fileIn == FileIn::XAuthority ? file.c_str() : nullptr);
      const EnvironmentSetting withHome("HOME", home.c_str());
      const EnvironmentSetting forced("VARKSTONE_DRIVER", "window");
      started = std::make_unique<StartedProgram>(ProgramDirectory() + "/varkstone-stub", std::vector<std::string>{});
    }
    if (c.opens) {
      const bool mapped = x.WaitForWindow(kMainCaption).has_value();
      started->Signal(SIGTERM);
      const ProgramRun run = started->Finish();
      EXPECT_TRUE(mapped) << "no main dialog on " << tcpDisplay << ": " << run.err;
    } else {
      const ProgramRun run = started->Finish();
      EXPECT_EQ(run.exitCode, 3);
      EXPECT_NE(run.err.find("the display " + tcpDisplay + " cannot be opened (the X server refused the connection)"),
                std::string::npos)
          << run.err;
    }
  }
}

}  // namespace

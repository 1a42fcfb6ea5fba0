// The stub in a desktop window with text outside ASCII: typed through xdotool as UTF-8, drawn in the dialog font.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/platform/painting/png_file.h"
#include "tests/platform/window/x_session.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/typed_text.h"

namespace {

// Drives the stub through one whole extraction for each typed-text case, on an X server of its
// own. An archive is built with the case's password, then the main dialog, the question, the
// password dialog and the final message are answered in that order through xdotool. Each step
// waits for its window and points into it before sending keys. The result is judged by the stub's
// exit status and the bytes of the extracted file.
constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";

class WindowTypedTextTest : public ::testing::TestWithParam<TypedTextCase> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(x.Start(800, 600, error)) << error;
    // Must be set before the stub starts, since it takes its display from this environment;
    // xdotool is handed its own by XSession.
    setenv("DISPLAY", x.Display().c_str(), 1);
    artefacts = std::filesystem::path(VARKSTONE_ARTEFACT_DIR) / "window";
    std::filesystem::create_directories(artefacts);
  }
  void TearDown() override { setenv("DISPLAY", "", 1); }

  std::string BuildArchive(const Bytes& content) {
    WriteFileBytes(scratch.File("password"), GetParam().archivePassword);
    WriteFileBytes(scratch.File("content"), content);
    const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build",
                                        {"--legacy", "--password-file", scratch.File("password"), "--name", "setup.exe",
                                         "--no-run-command", "-o", scratch.File("archive.exe"), scratch.File("content")});
    EXPECT_EQ(build.exitCode, 0) << build.err;
    return scratch.File("archive.exe");
  }

  // Keys go to the window under the pointer (no window manager): point into it first.
  void PointInto(const XSession::Geometry& place) {
    // Half the width across and 10 pixels down: a window at 100,50 that is 400 wide gets the
    // pointer at 300,60. With --sync xdotool waits for the move, so the next keys find the right
    // window.
    x.Xdotool({"mousemove", "--sync", std::to_string(place.x + place.width / 2), std::to_string(place.y + 10)});
  }
  void Keys(const std::string& key) { EXPECT_EQ(x.Xdotool({"key", key}).exitCode, 0); }
  void Type(const std::string& text) { EXPECT_EQ(x.Xdotool({"type", "--delay", "30", text}).exitCode, 0); }
  void Keep(const std::string& name) {
    win::gdi::Surface shot;
    std::string error;
    // A failure here leaves only Keep; the calling test goes on and is marked failed.
    ASSERT_TRUE(x.Screenshot(shot, error)) << error;
    painting::WritePng(shot, (artefacts / (name + ".png")).string());
  }

  XSession x;
  ScratchDirectory scratch;
  std::filesystem::path artefacts;
};

// The destination typed replaces the one offered; the question about the new directory
// shows its name (kept as a picture to look at); the password typed opens the archive.
TEST_P(WindowTypedTextTest, PasswordAndDestinationAreTakenAsTyped) {
  const Bytes content = SampleContent(4000);
  StartedProgram stub(BuildArchive(content), {});
  const std::optional<XSession::Geometry> main = x.WaitForWindow(kMainCaption);
  ASSERT_TRUE(main.has_value()) << "no main dialog: " << stub.Finish().err;
  PointInto(*main);
  const std::string destination = scratch.File(GetParam().destination);
  Type(destination);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Keep(std::string("utf8-destination-") + GetParam().name);
  Keys("Return");

  const std::optional<XSession::Geometry> question = x.WaitForWindow("^Varkstone$");
  ASSERT_TRUE(question.has_value()) << "no question about the new directory";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Keep(std::string("utf8-question-") + GetParam().name);
  PointInto(*question);
  Keys("Return");

  const std::optional<XSession::Geometry> password = x.WaitForWindow("^Decrypt Files$");
  ASSERT_TRUE(password.has_value()) << "no password dialog";
  PointInto(*password);
  Type(GetParam().typed);
  Keys("Return");

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!FileExists(destination + "/setup.exe") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A password taken otherwise than typed leaves the stub asking again: it is ended then.
  ASSERT_TRUE(FileExists(destination + "/setup.exe")) << "the password as typed did not open the archive";
  const std::optional<XSession::Geometry> done = x.WaitForWindow("^Varkstone$");
  ASSERT_TRUE(done.has_value()) << "no final message";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  PointInto(*done);
  Keys("Return");
  const ProgramRun run = stub.Finish();
  EXPECT_EQ(run.exitCode, 0) << "the password as typed opened the archive\n" << run.err;
  EXPECT_EQ(ReadFileBytes(destination + "/setup.exe"), content);
}

// The case name becomes part of the test's name, so it must be unique and hold only characters
// gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Window, WindowTypedTextTest, ::testing::ValuesIn(TypedTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

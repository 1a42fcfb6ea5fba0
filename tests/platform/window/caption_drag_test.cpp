// The caption bar drags a dialog, with no window manager to do it, and its system menu box closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/platform/window/x_session.h"
#include "tests/support/process.h"

namespace {

constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";

// The dialog's place once it is where it is expected (polling: the stub takes the
// pointer's moves in its own time), or as it is after the timeout.
XSession::Geometry PlaceOnceAt(const XSession& x, const XSession::Geometry& before, int expectedX, int expectedY) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  XSession::Geometry now = before;
  while ((now.x != expectedX || now.y != expectedY) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    now = x.WaitForWindow(kMainCaption).value_or(before);
  }
  return now;
}

TEST(CaptionDragTest, TheCaptionDragsTheDialogAndTheSystemMenuBoxClosesIt) {
  XSession x;
  std::string error;
  ASSERT_TRUE(x.Start(800, 600, error)) << error;
  const EnvironmentSetting display("DISPLAY", x.Display().c_str());
  StartedProgram stub(ProgramDirectory() + "/varkstone-stub", {});
  const std::optional<XSession::Geometry> before = x.WaitForWindow(kMainCaption);
  ASSERT_TRUE(before.has_value()) << "no main dialog: " << stub.Finish().err;

  // Held in the middle of the caption bar, moved in steps, let go.
  const int holdX = before->x + before->width / 2, holdY = before->y + 10;
  const auto at = [](int px, int py) {
    return std::vector<std::string>{"mousemove", "--sync", std::to_string(px), std::to_string(py)};
  };
  x.Xdotool(at(holdX, holdY));
  x.Xdotool({"mousedown", "1"});
  x.Xdotool(at(holdX - 50, holdY - 40));
  x.Xdotool(at(holdX - 100, holdY - 80));
  x.Xdotool({"mouseup", "1"});
  const XSession::Geometry after = PlaceOnceAt(x, *before, before->x - 100, before->y - 80);
  EXPECT_EQ(after.x, before->x - 100);
  EXPECT_EQ(after.y, before->y - 80);

  // The box at the caption's left end closes the dialog, as Cancel would.
  x.Xdotool(at(after.x + 8, after.y + 10));
  x.Xdotool({"click", "1"});
  const ProgramRun run = stub.Finish();
  EXPECT_EQ(run.exitCode, 125) << run.err;
}

}  // namespace

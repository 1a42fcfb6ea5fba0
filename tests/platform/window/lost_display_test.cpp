// The display goes away while the stub waits in a dialog, or in the middle of a copy:
// the stub ends as a confirmed Cancel would, and leaves no half-written file.
//
// For the copy, the archive starts by itself into TEMP, where an older file of the same
// name waits; the copy is stepped (the stub stopped between short runs) until its
// temporary file is there, and the X server is ended while the stub is stopped.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/platform/window/x_session.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCancelled = 125;

bool TemporaryFileIn(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename().string().rfind("~vk", 0) == 0) return true;
  }
  return false;
}

// The process has ended (a zombie, not reaped yet) or is gone.
bool Ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t state = line.rfind(')') + 2;
  return state < line.size() && line[state] == 'Z';
}

// Ends the display under the stopped or held stub and lets it go on: it must end, with
// the status of a cancelled run and one line saying why, which names the program as it
// was started. Half a minute tells a stub that waits for ever from a slow machine.
void ExpectEndsWhenTheDisplayGoes(XSession& x, StartedProgram& stub, const std::string& program) {
  x.Stop();
  stub.LetGo();
  stub.Signal(SIGCONT);
  const auto ending = Clock::now() + std::chrono::seconds(30);
  while (!Ended(stub.pid()) && Clock::now() < ending) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool ended = Ended(stub.pid());
  if (!ended) stub.Signal(SIGKILL);
  const ProgramRun run = stub.Finish();
  EXPECT_TRUE(ended) << "the stub still runs 30 seconds after its display went";
  EXPECT_EQ(run.exitCode, kCancelled) << run.err;
  EXPECT_EQ(run.err, program + ": the display " + x.Display() + " was lost\n");
}

TEST(LostDisplayTest, TheStubEndsAsCancelledWhenTheDisplayGoesDuringTheDialogs) {
  XSession x;
  std::string error;
  ASSERT_TRUE(x.Start(640, 480, error)) << error;
  const EnvironmentSetting display("DISPLAY", x.Display().c_str());
  StartedProgram stub(ProgramDirectory() + "/varkstone-stub", {});
  ASSERT_TRUE(x.WaitForWindow("Varkstone").has_value()) << "no main dialog: " << stub.Finish().err;
  stub.Signal(SIGSTOP);
  ExpectEndsWhenTheDisplayGoes(x, stub, "varkstone-stub");
}

TEST(LostDisplayTest, TheStubEndsAsCancelledWhenTheDisplayGoesDuringTheCopy) {
  XSession x;
  std::string error;
  ASSERT_TRUE(x.Start(800, 600, error)) << error;
  ScratchDirectory scratch;
  const EnvironmentSetting display("DISPLAY", x.Display().c_str());

  WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
  WriteFileBytes(scratch.File("content"), SampleContent(24 << 20));
  const ProgramRun build =
      RunProgram(ProgramDirectory() + "/varkstone-build",
                 {"--legacy", "--password-file", scratch.File("password"), "--name", "setup.exe", "--no-compress",
                  "--no-run-command", "--auto-start", "--default-to-temp", "--no-overwrite-prompt", "-o",
                  scratch.File("archive.exe"), scratch.File("content")});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  const std::string destination = scratch.File("out");
  std::filesystem::create_directories(destination);
  const Bytes old = {'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};
  WriteFileBytes(destination + "/setup.exe", old);

  std::unique_ptr<StartedProgram> stub;
  {
    const EnvironmentSetting temp("TEMP", destination.c_str());
    stub = std::make_unique<StartedProgram>(scratch.File("archive.exe"), std::vector<std::string>{});
  }
  const std::optional<XSession::Geometry> password = x.WaitForWindow("^Decrypt Files$");
  ASSERT_TRUE(password.has_value()) << "no password dialog: " << stub->Finish().err;
  x.Xdotool(
      {"mousemove", "--sync", std::to_string(password->x + password->width / 2), std::to_string(password->y + 10)});
  x.Xdotool({"type", "--delay", "30", "secret"});
  // Enter reaches the stub stopped; it is then held as it writes into its temporary file.
  stub->Signal(SIGSTOP);
  x.Xdotool({"key", "Return"});
  ASSERT_TRUE(stub->HoldWhen([&] { return TemporaryFileIn(destination); })) << "the copy was not seen under way";

  ExpectEndsWhenTheDisplayGoes(x, *stub, "archive.exe");
  EXPECT_FALSE(TemporaryFileIn(destination)) << "the temporary file is left behind";
  EXPECT_EQ(ReadFileBytes(destination + "/setup.exe"), old) << "the older file is changed";
}

}  // namespace

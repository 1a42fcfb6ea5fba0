// The Windows stub's window under Wine on Xvfb: the main dialog shows the same pixels as
// the Linux stub's window of the same archive, and a person extracts through the windows
// with the mouse and the keys (xdotool), as on the Linux desktop. Screenshots are kept in
// the build tree's artefacts/win32.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/gdi/mul_div.h"
#include "platform/gdi/text.h"
#include "platform/user/window.h"
#include "tests/platform/painting/png_file.h"
#include "tests/platform/window/dialog_on_screen.h"
#include "tests/platform/window/x_session.h"
#include "tests/support/scratch.h"

namespace {

using screen::CountNear;
using screen::Inset;
using win::RECT;
using Clock = std::chrono::steady_clock;

constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";
constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kNavy = win::RGB(0, 0, 128);
constexpr win::COLORREF kSignBlue = win::RGB(0, 0, 255);
constexpr int kDestinationField = 20;
constexpr int kStartButton = 1;

std::string WindowsStub() { return ProgramDirectory() + "/varkstone-stub-windows-x86_64.exe"; }

// The Linux path as a Windows program under Wine names it.
std::string OnDriveZ(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(WindowsStub())) GTEST_SKIP() << "this build made no windows-x86_64 stub";
    if (std::string(VARKSTONE_WINE).empty()) GTEST_SKIP() << "no wine64 to run the Windows stub";
    EndWine();  // whatever of the prefix's Wine still runs (its making) knows no display
    std::string error;
    ASSERT_TRUE(x.Start(800, 600, error)) << error;
    setenv("DISPLAY", x.Display().c_str(), 1);
    // The places of the controls follow from the dialog font, as in the stub's window.
    ASSERT_TRUE(win::gdi::UseTrueTypeFont(error)) << error;
    artefacts = std::filesystem::path(VARKSTONE_ARTEFACT_DIR) / "win32";
    std::filesystem::create_directories(artefacts);
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    WriteFileBytes(scratch.File("content"), content);
  }
  // The prefix's Wine ends with the test, and is waited for: a Wine still ending would take
  // the next test's program in, and with it that program's windows to this test's display.
  static void EndWine() {
    if (std::string(VARKSTONE_WINESERVER).empty()) return;
    RunProgram(VARKSTONE_WINESERVER, {"-k"});
    RunProgram(VARKSTONE_WINESERVER, {"-w"});
  }
  void TearDown() override {
    EndWine();
    win::gdi::UseCellFont();
    setenv("DISPLAY", "", 1);
  }

  // The same archive for the system named (an empty name: this one).
  std::string BuildArchive(const std::string& system, const std::string& name) {
    std::vector<std::string> args = {"--password-file", scratch.File("password"), "--name", "setup.exe",
                                     "--no-run-command", "-o", scratch.File(name), scratch.File("content")};
    if (!system.empty()) args.insert(args.begin(), {"--for", system});
    const ProgramRun build = RunBuilder(args);
    EXPECT_EQ(build.exitCode, 0) << build.err;
    return scratch.File(name);
  }

  // What a stub that is not waited for any longer said.
  static ProgramRun Ended(StartedProgram& stub) {
    stub.Signal(SIGKILL);
    return stub.Finish();
  }

  std::unique_ptr<StartedProgram> StartUnderWine(const std::string& archive) {
    return std::make_unique<StartedProgram>(VARKSTONE_WINE, std::vector<std::string>{archive});
  }

  // The archive started under Wine until its main dialog shows. On a busy machine Wine's
  // X driver now and then fails to load in a Wine that has just started ("no driver could
  // be loaded"), and the program then runs without windows: such a start is tried again.
  std::unique_ptr<StartedProgram> StartShownUnderWine(const std::string& archive,
                                                      std::optional<XSession::Geometry>& place) {
    for (int attempt = 1;; ++attempt) {
      std::unique_ptr<StartedProgram> stub = StartUnderWine(archive);
      place = x.WaitForWindow(kMainCaption, std::chrono::seconds(attempt < 3 ? 20 : 60));
      if (place.has_value() || attempt == 3) return stub;
      Ended(*stub);
      EndWine();
    }
  }

  win::gdi::Surface Shot() {
    win::gdi::Surface shot;
    std::string error;
    EXPECT_TRUE(x.Screenshot(shot, error)) << error;
    return shot;
  }

  win::gdi::Surface ShotWhen(const std::function<bool(const win::gdi::Surface&)>& holds, const std::string& keepAs) {
    return screen::ShotWhen(x, holds, (artefacts / (keepAs + ".png")).string());
  }

  const Bytes content = SampleContent(20000, 3);
  XSession x;
  screen::Person person{x};
  ScratchDirectory scratch;
  std::filesystem::path artefacts;
};

// The Linux stub's main dialog is the reference: under Wine the window is at the same
// place, and every pixel is the same but those of the destination field, which shows the
// current directory in the host's form (C:\... on Linux, Z:\... under Wine).
TEST_F(Win32WindowTest, TheMainDialogShowsTheSamePixelsAsTheLinuxWindow) {
  win::gdi::Surface reference;
  std::optional<XSession::Geometry> linuxPlace;
  {
    StartedProgram stub(BuildArchive("", "archive.run"), {});
    linuxPlace = x.WaitForWindow(kMainCaption);
    ASSERT_TRUE(linuxPlace.has_value()) << "no main dialog on Linux: " << stub.Finish().err;
    const RECT caption = screen::CaptionBar(*linuxPlace);
    reference = ShotWhen([&](const auto& s) { return CountNear(s, caption, kWhite) > 100; }, "linux-main");
    stub.Signal(SIGKILL);
    stub.Finish();
  }
  // Gone, its window leaves the screen's black.
  const RECT area = screen::Area(*linuxPlace);
  ShotWhen([&](const auto& s) { return CountNear(s, area, kBlack, 0) == linuxPlace->width * linuxPlace->height; },
           "linux-gone");

  std::optional<XSession::Geometry> place;
  const std::unique_ptr<StartedProgram> stub = StartShownUnderWine(BuildArchive("windows-x86_64", "archive.exe"), place);
  ASSERT_TRUE(place.has_value()) << "no main dialog under Wine: " << Ended(*stub).err;
  EXPECT_EQ(place->x, linuxPlace->x);
  EXPECT_EQ(place->y, linuxPlace->y);
  EXPECT_EQ(place->width, linuxPlace->width);
  EXPECT_EQ(place->height, linuxPlace->height);
  const RECT field = screen::ControlOnScreen(101, kDestinationField, *place);
  const RECT whole = {0, 0, 800, 600};
  const win::gdi::Surface shot =
      ShotWhen([&](const auto& s) { return screen::CountDifferent(s, reference, whole, {field}) == 0; }, "1-main");
  EXPECT_EQ(screen::CountDifferent(shot, reference, whole, {field}), 0) << "pixels unlike the Linux window's";
  // The field's text, selected, on the highlight in both.
  EXPECT_GT(CountNear(shot, Inset(field, 2), kNavy, 0), 200);
  EXPECT_GT(CountNear(reference, Inset(field, 2), kNavy, 0), 200);
  stub->Signal(SIGKILL);
  stub->Finish();
}

// Start with the destination typed (Shift+Home selecting what was there), the question
// about the new directory answered with Enter, the password typed, and the final
// message's OK clicked: the file comes out.
TEST_F(Win32WindowTest, APersonExtractsThroughTheWindows) {
  std::optional<XSession::Geometry> main;
  const std::unique_ptr<StartedProgram> stub = StartShownUnderWine(BuildArchive("windows-x86_64", "archive.exe"), main);
  ASSERT_TRUE(main.has_value()) << "no main dialog: " << Ended(*stub).err;
  const RECT field = screen::ControlOnScreen(101, kDestinationField, *main);
  const RECT startFace = Inset(screen::ControlOnScreen(101, kStartButton, *main), 4);
  ShotWhen([&](const auto& s) { return CountNear(s, screen::CaptionBar(*main), kWhite) > 100; }, "2-main");
  person.ClickOn(field);
  person.Keys({"End", "shift+Home", "BackSpace"});
  win::gdi::Surface shot =
      ShotWhen([&](const auto& s) { return CountNear(s, startFace, kBlack) == 0; }, "3-destination-emptied");
  EXPECT_EQ(CountNear(shot, startFace, kBlack), 0) << "Start is disabled without a destination";
  const std::string destination = scratch.File("new folder");
  person.Type(OnDriveZ(destination));
  shot = ShotWhen([&](const auto& s) { return CountNear(s, startFace, kBlack) > 20; }, "4-destination-typed");
  EXPECT_GT(CountNear(shot, startFace, kBlack), 20) << "Start is enabled";
  person.ClickOn(startFace);

  const std::optional<XSession::Geometry> question = x.WaitForWindow("^Varkstone$");
  ASSERT_TRUE(question.has_value()) << "no question about the new directory";
  const RECT box = screen::Area(*question);
  shot = ShotWhen([&](const auto& s) { return CountNear(s, box, kSignBlue, 0) > 200; }, "5-create-question");
  EXPECT_GT(CountNear(shot, box, kSignBlue, 0), 200) << "the question's sign";
  person.PointInto(*question);
  person.Keys({"Return"});

  const std::optional<XSession::Geometry> password = x.WaitForWindow("^Decrypt Files$");
  ASSERT_TRUE(password.has_value()) << "no password dialog";
  person.PointInto(*password);
  person.Type("secret");
  const RECT passwordField = Inset(screen::ControlOnScreen(102, 20, *password), 2);
  shot = ShotWhen([&](const auto& s) { return CountNear(s, passwordField, kBlack) > 30; }, "6-password");
  EXPECT_GT(CountNear(shot, passwordField, kBlack), 30) << "the stars of the password";
  person.Keys({"Return"});

  const std::optional<XSession::Geometry> done = x.WaitForWindow("^Varkstone$");
  ASSERT_TRUE(done.has_value()) << "no final message";
  const RECT doneBox = screen::Area(*done);
  shot = ShotWhen([&](const auto& s) { return CountNear(s, Inset(doneBox, 8), kBlack) > 200; }, "7-done");
  EXPECT_GT(CountNear(shot, doneBox, kSignBlue, 0), 200) << "the information sign";
  const int buttonMiddle = win::MulDiv(8 + 7, win::HIWORD(win::GetDialogBaseUnits()), 8);
  person.ClickAt(done->x + done->width / 2, done->y + done->height - win::kDialogFrame - buttonMiddle);

  const ProgramRun run = stub->Finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;  // extracted, the final message acknowledged
  EXPECT_EQ(ReadFileBytes(destination + "/setup.exe"), content);
}

}  // namespace

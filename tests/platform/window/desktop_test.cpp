// The stub in a real desktop window under Xvfb, driven with xdotool as a person would, checked on screenshots.
//
// The archive is built by varkstone-build; the stub reports Windows 3.10, so the
// program's own progress bar shows the copy. Each step waits for what it needs by
// polling (a window appearing, pixels changing), never by a fixed pause alone, and the
// copy is stepped (the stub stopped between short runs) to see the bar grow. A few
// screenshots are kept in the build tree's artefacts/window.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>

#include "platform/gdi/mul_div.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"
#include "platform/user/window.h"
#include "tests/platform/painting/png_file.h"
#include "tests/platform/window/dialog_on_screen.h"
#include "tests/platform/window/x_session.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/scratch.h"

namespace {

using win::COLORREF;
using win::RECT;

constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";
constexpr COLORREF kBlack = win::RGB(0, 0, 0);
constexpr COLORREF kWhite = win::RGB(255, 255, 255);
constexpr COLORREF kNavy = win::RGB(0, 0, 128);
constexpr int kDestinationField = 20;
constexpr int kStartButton = 1;
constexpr int kProgressBar = 70;
constexpr int kBrowseButton = 30;
constexpr int kChooserTemplate = 1536;
constexpr int kDirectoryList = 1121;

using screen::CaptionBar;
using screen::ControlOnScreen;
using screen::CountNear;
using screen::Inset;

class DesktopStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(x.Start(800, 600, error)) << error;
    // The stub reads DISPLAY from this process's environment.
    setenv("DISPLAY", x.Display().c_str(), 1);
    ASSERT_TRUE(win::gdi::UseTrueTypeFont(error)) << error;
    artefacts = std::filesystem::path(VARKSTONE_ARTEFACT_DIR) / "window";
    std::filesystem::create_directories(artefacts);
  }
  void TearDown() override {
    win::gdi::UseCellFont();
    setenv("DISPLAY", "", 1);
  }

  std::string BuildArchive(const Bytes& content) {
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    WriteFileBytes(scratch.File("content"), content);
    const ProgramRun build =
        RunProgram(ProgramDirectory() + "/varkstone-build",
                   {"--legacy", "--password-file", scratch.File("password"), "--name", "setup.exe", "--no-run-command",
                    "--no-compress", "-o", scratch.File("archive.exe"), scratch.File("content")});
    EXPECT_EQ(build.exitCode, 0) << build.err;
    return scratch.File("archive.exe");
  }

  // The screen now, kept as a picture when named.
  win::gdi::Surface Shot(const std::string& keepAs = "") {
    win::gdi::Surface shot;
    std::string error;
    EXPECT_TRUE(x.Screenshot(shot, error)) << error;
    if (!keepAs.empty()) painting::WritePng(shot, (artefacts / (keepAs + ".png")).string());
    return shot;
  }

  win::gdi::Surface ShotWhen(const std::function<bool(const win::gdi::Surface&)>& holds, const std::string& keepAs) {
    return screen::ShotWhen(x, holds, (artefacts / (keepAs + ".png")).string());
  }

  void ClickAt(int px, int py) { person.ClickAt(px, py); }
  void ClickOn(const RECT& r) { person.ClickOn(r); }
  void PointInto(const XSession::Geometry& place) { person.PointInto(place); }
  void Keys(const std::vector<std::string>& keys) { person.Keys(keys); }
  void Type(const std::string& text) { person.Type(text); }

  // The progress bar's blocks along its middle row (or another): runs of the highlight colour.
  static int Blocks(const win::gdi::Surface& shot, const RECT& bar, int row = -1) {
    int blocks = 0;
    bool inBlock = false;
    const int middle = row >= 0 ? row : (bar.top + bar.bottom) / 2;
    for (int px = bar.left + 2; px < bar.right - 2; ++px) {
      const bool lit = shot.Pixel(px, middle) == kNavy;
      if (lit && !inBlock) ++blocks;
      inBlock = lit;
    }
    return blocks;
  }

  XSession x;
  screen::Person person{x};
  ScratchDirectory scratch;
  std::filesystem::path artefacts;
};

TEST_F(DesktopStubTest, APersonExtractsTheArchiveWithMouseAndKeyboard) {
  // Large enough that the copy takes many steps even where a 2 ms step runs long on a
  // loaded machine: bulk decryption copies 24 MiB in a handful of them.
  const Bytes content = SampleContent(64 << 20);
  StartedProgram stub(BuildArchive(content), {}, {"VARKSTONE_WINVER=3.10"});

  // The main dialog, its caption written in white on the caption bar.
  const std::optional<XSession::Geometry> main = x.WaitForWindow(kMainCaption);
  ASSERT_TRUE(main.has_value()) << "no main dialog: " << stub.Finish().err;
  const RECT caption = CaptionBar(*main);
  win::gdi::Surface shot = ShotWhen([&](const auto& s) { return CountNear(s, caption, kWhite) > 100; }, "1-main");
  EXPECT_GT(CountNear(shot, caption, kNavy, 0), (caption.right - caption.left) * 5) << "the caption bar";
  EXPECT_GT(CountNear(shot, caption, kWhite), 100) << "the caption's text";

  // Emptied, the destination leaves Start disabled (grey); typed, Start is enabled
  // (black text) and the default button (the double black frame).
  const RECT field = ControlOnScreen(101, kDestinationField, *main);
  const RECT start = ControlOnScreen(101, kStartButton, *main);
  const RECT startFace = Inset(start, 4);
  ClickOn(field);
  Keys({"End", "shift+Home", "BackSpace"});
  shot = ShotWhen([&](const auto& s) { return CountNear(s, startFace, kBlack) == 0; }, "2-destination-emptied");
  EXPECT_EQ(CountNear(shot, startFace, kBlack), 0) << "Start is disabled without a destination";
  const std::string destination = scratch.File("new folder");
  Type(destination);
  shot = ShotWhen([&](const auto& s) { return CountNear(s, startFace, kBlack) > 20; }, "3-destination-typed");
  EXPECT_GT(CountNear(shot, Inset(field, 2), kBlack), 100) << "the typed destination";
  EXPECT_GT(CountNear(shot, startFace, kBlack), 20) << "Start is enabled";
  EXPECT_EQ(shot.Pixel(start.left + 1, (start.top + start.bottom) / 2), kBlack) << "Start is the default button";

  // Start: the destination does not exist; the question is answered Yes with Enter.
  ClickOn(start);
  std::optional<XSession::Geometry> question = x.WaitForWindow("^Varkstone$");
  ASSERT_TRUE(question.has_value()) << "no question about the new directory";
  const RECT box = {question->x, question->y, question->x + question->width, question->y + question->height};
  shot = ShotWhen([&](const auto& s) { return CountNear(s, Inset(box, 8), kBlack) > 200; }, "4-create-question");
  EXPECT_GT(CountNear(shot, box, win::RGB(0, 0, 255), 0), 200) << "the question's sign";
  PointInto(*question);
  Keys({"Return"});

  // The password, typed and seen masked, then Enter.
  const std::optional<XSession::Geometry> password = x.WaitForWindow("^Decrypt Files$");
  ASSERT_TRUE(password.has_value()) << "no password dialog";
  PointInto(*password);
  Type("secret");
  const RECT passwordField = Inset(ControlOnScreen(102, 20, *password), 2);
  shot = ShotWhen([&](const auto& s) { return CountNear(s, passwordField, kBlack) > 30; }, "5-password");
  EXPECT_GT(CountNear(shot, passwordField, kBlack), 30) << "the stars of the password";
  // Enter reaches the stub stopped, so that the whole copy is held in steps.
  stub.Signal(SIGSTOP);
  Keys({"Return"});

  // The copy, held at every sixteenth write until the file is in place (the drawing the
  // stub sends is written too, and ends the last step): the blocks of the bar grow.
  const RECT bar = ControlOnScreen(101, kProgressBar, *main);
  const int fullBar = (bar.right - bar.left - 4) / 10;
  std::vector<int> seen;
  int writes = 0;
  const auto finished = [&] { return FileExists(destination + "/setup.exe"); };
  while (stub.HoldWhen([&] { return ++writes % 16 == 0 || finished(); }) && !finished()) {
    shot = Shot();
    const int blocks = Blocks(shot, bar);
    if (blocks > fullBar / 3 && blocks < fullBar && (seen.empty() || seen.back() <= fullBar / 3)) {
      painting::WritePng(shot, (artefacts / "6-progress.png").string());
    }
    seen.push_back(blocks);
  }
  stub.LetGo();
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "the bar never shrinks";
  std::vector<int> partial;
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(partial), [&](int b) { return b > 0 && b < fullBar; });
  partial.erase(std::unique(partial.begin(), partial.end()), partial.end());
  if (partial.size() < 2) painting::WritePng(shot, (artefacts / "6-progress-not-seen.png").string());
  std::string counts;
  for (const int blocks : seen) counts.append(" ").append(std::to_string(blocks));
  EXPECT_GE(partial.size(), 2u) << "the bar is seen part-filled, growing; blocks seen:" << counts;

  // The final message, answered with a click on OK, the only button, centred at the bottom.
  const std::optional<XSession::Geometry> done = x.WaitForWindow("^Varkstone$");
  if (!done) {
    stub.Signal(SIGKILL);
    const ProgramRun ended = stub.Finish();
    FAIL() << "no final message; the stub ended with " << ended.exitCode << ":\n" << ended.err;
  }
  const RECT doneBox = {done->x, done->y, done->x + done->width, done->y + done->height};
  shot = ShotWhen([&](const auto& s) { return CountNear(s, Inset(doneBox, 8), kBlack) > 200; }, "7-done");
  EXPECT_GT(CountNear(shot, doneBox, win::RGB(0, 0, 255), 0), 200) << "the information sign";
  const int buttonMiddle = win::MulDiv(8 + 7, win::HIWORD(win::GetDialogBaseUnits()), 8);
  ClickAt(done->x + done->width / 2, done->y + done->height - win::kDialogFrame - buttonMiddle);

  const ProgramRun run = stub.Finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(destination + "/setup.exe"), content);
}

// Under a modal dialog the main dialog's caption shows inactive (white, its text black),
// and active again once the dialog is gone; when the final message comes, the bar is
// whole, even for a file too small for the copy to report more than once or twice.
TEST_F(DesktopStubTest, TheCaptionShowsInactiveUnderAModalAndTheBarEndsWhole) {
  StartedProgram stub(BuildArchive(SampleContent(40 << 10)), {});
  const std::optional<XSession::Geometry> main = x.WaitForWindow(kMainCaption);
  ASSERT_TRUE(main.has_value()) << "no main dialog: " << stub.Finish().err;
  const RECT caption = CaptionBar(*main);
  const int captionArea = (caption.right - caption.left) * (caption.bottom - caption.top);
  ShotWhen([&](const auto& s) { return CountNear(s, caption, kNavy, 0) > captionArea / 2; }, "12-main-active");
  ClickOn(ControlOnScreen(101, kDestinationField, *main));
  Keys({"End", "shift+Home", "BackSpace"});
  Type(scratch.File("out"));
  std::filesystem::create_directories(scratch.File("out"));
  Keys({"Return"});

  const std::optional<XSession::Geometry> password = x.WaitForWindow("^Decrypt Files$");
  ASSERT_TRUE(password.has_value()) << "no password dialog";
  win::gdi::Surface shot =
      ShotWhen([&](const auto& s) { return CountNear(s, caption, kNavy, 0) == 0; }, "13-main-under-password");
  EXPECT_EQ(CountNear(shot, caption, kNavy, 0), 0) << "the main dialog's caption shows inactive";
  EXPECT_GT(CountNear(shot, caption, kWhite, 0), captionArea / 2) << "the inactive caption's white";
  EXPECT_GT(CountNear(shot, caption, kBlack), 50) << "the caption's text, in black";
  const RECT passwordCaption = CaptionBar(*password);
  EXPECT_GT(CountNear(shot, passwordCaption, kNavy, 0), (passwordCaption.right - passwordCaption.left) * 5)
      << "the password dialog's caption is the active one";
  PointInto(*password);
  Type("secret");
  Keys({"Return"});

  const std::optional<XSession::Geometry> done = x.WaitForWindow("^Varkstone$");
  ASSERT_TRUE(done.has_value()) << "no final message";
  // The message box covers the bar's middle; its lowest rows show below the box.
  const RECT bar = ControlOnScreen(101, kProgressBar, *main);
  const int fullBar = (bar.right - bar.left - 4) / 10;  // whole blocks; the last may be cut
  const int row = bar.bottom - 4;
  shot = ShotWhen([&](const auto& s) { return Blocks(s, bar, row) >= fullBar && CountNear(s, caption, kNavy, 0) == 0; },
                  "14-final-message-full-bar");
  EXPECT_GE(Blocks(shot, bar, row), fullBar) << "the whole bar under the final message";
  EXPECT_EQ(CountNear(shot, caption, kNavy, 0), 0) << "the main dialog's caption shows inactive";
  PointInto(*done);
  Keys({"Return"});
  const ProgramRun run = stub.Finish();
  EXPECT_TRUE(FileExists(scratch.File("out") + "/setup.exe")) << run.err;
}

// The rows of a list box that show text: those with black pixels, one line's height each.
int RowsWithText(const win::gdi::Surface& shot, const RECT& list) {
  const int line = win::gdi::DialogFontMetrics().height;
  int rows = 0;
  for (int top = list.top + 1; top + line <= list.bottom - 1; top += line) {
    rows += CountNear(shot, {list.left + 2, top, list.right - 20, top + line}, kBlack) > 3 ? 1 : 0;  // ".." too
  }
  return rows;
}

// A tree's Contents dialog has rows and columns enough to read many names with their
// sizes, and a line that counts them; Escape closes it, and the main dialog's caption
// is active again.
TEST_F(DesktopStubTest, ATreesContentsShowManyEntriesAndEscapeClosesThem) {
  const std::string tree = scratch.File("docs");
  std::filesystem::create_directories(tree);
  for (int i = 0; i < 30; ++i) WriteFileBytes(tree + "/report-" + std::to_string(100 + i) + ".txt", SampleContent(3000, i));
  WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
  const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build",
                                      {"--password-file", scratch.File("password"), "--show-contents", "-o",
                                       scratch.File("tree.exe"), tree});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  StartedProgram stub(scratch.File("tree.exe"), {});
  const std::optional<XSession::Geometry> main = x.WaitForWindow(kMainCaption);
  ASSERT_TRUE(main.has_value()) << "no main dialog: " << stub.Finish().err;
  const RECT caption = CaptionBar(*main);
  const int captionArea = (caption.right - caption.left) * (caption.bottom - caption.top);
  ShotWhen([&](const auto& s) { return CountNear(s, caption, kNavy, 0) > captionArea / 2; }, "15-tree-main");
  ClickOn(ControlOnScreen(101, 31, *main));
  const std::optional<XSession::Geometry> contents = x.WaitForWindow("^Contents$");
  ASSERT_TRUE(contents.has_value()) << "no Contents dialog";
  const RECT list = ControlOnScreen(106, 60, *contents);
  win::gdi::Surface shot = ShotWhen([&](const auto& s) { return RowsWithText(s, list) >= 12; }, "16-tree-contents");
  EXPECT_GE(RowsWithText(shot, list), 12) << "a dozen entries at once, and more";
  const RECT count = ControlOnScreen(106, 61, *contents);
  EXPECT_GT(CountNear(shot, count, kBlack), 100) << "the line that counts them";
  PointInto(*contents);
  Keys({"Escape"});
  shot = ShotWhen([&](const auto& s) { return CountNear(s, caption, kNavy, 0) > captionArea / 2; }, "17-tree-contents-closed");
  EXPECT_GT(CountNear(shot, caption, kNavy, 0), captionArea / 2) << "Escape closed Contents; the main dialog is active";
  stub.Signal(SIGKILL);
  stub.Finish();
}

// In the directory chooser, a notch of the wheel moves the rows by three, and a double
// click on the first row then shown enters that directory: dir02, the only one of
// forty with directories inside (five), so its list is the only one six rows long.
TEST_F(DesktopStubTest, TheChoosersListScrollsWithTheWheelAndADoubleClickEntersADirectory) {
  const std::string tree = scratch.File("tree");
  for (int i = 0; i < 40; ++i) {
    std::filesystem::create_directories(tree + "/dir" + (i < 10 ? "0" : "") + std::to_string(i));
  }
  for (int i = 0; i < 5; ++i) std::filesystem::create_directories(tree + "/dir02/inner" + std::to_string(i));
  const std::string archive = BuildArchive(SampleContent(1000));
  // The chooser opens on the stub's current directory, which it takes from us.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(tree);
  StartedProgram stub(archive, {});
  std::filesystem::current_path(before);

  const std::optional<XSession::Geometry> main = x.WaitForWindow(kMainCaption);
  ASSERT_TRUE(main.has_value()) << "no main dialog: " << stub.Finish().err;
  ShotWhen([&](const auto& s) { return CountNear(s, CaptionBar(*main), kWhite) > 100; }, "8-main-for-browse");
  ClickOn(ControlOnScreen(101, kBrowseButton, *main));
  const std::optional<XSession::Geometry> chooser = x.WaitForWindow("^Select Directory$");
  ASSERT_TRUE(chooser.has_value()) << "no chooser";
  RECT list = ControlOnScreen(kChooserTemplate, kDirectoryList, *chooser);
  win::gdi::Surface shot = ShotWhen([&](const auto& s) { return RowsWithText(s, list) >= 4; }, "9-chooser");
  const int fullRows = RowsWithText(shot, list);
  ASSERT_GE(fullRows, 4) << "the list of forty directories";

  const int x0 = (list.left + list.right) / 2 - 10;
  const int y0 = list.top + 1 + win::gdi::DialogFontMetrics().height / 2;
  EXPECT_EQ(x.Xdotool({"mousemove", "--sync", std::to_string(x0), std::to_string(y0), "click", "5"}).exitCode, 0);
  // The rows move: "..", dir00 and dir01 go up out of view.
  const win::gdi::Surface unscrolled = shot;
  shot = ShotWhen(
      [&](const auto& s) {
        for (int y = list.top; y < list.bottom; ++y) {
          for (int px = list.left; px < list.right; ++px) {
            if (s.Pixel(px, y) != unscrolled.Pixel(px, y)) return true;
          }
        }
        return false;
      },
      "10-chooser-scrolled");
  EXPECT_EQ(RowsWithText(shot, list), fullRows) << "still a full list";

  EXPECT_EQ(x.Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}).exitCode, 0);
  shot = ShotWhen([&](const auto& s) { return RowsWithText(s, list) == 6; }, "11-chooser-entered");
  EXPECT_EQ(RowsWithText(shot, list), 6) << "dir02: its parent and five directories";

  stub.Signal(SIGKILL);
  stub.Finish();
}

}  // namespace

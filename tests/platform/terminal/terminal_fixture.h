// The stub on a terminal of its own: an archive to open, and the pane that shows it.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/terminal/tmux_screen.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"
#include "tests/support/syscall_hold.h"

// What is left in a directory besides the names given.
inline std::vector<std::string> OtherEntries(const std::string& directory, const std::vector<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
  }
  return others;
}

inline constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";

class TerminalStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TmuxProgram().empty()) GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
  }

  // An archive of content, named name inside, made with the builder's options.
  std::string BuildArchive(const Bytes& content, const std::vector<std::string>& options = {"--no-run-command"},
                           const std::string& name = "setup.exe") {
    WriteFileBytes(scratch.File("content"), content);
    std::vector<std::string> args = {"--password-file", scratch.File("password"), "--name", name, "-o",
                                     scratch.File("archive.exe")};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(scratch.File("content"));
    const ProgramRun build = RunBuilder(args);
    EXPECT_EQ(build.exitCode, 0) << build.err;
    return scratch.File("archive.exe");
  }

  // Starts the archive on a terminal of that size, as a person would in the scratch
  // directory, and waits for the main dialog.
  void Open(const std::string& archive, int columns = 100, int rows = 30, const std::string& settings = "",
            bool waitForDialog = true) {
    terminal = std::make_unique<TmuxTerminal>(
        columns, rows, scratch.path(), "env -u VARKSTONE_SCRIPT TERM=xterm " + settings + " " + ShellQuoted(archive));
    if (waitForDialog) {
      ASSERT_TRUE(terminal->WaitFor(kMainCaption, screen)) << screen.Text();
      WaitUntilDrawn();
    }
  }

  // Until the pane shows text, and then until the drawing it is part of is whole (the
  // buttons of a box come after its text), so that what a test reads next is there.
  bool WaitFor(const std::string& text) {
    if (!terminal->WaitFor(text, screen)) return false;
    WaitUntilDrawn();
    return true;
  }

  // The caption comes first in a drawing; the rest follows in the same write, which the
  // pane may not have taken in yet. Two reads alike mean the drawing is complete.
  void WaitUntilDrawn() {
    std::string previous;
    terminal->WaitUntil(
        [&](const Screen& shown) {
          const bool same = shown.Text() == previous;
          previous = shown.Text();
          return same;
        },
        screen, std::chrono::seconds(2));
  }

  // From the main dialog: Start, the password "secret" (seen masked), OK. The stub's
  // process id, for holding the copy; 0 after a failure. The stub is stopped before
  // the OK reaches it, so the copy runs only as StepUntil lets it: on a loaded machine
  // a free run would take it to its end before the screen is first read.
  int StartExtraction() {
    terminal->Keys({"Enter"});
    if (!WaitFor("Password:")) {
      ADD_FAILURE() << "no password dialog\n" << screen.Text();
      return 0;
    }
    terminal->Type("secret");
    if (!WaitFor("******")) {
      ADD_FAILURE() << "the password is not shown masked\n" << screen.Text();
      return 0;
    }
    const int stub = terminal->ProgramPid();
    if (stub <= 0) {
      ADD_FAILURE() << "the stub's process is not found";
      return 0;
    }
    ::kill(stub, SIGSTOP);
    terminal->Keys({"Enter"});
    return stub;
  }

  // After the stub has ended: its exit status, the terminal's modes as it left them.
  void ExpectRestored(int exitCode) {
    ASSERT_TRUE(WaitFor("[modes shown]")) << screen.Text();
    EXPECT_TRUE(screen.Shows("[exit " + std::to_string(exitCode) + "]")) << screen.Text();
    const std::string text = screen.Text();
    for (const char* mode : {" icanon", " echo ", " icrnl", " isig", " opost"}) {
      EXPECT_NE(text.find(mode), std::string::npos) << "the terminal is left without" << mode << "\n" << text;
    }
    EXPECT_EQ(terminal->Format("#{alternate_on}"), "0\n") << "the alternate screen is left on";
    EXPECT_EQ(terminal->Format("#{cursor_flag}"), "1\n") << "the cursor is left hidden";
    EXPECT_EQ(terminal->Format("#{mouse_any_flag}"), "0\n") << "mouse reports are left on";
    EXPECT_EQ(terminal->Format("#{keypad_flag}"), "0\n") << "the keypad is left in application mode";
  }

  // The pane once tmux has taken in all that the stopped stub wrote: two reads alike. On
  // a busy machine tmux may answer a read before it has read the terminal's output.
  Screen SettledScreen() {
    Screen shown = terminal->Capture();
    for (int reads = 0; reads < 20; ++reads) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Screen again = terminal->Capture();
      if (again.Text() == shown.Text()) break;
      shown = std::move(again);
    }
    return shown;
  }

  // Lets the stopped stub run, held each time its main thread looks for input (what it
  // drew before is then all written), until the screen read there shows what shown says
  // or the stub has ended; the stub is left held until LetGo. The screen cannot run
  // ahead of the stub, and the stub cannot run past what the test waits for. With every,
  // the screen is read at every n-th look only.
  template <typename Predicate>
  void StepUntil(int stub, Predicate shown, int every = 1) {
    if (!held && !(held = hold.Seize(stub))) {
      ADD_FAILURE() << "cannot trace the stub";
      return;
    }
    int looks = 0;
    hold.RunUntil([&](const SystemCall& call) {
      if (!call.leader || !LooksForInput(call) || ++looks % every != 0) return false;
      screen = SettledScreen();
      return shown(screen);
    });
  }

  // The stub held by StepUntil runs on, untraced.
  void LetGo() {
    hold.Release();
    held = false;
  }

  SyscallHold hold;
  bool held = false;
  ScratchDirectory scratch;
  std::unique_ptr<TmuxTerminal> terminal;
  Screen screen{""};
};

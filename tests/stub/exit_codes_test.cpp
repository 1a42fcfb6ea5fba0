// The exit code of every front on every stub: what a person did in the dialogs (in a desktop
// window, on a terminal, or as a headless script plays it) ends the program with the code
// that the command line gives for the same outcome. 0 only for an extraction that completed.
//
// One table of outcomes, each with the steps of a person in terms that every front plays
// (the keys, the windows waited for) and the command line's arguments for the same
// outcome where it has one. A copy that a person cancels is held under way: the stub is
// stopped before the key that starts it, then traced until it writes the file well before
// its end, and the Escape is sent while it waits there.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/terminal/tmux_screen.h"
#include "tests/platform/window/x_session.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"
#include "tests/support/syscall_hold.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMainCaption = "Varkstone Strongbox Self-Decrypting Archive";

enum class Front { CommandLine, Headless, Terminal, Window };

const char* NameOf(Front front) {
  switch (front) {
    case Front::CommandLine: return "command line";
    case Front::Headless: return "headless";
    case Front::Terminal: return "terminal";
    case Front::Window: return "window";
  }
  return "";
}

// A person's step, as every front can play it.
enum class Act {
  Main,      // waits for the main dialog (a window's keys then go to it)
  Password,  // waits for the password dialog
  Message,   // waits for a message box: string id, showing text
  Type,      // types text into the focused field
  Enter,
  Escape,
  AltN,      // the No button's letter
  Close,     // the active window's Close
  Stop,      // stops the stub, so that the next key finds it before the copy
  HoldCopy,  // lets the stub run until its copy is well under way, and holds it there
  LetGo,     // lets the held stub run on
};

struct Step {
  Act act;
  int id = 0;
  const char* text = "";
};

enum class Archive { Plain, Large, CutShort, BadCommand };

struct Outcome {
  const char* what;
  Archive archive;
  std::vector<Step> steps;
  std::vector<std::string> commandLine;  // PASSWORD, WRONG, WORK placeholders; empty: no such outcome there
  bool fileThere;                        // the destination holds a file of the entry's name already
  int exitCode;
  bool extracted;                        // the entry's file holds the archive's content afterwards
};

const std::vector<Step> kStart = {{Act::Main}, {Act::Enter}};
const std::vector<Step> kPassword = {{Act::Password}, {Act::Type, 0, "secret"}, {Act::Enter}};

std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<Outcome> kOutcomes = {
    {"success", Archive::Plain,
     Steps({kStart, kPassword, {{Act::Message, 12, "have been decrypted"}, {Act::Enter}}}),
     {"--target", "WORK", "--password-file", "PASSWORD"}, false, 0, true},
    // Declining to try again leaves the wrong password's status, as the command line's.
    {"wrong password then cancel", Archive::Plain,
     Steps({kStart, {{Act::Password}, {Act::Type, 0, "Secret"}, {Act::Enter}},
            {{Act::Message, 5, "password you typed is incorrect"}, {Act::Escape}}}),
     {"--target", "WORK", "--password-file", "WRONG"}, false, 86, false},
    {"password dialog cancelled", Archive::Plain, Steps({kStart, {{Act::Password}, {Act::Escape}}}), {}, false, 125,
     false},
    {"cancel in the main dialog", Archive::Plain, {{Act::Main}, {Act::Escape}}, {}, false, 125, false},
    {"main dialog closed", Archive::Plain, {{Act::Main}, {Act::Close}}, {}, false, 125, false},
    {"cancel during the copy", Archive::Large,
     Steps({kStart, {{Act::Password}, {Act::Type, 0, "secret"}, {Act::Stop}, {Act::Enter}, {Act::HoldCopy},
                     {Act::Main}, {Act::Escape}, {Act::LetGo}, {Act::Message, 14, "about to cancel"}, {Act::Enter}}}),
     {}, false, 125, false},
    {"no to replacing the single entry", Archive::Plain,
     Steps({kStart, kPassword, {{Act::Message, 13, "already exists"}, {Act::AltN}}}),
     {"--target", "WORK", "--password-file", "PASSWORD", "--no-overwrite"}, true, 125, false},
    // The entry's data ends before the size its header records.
    {"archive cut short", Archive::CutShort,
     Steps({kStart, kPassword, {{Act::Message, 8, "corrupted or has an error"}, {Act::Enter}}}),
     {"--target", "WORK", "--password-file", "PASSWORD"}, false, 38, false},
    // The file is in place all the same; the command line starts the command with --exec.
    {"command that cannot start", Archive::BadCommand,
     Steps({kStart, kPassword, {{Act::Message, 10, "unable to execute"}, {Act::Enter}}}),
     {"--target", "WORK", "--password-file", "PASSWORD", "--exec"}, false, 124, true},
};

struct FrontRow {
  Front front;
  Outcome outcome;
  std::string what;
};

void PrintTo(const FrontRow& row, std::ostream* out) { *out << row.what; }

std::vector<FrontRow> Rows() {
  std::vector<FrontRow> rows;
  for (Front front : {Front::CommandLine, Front::Headless, Front::Terminal, Front::Window}) {
    for (const Outcome& outcome : kOutcomes) {
      rows.push_back({front, outcome, std::string(NameOf(front)) + " " + outcome.what});
    }
  }
  return rows;
}

const Bytes kContent = SampleContent(100000, 11);
constexpr std::size_t kLargeSize = 24 << 20;

class ExitCodeTest : public ::testing::TestWithParam<StubRow<FrontRow>> {
 protected:
  const StubRunner& runner() const { return *std::get<0>(GetParam()); }
  const FrontRow& row() const { return std::get<1>(GetParam()); }
  const Outcome& outcome() const { return row().outcome; }

  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    const Front front = row().front;
    if (front == Front::CommandLine && outcome().commandLine.empty()) {
      GTEST_SKIP() << "the command line has no such outcome";
    }
    if (front == Front::Terminal && runner().IsWindows()) GTEST_SKIP() << "the Windows stub has no terminal front";
    if (front == Front::Terminal && TmuxProgram().empty()) GTEST_SKIP() << "tmux is not installed";
    if (front == Front::Terminal && HasStep(Act::Close)) GTEST_SKIP() << "a terminal's dialogs have no Close";
    // Traced under way, a Wine now and then ends by itself (status 1) before the Escape
    // reaches it; its script meets the copy all the same.
    if (front == Front::Window && HasStep(Act::HoldCopy) && runner().IsWindows()) {
      GTEST_SKIP() << "a Wine held at a system call does not always run on";
    }
    fs::create_directory(Work());
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    WriteFileBytes(scratch.File("wrong"), Bytes{'S', 'e', 'c', 'r', 'e', 't', '\n'});
    content_ = outcome().archive == Archive::Large ? SampleContent(kLargeSize, 12) : kContent;
    ASSERT_TRUE(Build());
    if (outcome().fileThere) WriteFileBytes(Work() + "/setup.exe", kOld);
  }

  bool HasStep(Act act) const {
    for (const Step& step : outcome().steps) {
      if (step.act == act) return true;
    }
    return false;
  }

  std::string Work() const { return scratch.File("work"); }
  std::string ArchivePath() const { return scratch.File("archive.exe"); }

  bool Build() {
    WriteFileBytes(scratch.File("content"), content_);
    std::vector<std::string> args = runner().ForSystem();
    args.insert(args.end(), {"--legacy", "--quiet", "--password-file", scratch.File("password"), "--name", "setup.exe",
                             "-o", ArchivePath()});
    if (outcome().archive == Archive::Large) args.push_back("--no-compress");
    if (outcome().archive == Archive::BadCommand) {
      args.insert(args.end(), {"--run-command", "--command", "no-such-program-anywhere"});
    } else {
      args.push_back("--no-run-command");
    }
    args.push_back(scratch.File("content"));
    const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build", args);
    EXPECT_EQ(build.exitCode, 0) << build.err;
    if (outcome().archive == Archive::CutShort) ChangeRecordedFileSize(ArchivePath(), 100);
    fs::permissions(ArchivePath(), fs::perms::owner_all);
    return build.exitCode == 0;
  }

  // Each front's run, its exit code.
  int CommandLine();
  int Headless();
  int Terminal();
  int Window();

  ScratchDirectory scratch;
  Bytes content_;
  const Bytes kOld = {'o', 'l', 'd', '\n'};
};

// Runs program from dir, and returns to this one afterwards.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(saved_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path saved_;
};

int ExitCodeTest::CommandLine() {
  std::vector<std::string> args;
  for (std::string arg : outcome().commandLine) {
    if (arg == "WORK") arg = runner().HostPath(Work());
    if (arg == "PASSWORD") arg = runner().HostPath(scratch.File("password"));
    if (arg == "WRONG") arg = runner().HostPath(scratch.File("wrong"));
    args.push_back(arg);
  }
  return runner().Run(ArchivePath(), args).exitCode;
}

int ExitCodeTest::Headless() {
  std::string script;
  for (const Step& step : outcome().steps) {
    switch (step.act) {
      case Act::Main: script += "wait dialog 101\n"; break;
      case Act::Password: script += "wait dialog 102\n"; break;
      case Act::Message: script += "wait message " + std::to_string(step.id) + "\n"; break;
      case Act::Type: script += std::string("type 20 ") + step.text + "\n"; break;
      case Act::Enter: script += "key enter\n"; break;
      case Act::Escape: script += "key escape\n"; break;
      case Act::AltN: script += "key alt-n\n"; break;
      case Act::Close: script += "close\n"; break;
      // A script's next step runs at the copy's first look for input: it needs no hold.
      case Act::Stop:
      case Act::HoldCopy:
      case Act::LetGo: break;
    }
  }
  WriteFileBytes(scratch.File("script"), Bytes(script.begin(), script.end()));
  const InDirectory in(Work());
  const ProgramRun run = runner().Run(ArchivePath(), {}, {"VARKSTONE_SCRIPT=" + runner().HostPath(scratch.File("script"))});
  EXPECT_NE(run.exitCode, 99) << "the script was not played through\n" << run.err;
  return run.exitCode;
}

int ExitCodeTest::Terminal() {
  std::string command = "env -u VARKSTONE_SCRIPT TERM=xterm";
  for (const std::string& word : runner().CommandFor(ArchivePath(), {})) command += " " + ShellQuoted(word);
  TmuxTerminal terminal(100, 30, Work(), command);
  Screen screen("");
  // A box is read once drawn whole: two reads alike.
  const auto waitFor = [&](const std::string& text) {
    if (!terminal.WaitFor(text, screen)) return false;
    std::string previous;
    terminal.WaitUntil([&](const Screen& s) { return std::exchange(previous, s.Text()) == s.Text(); }, screen,
                       std::chrono::seconds(2));
    return true;
  };
  SyscallHold hold;
  int stub = 0;
  for (const Step& step : outcome().steps) {
    switch (step.act) {
      case Act::Main:
        // Under a message the main dialog stays drawn: only the first wait is one.
        if (&step == &outcome().steps.front()) {
          EXPECT_TRUE(waitFor(kMainCaption)) << screen.Text();
        }
        break;
      case Act::Password: EXPECT_TRUE(waitFor("Password:")) << screen.Text(); break;
      case Act::Message: EXPECT_TRUE(waitFor(step.text)) << screen.Text(); break;
      case Act::Type: terminal.Type(step.text); break;
      case Act::Enter: terminal.Keys({"Enter"}); break;
      case Act::Escape: terminal.Keys({"Escape"}); break;
      case Act::AltN: terminal.Keys({"M-n"}); break;
      case Act::Close: break;
      case Act::Stop:
        // Typed text is echoed as stars once read: the stub has it before it stops.
        EXPECT_TRUE(waitFor("******")) << screen.Text();
        stub = terminal.ProgramPid();
        EXPECT_GT(stub, 0);
        ::kill(stub, SIGSTOP);
        break;
      case Act::HoldCopy:
        EXPECT_TRUE(hold.Seize(stub));
        EXPECT_TRUE(hold.RunUntil([&](const SystemCall& call) { return IsWrite(call) && CopyWellUnderWay(Work(), kLargeSize); }))
            << "never caught the copy under way";
        break;
      case Act::LetGo: hold.Release(); break;
    }
  }
  EXPECT_TRUE(waitFor("[modes shown]")) << screen.Text();
  const std::string text = screen.Text();
  const std::size_t at = text.find("[exit ");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
}

int ExitCodeTest::Window() {
  XSession x;
  std::string error;
  if (!x.Start(800, 600, error)) {
    ADD_FAILURE() << error;
    return -1;
  }
  const std::string wineserver = VARKSTONE_WINESERVER;
  // The prefix's Wine ends before and after: a Wine still running shows its windows on the
  // display it started with.
  const auto endWine = [&] {
    if (!runner().IsWindows() || wineserver.empty()) return;
    RunProgram(wineserver, {"-k"});
    RunProgram(wineserver, {"-w"});
  };
  endWine();
  ::setenv("DISPLAY", x.Display().c_str(), 1);
  // On a busy machine Wine's X driver now and then fails to load in a Wine that has just
  // started, and the program then runs without windows: such a start is tried again.
  std::unique_ptr<StartedProgram> stub;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    {
      const InDirectory in(Work());
      std::vector<std::string> command = runner().CommandFor(ArchivePath(), {});
      const std::string program = command.front();
      command.erase(command.begin());
      stub = std::make_unique<StartedProgram>(program, command, std::vector<std::string>{"VARKSTONE_SCRIPT="});
    }
    if (!runner().IsWindows() || x.WaitForWindow(kMainCaption, std::chrono::seconds(20)) || attempt == 3) break;
    stub->Signal(SIGKILL);
    stub->Finish();
    endWine();
  }
  std::optional<XSession::Geometry> place;
  const auto waitFor = [&](const std::string& caption) {
    place = x.WaitForWindow(caption);
    EXPECT_TRUE(place.has_value()) << "no window " << caption;
    // Keys go to the window under the pointer: there is no window manager.
    if (place) x.Xdotool({"mousemove", "--sync", std::to_string(place->x + place->width / 2), std::to_string(place->y + 10)});
  };
  const auto keys = [&](const std::string& key) { EXPECT_EQ(x.Xdotool({"key", "--delay", "30", key}).exitCode, 0); };
  SyscallHold hold;
  for (const Step& step : outcome().steps) {
    switch (step.act) {
      case Act::Main: waitFor(kMainCaption); break;
      case Act::Password: waitFor("^Decrypt Files$"); break;
      case Act::Message: waitFor("^Varkstone$"); break;
      case Act::Type: EXPECT_EQ(x.Xdotool({"type", "--delay", "30", step.text}).exitCode, 0); break;
      case Act::Enter: keys("Return"); break;
      case Act::Escape: keys("Escape"); break;
      case Act::AltN: keys("alt+n"); break;
      case Act::Close:
        // The box at the caption's left end, in both drivers.
        if (place) {
          x.Xdotool({"mousemove", "--sync", std::to_string(place->x + 8), std::to_string(place->y + 10), "click", "1"});
        }
        break;
      case Act::Stop: stub->Signal(SIGSTOP); break;
      case Act::HoldCopy:
        EXPECT_TRUE(hold.Seize(stub->pid()));
        EXPECT_TRUE(hold.RunUntil([&](const SystemCall& call) { return IsWrite(call) && CopyWellUnderWay(Work(), kLargeSize); }))
            << "never caught the copy under way";
        break;
      case Act::LetGo: hold.Release(); break;
    }
  }
  // A step that failed leaves the stub waiting for a person who will not come.
  if (HasFailure()) stub->Signal(SIGKILL);
  const ProgramRun run = stub->Finish();
  ::setenv("DISPLAY", "", 1);
  endWine();
  return run.exitCode;
}

TEST_P(ExitCodeTest, IsTheOutcomesOwnOnEveryFront) {
  int exitCode = -1;
  switch (row().front) {
    case Front::CommandLine: exitCode = CommandLine(); break;
    case Front::Headless: exitCode = Headless(); break;
    case Front::Terminal: exitCode = Terminal(); break;
    case Front::Window: exitCode = Window(); break;
  }
  EXPECT_EQ(exitCode, outcome().exitCode);
  const std::string file = Work() + "/setup.exe";
  if (outcome().extracted) {
    EXPECT_TRUE(FileExists(file) && ReadFileBytes(file) == content_) << "the file is not in place";
  } else if (outcome().fileThere) {
    EXPECT_EQ(ReadFileBytes(file), kOld) << "the file kept was changed";
  } else {
    EXPECT_FALSE(FileExists(file)) << "a file is left";
  }
}

VARKSTONE_FOR_EVERY_STUB(ExitCodeTest, ::testing::ValuesIn(Rows()), kRowName);

}  // namespace

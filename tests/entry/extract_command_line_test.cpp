// The stub's command line extracting: destinations, passwords, existing files, the command, usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"
#include "tests/support/stub_runner.h"

namespace {

namespace fs = std::filesystem;

const char* const kScript = "#!/bin/sh\ntouch marker\n";

class ExtractCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    content = SampleContent(300000, 7);
    WriteFileBytes(scratch.File("setup.exe"), content);
    WriteFileBytes(scratch.File("password"), Bytes{'k', 'e', 'y', '\n'});
    WriteFileBytes(scratch.File("wrong"), Bytes{'K', 'e', 'y', '\n'});
    Build({scratch.File("setup.exe")});
  }
  // Builds Archive() from the builder's arguments, with the password file.
  void Build(std::vector<std::string> args) {
    args.insert(args.begin(), {"--password-file", scratch.File("password"), "-o", Archive()});
    const std::vector<std::string> system = runner().ForSystem();
    args.insert(args.begin(), system.begin(), system.end());
    const ProgramRun build = RunBuilder(args);
    ASSERT_EQ(build.exitCode, 0) << build.err;
  }
  // An archive holding a script that leaves a marker file where it runs, configured to
  // start it or not.
  void BuildScriptArchive(const char* runFlag = "--run-command") {
    WriteFileBytes(scratch.File("run.sh"), Bytes(kScript, kScript + std::strlen(kScript)));
    ::chmod(scratch.File("run.sh").c_str(), 0755);  // as it is extracted
    Build({runFlag, "--command", "run.sh", scratch.File("run.sh")});
  }
  // The stub the tables run; the other tests run this machine's.
  virtual const StubRunner& runner() const { return StubRunner::Native(); }
  std::string Archive() const { return scratch.File("sample.exe"); }
  std::string Out(const std::string& name = "") const { return scratch.File("out") + (name.empty() ? "" : "/" + name); }
  // A path as the stub names it.
  std::string Host(const std::string& path) const { return runner().HostPath(path); }
  // A command the stub starts has ended too when this returns, so its marker is final.
  ProgramRun Extract(std::vector<std::string> args, const std::vector<std::string>& environment = {}) {
    args.push_back(Host(Archive()));
    return runner().Run(runner().Stub(), args, environment, Descendants::Awaited);
  }
  ProgramRun ExtractWithPassword(std::vector<std::string> args) {
    args.insert(args.end(), {"--password-file", Host(scratch.File("password"))});
    return Extract(args);
  }
  void PlantExisting() {
    fs::create_directories(Out());
    WriteFileBytes(Out("setup.exe"), Bytes{'o', 'l', 'd'});
  }
  ScratchDirectory scratch;
  Bytes content;
};

// A test or table of this file run by every stub: its runner is the parameter, or a
// row's first half.
class ExtractEveryStubTest : public ExtractCommandLineTest, public ::testing::WithParamInterface<const StubRunner*> {
 protected:
  const StubRunner& runner() const override { return *GetParam(); }
};

template <typename Row>
using ExtractTableTest = EveryStubTable<ExtractCommandLineTest, Row>;

TEST_F(ExtractCommandLineTest, ExtractsIntoNewNestedAndExistingDirectory) {
  const std::string nested = Out("a/b/c");
  ProgramRun run = ExtractWithPassword({"--target", nested});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "setup.exe extracted into " + nested + "/\nThe file(s) have been decrypted.\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFileBytes(nested + "/setup.exe"), content);

  run = ExtractWithPassword({"--quiet", "--target", Out()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "") << "quiet on success";
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content);
}

TEST_F(ExtractCommandLineTest, ExtractIntoCurrentDirectoryAndIntoTempWhenConfigured) {
  fs::create_directories(Out("here"));
  const ProgramRun run = RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" --extract --password-file ../../password",
                                                "sh", Out("here"), Archive()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(Out("here/setup.exe")), content);

  Build({"--default-to-temp", scratch.File("setup.exe")});
  fs::create_directories(Out("temp"));
  const ProgramRun temp = Extract({"--extract"}, {"TEMP=" + Out("temp"), "VARKSTONE_PASSWORD=key"});
  ASSERT_EQ(temp.exitCode, 0) << temp.err;
  EXPECT_EQ(ReadFileBytes(Out("temp/setup.exe")), content);
}

TEST_F(ExtractCommandLineTest, TargetThatIsAFileIsRefused) {
  WriteFileBytes(Out(), Bytes{'x'});
  const ProgramRun run = ExtractWithPassword({"--target", Out()});
  EXPECT_EQ(run.exitCode, 127);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
}

// A run that fails takes back the directories it made for --target, and only those:
// what was there before stays, with what it holds. The run is inside them then, which
// Windows would not let a directory be removed from.
TEST_P(ExtractEveryStubTest, AFailedRunLeavesNoDirectoryItMade) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "below a directory that was there" : "nothing there before");
    if (existed) {
      fs::create_directories(Out("a"));
      WriteFileBytes(Out("a/keep"), Bytes{1});
    }
    const ProgramRun run = Extract({"--target", Host(Out("a/b/c")), "--password-file", Host(scratch.File("wrong"))});
    EXPECT_EQ(run.exitCode, 86) << run.err;
    EXPECT_EQ(fs::exists(Out()), existed);
    if (existed) {
      EXPECT_TRUE(fs::exists(Out("a/keep")));
      EXPECT_FALSE(fs::exists(Out("a/b")));
    }
    fs::remove_all(Out());
  }
}

// A --target longer than a path is refused whole, with the message for 127; cut short
// it would name (and make) a directory nobody asked for.
TEST_F(ExtractCommandLineTest, ATargetLongerThanAPathIsRefusedWhole) {
  const std::string target = Out(std::string(300, 'x'));
  const ProgramRun run = ExtractWithPassword({"--target", target});
  EXPECT_EQ(run.exitCode, 127);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find("could not be created"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Out()));
}

struct OverwriteCase {
  const char* what;
  std::vector<std::string> options;
  int exitCode;
  bool replaced;
  const char* said;  // on stderr; empty for nothing
};

class ExtractOverwriteTest : public ExtractTableTest<OverwriteCase> {};

TEST_P(ExtractOverwriteTest, DecidesAboutTheExistingFile) {
  PlantExisting();
  std::vector<std::string> args = row().options;
  args.insert(args.end(), {"--target", Host(Out())});
  const ProgramRun run = ExtractWithPassword(args);
  EXPECT_EQ(run.exitCode, row().exitCode) << run.err;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), row().replaced ? content : (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), 1) << "no temporary file left";
  if (*row().said == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(row().said), std::string::npos) << run.err;
  }
}

VARKSTONE_FOR_EVERY_STUB(
    ExtractOverwriteTest,
    ::testing::Values(OverwriteCase{"yes replaces", {"--yes"}, 0, true, ""},
                      OverwriteCase{"no overwrite keeps", {"--no-overwrite"}, 125, false, ""},
                      OverwriteCase{"neither without terminal keeps and fails", {}, 125, false,
                                    "setup.exe already exists and was kept; use --yes"}),
    kRowName);

TEST_F(ExtractCommandLineTest, ArchiveOverwritePromptFlagReplacesUnlessTold) {
  Build({"--no-overwrite-prompt", scratch.File("setup.exe")});
  PlantExisting();
  EXPECT_EQ(ExtractWithPassword({"--no-overwrite", "--target", Out()}).exitCode, 125);
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(ExtractWithPassword({"--target", Out()}).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content);
}

// A damaged content, an archive cut short and a stub that carries none: the status and
// its message, and nothing in the destination.
TEST_P(ExtractEveryStubTest, DamagedOrMissingArchiveGivesItsStatus) {
  Bytes cut = ReadFileBytes(Archive());
  // The trailer's offset then leads past the end of the file, however large the stub
  // is (a sanitized one is larger than a smaller flip would reach back).
  Bytes flipped = cut;
  flipped.back() ^= 0x80;
  WriteFileBytes(scratch.File("flipped.exe"), flipped);
  cut.resize(cut.size() - 1000);
  WriteFileBytes(scratch.File("cut.exe"), cut);
  Bytes payload = ReadFileBytes(Archive());
  payload[payload.size() - 50000] ^= 0x40;  // in the compressed content, before the records
  WriteFileBytes(scratch.File("payload.exe"), payload);
  const struct {
    std::string archive;
    int status;
    const char* said;
  } cases[] = {{scratch.File("flipped.exe"), 38, "The archive file is corrupted or has an error."},
               {scratch.File("cut.exe"), 126, "The archive file is corrupted or has an error."},
               {scratch.File("payload.exe"), 253, "A file error occured during decryption."},
               {runner().Stub(), 126, "The archive file is corrupted or has an error."}};
  for (const auto& failure : cases) {
    const ProgramRun run = runner().Run(runner().Stub(), {"--target", Host(Out()), "--password-file",
                                                          Host(scratch.File("password")), Host(failure.archive)});
    EXPECT_EQ(run.exitCode, failure.status) << failure.archive;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(failure.said), std::string::npos) << run.err;
    EXPECT_TRUE(!fs::exists(Out()) || fs::is_empty(Out())) << failure.archive;
  }
}

TEST_P(ExtractEveryStubTest, WrongPasswordFromFileOrEnvironmentFailsOnce) {
  const std::string said = "The password you typed is incorrect.";
  for (const ProgramRun& run : {Extract({"--target", Host(Out()), "--password-file", Host(scratch.File("wrong"))}),
                                Extract({"--target", Host(Out())}, {"VARKSTONE_PASSWORD=kex"})}) {
    EXPECT_EQ(run.exitCode, 86);
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Out("setup.exe")));
    EXPECT_TRUE(!fs::exists(Out()) || fs::is_empty(Out())) << "no temporary file left";
  }
}

// An empty VARKSTONE_PASSWORD is no password: with no terminal to ask on, the run says
// there is none rather than trying the empty one. Quiet, a check says only its problem.
TEST_P(ExtractEveryStubTest, AnEmptyPasswordVariableIsNone) {
  const ProgramRun run = Extract({"--target", Host(Out())}, {"VARKSTONE_PASSWORD="});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("no password"), std::string::npos) << run.err;
  const ProgramRun check = Extract({"--check", "--quiet"}, {"VARKSTONE_PASSWORD=kex"});
  EXPECT_EQ(check.exitCode, 86);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.ErrLines(), 1) << check.err;
  EXPECT_FALSE(fs::exists(Out()));
}

// --exec waits for the command and ends with its status: a command that fails is named
// with its status, one that succeeds ends as the extraction does. The commands are the
// host's own shell (cmd under Wine), so that each stub runs them alike.
TEST_P(ExtractEveryStubTest, ExecWaitsAndEndsWithTheCommandsStatus) {
  const std::string shell = runner().IsWindows() ? "cmd.exe /c " : "/bin/sh -c ";
  const struct {
    std::string command;
    int status;
  } cases[] = {{shell + "\"exit 3\"", 3}, {shell + "\"exit 0\"", 0}, {shell + "\"exit 200\"", 200}};
  for (const auto& c : cases) {
    Build({"--run-command", "--command", c.command, scratch.File("setup.exe")});
    fs::remove_all(Out());
    const ProgramRun run = ExtractWithPassword({"--exec", "--yes", "--target", Host(Out())});
    EXPECT_EQ(run.exitCode, c.status) << c.command << "\n" << run.err;
    EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content) << "the file stays";
    if (c.status == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_NE(run.out.find("The file(s) have been decrypted."), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.ErrLines(), 1) << run.err;
      EXPECT_NE(run.err.find("exited with status " + std::to_string(c.status)), std::string::npos) << run.err;
    }
  }
}

VARKSTONE_RUN_BY_EVERY_STUB(ExtractEveryStubTest);

TEST_F(ExtractCommandLineTest, WithoutPasswordOrTerminalSaysSo) {
  const ProgramRun run = Extract({"--target", Out()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no password"), std::string::npos) << run.err;
}

TEST_F(ExtractCommandLineTest, PromptAsksAgainAfterWrongPassword) {
  // The second prompt follows the wrong password's message.
  const ProgramRun run =
      RunOnTerminal(Archive(), {"--noexec", "--target", Out()}, {{"Password: ", "kex"}, {"is incorrect.\r\nPassword: ", "key"}});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content);
}

TEST_F(ExtractCommandLineTest, ThirdWrongPasswordAtThePromptEndsTheRun) {
  const ProgramRun run = RunOnTerminal(Archive(), {"--noexec", "--target", Out()},
                                       {{"Password: ", "kex"}, {"Password: ", "kez"}, {"Password: ", "kew"}});
  EXPECT_EQ(run.exitCode, 86) << run.out;
  const std::string afterLast = run.out.substr(run.out.rfind("<typed>"));
  EXPECT_EQ(afterLast.find("Password: "), std::string::npos) << "no fourth prompt\n" << run.out;
  EXPECT_NE(afterLast.find("The password you typed is incorrect."), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(Out("setup.exe")));
}

// Ctrl-C typed at either question ends the run as a Cancel does, with nothing written.
TEST_F(ExtractCommandLineTest, CtrlCAtAPromptCancels) {
  PlantExisting();
  const std::string ctrlC = "\x03";
  ProgramRun run = RunOnTerminal(Archive(), {"--noexec", "--target", Out()}, {{"Password: ", ctrlC}});
  EXPECT_EQ(run.exitCode, 125) << run.out;
  EXPECT_EQ(run.out.find("no password"), std::string::npos) << run.out;
  run = RunOnTerminal(Archive(), {"--noexec", "--target", Out(), "--password-file", scratch.File("password")},
                      {{"[y/n]", ctrlC}});
  EXPECT_EQ(run.exitCode, 125) << run.out;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), (Bytes{'o', 'l', 'd'}));
}

// A person at the terminal sees the bar on stderr; a script reading stderr does not.
TEST_F(ExtractCommandLineTest, ProgressLineOnlyOnATerminal) {
  ProgramRun run = RunOnTerminal(Archive(), {"--noexec", "--target", Out(), "--password-file", scratch.File("password")}, {});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::size_t last = run.out.rfind("\r[");
  ASSERT_NE(last, std::string::npos) << run.out;
  const std::string finalLine = run.out.substr(last + 1, run.out.find('\n', last) - last - 1);
  EXPECT_NE(finalLine.find("] 100%  293.0 KiB of 293.0 KiB"), std::string::npos) << finalLine;
  EXPECT_NE(run.out.find("The file(s) have been decrypted.", last), std::string::npos) << "the message follows the line";

  run = RunOnTerminal(Archive(), {"--quiet", "--yes", "--noexec", "--target", Out(), "--password-file", scratch.File("password")}, {});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("%"), std::string::npos) << "--quiet shows no progress\n" << run.out;

  run = ExtractWithPassword({"--yes", "--target", Out()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(directory)) names.push_back(item.path().filename().string());
  return names;
}

// The stub is held as it writes into its temporary file, then signalled while the
// copy is not over. Ctrl-C and its kin are a Cancel; every other
// signal that ends a process ends the stub as it would any program, its temporary file
// deleted first.
int ExitCodeAfter(int signal) {
  return signal == SIGINT || signal == SIGTERM || signal == SIGHUP ? 125 : 128 + signal;
}

class SignalDuringTheCopyTest : public ExtractCommandLineTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(SignalDuringTheCopyTest, LeavesTheOldFileAsItWas) {
  content = SampleContent(24 << 20, 3);
  WriteFileBytes(scratch.File("setup.exe"), content);
  Build({"--no-compress", scratch.File("setup.exe")});
  PlantExisting();
  StartedProgram stub(ProgramDirectory() + "/varkstone-stub",
                      {"--yes", "--noexec", "--target", Out(), "--password-file", scratch.File("password"), Archive()},
                      {}, Descendants::Ignored, Begin::Stopped);
  const bool copying = stub.HoldWhen([&] { return CopyWellUnderWay(Out(), content.size()); });
  stub.Signal(GetParam().signal);
  stub.LetGo();
  const ProgramRun run = stub.Finish();
  ASSERT_TRUE(copying) << "never caught the copy under way";
  EXPECT_EQ(run.exitCode, ExitCodeAfter(GetParam().signal)) << run.err;
  EXPECT_EQ(run.err, "") << "neither a Cancel nor a signal has a message";
  EXPECT_EQ(Entries(Out()), std::vector<std::string>{"setup.exe"}) << "no temporary file is left";
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), (Bytes{'o', 'l', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTheCopyTest, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractCommandLineTest, TerminalAnswersTheOverwriteQuestion) {
  PlantExisting();
  const std::string question = "already exists in the destination directory";
  ProgramRun run = RunOnTerminal(Archive(), {"--noexec", "--target", Out(), "--password-file", scratch.File("password")},
                                 {{question, "n"}});
  EXPECT_EQ(run.exitCode, 125) << run.out;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), (Bytes{'o', 'l', 'd'}));
  run = RunOnTerminal(Archive(), {"--noexec", "--target", Out(), "--password-file", scratch.File("password")},
                      {{question, "maybe"}, {"[y/n]", "y"}});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content);
}

// Each run returns once whatever the stub started has ended, so a marker that is not
// there then was never written: the command did not start.
TEST_F(ExtractCommandLineTest, ExecAndNoexecDecideOnTheCommand) {
  BuildScriptArchive();
  ProgramRun run = ExtractWithPassword({"--target", Out("plain")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(Out("plain/run.sh")));
  EXPECT_FALSE(fs::exists(Out("plain/marker"))) << "no terminal: not started by default";

  run = ExtractWithPassword({"--exec", "--target", Out("exec")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "run.sh extracted into " + Out("exec") + "/\nStarting: run.sh\nThe file(s) have been decrypted.\n");
  EXPECT_TRUE(fs::exists(Out("exec/marker")));

  run = RunOnTerminal(Archive(), {"--noexec", "--target", Out("noexec"), "--password-file", scratch.File("password")},
                      {}, Descendants::Awaited);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_FALSE(fs::exists(Out("noexec/marker")));

  // --exec starts only what the archive says to start.
  BuildScriptArchive("--no-run-command");
  run = ExtractWithPassword({"--exec", "--target", Out("unflagged")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(Out("unflagged/marker")));
}

// --run-command keeps the stub's own command, setup.exe, which here is data, not a
// program: on a terminal the archive's flag holds and the start is tried; elsewhere
// only with --exec.
TEST_F(ExtractCommandLineTest, CommandThatCannotStartIs124) {
  Build({"--run-command", scratch.File("setup.exe")});
  const std::string said = "unable to execute an embedded command";
  ProgramRun run = ExtractWithPassword({"--exec", "--target", Out()});
  EXPECT_EQ(run.exitCode, 124);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content);

  run = RunOnTerminal(Archive(), {"--yes", "--target", Out(), "--password-file", scratch.File("password")}, {});
  EXPECT_EQ(run.exitCode, 124) << run.out;
  EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
}

// An archive built without --command starts nothing, even with --exec, though a
// program named setup.exe (the shipped stub's command) is there to be started.
TEST_F(ExtractCommandLineTest, AnArchiveBuiltWithoutACommandStartsNone) {
  WriteFileBytes(scratch.File("setup.exe"), Bytes(kScript, kScript + std::strlen(kScript)));
  ::chmod(scratch.File("setup.exe").c_str(), 0755);
  Build({scratch.File("setup.exe")});
  const ProgramRun info = RunProgram(Archive(), {"--info"});
  EXPECT_NE(info.out.find("Flags:   0x0008 ShowContents\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Command: \n"), std::string::npos) << info.out;
  const ProgramRun run = ExtractWithPassword({"--exec", "--target", Out()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "setup.exe extracted into " + Out() + "/\nThe file(s) have been decrypted.\n") << "no Starting: line";
  EXPECT_NE(fs::status(Out("setup.exe")).permissions() & fs::perms::owner_exec, fs::perms::none)
      << "a program was there to be started";
}

// The password reached the stub through the environment; the command it starts gets
// the environment without it.
TEST_F(ExtractCommandLineTest, TheStartedCommandDoesNotSeeThePassword) {
  const char* const dump = "#!/bin/sh\nenv > env.part && mv env.part env.txt\n";
  WriteFileBytes(scratch.File("run.sh"), Bytes(dump, dump + std::strlen(dump)));
  ::chmod(scratch.File("run.sh").c_str(), 0755);
  Build({"--command", "run.sh", scratch.File("run.sh")});
  const ProgramRun run = Extract({"--exec", "--target", Out()}, {"VARKSTONE_PASSWORD=key"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "run.sh extracted into " + Out() + "/\nStarting: run.sh\nThe file(s) have been decrypted.\n");
  ASSERT_TRUE(fs::exists(Out("env.txt"))) << "the run waits for what it started";
  const Bytes seen = ReadFileBytes(Out("env.txt"));
  const std::string environment(seen.begin(), seen.end());
  EXPECT_NE(environment.find("PATH="), std::string::npos) << environment;
  EXPECT_EQ(environment.find("VARKSTONE_PASSWORD"), std::string::npos) << environment;
}

// Run as the archive (sample.exe), the program names itself so; -h, --target=DIR and
// --password-file=PATH are the forms people type too.
TEST_F(ExtractCommandLineTest, VersionAndHelpSayWhatTheyShould) {
  ProgramRun run = Extract({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("varkstone-stub ", 0), 0u) << run.out;
  run = RunProgram(Archive(), {"--version"});
  EXPECT_EQ(run.out.rfind("sample.exe ", 0), 0u) << run.out;
  for (const char* help : {"--help", "-h"}) {
    run = RunProgram(Archive(), {help});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"sample.exe --list", "--target DIR", "--extract", "--yes", "--no-overwrite", "--exec",
                               "--noexec", "--quiet"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
  }
  run = RunProgram(Archive(), {"--target=" + Out(), "--password-file=" + scratch.File("password")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content);
}

struct FailureWhere {
  const char* what;
  std::vector<std::string> args;  // OUT, FILE, PASSWORD and LONG stand for scratch paths
  int exitCode;
  const char* said;  // the whole of stderr, with the same stand-ins
};

class FailureWhereTest : public ExtractTableTest<FailureWhere> {};

// A failure says which path and why, as the system tells it, not only the dialog's
// message; and the program is named as it was invoked.
TEST_P(FailureWhereTest, NamesThePathAndTheReason) {
  WriteFileBytes(scratch.File("file"), Bytes{'x'});
  const std::string longPath = Out() + "/" + std::string(300, 'd');
  const auto resolve = [&](std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"LONG", Host(longPath)}, {"OUT", Host(Out())},
                                   {"FILE", Host(scratch.File("file"))}, {"PASSWORD", Host(scratch.File("password"))},
                                   {"ROOT", Host("/")}}) {
      for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
      }
    }
    return text;
  };
  std::vector<std::string> args;
  for (const std::string& arg : row().args) args.push_back(resolve(arg));
  const ProgramRun run = runner().Run(Archive(), args);
  EXPECT_EQ(run.exitCode, row().exitCode);
  EXPECT_EQ(run.err, resolve(row().said));
}

VARKSTONE_FOR_EVERY_STUB(
    FailureWhereTest,
    ::testing::Values(
        FailureWhere{"a missing archive", {"--info", "OUT/none.exe"}, 126,
                     "sample.exe: cannot open OUT/none.exe (No such file or directory)\n"},
        // To an archive's own program, what names no archive is an entry's name.
        FailureWhere{"a name not in the archive", {"--list", "OUT/none.exe"}, 2,
                     "sample.exe: OUT/none.exe: not found in the archive\n"},
        FailureWhere{"a directory as the archive", {"--check", "--password-file", "PASSWORD", "ROOT"}, 126,
                     "sample.exe: cannot open ROOT (not a regular file)\n"},
        FailureWhere{"a directory that cannot be made", {"--target", "FILE/sub", "--password-file", "PASSWORD"}, 127,
                     "sample.exe: cannot make the directory FILE/sub (FILE is not a directory)\n"},
        FailureWhere{"a target too long", {"--target", "LONG", "--password-file", "PASSWORD"}, 127,
                     "sample.exe: The decrypted file could not be created. (the directory's name is longer than 259 "
                     "characters: LONG)\n"},
        FailureWhere{"a missing password file", {"--target", "OUT", "--password-file", "OUT/none"}, 1,
                     "sample.exe: cannot read the password file OUT/none (No such file or directory)\n"},
        FailureWhere{"an empty inline target", {"--target="}, 64,
                     "sample.exe: --target needs a directory (see --help)\n"}),
    kRowName);

struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  const char* said;
};

class ExtractUsageTest : public ExtractTableTest<UsageCase> {};

TEST_P(ExtractUsageTest, OneLineAndSixtyFour) {
  std::vector<std::string> args = row().args;
  for (std::string& arg : args) {
    if (arg == "OUT") arg = Host(Out());
    if (arg == "ARCHIVE") arg = Host(Archive());
  }
  const ProgramRun run = runner().Run(Archive(), args);
  EXPECT_EQ(run.exitCode, 64);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(row().said), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Out()));
}

VARKSTONE_FOR_EVERY_STUB(
    ExtractUsageTest,
    ::testing::Values(UsageCase{"target and extract", {"--target", "OUT", "--extract"}, "only one of"},
                      UsageCase{"target and list", {"--list", "--target", "OUT"}, "only one of"},
                      UsageCase{"target without directory", {"ARCHIVE", "--extract", "--target"}, "needs a directory"},
                      UsageCase{"yes and no overwrite", {"--extract", "--yes", "--no-overwrite"}, "--yes and --no-overwrite"},
                      UsageCase{"exec and noexec", {"--extract", "--noexec", "--exec"}, "--exec and --noexec"},
                      UsageCase{"yes without extracting", {"--check", "--yes"}, "go with --target or --extract"},
                      UsageCase{"info quietly", {"--info", "--quiet", "ARCHIVE"}, "--quiet goes with --check, --list"},
                      UsageCase{"list with noexec", {"--noexec", "--list"}, "go with --target or --extract"},
                      UsageCase{"list with a password", {"--list", "--password-file", "OUT"}, "--password-file goes with"},
                      UsageCase{"check and extract", {"--check", "--extract"}, "only one of"},
                      UsageCase{"keep with a target", {"--keep", "--target", "OUT"}, "--keep goes with --extract"},
                      UsageCase{"keep with list", {"--list", "--keep"}, "--keep goes with --extract"},
                      UsageCase{"unknown option", {"--extract", "--overwrite"}, "unknown option"}),
    kRowName);

}  // namespace

namespace {

// A single entry is taken by its own name, or not at all: a name that is not its own
// makes nothing and says so. The archive takes every argument for a name; the bare stub
// takes the first for the archive.
TEST_F(ExtractCommandLineTest, ASingleEntryIsTakenByItsOwnName) {
  const std::vector<std::string> password = {"--noexec", "--password-file", Host(scratch.File("password"))};
  std::vector<std::string> args = password;
  args.insert(args.end(), {"--target", Host(Out()), "other.exe"});
  ProgramRun run = runner().Run(Archive(), args);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("other.exe: not found in the archive"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Out("setup.exe")));
  args.back() = "setup.*";
  run = runner().Run(Archive(), args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(Out("setup.exe")), content);
  run = runner().Run(runner().Stub(), {"--list", Host(Archive()), "*.exe", "*.txt"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.out.find("setup.exe"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("*.txt: not found in the archive"), std::string::npos) << run.err;
}

}  // namespace

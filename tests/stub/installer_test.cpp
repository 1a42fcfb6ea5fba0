// An installer end to end: its private directory under TEMP, the command run there and
// waited for, its status as the program's, the directory removed (or kept) afterwards,
// signals passed on, and a TEMP that names no directory said as such; in the dialogs
// (a script playing the person) and on the command line alike.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/stub/stub_session.h"

namespace {

namespace fs = std::filesystem;
using namespace stub;

enum class Front { CommandLine, Dialogs };

std::string FrontName(Front front) { return front == Front::CommandLine ? "CommandLine" : "Dialogs"; }

// The command the archive runs: the extracted script, with arguments.
constexpr char kCommand[] = "./setup.sh one two";

// A setup script that leaves what a command may leave: files in a subdirectory, a file
// and a directory made read-only, links out of the directory. It says where it ran and
// with what, and ends with $STATUS.
const std::string kBusySetup =
    "#!/bin/sh\n"
    "echo \"$(pwd) $*\" > \"$SEEN\"\n"
    "mkdir -p sub/deep && echo x > sub/deep/file && chmod 0444 sub/deep/file && chmod 0555 sub/deep\n"
    "mkdir locked && chmod 0 locked\n"
    "ln -s \"$OUTSIDE\" file-link && ln -s \"$(dirname \"$OUTSIDE\")\" directory-link\n"
    "exit $STATUS\n";

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Temp());
    fs::create_directory(session.Path("outside"));
    WriteFileBytes(Outside(), StubSession::AsBytes("not the installer's\n"));
  }

  std::string Temp() const { return session.Path("tmp"); }
  std::string Outside() const { return session.Path("outside/keep.txt"); }

  bool BuildInstaller(const std::string& script, const std::vector<std::string>& options = {}) {
    std::vector<std::string> all = {"--installer", kCommand};
    all.insert(all.end(), options.begin(), options.end());
    return session.Build(StubSession::AsBytes(script), all, "setup.sh");
  }

  std::vector<std::string> Environment(int status) const {
    return {"TEMP=" + Temp(), "SEEN=" + session.Path("seen"), "OUTSIDE=" + Outside(),
            "STATUS=" + std::to_string(status)};
  }

  // The archive run from the front, the person (or the options) giving the password
  // and acknowledging the final message.
  ProgramRun Run(Front front, const std::vector<std::string>& environment, const std::vector<std::string>& extra = {}) {
    if (front == Front::CommandLine) {
      std::vector<std::string> args = {"--extract", "--password-file", session.Path("password")};
      args.insert(args.end(), extra.begin(), extra.end());
      return RunProgram(session.Archive(), args, environment, Descendants::Awaited);
    }
    session.arguments = extra;
    return session.Run("wait dialog 101\nclick 1\n" + kGivePassword + kAcknowledgeSuccess, environment);
  }

  // Where the command said it ran.
  std::string Seen() const {
    const Bytes seen = ReadFileBytes(session.Path("seen"));
    return std::string(seen.begin(), seen.end());
  }

  StubSession session;
};

class InstallerFrontTest : public InstallerTest, public ::testing::WithParamInterface<std::tuple<Front, int>> {};

// Whatever the command leaves and however it ends, the status is the program's and the
// directory goes; what the links name stays.
TEST_P(InstallerFrontTest, RunsTheCommandInItsOwnDirectoryThenRemovesIt) {
  const auto [front, status] = GetParam();
  ASSERT_TRUE(BuildInstaller(kBusySetup));
  const ProgramRun run = Run(front, Environment(status));
  EXPECT_EQ(run.exitCode, status) << Transcript(run);
  EXPECT_EQ(Seen().rfind(Temp() + "/varkstone-", 0), 0u) << Seen();
  EXPECT_NE(Seen().find(" one two\n"), std::string::npos) << Seen();
  EXPECT_TRUE(EntriesOf(Temp()).empty()) << "left under TEMP: " << EntriesOf(Temp()).front();
  EXPECT_TRUE(fs::exists(Outside())) << "removed through a link";
  if (front == Front::CommandLine) {
    EXPECT_NE(run.out.find("Starting: ./setup.sh one two\n"), std::string::npos) << run.out;
    if (status != 0) {
      EXPECT_NE(run.err.find("exited with status " + std::to_string(status)), std::string::npos) << run.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Installer, InstallerFrontTest,
                         ::testing::Combine(::testing::Values(Front::CommandLine, Front::Dialogs), ::testing::Values(0, 3)),
                         [](const auto& info) {
                           return FrontName(std::get<0>(info.param)) + "Status" + std::to_string(std::get<1>(info.param));
                         });

// A strong archive authenticates the installer's word with the rest of its configuration:
// the builder's digest and the stub's agree on it.
TEST_F(InstallerTest, AStrongInstallerRuns) {
  ASSERT_TRUE(BuildInstaller(kBusySetup, {"--strong"}));
  const ProgramRun run = Run(Front::CommandLine, Environment(3));
  EXPECT_EQ(run.exitCode, 3) << Transcript(run);
  EXPECT_EQ(Seen().rfind(Temp() + "/varkstone-", 0), 0u) << Seen();
  EXPECT_TRUE(EntriesOf(Temp()).empty());
}

// The dialogs say the command's status below the final message.
TEST_F(InstallerTest, TheDialogsSayTheCommandsStatus) {
  ASSERT_TRUE(BuildInstaller(kBusySetup));
  const ProgramRun run = session.Run("wait dialog 101\nexpect hidden 20\nexpect hidden 30\nclick 1\n" + kGivePassword +
                                         "wait message 12\nexpect reason The command ended with status 3.\nanswer ok\n",
                                     Environment(3));
  EXPECT_EQ(run.exitCode, 3) << Transcript(run);
  EXPECT_TRUE(EntriesOf(Temp()).empty());
}

struct KeepCase {
  const char* what;
  Front front;
  bool stubOption;  // --keep given to the stub, else to the builder
};

void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.what; }

class InstallerKeepTest : public InstallerTest, public ::testing::WithParamInterface<KeepCase> {};

// Kept, the directory stays as the command left it, private to its owner, and the
// command line names it.
TEST_P(InstallerKeepTest, KeepsTheDirectoryAndSaysWhere) {
  const KeepCase& c = GetParam();
  ASSERT_TRUE(BuildInstaller(kBusySetup, c.stubOption ? std::vector<std::string>{} : std::vector<std::string>{"--keep"}));
  const ProgramRun run = Run(c.front, Environment(0), c.stubOption ? std::vector<std::string>{"--keep"} : std::vector<std::string>{});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  const std::vector<std::string> left = EntriesOf(Temp());
  ASSERT_EQ(left.size(), 1u);
  const std::string kept = Temp() + "/" + left.front();
  EXPECT_EQ(ModeOf(kept), 0700u) << std::oct << ModeOf(kept);
  EXPECT_TRUE(fs::exists(kept + "/setup.sh"));
  EXPECT_TRUE(fs::exists(kept + "/sub/deep/file"));
  if (c.front == Front::CommandLine) {
    EXPECT_NE(run.out.find("The files stay in " + kept + ".\n"), std::string::npos) << run.out;
  }
  // Made read-only by the command; the scratch directory's cleanup needs them writable.
  fs::permissions(kept + "/sub/deep", fs::perms::owner_all);
  fs::permissions(kept + "/locked", fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Installer, InstallerKeepTest,
                         ::testing::Values(KeepCase{"the stub's --keep on the command line", Front::CommandLine, true},
                                           KeepCase{"the stub's --keep for the dialogs", Front::Dialogs, true},
                                           KeepCase{"the builder's --keep on the command line", Front::CommandLine, false},
                                           KeepCase{"the builder's --keep for the dialogs", Front::Dialogs, false}),
                         [](const auto& info) { return CaseName(info.param.what); });

// A setup that says it runs through a pipe the test reads, then waits on one the test
// holds: each signal is noted in $GOT and then ends the script as it would have by itself.
const std::string kWaitingSetup =
    "#!/bin/sh\n"
    "for s in INT TERM HUP; do trap \"echo $s > \\\"$GOT\\\"; trap - $s; kill -$s \\$\\$\" $s; done\n"
    "echo running >&$READY_FD\n"
    "read line <&$HOLD_FD\n";

// A pipe whose one end (0 for reading, 1 for writing) the programs the test starts inherit.
struct InheritedPipe {
  explicit InheritedPipe(int inherited) {
    if (::pipe2(ends, O_CLOEXEC) == 0) ::fcntl(ends[inherited], F_SETFD, 0);
  }
  ~InheritedPipe() {
    for (int& end : ends) Close(end);
  }
  static void Close(int& end) {
    if (end >= 0) ::close(end);
    end = -1;
  }
  int ends[2] = {-1, -1};
};

class InstallerSignalTest : public InstallerTest, public ::testing::WithParamInterface<std::tuple<Front, int>> {};

// The signal reaches the command, the program waits for it to end, removes the directory
// and ends with the command's status: 128 and the signal's number.
TEST_P(InstallerSignalTest, PassesTheSignalToTheCommandAndStillRemovesTheDirectory) {
  const auto [front, signal] = GetParam();
  ASSERT_TRUE(BuildInstaller(kWaitingSetup));
  InheritedPipe ready(1);  // the command writes to it once it runs
  InheritedPipe hold(0);   // the command waits on it
  ASSERT_GE(ready.ends[0], 0);
  ASSERT_GE(hold.ends[0], 0);
  std::vector<std::string> environment = {"TEMP=" + Temp(), "GOT=" + session.Path("got"),
                                          "READY_FD=" + std::to_string(ready.ends[1]),
                                          "HOLD_FD=" + std::to_string(hold.ends[0])};
  std::unique_ptr<StartedProgram> program;
  if (front == Front::CommandLine) {
    program = std::make_unique<StartedProgram>(
        session.Archive(), std::vector<std::string>{"--extract", "--password-file", session.Path("password")}, environment,
        Descendants::Awaited);
  } else {
    program = session.Start("wait dialog 101\nclick 1\n" + kGivePassword + kAcknowledgeSuccess, environment);
  }
  InheritedPipe::Close(ready.ends[1]);
  InheritedPipe::Close(hold.ends[0]);
  char said[16] = {};
  const ssize_t got = ::read(ready.ends[0], said, sizeof said - 1);
  ASSERT_GT(got, 0) << "the command never ran: " << Transcript(program->Finish());
  program->Signal(signal);
  const ProgramRun run = program->Finish();
  EXPECT_EQ(run.exitCode, 128 + signal) << Transcript(run);
  ASSERT_TRUE(fs::exists(session.Path("got"))) << "the command was not sent the signal";
  const Bytes noted = ReadFileBytes(session.Path("got"));
  EXPECT_EQ(std::string(noted.begin(), noted.end()), std::string(sigabbrev_np(signal)) + "\n");
  EXPECT_TRUE(EntriesOf(Temp()).empty()) << "left under TEMP: " << EntriesOf(Temp()).front();
}

INSTANTIATE_TEST_SUITE_P(Installer, InstallerSignalTest,
                         ::testing::Combine(::testing::Values(Front::CommandLine, Front::Dialogs),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP)),
                         [](const auto& info) {
                           return FrontName(std::get<0>(info.param)) + sigabbrev_np(std::get<1>(info.param));
                         });

// A TEMP that names nothing is the environment's fault: said with its path and reason,
// nothing made, no command run; for an installer and for an archive that extracts to TEMP.
TEST_F(InstallerTest, AMissingTempIsSaidAsSuch) {
  const std::string missing = session.Path("no-such-tmp");
  const std::string said = "TEMP names " + missing + ", a directory that does not exist (No such file or directory)";
  ASSERT_TRUE(BuildInstaller(kBusySetup));
  std::vector<std::string> environment = Environment(0);
  environment[0] = "TEMP=" + missing;
  const ProgramRun commandLine = Run(Front::CommandLine, environment);
  EXPECT_EQ(commandLine.exitCode, 127) << Transcript(commandLine);
  EXPECT_NE(commandLine.err.find(said), std::string::npos) << commandLine.err;
  const ProgramRun dialogs =
      session.Run("wait dialog 101\nclick 1\nwait message 22\nexpect reason " + said + "\nanswer ok\nclick 2\n", environment);
  EXPECT_EQ(dialogs.exitCode, 125) << Transcript(dialogs);  // the message leaves the dialog idle; then Cancel
  EXPECT_FALSE(fs::exists(session.Path("seen"))) << "the command ran";
  EXPECT_FALSE(fs::exists(missing));

  // Not an installer: the destination starts at TEMP, which is not offered to be made.
  ASSERT_TRUE(session.Build(StubSession::AsBytes("text\n"), {"--default-to-temp"}, "a.txt"));
  const ProgramRun extract = Run(Front::CommandLine, environment);
  EXPECT_EQ(extract.exitCode, 127) << Transcript(extract);
  EXPECT_NE(extract.err.find(said), std::string::npos) << extract.err;
  const ProgramRun asked =
      session.Run("wait dialog 101\nclick 1\nwait message 22\nexpect reason " + said + "\nanswer ok\nclick 2\n", environment);
  EXPECT_EQ(asked.exitCode, 125) << Transcript(asked);
  EXPECT_FALSE(fs::exists(missing));
}

// --info says what the archive will do when it is run: an installer, and whether its
// directory stays; the command with its words as stored.
TEST_F(InstallerTest, InfoSaysItIsAnInstaller) {
  for (const bool keep : {false, true}) {
    ASSERT_TRUE(BuildInstaller(kBusySetup, keep ? std::vector<std::string>{"--keep"} : std::vector<std::string>{}));
    const ProgramRun info = RunProgram(session.Archive(), {"--info"});
    EXPECT_EQ(info.exitCode, 0) << Transcript(info);
    EXPECT_NE(info.out.find(std::string("Installer: runs the command in a new private directory under TEMP, then ") +
                            (keep ? "keeps" : "removes") + " it\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Command: ./setup.sh one two\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("RunCommand"), std::string::npos) << "a reader that knows no installer starts nothing";
  }
}

// The builder makes installers for the stubs that can run them, and says what does not go.
TEST(InstallerBuilderTest, RefusesWhatDoesNotGoWithAnInstaller) {
  ScratchDirectory scratch;
  WriteFileBytes(scratch.File("setup.sh"), StubSession::AsBytes("#!/bin/sh\n"));
  struct Refused {
    std::vector<std::string> options;
    const char* said;
  };
  const std::vector<Refused> refused = {
      {{"--installer", ""}, "--installer needs a command"},
      {{"--installer", "./setup.sh", "--command", "x"}, "does not go with --command"},
      {{"--installer", "./setup.sh", "--run-command"}, "does not go with --run-command"},
      {{"--installer", "./setup.sh", "--default-to-temp"}, "does not go with --default-to-temp"},
      {{"--keep"}, "--keep goes with --installer"},
      {{"--installer", "./setup.sh", "--for", "windows-x86_64"}, "the Windows stub"},
  };
  const bool windowsStub = fs::exists(ProgramDirectory() + "/varkstone-stub-windows-x86_64.exe");
  for (const Refused& r : refused) {
    if (!windowsStub && r.options.back() == "windows-x86_64") continue;
    std::vector<std::string> args = {"--no-encrypt", "-o", scratch.File("out.run")};
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(scratch.File("setup.sh"));
    const ProgramRun run = RunBuilder(args);
    EXPECT_NE(run.exitCode, 0) << r.said;
    EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(scratch.File("out.run"))) << r.said;
  }
}

}  // namespace

// The embedded command end to end: started from the destination after a good extraction, and reported when it cannot start.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/stub/stub_session.h"

namespace {

using namespace stub;

// A setup program that leaves a marker in the directory it was started in.
const Bytes kMarkerProgram = StubSession::AsBytes("#!/bin/sh\necho started > marker\n");
const Bytes kText = StubSession::AsBytes("Just a text, not a program.\n");

// A session's run returns once the program it started has ended too, so the marker
// is there then or never will be.
bool Marked(const std::string& directory) { return std::filesystem::exists(directory + "/marker"); }

struct CommandCase {
  const char* what;
  Bytes content;
  std::string command;
  int message;            // the final message's string
  bool executable;        // whether the extracted file may be run
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.what; }

class RunCommandTest : public ::testing::TestWithParam<CommandCase> {
 protected:
  StubSession session;
};

TEST_P(RunCommandTest, StartsTheCommandBeforeTheFinalMessage) {
  const CommandCase& c = GetParam();
  ASSERT_TRUE(session.Build(c.content, {"--run-command", "--command", c.command}));
  const ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword + "wait message " + std::to_string(c.message) +
                                     "\nanswer ok\n");
  EXPECT_EQ(run.exitCode, c.message == 12 ? 0 : 124) << Transcript(run);  // 124: the command could not start

  // The extracted file stays in place either way.
  const std::string extracted = session.Dest() + "/setup.exe";
  ASSERT_TRUE(std::filesystem::exists(extracted));
  EXPECT_TRUE(ReadFileBytes(extracted) == c.content);
  const unsigned mode = ModeOf(extracted);
  EXPECT_EQ((mode & 0111) != 0, c.executable) << std::oct << mode;
  EXPECT_EQ(mode & 07000, 0u) << "no set-id or sticky bits";
}

INSTANTIATE_TEST_SUITE_P(
    Stub, RunCommandTest,
    ::testing::Values(CommandCase{"the extracted script", kMarkerProgram, "setup.exe", 12, true},
                      CommandCase{"the extracted script with arguments", kMarkerProgram, "setup.exe one two", 12, true},
                      CommandCase{"a command that does not exist", kMarkerProgram, "no-such-program-anywhere", 10, true},
                      // A text is no program: it keeps the permissions of a plain file, and cannot be started.
                      CommandCase{"an extracted text", kText, "setup.exe", 10, false}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(RunCommandMarkerTest, TheStartedProgramRunsInTheDestination) {
  StubSession session;
  ASSERT_TRUE(session.Build(kMarkerProgram, {"--run-command", "--command", "setup.exe"}));
  const ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword + kAcknowledgeSuccess);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_TRUE(Marked(session.Dest()));
  EXPECT_FALSE(Marked(session.Work()));
}

TEST(RunCommandMarkerTest, AnExtractedProgramIsRunnable) {
  // A real executable of this system as the archived file.
  StubSession session;
  const Bytes program = ReadFileBytes(ProgramDirectory() + "/varkstone-stub");
  ASSERT_TRUE(session.Build(program, {"--run-command", "--command", "setup.exe --version"}));
  const ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword + kAcknowledgeSuccess);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_NE(ModeOf(session.Dest() + "/setup.exe") & 0100, 0u);
}

// Browse during the copy moves the current directory: the command still starts from
// the destination, where the file was extracted, and not a program of the same name
// in the directory the person looked at.
TEST(RunCommandMarkerTest, BrowseDuringTheCopyDoesNotMoveTheCommand) {
  StubSession session;
  ASSERT_TRUE(session.Build(kMarkerProgram, {"--run-command", "--command", "setup.exe"}));
  const std::string decoy = session.Path("setup.exe");
  WriteFileBytes(decoy, kMarkerProgram);
  std::filesystem::permissions(decoy, std::filesystem::perms::owner_all);
  // Up to the session's directory, where the decoy lies, and OK there.
  const ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword +
                                     "click 30\nwait dialog 1536\ntype 1121 .\nkey enter\nclick 1\n" +
                                     kAcknowledgeSuccess);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_TRUE(Marked(session.Dest()));
  EXPECT_FALSE(Marked(session.Path(""))) << "the decoy ran";
}

// VARKSTONE_PASSWORD set for the command line stays out of the command's environment
// when the dialogs start it too.
TEST(RunCommandMarkerTest, TheStartedProgramDoesNotSeeThePassword) {
  StubSession session;
  ASSERT_TRUE(session.Build(StubSession::AsBytes("#!/bin/sh\nenv > env.part && mv env.part env.txt\n"),
                            {"--command", "setup.exe"}));
  const ProgramRun run =
      session.Run(StartAt("{dest}") + kGivePassword + kAcknowledgeSuccess, {"VARKSTONE_PASSWORD=secret"});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  ASSERT_TRUE(std::filesystem::exists(session.Dest() + "/env.txt")) << "the run waits for what it started";
  const Bytes seen = ReadFileBytes(session.Dest() + "/env.txt");
  const std::string environment(seen.begin(), seen.end());
  EXPECT_NE(environment.find("VARKSTONE_SCRIPT="), std::string::npos) << environment;
  EXPECT_EQ(environment.find("VARKSTONE_PASSWORD"), std::string::npos) << environment;
}

// The person kept the setup program already there: the command must not start it.
TEST(RunCommandMarkerTest, NoCommandWhenTheExtractionDidNotHappen) {
  StubSession session;
  ASSERT_TRUE(session.Build(kMarkerProgram, {"--run-command", "--command", "setup.exe"}));
  const std::string kept = session.Dest() + "/setup.exe";
  WriteFileBytes(kept, kMarkerProgram);
  std::filesystem::permissions(kept, std::filesystem::perms::owner_all);
  const ProgramRun run = session.Run(StartAt("{dest}") + kGivePassword + "wait message 13\nanswer no\n");
  EXPECT_EQ(run.exitCode, 125) << Transcript(run);
  EXPECT_FALSE(Marked(session.Dest()));
}

}  // namespace

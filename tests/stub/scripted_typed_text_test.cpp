// Passwords and destinations outside ASCII in the scripted dialogs and on the command line, as in the other fronts.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/stub/stub_session.h"
#include "tests/support/typed_text.h"

namespace {

using namespace stub;

const Bytes kContent = SampleContent(5000, 9);

// Every case brings three values: the password bytes the archive is built with, the text a person
// types for them, and a destination name.
class TypedTextTest : public ::testing::TestWithParam<TypedTextCase> {
 protected:
  void SetUp() override {
    // This replaces the password file the session made, and must come before Build, which hands
    // that same path to the builder.
    WriteFileBytes(session.Path("password"), GetParam().archivePassword);
    ASSERT_TRUE(session.Build(kContent, {"--no-run-command"}));
    WriteFileBytes(session.Path("typed"), StubSession::AsBytes(GetParam().typed + "\n"));
  }

  // The whole listing is compared, so a temporary file left beside setup.exe fails the test too.
  void ExpectExtractedInto(const std::string& directory) {
    EXPECT_EQ(EntriesOf(directory), std::vector<std::string>{"setup.exe"});
    EXPECT_TRUE(ReadFileBytes(directory + "/setup.exe") == kContent) << directory;
  }

  StubSession session;
};

// The script types the destination, answers that it is to be made, then the password.
TEST_P(TypedTextTest, TheDialogsTakeThemAsTyped) {
  const std::string destination = session.Dest() + "/" + GetParam().destination;
  const std::string script = StartAt(destination) + "wait message 2\nanswer yes\nwait dialog 102\ntype 20 " +
                             GetParam().typed + "\nclick 1\n" + kAcknowledgeSuccess;
  const ProgramRun run = session.Run(script);
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  ExpectExtractedInto(destination);
}

TEST_P(TypedTextTest, TheCommandLineTakesThemAsGiven) {
  ProgramRun run = RunProgram(session.Archive(), {"--check", "--password-file", session.Path("typed")});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  run = RunProgram(session.Archive(), {"--check"}, {"VARKSTONE_PASSWORD=" + GetParam().typed});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  // This password must differ from the typed text of every case, or the expected 86 would not
  // come.
  run = RunProgram(session.Archive(), {"--check"}, {"VARKSTONE_PASSWORD=pöss"});
  EXPECT_EQ(run.exitCode, 86) << Transcript(run);

  const std::string target = session.Dest() + "/" + GetParam().destination;
  // The fixture is built anew for each test, so this directory is absent here even though the
  // dialog test extracts to the same name.
  run = RunProgram(session.Archive(), {"--target", target, "--password-file", session.Path("typed")});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  ExpectExtractedInto(target);
}

INSTANTIATE_TEST_SUITE_P(Stub, TypedTextTest, ::testing::ValuesIn(TypedTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

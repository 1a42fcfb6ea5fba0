// Strong archives made by varkstone-build --strong and read by the real stub, on its
// command line and through its dialogs played by a script: one file or a tree, stored
// or compressed; a wrong password found before anything is made, with the same Retry;
// passwords of 255 bytes; damage reported and nothing of the damaged file left.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/stub/stub_session.h"

namespace fs = std::filesystem;

namespace {

using namespace stub;

const Bytes kContent = SampleContent(200000, 4);
const Bytes kOld = StubSession::AsBytes("what the user had before\n");

// The session's archive of what kind asks for: content.txt alone, or a tree of a
// directory holding it and a file beside it.
struct Kind {
  const char* what;
  std::vector<std::string> options;
  bool tree;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.what; }

class StrongArchiveTest : public ::testing::TestWithParam<Kind> {
 protected:
  ProgramRun Build(const std::vector<std::string>& options, bool tree) {
    fs::create_directories(session.Path("src/docs"));
    WriteFileBytes(session.Path("src/docs/content.txt"), kContent);
    WriteFileBytes(session.Path("src/readme"), StubSession::AsBytes("read me\n"));
    std::vector<std::string> args = {"--strong", "--no-run-command", "--password-file", session.Path("password"),
                                     "-o", session.Archive()};
    args.insert(args.end(), options.begin(), options.end());
    if (tree) {
      args.insert(args.end(), {session.Path("src/docs"), session.Path("src/readme")});
    } else {
      args.push_back(session.Path("src/docs/content.txt"));
    }
    return RunBuilder(args);
  }
  ProgramRun Archive(std::vector<std::string> args) { return RunProgram(session.Archive(), args); }
  std::string ContentIn(const std::string& directory) const {
    return directory + (GetParam().tree ? "/docs/content.txt" : "/content.txt");
  }
  void ExpectExtracted(const std::string& directory) const {
    EXPECT_TRUE(ReadFileBytes(ContentIn(directory)) == kContent) << directory;
    if (GetParam().tree) {
      EXPECT_TRUE(ReadFileBytes(directory + "/readme") == StubSession::AsBytes("read me\n"));
    }
  }

  StubSession session;
};

TEST_P(StrongArchiveTest, EveryFrontExtractsItWhole) {
  const ProgramRun build = Build(GetParam().options, GetParam().tree);
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_EQ(build.err.find("legacy"), std::string::npos) << build.err;
  const Bytes bytes = ReadFileBytes(session.Archive());
  EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "vtre") << "a strong archive is always a tree";

  const ProgramRun check = Archive({"--check", "--password-file", session.Path("password")});
  EXPECT_EQ(check.exitCode, 0) << Transcript(check);
  const ProgramRun target = Archive({"--target", session.Path("out"), "--password-file", session.Path("password")});
  EXPECT_EQ(target.exitCode, 0) << Transcript(target);
  ExpectExtracted(session.Path("out"));

  const ProgramRun dialogs = session.Run(StartAt("{dest}") + kGivePassword + kAcknowledgeSuccess);
  EXPECT_EQ(dialogs.exitCode, 0) << Transcript(dialogs);
  ExpectExtracted(session.Dest());
}

TEST_P(StrongArchiveTest, InfoAndTheLongListingNameTheEncryption) {
  ASSERT_EQ(Build(GetParam().options, GetParam().tree).exitCode, 0);
  const std::string line = "Encryption: XChaCha20-Poly1305, Argon2id m=64 MiB t=2\n";
  EXPECT_NE(Archive({"--info"}).out.find(line), std::string::npos);
  EXPECT_EQ(Archive({"--list", "--long"}).out.rfind(line, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Strong, StrongArchiveTest,
                         ::testing::Values(Kind{"one compressed file", {}, false},
                                           Kind{"one stored file", {"--no-compress"}, false},
                                           Kind{"a tree", {"--level", "1"}, true}),
                         [](const auto& info) { return CaseName(info.param.what); });

class StrongPasswordTest : public ::testing::Test {
 protected:
  void Build(const std::string& password, const std::vector<std::string>& options = {}) {
    WriteFileBytes(session.Path("password"), StubSession::AsBytes(password));
    std::vector<std::string> all = {"--strong", "--no-run-command"};
    all.insert(all.end(), options.begin(), options.end());
    ASSERT_TRUE(session.Build(kContent, all));
  }
  ProgramRun Archive(std::vector<std::string> args) { return RunProgram(session.Archive(), args); }
  StubSession session;
};

// 86 on the command line with nothing made, not even --target's directory; the
// dialogs' Retry asks again, and the right password then extracts.
TEST_F(StrongPasswordTest, AWrongOneCreatesNothingAndIsAskedAgain) {
  Build(kPassword);
  WriteFileBytes(session.Path("wrong"), StubSession::AsBytes("Secret"));
  const ProgramRun run = Archive({"--target", session.Path("new/dir"), "--password-file", session.Path("wrong")});
  EXPECT_EQ(run.exitCode, 86) << Transcript(run);
  EXPECT_FALSE(fs::exists(session.Path("new"))) << "nothing made";
  const ProgramRun dialogs = session.Run(StartAt("{dest}") + kGiveWrongPassword + "wait message 5\nanswer retry\n" +
                                         kGivePassword + kAcknowledgeSuccess);
  EXPECT_EQ(dialogs.exitCode, 0) << Transcript(dialogs);
  EXPECT_TRUE(ReadFileBytes(session.Dest() + "/setup.exe") == kContent);
}

// 255 bytes, every one of them counting: the password box and the password file keep
// them all for a strong archive, and one byte less is another password.
// The key's derivation is the one wait without progress: a terminal is told what it is,
// on the progress line's place; a legacy archive has no such wait.
TEST_F(StrongPasswordTest, OnATerminalTheWaitIsShownAsThePasswordCheck) {
  Build("pw\n");
  const std::vector<std::string> args = {"--target", session.Path("out"), "--password-file", session.Path("password")};
  ProgramRun run = RunOnTerminal(session.Archive(), args, {});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  const std::size_t shown = run.out.find("\rChecking the password...\x1b[K");
  EXPECT_NE(shown, std::string::npos) << Transcript(run);
  EXPECT_LT(shown, run.out.find("100%")) << "before the copy's progress";

  ASSERT_TRUE(session.Build(kContent, {"--no-run-command"}));
  run = RunOnTerminal(session.Archive(),
                      {"--target", session.Path("out2"), "--password-file", session.Path("password")}, {});
  EXPECT_EQ(run.exitCode, 0) << Transcript(run);
  EXPECT_EQ(run.out.find("Checking the password"), std::string::npos);
}

TEST_F(StrongPasswordTest, TwoHundredAndFiftyFiveBytesAreKeptWhole) {
  const std::string password(255, 'k');
  Build(password);
  const ProgramRun dialogs = session.Run(StartAt("{dest}") + "wait dialog 102\ntype 20 " + password + "\nclick 1\n" +
                                         kAcknowledgeSuccess);
  EXPECT_EQ(dialogs.exitCode, 0) << Transcript(dialogs);
  EXPECT_TRUE(ReadFileBytes(session.Dest() + "/setup.exe") == kContent);
  WriteFileBytes(session.Path("shorter"), StubSession::AsBytes(password.substr(1)));
  EXPECT_EQ(Archive({"--check", "--password-file", session.Path("shorter")}).exitCode, 86);
  EXPECT_EQ(Archive({"--check", "--password-file", session.Path("password")}).exitCode, 0);
}

// A byte of the sealed payload changed: --check says damaged, and the extraction leaves
// the file that was there as it was.
TEST_F(StrongPasswordTest, DamageIsReportedAndTheExistingFileKept) {
  Build(kPassword, {"--no-compress"});
  Bytes bytes = ReadFileBytes(session.Archive());
  const std::size_t stub = ReadFileBytes(ProgramDirectory() + "/varkstone-stub").size();
  bytes[stub + 100000] ^= 0x20;
  WriteFileBytes(session.Archive(), bytes);
  const ProgramRun check = Archive({"--check", "--password-file", session.Path("password")});
  EXPECT_EQ(check.exitCode, 38) << Transcript(check);
  EXPECT_NE(check.err.find("in setup.exe"), std::string::npos) << check.err;
  WriteFileBytes(session.Dest() + "/setup.exe", kOld);
  const ProgramRun run =
      Archive({"--target", session.Dest(), "--yes", "--password-file", session.Path("password")});
  EXPECT_EQ(run.exitCode, 38) << Transcript(run);
  EXPECT_EQ(EntriesOf(session.Dest()), std::vector<std::string>{"setup.exe"}) << "no temporary file left";
  EXPECT_TRUE(ReadFileBytes(session.Dest() + "/setup.exe") == kOld);
}

}  // namespace

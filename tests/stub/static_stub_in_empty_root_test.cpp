// The stub where nothing is installed: one static executable, run in a root that holds
// only the archive (and a script), from its command line and from a headless script.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/empty_root.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

const Bytes kContent = SampleContent(200000, 5);

TEST(StaticStubTest, TheStubNeedsNoInterpreterAndNoSharedLibrary) {
#ifndef VARKSTONE_STATIC_STUB
  // The skip returns from the test, so the check below is still compiled but does not run in such
  // a build.
  GTEST_SKIP() << "this build links the stub dynamically (the sanitizers need their shared runtimes)";
#endif
  std::string why;
  EXPECT_TRUE(IsStaticExecutable(ProgramDirectory() + "/varkstone-stub", why)) << why;
}

// Every archive carries the stub: it stays within 2 MiB (iostreams alone would add a fifth).
TEST(StaticStubTest, TheStubStaysWithinTwoMebibytes) {
#ifndef VARKSTONE_STATIC_STUB
  GTEST_SKIP() << "only the static stub is stripped and carried";
#endif
  // The limit is 2 << 20 = 2097152 bytes, and a stub of exactly that size still passes.
  EXPECT_LE(std::filesystem::file_size(ProgramDirectory() + "/varkstone-stub"), std::uintmax_t{2} << 20);
}

class EmptyRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!EmptyRoot::Possible(why)) GTEST_SKIP() << why;
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    WriteFileBytes(scratch.File("content"), kContent);
    const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build",
                                        {"--legacy", "--password-file", scratch.File("password"), "--name", "setup.exe",
                                         "--no-run-command", "-o", scratch.File("archive.exe"), scratch.File("content")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    root.Put(scratch.File("archive.exe"), "/archive.exe");
  }

  // The program started is the one that changes the root, with the archive and its arguments
  // passed along. Paths in args and environment are therefore those seen inside the root;
  // root.Host gives the host path for the same file.
  ProgramRun InRoot(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return RunProgram(root.Chroot(), root.ChrootArgs("/archive.exe", args), environment);
  }

  ScratchDirectory scratch;
  EmptyRoot root;
};

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  const char* out;        // a part of what it prints
  const char* extracted;  // where the file comes out inside the root; null for nowhere
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

// EmptyRootTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EmptyRootCommandTest : public EmptyRootTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(EmptyRootCommandTest, TheCommandLineWorksWithNothingInstalled) {
  const CommandCase& c = GetParam();
  const ProgramRun run = InRoot(c.args, {"VARKSTONE_PASSWORD=secret"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  if (c.extracted != nullptr) {
    EXPECT_EQ(ReadFileBytes(root.Host(c.extracted)), kContent);
  }
}

// Nothing here makes /out, so the Target case needs the stub to create both levels of /out/new.
INSTANTIATE_TEST_SUITE_P(
    Commands, EmptyRootCommandTest,
    ::testing::Values(CommandCase{"List", {"--list"}, "setup.exe\t", nullptr},
                      CommandCase{"Info", {"--info"}, "Flags:", nullptr},
                      CommandCase{"Check", {"--check"}, "", nullptr},
                      CommandCase{"Target", {"--target", "/out/new"}, "", "/out/new/setup.exe"},
                      CommandCase{"Extract", {"--extract"}, "", "/setup.exe"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmptyRootTest, AHeadlessScriptExtractsThroughTheDialogs) {
  const std::string steps =
      "wait dialog 101\ntype 20 /out\nclick 1\nwait message 2\nanswer yes\n"
      "wait dialog 102\ntype 20 secret\nclick 1\nwait message 12\nanswer ok\n";
  WriteFileBytes(root.Host("/extract.script"), Bytes(steps.begin(), steps.end()));
  const ProgramRun run = InRoot({}, {"VARKSTONE_SCRIPT=/extract.script"});
  EXPECT_EQ(run.exitCode, 0) << run.err;  // extracted, the final message acknowledged
  EXPECT_EQ(ReadFileBytes(root.Host("/out/setup.exe")), kContent);
}

}  // namespace

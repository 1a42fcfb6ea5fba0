// The 64-bit ARM stub where it runs: under qemu-user, with archives the builder makes
// --for linux-aarch64, from a headless script; what it is made of.
#include <elf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/empty_root.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace {

const Bytes kContent = SampleContent(100000, 7);

std::string ArmStub() { return StubRunner::Qemu().Stub(); }

TEST(Aarch64StubTest, IsOneStaticAarch64ExecutableWithinTwoMebibytes) {
  if (!std::filesystem::exists(ArmStub())) GTEST_SKIP() << "this build made no linux-aarch64 stub";
  std::string why;
  EXPECT_TRUE(IsStaticExecutable(ArmStub(), why, EM_AARCH64)) << why;
  EXPECT_LE(std::filesystem::file_size(ArmStub()), std::uintmax_t{2} << 20);
}

class Aarch64ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = StubRunner::Qemu().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    WriteFileBytes(scratch.File("content"), kContent);
    const ProgramRun build =
        RunProgram(ProgramDirectory() + "/varkstone-build",
                   {"--legacy", "--for", "linux-aarch64", "--password-file", scratch.File("password"), "--name", "setup.exe",
                    "--no-run-command", "-o", Archive(), scratch.File("content")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
  }

  std::string Archive() const { return scratch.File("archive"); }

  ScratchDirectory scratch;
};

// The command line's tables run this stub too (Qemu/... in the entry and tools tests).
TEST_F(Aarch64ArchiveTest, AHeadlessScriptExtractsThroughTheDialogs) {
  const std::string out = scratch.File("out");
  const std::string steps = "wait dialog 101\ntype 20 " + out +
                            "\nclick 1\nwait message 2\nanswer yes\n"
                            "wait dialog 102\ntype 20 secret\nclick 1\nwait message 12\nanswer ok\n";
  WriteFileBytes(scratch.File("extract.script"), Bytes(steps.begin(), steps.end()));
  const ProgramRun run =
      StubRunner::Qemu().Run(Archive(), {}, {"VARKSTONE_SCRIPT=" + scratch.File("extract.script")});
  EXPECT_EQ(run.exitCode, 0) << run.err;  // extracted, the final message acknowledged
  EXPECT_EQ(ReadFileBytes(out + "/setup.exe"), kContent);
}

}  // namespace

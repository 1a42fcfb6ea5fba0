// The 64-bit ARM stub where it runs: under qemu-user, with archives the builder makes
// --for linux-aarch64, from its command line and from a headless script.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/empty_root.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

const Bytes kContent = SampleContent(100000, 7);

std::string ArmStub() { return ProgramDirectory() + "/varkstone-stub-aarch64"; }

// qemu-user for aarch64 on PATH; empty when there is none.
std::string Qemu() {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    for (const char* name : {"qemu-aarch64-static", "qemu-aarch64"}) {
      const std::string candidate = directory + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return "";
}

// Why the ARM stub is not here to test; empty when it is.
std::string ArmStubMissing() {
  if (std::filesystem::exists(ArmStub())) return "";
  return "this build made no linux-aarch64 stub (no aarch64 cross compiler, or a sanitized build)";
}

TEST(Aarch64StubTest, IsOneStaticAarch64ExecutableWithinTwoMebibytes) {
  if (const std::string missing = ArmStubMissing(); !missing.empty()) GTEST_SKIP() << missing;
  std::string why;
  EXPECT_TRUE(IsStaticExecutable(ArmStub(), why, EM_AARCH64)) << why;
  EXPECT_LE(std::filesystem::file_size(ArmStub()), std::uintmax_t{2} << 20);
}

class Aarch64ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = ArmStubMissing(); !missing.empty()) GTEST_SKIP() << missing;
    qemu = Qemu();
    if (qemu.empty()) GTEST_SKIP() << "no qemu-aarch64-static on PATH (Debian's qemu-user-static)";
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    WriteFileBytes(scratch.File("content"), kContent);
    const ProgramRun build =
        RunProgram(ProgramDirectory() + "/varkstone-build",
                   {"--for", "linux-aarch64", "--password-file", scratch.File("password"), "--name", "setup.exe",
                    "--no-run-command", "-o", Archive(), scratch.File("content")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
  }

  std::string Archive() const { return scratch.File("archive"); }

  ProgramRun UnderQemu(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    std::vector<std::string> all = {Archive()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(qemu, all, environment);
  }

  std::string qemu;
  ScratchDirectory scratch;
};

// The entry follows the stub's image: a byte in its middle is one of the encrypted data.
void FlipByteInPayload(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  const std::size_t image = std::filesystem::file_size(ArmStub());
  bytes[image + (bytes.size() - image) / 2] ^= 0x40;
  WriteFileBytes(path, bytes);
}

struct ArmCommandCase {
  const char* name;
  std::vector<std::string> args;  // OUT stands for a directory in the scratch directory
  const char* password;
  std::function<void(const std::string& archive)> damage;
  int exitCode;
  const char* said;  // a part of what it prints, on stdout when it succeeds and on stderr otherwise
  bool extracts;     // whether the file comes out as OUT/setup.exe
  friend void PrintTo(const ArmCommandCase& c, std::ostream* os) { *os << c.name; }
};

class Aarch64CommandTest : public Aarch64ArchiveTest, public ::testing::WithParamInterface<ArmCommandCase> {};

TEST_P(Aarch64CommandTest, TheCommandLineWorksUnderQemu) {
  const ArmCommandCase& c = GetParam();
  if (c.damage) c.damage(Archive());
  std::vector<std::string> args = c.args;
  for (std::string& arg : args) {
    if (arg == "OUT") arg = scratch.File("out");
  }
  const ProgramRun run = UnderQemu(args, {std::string("VARKSTONE_PASSWORD=") + c.password});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  const std::string& said = c.exitCode == 0 ? run.out : run.err;
  EXPECT_NE(said.find(c.said), std::string::npos) << said;
  if (c.extracts) {
    EXPECT_EQ(ReadFileBytes(scratch.File("out/setup.exe")), kContent);
  } else {
    EXPECT_FALSE(FileExists(scratch.File("out/setup.exe")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Aarch64CommandTest,
    ::testing::Values(
        ArmCommandCase{"List", {"--list"}, "secret", nullptr, 0, "setup.exe\t97.6 Kb", false},
        ArmCommandCase{"Check", {"--check"}, "secret", nullptr, 0, "setup.exe: OK, 100000 bytes intact", false},
        ArmCommandCase{"Target", {"--target", "OUT"}, "secret", nullptr, 0, "", true},
        ArmCommandCase{"WrongPassword", {"--check"}, "sesame", nullptr, 86, "The password you typed is incorrect.",
                       false},
        ArmCommandCase{"DamagedArchive", {"--target", "OUT"}, "secret", FlipByteInPayload, 253,
                       "A file error occured during decryption.", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Aarch64ArchiveTest, AHeadlessScriptExtractsThroughTheDialogs) {
  const std::string out = scratch.File("out");
  const std::string steps = "wait dialog 101\ntype 20 " + out +
                            "\nclick 1\nwait message 2\nanswer yes\n"
                            "wait dialog 102\ntype 20 secret\nclick 1\nwait message 12\nanswer ok\n";
  WriteFileBytes(scratch.File("extract.script"), Bytes(steps.begin(), steps.end()));
  const ProgramRun run = UnderQemu({}, {"VARKSTONE_SCRIPT=" + scratch.File("extract.script")});
  EXPECT_EQ(run.exitCode, 1) << run.err;  // the final message's OK
  EXPECT_EQ(ReadFileBytes(out + "/setup.exe"), kContent);
}

}  // namespace

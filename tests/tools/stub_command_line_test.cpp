// The stub's command line: listing and checking archives, and what it says when it cannot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <string>
#include <vector>

#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"

namespace {

class StubCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = SampleContent(982578, 5);
    WriteFileBytes(scratch.File("setup.exe"), content);
    WriteFileBytes(scratch.File("password"), Bytes{'k', 'e', 'y', '\r', '\n'});
    const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build",
                                        {"--password-file", scratch.File("password"), "-o", Archive(),
                                         scratch.File("setup.exe")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
  }
  std::string Archive() const { return scratch.File("sample.exe"); }
  ProgramRun Stub(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    return RunProgram(ProgramDirectory() + "/varkstone-stub", args, environment);
  }
  ScratchDirectory scratch;
  Bytes content;
};

TEST_F(StubCommandLineTest, ListsEntryOfNamedArchiveAndOfItself) {
  const std::string line = "setup.exe\t959.5 Kb\n";
  ProgramRun run = Stub({"--list", Archive()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, line);
  run = RunProgram(Archive(), {"--list"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, line);
}

TEST_F(StubCommandLineTest, ChecksItselfWithPasswordFromFile) {
  const ProgramRun run = RunProgram(Archive(), {"--check", "--password-file", scratch.File("password")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "setup.exe: OK, 982578 bytes intact\n");
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"password", "sample.exe", "setup.exe"})) << "writes nothing";
}

TEST_F(StubCommandLineTest, PasswordBeyondThirtyOneBytesIsCutAsThePasswordBoxCutsIt) {
  WriteFileBytes(scratch.File("long"), Bytes(31, 'k'));
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build",
                       {"--password-file", scratch.File("long"), "-o", scratch.File("long.exe"), scratch.File("password")})
                .exitCode,
            0);
  WriteFileBytes(scratch.File("longer"), Bytes(40, 'k'));
  const ProgramRun run = Stub({"--check", "--password-file", scratch.File("longer"), scratch.File("long.exe")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

struct FailureCase {
  const char* what;
  std::vector<std::string> args;  // ARCHIVE stands for the built archive, PASSWORD for its password file
  std::function<void(const std::string& archive)> damage;
  int exitCode;
  const char* said;
};

class StubFailureTest : public StubCommandLineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StubFailureTest, ExitsWithStatusAndItsMessage) {
  if (GetParam().damage) GetParam().damage(Archive());
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "ARCHIVE") arg = Archive();
    if (arg == "PASSWORD") arg = scratch.File("password");
    if (arg == "WRONG") {
      WriteFileBytes(scratch.File("wrong"), Bytes{'K', 'e', 'y'});
      arg = scratch.File("wrong");
    }
  }
  const ProgramRun run = Stub(args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
}

void Truncate(const std::string& path, std::size_t keep) {
  Bytes bytes = ReadFileBytes(path);
  bytes.resize(keep);
  WriteFileBytes(path, bytes);
}

void FlipByteInPayload(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  bytes[bytes.size() - 50000] ^= 0x40;
  WriteFileBytes(path, bytes);
}

// Records a larger size in the entry header than the content has: the data ends early.
void EnlargeFileSize(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  const std::size_t record = bytes.size() - 28;
  std::int32_t entryOffset = 0;
  std::memcpy(&entryOffset, bytes.data() + record + 16, 4);
  const std::size_t fileSizeAt = record + static_cast<std::size_t>(entryOffset) + 24;
  std::uint32_t fileSize = 0;
  std::memcpy(&fileSize, bytes.data() + fileSizeAt, 4);
  fileSize += 1000;
  std::memcpy(bytes.data() + fileSizeAt, &fileSize, 4);
  WriteFileBytes(path, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Stub, StubFailureTest,
    ::testing::Values(
        FailureCase{"wrong password", {"--check", "--password-file", "WRONG", "ARCHIVE"}, nullptr, 86,
                    "The password you typed is incorrect."},
        FailureCase{"no archive in the stub", {"--list"}, nullptr, 126, "The archive file is corrupted or has an error."},
        FailureCase{"missing archive", {"--check", "/nonexistent/archive.exe"}, nullptr, 126,
                    "The archive file is corrupted"},
        FailureCase{"records cut off", {"--list", "ARCHIVE"}, [](const std::string& a) { Truncate(a, 100000); }, 126,
                    "The archive file is corrupted"},
        FailureCase{"data ending early", {"--check", "--password-file", "PASSWORD", "ARCHIVE"}, EnlargeFileSize, 38,
                    "The archive file is corrupted"},
        FailureCase{"damaged payload", {"--check", "--password-file", "PASSWORD", "ARCHIVE"}, FlipByteInPayload, 253,
                    "A file error occured during decryption."},
        FailureCase{"missing password file", {"--check", "--password-file", "/nonexistent", "ARCHIVE"}, nullptr, 1,
                    "cannot read the password file"},
        FailureCase{"no password without terminal", {"--check", "ARCHIVE"}, nullptr, 1, "no password"},
        FailureCase{"unknown option", {"--extract-everything"}, nullptr, 64, "unknown option"},
        FailureCase{"two modes", {"--list", "--check"}, nullptr, 64, "only one"},
        FailureCase{"password file without check", {"--list", "--password-file", "PASSWORD"}, nullptr, 64,
                    "goes with --check"},
        FailureCase{"nothing to do", {}, nullptr, 1, "no display"}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

namespace {

TEST_F(StubCommandLineTest, AsksOnceOnTheTerminalForCheck) {
  ProgramRun run = RunOnTerminal(Archive(), {"--check"}, {{"Password: ", "key"}});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("Repeat"), std::string::npos) << run.out;
  run = RunOnTerminal(Archive(), {"--check"}, {{"Password: ", "kex"}});
  EXPECT_EQ(run.exitCode, 86) << run.out;
}

TEST_F(StubCommandLineTest, UnencryptedEntryAsksForNoPassword) {
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build",
                       {"--no-encrypt", "-o", scratch.File("open.exe"), scratch.File("password")})
                .exitCode,
            0);
  const ProgramRun run = RunProgram(scratch.File("open.exe"), {"--check"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace

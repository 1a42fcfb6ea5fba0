// Archives of other builders of the base layout in every front that judges a password: the
// command line's --check and --target, and the dialogs. Their key-check block is as short
// as its skipCount makes it and a short content is padded to the next block only, so a
// wrong key's skipCount mostly runs past the payload. Each is made under the
// Windows-1252 bytes of "päss", as on Windows, and typed here in UTF-8.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/stub_config.h"
#include "tests/support/base_layout.h"
#include "tests/support/process.h"
#include "tests/support/stub_runner.h"
#include "tools/config_writer.h"

namespace {

namespace fs = std::filesystem;

struct ForeignRow {
  const char* what;
  std::uint16_t keyBits;
  std::uint8_t skipCount;
  std::size_t contentSize;
  bool compress;
};

void PrintTo(const ForeignRow& row, std::ostream* out) { *out << row.what; }

class ForeignArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    entry_.keyBits = row().keyBits;
    entry_.skipCount = row().skipCount;
    entry_.content = SampleContent(row().contentSize, 5);
    entry_.compress = row().compress;
    entry_.password = "p\xE4ss";
    WriteFileBytes(scratch.File("typed"), Bytes{'p', 0xC3, 0xA4, 's', 's', '\n'});     // päss
    WriteFileBytes(scratch.File("typed wrong"), Bytes{'p', 0xC3, 0xB6, 's', 's', '\n'});  // pöss
    fs::create_directory(Out());
  }

  virtual const StubRunner& runner() const = 0;
  virtual const ForeignRow& row() const = 0;

  // The entry after the runner's stub, configured to start no command: the archive as a
  // program, for the dialogs, and as a file for the command line to name.
  std::string Archive() {
    Bytes stub = ReadFileBytes(runner().Stub());
    ConfigChanges changes;
    changes.clearFlags = RunCommand;
    EXPECT_EQ(ConfigureStub(stub, changes), "");
    const std::string path = scratch.File("archive.exe");
    WriteFileBytes(path, BaseLayoutArchive(entry_, stub));
    ::chmod(path.c_str(), 0755);
    return path;
  }
  ProgramRun Stub(const std::vector<std::string>& args) { return runner().Run(runner().Stub(), args); }
  std::string Host(const std::string& path) const { return runner().HostPath(path); }
  std::string Out() const { return scratch.File("out"); }
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(Out())) names.push_back(item.path().filename().string());
    return names;
  }

  ScratchDirectory scratch;
  BaseLayoutEntry entry_;
};

class ForeignArchiveTable : public ForeignArchiveTest,
                            public ::testing::WithParamInterface<StubRow<ForeignRow>> {
 protected:
  const StubRunner& runner() const override { return *std::get<0>(GetParam()); }
  const ForeignRow& row() const override { return std::get<1>(GetParam()); }
};

const std::string kWrongPassword = "The password you typed is incorrect.";

TEST_P(ForeignArchiveTable, CheckTellsAWrongPasswordAndOpensWithTheTypedOne) {
  const std::string archive = Host(Archive());
  ProgramRun run = Stub({"--check", "--password-file", Host(scratch.File("typed wrong")), archive});
  EXPECT_EQ(run.exitCode, 86) << run.err;
  EXPECT_NE(run.err.find(kWrongPassword), std::string::npos) << run.err;

  run = Stub({"--check", "--password-file", Host(scratch.File("typed")), archive});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("setup.exe: OK, " + std::to_string(row().contentSize) + " bytes intact"), std::string::npos)
      << run.out;
}

TEST_P(ForeignArchiveTable, TargetTellsAWrongPasswordAndExtractsWithTheTypedOne) {
  const std::string archive = Host(Archive());
  ProgramRun run = Stub({"--target", Host(Out()), "--password-file", Host(scratch.File("typed wrong")), archive});
  EXPECT_EQ(run.exitCode, 86) << run.err;
  EXPECT_NE(run.err.find(kWrongPassword), std::string::npos) << run.err;
  EXPECT_TRUE(Written().empty()) << "written after a wrong password";

  run = Stub({"--target", Host(Out()), "--password-file", Host(scratch.File("typed")), archive});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(ReadFileBytes(Out() + "/setup.exe") == entry_.content);
}

// A wrong password earns the dialogs' Retry; the typed one then extracts.
TEST_P(ForeignArchiveTable, DialogsOfferRetryAfterAWrongPasswordAndExtractWithTheTypedOne) {
  const std::string steps = "wait dialog 101\ntype 20 " + Host(Out()) +
                            "\nclick 1\n"
                            "wait dialog 102\ntype 20 pöss\nclick 1\nwait message 5\nanswer retry\n"
                            "wait dialog 102\ntype 20 päss\nclick 1\nwait message 12\nanswer ok\n";
  const std::string script = scratch.File("extract.script");
  WriteFileBytes(script, Bytes(steps.begin(), steps.end()));
  const ProgramRun run = runner().Run(Archive(), {}, {"VARKSTONE_SCRIPT=" + Host(script), "LANG=C.UTF-8"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;  // extracted, the final message acknowledged
  EXPECT_TRUE(ReadFileBytes(Out() + "/setup.exe") == entry_.content);
}

// The shortest payloads, where nearly every wrong key's block runs past the end, and a
// long block whose payload holds most wrong keys' blocks.
VARKSTONE_FOR_EVERY_STUB(ForeignArchiveTable,
                         ::testing::Values(ForeignRow{"40-bit key, skipCount 0, 3 bytes", 40, 0, 3, false},
                                           ForeignRow{"56-bit key, skipCount 2, 1 byte compressed", 56, 2, 1, true},
                                           ForeignRow{"40-bit key, skipCount 200, empty", 40, 200, 0, false}),
                         kRowName);

}  // namespace

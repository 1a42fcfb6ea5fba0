// Strong archives on the command line of every stub (this machine's, Windows under Wine,
// 64-bit ARM under qemu): one file or a tree listed, checked and extracted, a wrong
// password, damage in a payload, in the catalogue and at the end, each with the same
// exit code and message everywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/support/process.h"
#include "tests/support/stub_runner.h"

namespace {

struct StrongCase {
  const char* what;
  bool tree;                      // docs/content.bin and readme, else content.bin alone
  std::vector<std::string> args;  // ARCHIVE, PASSWORD, WRONG and OUT stand for their paths
  std::function<void(Bytes&, std::size_t appendedAt)> damage;  // appendedAt: where the stub ends
  int exitCode;
  const char* said;   // the whole of stdout, when the row says it
  const char* error;  // what stderr holds, or "" for nothing
  bool extracts;      // whether OUT then holds the archive's files exactly
  int errorLines = 1; // the lines stderr has when it says something
};

class StrongCommandLineTest : public ::testing::TestWithParam<StubRow<StrongCase>> {
 protected:
  const StubRunner& runner() const { return *std::get<0>(GetParam()); }
  const StrongCase& row() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    std::filesystem::create_directories(scratch.File("src/docs"));
    WriteFileBytes(scratch.File("src/docs/content.bin"), content);
    WriteFileBytes(scratch.File("src/readme"), Bytes{'r', 'e', 'a', 'd', '\n'});
    WriteFileBytes(scratch.File("password"), Bytes{'k', 'e', 'y', '\n'});
    WriteFileBytes(scratch.File("wrong"), Bytes{'K', 'e', 'y', '\n'});
    std::vector<std::string> args = runner().ForSystem();
    args.insert(args.end(), {"--strong", "--no-run-command", "--password-file", scratch.File("password"), "-o", Archive()});
    if (row().tree) {
      args.insert(args.end(), {scratch.File("src/docs"), scratch.File("src/readme")});
    } else {
      args.push_back(scratch.File("src/docs/content.bin"));
    }
    const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build", args);
    ASSERT_EQ(build.exitCode, 0) << build.err;
    if (row().damage) {
      Bytes bytes = ReadFileBytes(Archive());
      row().damage(bytes, std::filesystem::file_size(runner().Stub()));
      WriteFileBytes(Archive(), bytes);
    }
  }
  std::string Archive() const { return scratch.File("strong.exe"); }
  std::string Resolve(std::string text) const {
    const std::pair<std::string, std::string> places[] = {{"ARCHIVE", Archive()},
                                                          {"PASSWORD", scratch.File("password")},
                                                          {"WRONG", scratch.File("wrong")},
                                                          {"OUT", scratch.File("out")}};
    // OUT as a destination that the success line names, with the separator of its system.
    const std::string into = runner().HostPath(scratch.File("out")) + (runner().IsWindows() ? "\\" : "/");
    for (std::size_t at = text.find("INTO"); at != std::string::npos; at = text.find("INTO", at + 1)) {
      text.replace(at, 4, into);
    }
    for (const auto& [name, path] : places) {
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        text.replace(at, name.size(), runner().HostPath(path));
      }
    }
    return text;
  }

  ScratchDirectory scratch;
  // More than a piece (1 MiB): the file carries its sealed piece index, which every stub
  // opens, and the stubs that read in pieces read it so.
  const Bytes content = SampleContent(2500000, 7);
};

TEST_P(StrongCommandLineTest, SaysAndExtractsAsEveryStubDoes) {
  std::vector<std::string> args;
  for (const std::string& arg : row().args) args.push_back(Resolve(arg));
  const ProgramRun run = runner().Run(Archive(), args);
  EXPECT_EQ(run.exitCode, row().exitCode) << run.err;
  if (row().said != nullptr) {
    EXPECT_EQ(run.out, Resolve(row().said));
  }
  if (*row().error == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.ErrLines(), row().errorLines) << run.err;
    EXPECT_NE(run.err.find(row().error), std::string::npos) << run.err;
  }
  if (row().extracts) {
    const std::string out = scratch.File(row().tree ? "out/docs/content.bin" : "out/content.bin");
    EXPECT_TRUE(ReadFileBytes(out) == content);
    if (row().tree) {
      EXPECT_EQ(ReadFileBytes(scratch.File("out/readme")), (Bytes{'r', 'e', 'a', 'd', '\n'}));
    }
  } else {
    EXPECT_FALSE(std::filesystem::exists(scratch.File("out/docs/content.bin")) ||
                 std::filesystem::exists(scratch.File("out/content.bin")))
        << "nothing of a refused archive is left";
  }
}

// A byte changed halfway through what follows the stub (the first entry's payload), in
// the catalogue near the end, or the archive's last kilobyte cut off.
void InPayload(Bytes& bytes, std::size_t appendedAt) { bytes[appendedAt + (bytes.size() - appendedAt) / 2] ^= 0x40; }
void InCatalogue(Bytes& bytes, std::size_t) { bytes[bytes.size() - 200] ^= 0x01; }
void CutAtTheEnd(Bytes& bytes, std::size_t) { bytes.resize(bytes.size() - 1000); }

const char kCorrupted[] = "The archive file is corrupted or has an error.";

VARKSTONE_FOR_EVERY_STUB(
    StrongCommandLineTest,
    ::testing::Values(
        StrongCase{"list one file", false, {"--list"}, nullptr, 0, "content.bin\t2.4 MiB\n", "", false},
        StrongCase{"list a tree", true, {"--list", "ARCHIVE"}, nullptr, 0,
                   "docs/\ndocs/content.bin\t2.4 MiB\nreadme\t5 B\n", "", false},
        StrongCase{"check one file", false, {"--check", "--password-file", "PASSWORD"}, nullptr, 0,
                   "1 file: OK, 2500000 bytes intact\n", "", false},
        StrongCase{"check a tree", true, {"--check", "--password-file", "PASSWORD"}, nullptr, 0,
                   "2 files: OK, 2500005 bytes intact\n", "", false},
        StrongCase{"extract one file", false, {"--target", "OUT", "--password-file", "PASSWORD"}, nullptr, 0,
                   "1 file extracted into INTO\nThe file(s) have been decrypted.\n", "", true},
        StrongCase{"extract a tree", true, {"--target", "OUT", "--password-file", "PASSWORD"}, nullptr, 0,
                   "2 files extracted into INTO\nThe file(s) have been decrypted.\n", "", true},
        StrongCase{"wrong password", true, {"--target", "OUT", "--password-file", "WRONG"}, nullptr, 86, "",
                   "The password you typed is incorrect.", false},
        StrongCase{"payload damaged checked", true, {"--check", "--password-file", "PASSWORD"}, InPayload, 38, "",
                   "(in docs/content.bin, 1 of 2 files intact)", false, 2},
        StrongCase{"payload damaged extracted", true, {"--target", "OUT", "--password-file", "PASSWORD"}, InPayload,
                   38, nullptr, "0 of 2 files extracted; stopped at docs/content.bin", false, 2},
        StrongCase{"catalogue damaged", true, {"--list"}, InCatalogue, 126, "", "the catalogue is damaged", false},
        StrongCase{"end cut off", false, {"--check", "--password-file", "PASSWORD"}, CutAtTheEnd, 126, "",
                   kCorrupted, false}),
    kRowName);

}  // namespace

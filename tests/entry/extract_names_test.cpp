// Names each host keeps or refuses, extracted by every stub: Linux keeps every name the
// archive allows; Windows refuses a device's name, a stream's, one whose last dot or space
// it would drop, and names that differ only in case, before it asks for a password or
// makes anything, with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace {

namespace fs = std::filesystem;

class ExtractNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    WriteFileBytes(scratch.File("password"), Bytes{'k', 'e', 'y', '\n'});
  }
  virtual const StubRunner& runner() const = 0;

  // The builder for this runner's stub over args; the archive is archive.exe.
  void Build(std::vector<std::string> args) {
    args.insert(args.begin(), {"--quiet", "-o", Archive()});
    const std::vector<std::string> system = runner().ForSystem();
    args.insert(args.begin(), system.begin(), system.end());
    const ProgramRun build = RunBuilder(args);
    ASSERT_EQ(build.exitCode, 0) << build.err;
  }
  ProgramRun Extract(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--target", runner().HostPath(Out())};
    args.insert(args.end(), options.begin(), options.end());
    return runner().Run(Archive(), args);
  }

  std::string Archive() const { return scratch.File("archive.exe"); }
  std::string Out() const { return scratch.File("out"); }
  ScratchDirectory scratch;
};

// A tree t/ of files and directories (a name ending in '/'), each file holding its own
// name, below 0-first.txt, which tree order puts before them all.
struct TreeNames {
  const char* what;
  std::vector<std::string> names;
  const char* refused;  // the name Windows refuses, as the archive has it; null for none
  const char* reason;   // what Windows says of it
};

class TreeNamesTest : public EveryStubTable<ExtractNamesTest, TreeNames> {};

Bytes ContentOf(const std::string& name) { return Bytes(name.begin(), name.end()); }

TEST_P(TreeNamesTest, AreKeptOrRefusedBeforeAnythingIsMade) {
  std::vector<std::string> names = {"0-first.txt"};
  names.insert(names.end(), row().names.begin(), row().names.end());
  fs::create_directories(scratch.File("src/t"));
  for (const std::string& name : names) {
    const std::string path = scratch.File("src/t/" + name);
    if (name.back() == '/') {
      fs::create_directory(path);
    } else {
      WriteFileBytes(path, ContentOf(name));
    }
  }
  Build({"--no-encrypt", scratch.File("src/t/")});
  const ProgramRun run = Extract({});
  if (runner().IsWindows() && row().refused != nullptr) {
    EXPECT_EQ(run.exitCode, 127) << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(std::string("(t/") + row().refused + ": " + row().reason + ")\n"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(Out())) << "nothing is made, not even the target";
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& name : names) {
    if (name.back() == '/') {
      EXPECT_TRUE(fs::is_directory(Out() + "/t/" + name)) << name;
    } else {
      EXPECT_EQ(ReadFileBytes(Out() + "/t/" + name), ContentOf(name)) << name;
    }
  }
}

const char* const kDevice = "Windows takes the name for a device's";
const char* const kCase = "Windows takes it for a name before it that differs only in case";

VARKSTONE_FOR_EVERY_STUB(
    TreeNamesTest,
    ::testing::Values(
        TreeNames{"names of one character", {"a", "b/", "b/c"}, nullptr, nullptr},
        TreeNames{"a device", {"CON"}, "CON", kDevice},
        TreeNames{"a device with an extension", {"nul.txt"}, "nul.txt", kDevice},
        TreeNames{"a numbered device", {"COM1"}, "COM1", kDevice},
        TreeNames{"a device as a directory", {"AUX/", "AUX/inside"}, "AUX", kDevice},
        TreeNames{"the console's input", {"CONIN$"}, "CONIN$", kDevice},
        TreeNames{"a device before a space", {"CON .txt"}, "CON .txt", kDevice},
        TreeNames{"a device numbered in superscript", {"COM\xC2\xB9"}, "COM\xC2\xB9", kDevice},
        TreeNames{"a printer numbered in superscript", {"lpt\xC2\xB2.log"}, "lpt\xC2\xB2.log", kDevice},
        TreeNames{"a trailing dot", {"ends."}, "ends.", "Windows drops the dot or space it ends with"},
        TreeNames{"a trailing space", {"ends "}, "ends ", "Windows drops the dot or space it ends with"},
        TreeNames{"a stream", {"ab:c"}, "ab:c", "Windows takes a colon for the start of a stream's name"},
        TreeNames{"a wildcard", {"what?"}, "what?",
                  "the name has a character Windows allows in no name (< > \" | ? *)"},
        TreeNames{"names that differ in case", {"Read.me", "READ.ME"}, "Read.me", kCase},
        TreeNames{"a directory and a file that differ in case", {"Docs/", "Docs/x", "docs"}, "docs", kCase},
        TreeNames{"names below that differ in case", {"d/", "d/a", "d/A"}, "d/a", kCase},
        TreeNames{"letters beyond ASCII that differ in case", {"\xC3\x84", "\xC3\xA4"}, "\xC3\xA4", kCase},
        TreeNames{"names alike in different directories", {"d1/", "d1/a", "d2/", "d2/A"}, nullptr, nullptr}),
    kRowName);

// A single entry's name is held to the same rules, before the password is asked: the
// Windows runs give none, so a question would end them with "no password" instead.
struct SingleName {
  const char* what;
  const char* name;
  const char* reason;  // what Windows says of it; null when it extracts the file
};

class SingleNameTest : public EveryStubTable<ExtractNamesTest, SingleName> {};

TEST_P(SingleNameTest, IsKeptOrRefusedBeforeThePasswordIsAsked) {
  WriteFileBytes(scratch.File("content"), Bytes{'x'});
  Build({"--password-file", scratch.File("password"), "--name", row().name, scratch.File("content")});
  const bool refused = runner().IsWindows() && row().reason != nullptr;
  std::vector<std::string> password = {"--password-file", runner().HostPath(scratch.File("password"))};
  if (refused) password.clear();
  const ProgramRun run = Extract(password);
  if (refused) {
    EXPECT_EQ(run.exitCode, 127) << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
    EXPECT_NE(run.err.find(std::string("(") + row().name + ": " + row().reason + ")\n"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Out())) << "nothing is made, not even the target";
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(Out() + "/" + row().name), Bytes{'x'});
}

VARKSTONE_FOR_EVERY_STUB(
    SingleNameTest,
    ::testing::Values(SingleName{"one character", "a", nullptr},
                      SingleName{"a device", "con", kDevice},
                      SingleName{"a device with an extension", "NUL.tar.gz", kDevice},
                      SingleName{"a device numbered in superscript", "LPT\xC2\xB3", kDevice},
                      SingleName{"a trailing dot", "setup.", "Windows drops the dot or space it ends with"},
                      SingleName{"a stream", "setup.exe:hidden",
                                 "Windows takes a colon for the start of a stream's name"}),
    kRowName);

}  // namespace

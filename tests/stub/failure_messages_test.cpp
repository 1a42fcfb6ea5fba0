// What a failure says, in the dialogs and on the command line alike: the program's own
// message, then which path and why. One row a situation, run by every stub.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace {

namespace fs = std::filesystem;

// Placeholders in a row's texts: OUT the destination, OUTFILE the file in it, STUB the
// bare stub, JUNK a file that is no archive, TEMPDIR the missing directory TEMP names.
struct MessageCase {
  const char* what;
  std::vector<std::string> buildOptions;
  std::function<void(const std::string& out)> prepare;  // the destination, before the run
  // The dialogs: the program run without arguments (ARCHIVE or STUB), the string its
  // message shows and the reason below it; no program for a situation only the command
  // line meets.
  const char* dialogProgram;
  int dialogString;
  const char* dialogReason;
  const char* dialogSteps;  // between the password and the message
  // The command line: its arguments and what its one line of complaint holds.
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  const char* said;
  const char* notSaid = nullptr;
  std::function<void(const std::string& archive)> change = nullptr;  // the archive, once built
  const char* lineProgram = "ARCHIVE";  // what the command line runs (ARCHIVE or STUB)
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.what; }

class FailureMessageTest : public ::testing::TestWithParam<StubRow<MessageCase>> {
 protected:
  const StubRunner& runner() const { return *std::get<0>(GetParam()); }
  const MessageCase& row() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    WriteFileBytes(scratch.File("content"), SampleContent(3000, 4));
    WriteFileBytes(scratch.File("password"), Bytes{'k', 'e', 'y', '\n'});
    WriteFileBytes(scratch.File("junk"), Bytes(5000, 'j'));
    WriteFileBytes(scratch.File("wrong"), Bytes{'k', 'e', 'x', '\n'});
    std::vector<std::string> args = runner().ForSystem();
    args.insert(args.end(), {"--password-file", scratch.File("password"), "--name", "setup.exe", "-o", Archive()});
    args.insert(args.end(), row().buildOptions.begin(), row().buildOptions.end());
    // A single entry unless the row asks for a strong archive (a tree of one file).
    if (std::find(args.begin(), args.end(), "--strong") == args.end()) args.push_back("--legacy");
    args.push_back(scratch.File("content"));
    const ProgramRun build = RunProgram(ProgramDirectory() + "/varkstone-build", args);
    ASSERT_EQ(build.exitCode, 0) << build.err;
    if (row().change) row().change(Archive());
  }

  std::string Archive() const { return scratch.File("archive.exe"); }
  std::string Out() const { return scratch.File("out"); }

  // The path as the dialogs name it: in drive form, as the destination field has it.
  std::string DialogPath(const std::string& path) const {
    if (runner().IsWindows()) return runner().HostPath(path);
    std::string text = "C:" + path;
    for (char& c : text) c = c == '/' ? '\\' : c;
    return text;
  }

  // text with its placeholders as named by form (the stub's host form, or the dialogs').
  std::string Resolve(std::string text, bool dialogs) const {
    const std::pair<std::string, std::string> places[] = {{"OUTFILE", Out() + "/setup.exe"},
                                                          {"OUT", Out()},
                                                          {"ARCHIVE", Archive()},
                                                          {"STUB", runner().Stub()},
                                                          {"JUNK", scratch.File("junk")},
                                                          {"PASSWORD", scratch.File("password")},
                                                          {"WRONG", scratch.File("wrong")},
                                                          {"TEMPDIR", scratch.File("no-temp")}};
    for (const auto& [name, path] : places) {
      const bool inDestination = name == "OUT" || name == "OUTFILE";
      const std::string shown = dialogs && inDestination ? DialogPath(path) : runner().HostPath(path);
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + shown.size())) {
        text.replace(at, name.size(), shown);
      }
    }
    return text;
  }

  ScratchDirectory scratch;
};

TEST_P(FailureMessageTest, NamesThePathAndTheReason) {
  if (runner().IsWindows() && !row().environment.empty()) GTEST_SKIP() << "Wine gives its programs a TEMP of its own";
  fs::create_directories(Out());
  if (row().prepare) row().prepare(Out());

  std::vector<std::string> environment;
  for (const std::string& variable : row().environment) environment.push_back(Resolve(variable, false));
  std::vector<std::string> args;
  for (const std::string& arg : row().arguments) args.push_back(Resolve(arg, false));
  const ProgramRun line = runner().Run(Resolve(row().lineProgram, false), args, environment);
  EXPECT_NE(line.exitCode, 0);
  EXPECT_LE(line.ErrLines(), 2) << "a tree's count, then the message\n" << line.err;
  EXPECT_NE(line.err.find(Resolve(row().said, false)), std::string::npos) << line.err;
  if (row().notSaid != nullptr) {
    EXPECT_EQ(line.err.find(row().notSaid), std::string::npos) << line.err;
  }

  if (row().dialogProgram == nullptr) return;
  const std::string script = "wait dialog 101\ntype 20 " + DialogPath(Out()) + "\nclick 1\n" +
                             "wait dialog 102\ntype 20 key\nclick 1\n" + row().dialogSteps + "wait message " + std::to_string(row().dialogString) + "\nexpect reason " +
                             Resolve(row().dialogReason, true) + "\nanswer ok\n";
  WriteFileBytes(scratch.File("script"), Bytes(script.begin(), script.end()));
  environment.push_back("VARKSTONE_SCRIPT=" + runner().HostPath(scratch.File("script")));
  const ProgramRun dialogs = runner().Run(Resolve(row().dialogProgram, false), {}, environment);
  EXPECT_EQ(dialogs.exitCode, line.exitCode) << "the same failure ends the dialogs with the same status\n" << dialogs.err;
}

void ReadOnlyFile(const std::string& out) {
  WriteFileBytes(out + "/setup.exe", Bytes{'o', 'l', 'd'});
  ::chmod((out + "/setup.exe").c_str(), 0444);
}

void DirectoryAtTheName(const std::string& out) { fs::create_directories(out + "/setup.exe/inside"); }

// Another title in the configuration slot than the one the archive authenticates.
void ForgeTheTitle(const std::string& archive) {
  Bytes bytes = ReadFileBytes(archive);
  const std::string title = "Title made by the builder";
  const auto at = std::search(bytes.begin(), bytes.end(), title.begin(), title.end());
  ASSERT_NE(at, bytes.end());
  std::copy_n("Title put in by another!", title.size(), at);
  WriteFileBytes(archive, bytes);
}

VARKSTONE_FOR_EVERY_STUB(
    FailureMessageTest,
    ::testing::Values(
        MessageCase{"yes over a read-only file", {}, ReadOnlyFile, "ARCHIVE", 9, "OUTFILE: the file there is read-only",
                    "wait message 13\nanswer yes\n",
                    {"--target", "OUT", "--yes", "--password-file", "PASSWORD"}, {},
                    "The decrypted file could not be created. (OUTFILE: the file there is read-only)"},
        MessageCase{"a directory where the file goes, strong", {"--strong"}, DirectoryAtTheName, "ARCHIVE", 9,
                    "setup.exe: a directory stands at that name", "",
                    {"--target", "OUT", "--yes", "--password-file", "PASSWORD"}, {},
                    "0 of 1 file extracted; stopped at setup.exe (a directory stands at that name)"},
        MessageCase{"a configuration that is not the archive's", {"--strong", "--title", "Title made by the builder"}, nullptr,
                    "ARCHIVE", 8,
                    "the stub's configuration (its command, flags, title or message) is not the one the archive was "
                    "made with: someone put another in front of it",
                    "", {"--target", "OUT", "--password-file", "PASSWORD"}, {},
                    "The archive file is corrupted or has an error. (the stub's configuration (its command, flags, "
                    "title or message) is not the one the archive was made with",
                    nullptr, ForgeTheTitle},
        MessageCase{"a directory where the file goes", {}, DirectoryAtTheName, "ARCHIVE", 9,
                    "OUTFILE: a directory stands at that name", "",
                    {"--target", "OUT", "--yes", "--password-file", "PASSWORD"}, {},
                    "The decrypted file could not be created. (OUTFILE: a directory stands at that name)"},
        MessageCase{"the bare stub", {}, nullptr, "STUB", 8, "no archive was found at the end of STUB", "", {"--list"},
                    {}, "The archive file is corrupted or has an error. (no archive was found at the end of STUB)",
                    nullptr, nullptr, "STUB"},
        MessageCase{"a file that is not an archive", {}, nullptr, nullptr, 0, nullptr, nullptr, {"--list", "JUNK"}, {},
                    "The archive file is corrupted or has an error. (no archive was found at the end of JUNK)",
                    nullptr, nullptr, "STUB"},
        MessageCase{"a wrong password on the command line", {}, nullptr, nullptr, 0, nullptr, nullptr,
                    {"--target", "OUT", "--password-file", "WRONG"}, {}, "The password you typed is incorrect.",
                    "Cancel"},
        MessageCase{"TEMP naming a missing directory", {"--default-to-temp"}, nullptr, nullptr, 0, nullptr, nullptr,
                    {"--extract", "--password-file", "PASSWORD"}, {"TEMP=TEMPDIR"},
                    "TEMP names TEMPDIR, a directory that does not exist (No such file or directory)"}),
    kRowName);

}  // namespace

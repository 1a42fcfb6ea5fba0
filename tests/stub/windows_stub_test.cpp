// The Windows stub where it runs: under Wine, with archives the builder makes --for
// windows-x86_64, from its command line and from a headless script. Paths reach it in
// the host's own form (Z:\tmp\..., Wine's drive for the Linux root).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace {

const Bytes kContent = SampleContent(100000, 7);

std::string WindowsStub() { return StubRunner::Wine().Stub(); }

// The Linux path as a Windows program under Wine names it.
std::string OnDriveZ(const std::string& path) { return StubRunner::Wine().HostPath(path); }

TEST(WindowsStubTest, IsOneProgramThatNeedsOnlyTheSystemsOwnLibraries) {
  if (!std::filesystem::exists(WindowsStub())) GTEST_SKIP() << "this build made no windows-x86_64 stub";
  const ProgramRun dump = RunProgram("/usr/bin/x86_64-w64-mingw32-objdump", {"-p", WindowsStub()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  std::vector<std::string> libraries;
  for (std::size_t at = dump.out.find("DLL Name: "); at != std::string::npos; at = dump.out.find("DLL Name: ", at + 1)) {
    libraries.push_back(dump.out.substr(at + 10, dump.out.find('\n', at) - at - 10));
  }
  // Every Windows has these; the C and C++ runtimes, zlib, libgcrypt and threads are
  // inside (libgcrypt asks the system for its random numbers and libgpg-error for sockets).
  const std::vector<std::string> system = {"KERNEL32.dll", "msvcrt.dll", "SHELL32.dll", "USER32.dll",
                                           "GDI32.dll",    "ADVAPI32.dll", "WS2_32.dll"};
  EXPECT_FALSE(libraries.empty());
  for (const std::string& library : libraries) {
    EXPECT_NE(std::find(system.begin(), system.end(), library), system.end()) << library;
  }
  // libgcrypt comes whole (its tables name every algorithm it has): half a MiB more than
  // the Linux stubs' 2 MiB.
  EXPECT_LE(std::filesystem::file_size(WindowsStub()), std::uintmax_t{5} << 19);
}

// A double click shows the dialogs and no console beside them: the PE header names the
// GUI subsystem (2), not the console's (3).
TEST(WindowsStubTest, IsAProgramOfTheGuiSubsystem) {
  if (!std::filesystem::exists(WindowsStub())) GTEST_SKIP() << "this build made no windows-x86_64 stub";
  const Bytes image = ReadFileBytes(WindowsStub());
  const auto at = [&image](std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | image.at(offset + i);
    return value;
  };
  const std::size_t header = at(0x3C, 4);
  ASSERT_EQ(at(header, 4), 0x00004550u) << "PE signature";
  const std::size_t optional = header + 4 + 20;
  ASSERT_EQ(at(optional, 2), 0x20Bu) << "a 64-bit image";
  EXPECT_EQ(at(optional + 68, 2), 2u) << "its subsystem";
}

class WindowsArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = StubRunner::Wine().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    WriteFileBytes(scratch.File("content"), kContent);
    const ProgramRun build =
        RunProgram(ProgramDirectory() + "/varkstone-build",
                   {"--legacy", "--quiet", "--for", "windows-x86_64", "--password-file", scratch.File("password"), "--name", "setup.exe",
                    "--no-run-command", "-o", Archive(), scratch.File("content")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    ASSERT_EQ(build.err.find("warning"), std::string::npos) << build.err;  // named .exe: no warning
  }

  std::string Archive() const { return scratch.File("archive.exe"); }

  ProgramRun UnderWine(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    return StubRunner::Wine().Run(Archive(), args, environment);
  }

  ScratchDirectory scratch;
};

// Started from a console with its standard files not redirected, as cmd.exe starts it,
// the stub writes to that console and its exit code reaches the caller: the console is
// a terminal's here (script(1) gives Wine one), so what it shows is read from script.
struct ConsoleCase {
  const char* what;
  std::vector<std::string> args;  // PASSWORD: the password file, WRONG: a wrong one
  int exitCode;
  const char* shown;
};

class WindowsConsoleParentTest : public WindowsArchiveTest, public ::testing::WithParamInterface<ConsoleCase> {};

// What the console showed: Wine's cursor moves over blanks made blanks again, its
// other sequences and the carriage returns left out.
std::string ShownOnTheTerminal(const std::string& typescript) {
  std::string shown;
  for (std::size_t i = 0; i < typescript.size(); ++i) {
    if (typescript[i] == '\r') continue;
    if (typescript[i] != '\x1b' || i + 1 >= typescript.size() || typescript[i + 1] != '[') {
      shown += typescript[i];
      continue;
    }
    std::size_t end = i + 2;
    while (end < typescript.size() && !std::isalpha(static_cast<unsigned char>(typescript[end]))) ++end;
    if (end < typescript.size() && typescript[end] == 'C') shown.append(std::max(1, std::atoi(&typescript[i + 2])), ' ');
    i = end;
  }
  return shown;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST_P(WindowsConsoleParentTest, WritesToItsCallersConsole) {
  const std::string parent = ProgramDirectory() + "/console_parent-windows-x86_64.exe";
  if (!std::filesystem::exists(parent)) GTEST_SKIP() << "this build made no console_parent for Windows";
  if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) to give Wine a terminal";
  WriteFileBytes(scratch.File("wrong"), Bytes{'S', 'e', 'c', 'r', 'e', 't', '\n'});
  std::string command = Quoted(VARKSTONE_WINE) + " " + Quoted(parent) + " " + Quoted(Archive());
  for (std::string arg : GetParam().args) {
    if (arg == "PASSWORD") arg = OnDriveZ(scratch.File("password"));
    if (arg == "WRONG") arg = OnDriveZ(scratch.File("wrong"));
    command += " " + Quoted(arg);
  }
  const ProgramRun run = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, {"DISPLAY="});
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.out << run.err;
  EXPECT_NE(ShownOnTheTerminal(run.out).find(GetParam().shown), std::string::npos) << ShownOnTheTerminal(run.out);
}

INSTANTIATE_TEST_SUITE_P(
    Console, WindowsConsoleParentTest,
    ::testing::Values(ConsoleCase{"List", {"--list"}, 0, "setup.exe"},
                      ConsoleCase{"Check", {"--check", "--password-file", "PASSWORD"}, 0,
                                  "setup.exe: OK, 100000 bytes intact"},
                      ConsoleCase{"WrongPassword", {"--check", "--password-file", "WRONG"}, 86,
                                  "The password you typed is incorrect."},
                      ConsoleCase{"NoDisplay", {}, 1, "no display is available for the dialogs"}),
    [](const auto& info) { return std::string(info.param.what); });

// The command line's tables run this stub too (Wine/... in the entry and tools tests,
// trees of many entries among them, and the names Windows refuses: extract_names_test.cpp).

// The script's path reaches the stub through the environment, in UTF-16 at the system's
// boundary: one outside ASCII is found as well (Wine takes the Linux side's as UTF-8).
struct ScriptPlace {
  const char* name;
  const char* folder;
};

class WindowsScriptTest : public WindowsArchiveTest, public ::testing::WithParamInterface<ScriptPlace> {};

TEST_P(WindowsScriptTest, AHeadlessScriptExtractsThroughTheDialogs) {
  const std::string out = scratch.File("out");
  const std::string steps = "wait dialog 101\ntype 20 " + OnDriveZ(out) +
                            "\nclick 1\nwait message 2\nanswer yes\n"
                            "wait dialog 102\ntype 20 secret\nclick 1\nwait message 12\nanswer ok\n";
  std::filesystem::create_directory(scratch.File(GetParam().folder));
  const std::string script = scratch.File(std::string(GetParam().folder) + "/extract.script");
  WriteFileBytes(script, Bytes(steps.begin(), steps.end()));
  const ProgramRun run = UnderWine({}, {"VARKSTONE_SCRIPT=" + OnDriveZ(script), "LANG=C.UTF-8"});
  EXPECT_EQ(run.exitCode, 0) << run.err;  // extracted, the final message acknowledged
  EXPECT_EQ(ReadFileBytes(out + "/setup.exe"), kContent);
}

INSTANTIATE_TEST_SUITE_P(Places, WindowsScriptTest,
                         ::testing::Values(ScriptPlace{"Ascii", "scripts"},
                                           ScriptPlace{"OutsideAscii", "Skripte f\xC3\xBCr \xC3\x9C \xE2\x9C\x93"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What is already at the entry's name under Wine: a read-only file is refused after the
// question (--yes answers it) and stays as it was; a link is replaced, never followed nor
// taken for what it leads to, so the file there stays as it was and lends the new one
// nothing (a read-only one included). A plain file is the overwrite table's.
struct ExistingName {
  const char* name;
  std::function<void(ScratchDirectory& scratch)> make;  // makes out/setup.exe
  int exitCode;
  bool replaced;
};

void ReadOnlyFile(ScratchDirectory& scratch) {
  WriteFileBytes(scratch.File("out/setup.exe"), Bytes{'o', 'l', 'd'});
  std::filesystem::permissions(scratch.File("out/setup.exe"), std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::group_read |
                                                                  std::filesystem::perms::others_read);
}

void LinkToAFileElsewhere(ScratchDirectory& scratch) {
  WriteFileBytes(scratch.File("elsewhere"), Bytes{'o', 'l', 'd'});
  std::filesystem::create_symlink(scratch.File("elsewhere"), scratch.File("out/setup.exe"));
}

void LinkToAReadOnlyFileElsewhere(ScratchDirectory& scratch) {
  WriteFileBytes(scratch.File("elsewhere"), Bytes{'o', 'l', 'd'});
  std::filesystem::permissions(scratch.File("elsewhere"), std::filesystem::perms::owner_read);
  std::filesystem::create_symlink(scratch.File("elsewhere"), scratch.File("out/setup.exe"));
}

class WindowsExistingNameTest : public WindowsArchiveTest, public ::testing::WithParamInterface<ExistingName> {};

TEST_P(WindowsExistingNameTest, IsReplacedOrKeptAsOnLinux) {
  const ExistingName& c = GetParam();
  std::filesystem::create_directory(scratch.File("out"));
  c.make(scratch);
  const ProgramRun run = UnderWine({"--target", OnDriveZ(scratch.File("out")), "--yes"}, {"VARKSTONE_PASSWORD=secret"});
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_FALSE(std::filesystem::is_symlink(scratch.File("out/setup.exe")));
  EXPECT_EQ(ReadFileBytes(scratch.File("out/setup.exe")), c.replaced ? kContent : (Bytes{'o', 'l', 'd'}));
  if (FileExists(scratch.File("elsewhere"))) {
    EXPECT_EQ(ReadFileBytes(scratch.File("elsewhere")), (Bytes{'o', 'l', 'd'}));
    const auto permissions = std::filesystem::status(scratch.File("out/setup.exe")).permissions();
    EXPECT_NE(permissions & std::filesystem::perms::owner_write, std::filesystem::perms::none)
        << "nothing taken from the file the link leads to";
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.File("out"))) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"setup.exe"}) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsExistingNameTest,
                         ::testing::Values(ExistingName{"ReadOnlyFile", ReadOnlyFile, 127, false},
                                           ExistingName{"LinkToAFileElsewhere", LinkToAFileElsewhere, 0, true},
                                           ExistingName{"LinkToAReadOnlyFileElsewhere", LinkToAReadOnlyFileElsewhere, 0,
                                                        true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// varkstone-build as its users run it: good archives, every kind of bad input, nothing half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"

namespace {

using Args = std::vector<std::string>;

// Runs the real varkstone-build as a child process on files in a scratch directory, then judges it
// by exit code, standard error and what the directory holds afterwards. SetUp gives each test a
// content file and a password file, Build starts the builder, and Stub starts the archive it made,
// since that is itself a program. Tables of parameters cover the accepted options, the warning
// about names, the ending signals and the refused command lines. Single tests cover replacing an
// output, the size limit and the help, and a last group types passwords on a terminal.
class BuildToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 50000 bytes are 48.8 KiB (50000 / 1024 = 48.83), the figure that the summary, the progress
    // line and the archive's listing are later matched against. Changing this size means changing
    // those strings too.
    WriteFileBytes(scratch.File("content.txt"), SampleContent(50000));
    // The newline that ends the file is no part of the password. A file holding just a newline is
    // refused as empty in the table of bad builds.
    WriteFileBytes(scratch.File("password"), Bytes{'o', 'p', 'e', 'n', ' ', 's', 'e', 's', 'a', 'm', 'e', '\n'});
  }
  // Nothing is asserted here, so the same helper serves builds meant to succeed and builds meant
  // to fail. The caller must look at exitCode.
  ProgramRun Build(Args args, const std::vector<std::string>& environment = {}) {
    return RunProgram(ProgramDirectory() + "/varkstone-build", args, environment);
  }
  // Works only for an archive whose stub this machine can run. The tests of Windows archives
  // therefore check the file and the builder's messages without starting it.
  ProgramRun Stub(const std::string& archive, Args args) { return RunProgram(archive, args); }
  ScratchDirectory scratch;
};

#if defined(__aarch64__)
// The value --for takes for the machine the tests run on. It has to match, because the archive
// built with it is started right afterwards.
constexpr const char* kOwnSystem = "linux-aarch64";
#else
constexpr const char* kOwnSystem = "linux-x86_64";
#endif

struct GoodBuild {
  const char* what;
  Args options;
  const char* listed;
  const char* encryption;  // the line --info gives
};

class GoodBuildTest : public BuildToolTest, public ::testing::WithParamInterface<GoodBuild> {};

TEST_P(GoodBuildTest, MakesExecutableArchiveThatListsAndChecks) {
  Args args = GetParam().options;
  if (std::find(args.begin(), args.end(), "--no-encrypt") == args.end()) {
    args.insert(args.end(), {"--password-file", scratch.File("password")});
  }
  args.insert(args.end(), {"-o", scratch.File("out.exe"), scratch.File("content.txt")});

  const ProgramRun build = Build(args);
  ASSERT_EQ(build.exitCode, 0) << build.err;
  // Not on a terminal: no progress line, only the summary, and for DES the note of what it gives up.
  const bool legacy = std::find(args.begin(), args.end(), "--legacy") != args.end();
  EXPECT_EQ(build.ErrLines(), legacy ? 2 : 1) << build.err;
  EXPECT_EQ(build.err.rfind(scratch.File("out.exe") + ": 48.8 KiB of content in ", 0), 0u) << build.err;
  EXPECT_EQ(build.err.find("without --legacy it would have strong encryption") != std::string::npos, legacy)
      << build.err;
  struct stat status {};
  ASSERT_EQ(::stat(scratch.File("out.exe").c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR) << "the archive is a program";
  EXPECT_EQ(scratch.Entries(), (std::vector<std::string>{"content.txt", "out.exe", "password"})) << "no temporary left";

  const ProgramRun list = Stub(scratch.File("out.exe"), {"--list"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, std::string(GetParam().listed) + "\t48.8 KiB\n");
  const ProgramRun check = Stub(scratch.File("out.exe"), {"--check", "--password-file", scratch.File("password")});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  const ProgramRun info = Stub(scratch.File("out.exe"), {"--info"});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(("\n" + info.out).find(std::string("\nEncryption: ") + GetParam().encryption + "\n"), std::string::npos)
      << info.out;
}

// A new archive is strong unless --legacy or --no-encrypt is given.
constexpr const char* kStrong = "XChaCha20-Poly1305, Argon2id m=64 MiB t=2";
constexpr const char* kLegacy = "DES, 40-bit key (legacy)";

INSTANTIATE_TEST_SUITE_P(
    Build, GoodBuildTest,
    ::testing::Values(
        GoodBuild{"defaults", {}, "content.txt", kStrong},
        GoodBuild{"strong said", {"--strong"}, "content.txt", kStrong},
        GoodBuild{"strong with its limits", {"--kdf-memory", "65", "--kdf-passes", "3"}, "content.txt",
                  "XChaCha20-Poly1305, Argon2id m=65 MiB t=3"},
        GoodBuild{"legacy", {"--legacy"}, "content.txt", kLegacy},
        GoodBuild{"renamed", {"--name", "setup.exe"}, "setup.exe", kStrong},
        GoodBuild{"legacy renamed", {"--legacy", "--name", "setup.exe"}, "setup.exe", kLegacy},
        GoodBuild{"stored", {"--no-compress"}, "content.txt", kStrong},
        GoodBuild{"not encrypted", {"--no-encrypt"}, "content.txt",
                  "none (the archive is not encrypted: anyone who has it can read its files)"},
        GoodBuild{"kind 3 with 56 bits", {"--legacy", "--cipher-kind", "3", "--key-bits", "56"}, "content.txt",
                  "DES, 40-bit key (legacy; the archive records 56 bits)"},
        GoodBuild{"level 0", {"--level", "0"}, "content.txt", kStrong},
        GoodBuild{"zstd said", {"--compress", "zstd"}, "content.txt", kStrong},
        GoodBuild{"zstd at its highest level", {"--level", "19"}, "content.txt", kStrong},
        GoodBuild{"zlib said", {"--compress", "zlib", "--level", "9"}, "content.txt", kStrong},
        GoodBuild{"explicit stub", {"--stub", ProgramDirectory() + "/varkstone-stub"}, "content.txt", kStrong},
        GoodBuild{"for this system", {"--for", kOwnSystem}, "content.txt", kStrong}),
    [](const auto& info) { return CaseName(info.param.what); });

// The pieces are deflated on as many threads as asked, and the archive is the same.
TEST_F(BuildToolTest, ThreadsDoNotChangeTheArchive) {
  // 3 MiB and 4321 bytes more, 3150049 in all. The content is large enough to be split, and its
  // length is no round number, so the end of the data is covered too.
  WriteFileBytes(scratch.File("content.txt"), SampleContent((3 << 20) + 4321, 8));
  for (const char* threads : {"1", "5"}) {
    // Encryption is off because its random filler would make two archives of the same content
    // differ, whatever the threads. The outputs are out1 and out5, named after the thread count.
    const ProgramRun build = Build({"--quiet", "--no-encrypt", "--threads", threads, "-o",
                                    scratch.File(std::string("out") + threads), scratch.File("content.txt")});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_EQ(build.err, "") << "quiet";
  }
  // Compared inside EXPECT_TRUE, so a failure does not print megabytes of bytes.
  EXPECT_TRUE(ReadFileBytes(scratch.File("out1")) == ReadFileBytes(scratch.File("out5")));
  // Two equal archives could still be equally broken, so one of them is also made to check itself.
  const ProgramRun check = Stub(scratch.File("out5"), {"--check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
}

// An archive for Windows not named .exe is made, with one line that says why it should be:
// whether the stub comes by --for or by --stub, and only for a Windows stub.
struct NameWarning {
  const char* what;
  Args options;
  const char* output;
  // Whether the row needs the Windows stub, which a build may not have made. Such rows are skipped
  // when the file is absent.
  bool windowsStub;
  // Whether the warning is expected. It depends on both the stub and the output's name.
  bool warns;
};

class NameWarningTest : public BuildToolTest, public ::testing::WithParamInterface<NameWarning> {};

// Used by the table and by the test's skip condition, so that both mean the same file.
std::string WindowsStub() { return ProgramDirectory() + "/varkstone-stub-windows-x86_64.exe"; }

TEST_P(NameWarningTest, WarnsOfAWindowsArchiveNotNamedExe) {
  const NameWarning& c = GetParam();
  if (c.windowsStub && !FileExists(WindowsStub())) GTEST_SKIP() << "this build made no windows-x86_64 stub";
  Args args = c.options;
  args.insert(args.end(), {"--quiet", "--legacy", "--password-file", scratch.File("password"), "-o",
                           scratch.File(c.output), scratch.File("content.txt")});
  const ProgramRun build = Build(args);
  EXPECT_EQ(build.exitCode, 0) << build.err;
  EXPECT_TRUE(FileExists(scratch.File(c.output)));
  const std::string warning = "varkstone-build: warning: " + scratch.File(c.output) +
                              " is an archive for Windows, which runs only programs named .exe\n";
  EXPECT_EQ(build.err, c.warns ? warning : "");
}

// OUT.EXE must pass without a warning, so the extension is matched whatever its case. The two
// Linux rows show that the same names, out.run and out, are fine for another stub.
INSTANTIATE_TEST_SUITE_P(
    Names, NameWarningTest,
    ::testing::Values(NameWarning{"for windows named run", {"--for", "windows-x86_64"}, "out.run", true, true},
                      NameWarning{"windows stub without extension", {"--stub", WindowsStub()}, "out", true, true},
                      NameWarning{"for windows named exe", {"--for", "windows-x86_64"}, "out.exe", true, false},
                      NameWarning{"windows stub named EXE", {"--stub", WindowsStub()}, "OUT.EXE", true, false},
                      NameWarning{"linux stub named run", {"--for", kOwnSystem}, "out.run", false, false},
                      NameWarning{"linux stub by path without extension",
                                  {"--stub", ProgramDirectory() + "/varkstone-stub"}, "out", false, false}),
    [](const auto& info) { return CaseName(info.param.what); });

// The Windows stub reads strong archives as the others do: an archive for it is strong by
// default, as the stub that reads any archive's file says.
TEST_F(BuildToolTest, AnArchiveForWindowsIsStrongByDefault) {
  if (!FileExists(WindowsStub())) GTEST_SKIP() << "this build made no windows-x86_64 stub";
  const ProgramRun built = Build({"--for", "windows-x86_64", "--password-file", scratch.File("password"), "-o",
                                  scratch.File("out.exe"), scratch.File("content.txt")});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const ProgramRun info = RunProgram(ProgramDirectory() + "/varkstone-stub", {"--info", scratch.File("out.exe")});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Encryption: XChaCha20-Poly1305"), std::string::npos) << info.out;
}

TEST_F(BuildToolTest, TakesPasswordFromEnvironment) {
  // No --password-file is given, so the variable is the one source of the password. Both the
  // builder and the archive read it.
  const ProgramRun build = Build({"-o", scratch.File("out.exe"), scratch.File("content.txt")},
                                 {"VARKSTONE_PASSWORD=open sesame"});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  const ProgramRun check = RunProgram(scratch.File("out.exe"), {"--check"}, {"VARKSTONE_PASSWORD=open sesame"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  // Just the case of the last letter differs. The archive must end with 86, its exit code for a
  // wrong password, and not merely with some failure.
  const ProgramRun wrong = RunProgram(scratch.File("out.exe"), {"--check"}, {"VARKSTONE_PASSWORD=open sesamE"});
  EXPECT_EQ(wrong.exitCode, 86);
}

TEST_F(BuildToolTest, ReplacesExistingOutputOnlyWhenComplete) {
  WriteFileBytes(scratch.File("out.exe"), Bytes{'o', 'l', 'd'});
  // The missing stub makes this build fail while the three old bytes stand at the output's path.
  ProgramRun failed = Build({"--stub", scratch.File("missing"), "--password-file", scratch.File("password"), "-o",
                             scratch.File("out.exe"), scratch.File("content.txt")});
  EXPECT_NE(failed.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(scratch.File("out.exe")), (Bytes{'o', 'l', 'd'})) << "a failed build keeps the old output";
  const ProgramRun build =
      Build({"--password-file", scratch.File("password"), "-o", scratch.File("out.exe"), scratch.File("content.txt")});
  EXPECT_EQ(build.exitCode, 0) << build.err;
  // The old file had 3 bytes, so more than 1000 shows that it was replaced.
  EXPECT_GT(ReadFileBytes(scratch.File("out.exe")).size(), 1000u);
}

// A signal that ends the builder while it writes takes the temporary output with it,
// and the existing output stays as it was. The builder is held as it writes
// its temporary output.
class BuildSignalTest : public BuildToolTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(BuildSignalTest, LeavesNoTemporaryOutput) {
  WriteFileBytes(scratch.File("content.txt"), SampleContent(24 << 20));
  WriteFileBytes(scratch.File("out.exe"), Bytes{'o', 'l', 'd'});
  const std::vector<std::string> before = scratch.Entries();
  StartedProgram build(ProgramDirectory() + "/varkstone-build",
                       {"--password-file", scratch.File("password"), "-o", scratch.File("out.exe"),
                        scratch.File("content.txt")},
                       {}, Descendants::Ignored, Begin::Stopped);
  const bool writing = build.HoldWhen([&] { return scratch.Entries() != before; });
  build.Signal(GetParam().signal);
  build.LetGo();
  const ProgramRun run = build.Finish();
  ASSERT_TRUE(writing) << "never caught the output being written";
  EXPECT_EQ(run.exitCode, 128 + GetParam().signal) << run.err;
  EXPECT_EQ(scratch.Entries(), before) << "no temporary output left";
  EXPECT_EQ(ReadFileBytes(scratch.File("out.exe")), (Bytes{'o', 'l', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(Signals, BuildSignalTest, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused command line. A row passes when the message contains the given text, so its wording
// elsewhere may change freely.
struct BadBuild {
  const char* what;
  Args args;           // CONTENT, OUT, PASSWORD, DIR, LONG, LONGER and EMPTY stand for scratch files
  const char* said;    // part of the one line on stderr
};

class BadBuildTest : public BuildToolTest, public ::testing::WithParamInterface<BadBuild> {};

TEST_P(BadBuildTest, OneLineNonZeroExitNothingWritten) {
  // 32 bytes, one more than the 31 a password may have without --strong. The next file has 256,
  // one more than the 255 allowed with it.
  WriteFileBytes(scratch.File("long-password"), Bytes(32, 'p'));
  WriteFileBytes(scratch.File("longer-password"), Bytes(256, 'p'));
  WriteFileBytes(scratch.File("empty-password"), Bytes{'\n'});
  // The zero byte sits in the middle, so the password read up to there would be "op".
  WriteFileBytes(scratch.File("zero-password"), Bytes{'o', 'p', 0, 'e', 'n', '\n'});
  ::mkdir(scratch.File("dir").c_str(), 0755);
  // Listed once all the fixture files exist, so they do not count as something the builder wrote.
  const std::vector<std::string> before = scratch.Entries();
  const std::map<std::string, std::string> files = {
      {"CONTENT", "content.txt"}, {"OUT", "out.exe"},        {"PASSWORD", "password"},
      {"DIR", "dir"},             {"LONG", "long-password"}, {"EMPTY", "empty-password"},
      {"ZERO", "zero-password"},  {"LONGER", "longer-password"}};
  Args args = GetParam().args;
  for (std::string& arg : args) {
    // Only an argument that equals a key is replaced. "CONTENT" becomes the scratch path of
    // content.txt, while "missing.txt" goes to the builder as it stands.
    if (auto file = files.find(arg); file != files.end()) arg = scratch.File(file->second);
  }
  const ProgramRun run = Build(args);
  EXPECT_NE(run.exitCode, 0);
  // Exactly one line, so a refusal may not print the usage text or a second message after it.
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  EXPECT_EQ(scratch.Entries(), before) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    Build, BadBuildTest,
    ::testing::Values(
        BadBuild{"no file", {"--password-file", "PASSWORD", "-o", "OUT"}, "no FILE"},
        BadBuild{"no output", {"--password-file", "PASSWORD", "CONTENT"}, "no OUTPUT"},
        BadBuild{"missing file", {"--password-file", "PASSWORD", "-o", "OUT", "missing.txt"},
                 "missing.txt: No such file or directory"},
        BadBuild{"missing file for a legacy entry", {"--legacy", "--password-file", "PASSWORD", "-o", "OUT", "missing.txt"},
                 "cannot read"},
        BadBuild{"a name for several paths", {"--name", "x", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT", "DIR"},
                 "--name goes with one FILE"},
        BadBuild{"a name for a directory", {"--name", "x", "--password-file", "PASSWORD", "-o", "OUT", "DIR"},
                 "is a directory, whose entries are named after their paths"},
        BadBuild{"missing stub", {"--stub", "missing", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "cannot read the stub"},
        BadBuild{"output in missing directory",
                 {"--password-file", "PASSWORD", "-o", "/nonexistent-dir/out.exe", "CONTENT"}, "cannot write"},
        BadBuild{"unknown option", {"--compress-harder", "-o", "OUT", "CONTENT"}, "unknown option"},
        BadBuild{"unknown system", {"--for", "linux-mips", "-o", "OUT", "CONTENT"}, "--for takes linux-x86_64"},
        BadBuild{"stub and system", {"--stub", "CONTENT", "--for", "linux-x86_64", "-o", "OUT", "CONTENT"},
                 "do not go together"},
        BadBuild{"option without value", {"-o", "OUT", "CONTENT", "--name"}, "needs a value"},
        BadBuild{"cipher kind 0", {"--legacy", "--cipher-kind", "0", "-o", "OUT", "CONTENT"}, "1 to 255"},
        BadBuild{"cipher kind 256", {"--legacy", "--cipher-kind", "256", "-o", "OUT", "CONTENT"}, "1 to 255"},
        BadBuild{"level not a number", {"--level", "nine", "-o", "OUT", "CONTENT"}, "0 to 19"},
        BadBuild{"level 20", {"--level", "20", "-o", "OUT", "CONTENT"}, "0 to 19"},
        BadBuild{"zlib level 10", {"--compress", "zlib", "--level", "10", "-o", "OUT", "CONTENT"}, "0 to 9 with zlib"},
        BadBuild{"single entry level 10", {"--no-encrypt", "--level", "10", "-o", "OUT", "CONTENT"}, "0 to 9 with zlib"},
        BadBuild{"zstd level 0", {"--compress", "zstd", "--level", "0", "-o", "OUT", "CONTENT"}, "1 to 19 with zstd"},
        BadBuild{"unknown compression", {"--compress", "lzma", "-o", "OUT", "CONTENT"}, "zlib or zstd"},
        BadBuild{"zstd for a single entry", {"--no-encrypt", "--compress", "zstd", "-o", "OUT", "CONTENT"},
                 "a single entry, which keeps zlib"},
        BadBuild{"zstd with legacy", {"--legacy", "--compress", "zstd", "-o", "OUT", "CONTENT"}, "keep zlib"},
        BadBuild{"compress and no-compress", {"--compress", "zstd", "--no-compress", "-o", "OUT", "CONTENT"},
                 "do not go together"},
        BadBuild{"one file twice", {"--no-encrypt", "-o", "OUT", "CONTENT", "CONTENT"}, "content.txt"},
        BadBuild{"no threads", {"--threads", "0", "-o", "OUT", "CONTENT"}, "1 to 1024"},
        BadBuild{"threads in words", {"--threads", "all", "-o", "OUT", "CONTENT"}, "1 to 1024"},
        BadBuild{"password file with no-encrypt", {"--no-encrypt", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "do not go together"},
        BadBuild{"empty name", {"--name", "", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"}, "empty"},
        BadBuild{"name with drive", {"--name", "C:setup.exe", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "drive"},
        BadBuild{"name with slash", {"--name", "/etc/passwd", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "slash"},
        BadBuild{"name with backslash", {"--name", "\\setup.exe", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "backslash"},
        BadBuild{"name going up", {"--name", "docs/../../x", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "\"..\""},
        // The stub makes no directories below the destination: a name is a file's name.
        BadBuild{"name with a directory", {"--name", "sub/dir.txt", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "not a path"},
        BadBuild{"name with an inner backslash", {"--name", "a\\b", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "not a path"},
        BadBuild{"name with a trailing slash", {"--name", "dir/", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"},
                 "not a path"},
        BadBuild{"name of a dot", {"--name", ".", "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"}, "\".\""},
        BadBuild{"name of 255 bytes",
                 {"--name", std::string(255, 'n'), "--password-file", "PASSWORD", "-o", "OUT", "CONTENT"}, "254 bytes"},
        BadBuild{"missing password file", {"--password-file", "missing", "-o", "OUT", "CONTENT"},
                 "cannot read the password file"},
        BadBuild{"legacy password too long", {"--legacy", "--password-file", "LONG", "-o", "OUT", "CONTENT"},
                 "longer than 31"},
        BadBuild{"password empty", {"--password-file", "EMPTY", "-o", "OUT", "CONTENT"}, "empty"},
        // The stub's password box ends a password at a zero byte: no one could open it.
        BadBuild{"password with a zero byte", {"--password-file", "ZERO", "-o", "OUT", "CONTENT"}, "zero byte"},
        BadBuild{"no password without terminal", {"-o", "OUT", "CONTENT"}, "no password"},
        BadBuild{"kdf memory below interactive", {"--strong", "--kdf-memory", "63", "-o", "OUT", "CONTENT"}, "64 to 1024"},
        BadBuild{"kdf memory above a reader's most", {"--strong", "--kdf-memory", "1025", "-o", "OUT", "CONTENT"},
                 "64 to 1024"},
        BadBuild{"kdf passes below interactive", {"--strong", "--kdf-passes", "1", "-o", "OUT", "CONTENT"}, "2 to 16"},
        BadBuild{"kdf passes above a reader's most", {"--strong", "--kdf-passes", "17", "-o", "OUT", "CONTENT"},
                 "2 to 16"},
        BadBuild{"kdf limits with legacy", {"--legacy", "--kdf-passes", "3", "-o", "OUT", "CONTENT"},
                 "--kdf-passes is for strong archives; it does not go with --legacy"},
        BadBuild{"kdf limits without encryption", {"--kdf-memory", "128", "--no-encrypt", "-o", "OUT", "CONTENT"},
                 "--kdf-memory is for strong archives; it does not go with --no-encrypt"},
        BadBuild{"strong without encryption", {"--strong", "--no-encrypt", "-o", "OUT", "CONTENT"},
                 "--strong and --no-encrypt do not go together"},
        BadBuild{"legacy and strong", {"--strong", "--legacy", "-o", "OUT", "CONTENT"},
                 "--legacy and --strong do not go together"},
        BadBuild{"legacy without encryption", {"--legacy", "--no-encrypt", "-o", "OUT", "CONTENT"},
                 "--legacy and --no-encrypt do not go together"},
        BadBuild{"a legacy cipher kind by default", {"--cipher-kind", "2", "-o", "OUT", "CONTENT"},
                 "--cipher-kind is for legacy archives: it needs --legacy"},
        BadBuild{"strong with legacy key bits", {"--strong", "--key-bits", "56", "-o", "OUT", "CONTENT"},
                 "--key-bits is for legacy archives: it needs --legacy"},
        BadBuild{"legacy key bits without encryption", {"--no-encrypt", "--key-bits", "56", "-o", "OUT", "CONTENT"},
                 "needs --legacy, which does not go with --no-encrypt"},
        BadBuild{"password too long", {"--password-file", "LONGER", "-o", "OUT", "CONTENT"}, "longer than 255"},
        BadBuild{"strong password too long", {"--strong", "--password-file", "LONGER", "-o", "OUT", "CONTENT"},
                 "longer than 255"}),
    [](const auto& info) { return CaseName(info.param.what); });

// A file of 4 GiB does not fit a single entry's size: it is stored as a tree of one file,
// its holes left out (real_tree_test.cpp extracts such files).
TEST_F(BuildToolTest, AFileOfFourGiBIsATreeOfOneFile) {
  const std::string big = scratch.File("big.bin");
  WriteFileBytes(big, {});
  if (::truncate(big.c_str(), 4ll * 1024 * 1024 * 1024) != 0) GTEST_SKIP() << "no sparse file of 4 GiB here";
  const ProgramRun run = Build({"--password-file", scratch.File("password"), "-o", scratch.File("out.exe"), big});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const Bytes archive = ReadFileBytes(scratch.File("out.exe"));
  ASSERT_GE(archive.size(), 16u);
  EXPECT_EQ(std::string(archive.end() - 8, archive.end() - 4), "vtre");
  EXPECT_LT(archive.size(), 64u * 1024 * 1024) << "the holes are not stored";
}

// --help lists the stubs beside the builder, and --for says when the one asked for is not there.
TEST_F(BuildToolTest, ABuilderWithoutStubsListsNoneAndSaysWhichIsMissing) {
  // The builder is copied alone into the scratch directory, so no stub lies beside it.
  const std::string builder = scratch.File("varkstone-build");
  std::filesystem::copy_file(ProgramDirectory() + "/varkstone-build", builder);
  ::chmod(builder.c_str(), 0755);
  EXPECT_NE(RunProgram(builder, {"--help"}).out.find("Stubs present for --for: none"), std::string::npos);
  // RunProgram is called directly because Build would start the builder in the program directory,
  // where stubs may be present.
  const ProgramRun run = RunProgram(builder, {"--for", "linux-aarch64", "--password-file", scratch.File("password"),
                                              "-o", scratch.File("out.exe"), scratch.File("content.txt")});
  EXPECT_EQ(run.exitCode, 1);
  // The path in the message lies in the scratch directory, which shows that stubs are looked for
  // beside the running builder.
  EXPECT_NE(run.err.find("no stub for linux-aarch64 was built: " + scratch.File("varkstone-stub-aarch64") +
                         " is missing"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(FileExists(scratch.File("out.exe")));
}

TEST_F(BuildToolTest, HelpListsTheStubsPresent) {
  const std::string help = Build({"--help"}).out;
  // The space before and the newline after make the whole path match. The line for
  // varkstone-stub-aarch64 cannot pass for this one.
  EXPECT_NE(help.find(std::string(" ") + ProgramDirectory() + "/varkstone-stub\n"), std::string::npos) << help;
  const std::string arm = ProgramDirectory() + "/varkstone-stub-aarch64";
  // Works whether or not the aarch64 stub was built: it must be listed exactly when the file
  // exists.
  EXPECT_EQ(help.find(" " + arm + "\n") != std::string::npos, FileExists(arm)) << help;
}

TEST_F(BuildToolTest, HelpDescribesEveryOption) {
  const ProgramRun run = Build({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Build({"-h"}).out, run.out);
  for (const char* option : {"--output", "--stub", "--for", "--name", "--password-file", "--no-compress",
                             "--no-encrypt", "--cipher-kind", "--key-bits", "--level", "VARKSTONE_PASSWORD", "--title",
                             "--message", "--message-file", "--command", "--default-to-temp",
                             "--no-overwrite-prompt", "--fixed-destination", "--show-contents", "--hide-contents",
                             "--run-command", "--no-run-command", "--auto-start", "--flags", "--strong", "--legacy",
                             "--kdf-memory", "--kdf-passes", "--threads", "--quiet"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

}  // namespace

namespace {

// Adds nothing to the fixture but gives the terminal tests a suite name of their own.
class BuildPromptTest : public BuildToolTest {};

TEST_F(BuildPromptTest, AsksTwiceWithoutEchoOnTheTerminal) {
  // Each pair is a prompt to wait for and the answer to type. No password is given in any other
  // way, so the builder has to ask.
  const ProgramRun run =
      RunOnTerminal(ProgramDirectory() + "/varkstone-build", {"-o", scratch.File("out.exe"), scratch.File("content.txt")},
                    {{"Password: ", "hunter2"}, {"Repeat the password: ", "hunter2"}});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out.find("hunter2"), std::string::npos) << "the password was echoed: " << run.out;
  // Shows that the typed password is the one the archive was encrypted with, without the Enter
  // that ended it.
  const ProgramRun check = RunProgram(scratch.File("out.exe"), {"--check"}, {"VARKSTONE_PASSWORD=hunter2"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
}

// On a terminal the builder draws its progress line over itself, then ends it with the
// summary.
TEST_F(BuildPromptTest, ShowsProgressThenTheSummaryOnTheTerminal) {
  const ProgramRun run = RunOnTerminal(ProgramDirectory() + "/varkstone-build",
                                      {"--no-encrypt", "-o", scratch.File("out.exe"), scratch.File("content.txt")}, {});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  const std::size_t bar = run.out.find("\r[##########");
  const std::size_t summary = run.out.find(scratch.File("out.exe") + ": 48.8 KiB of content in ");
  EXPECT_NE(bar, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("100%  48.8 KiB of 48.8 KiB"), std::string::npos) << run.out;
  EXPECT_NE(summary, std::string::npos) << run.out;
  EXPECT_LT(bar, summary);
}

// A password the archive would refuse is said so before it is typed a second time: by the
// rule of the archive's format.
TEST_F(BuildPromptTest, RefusesALongPasswordBeforeAskingAgain) {
  struct TooLong {
    Args options;
    std::size_t bytes;
    const char* said;
  };
  for (const TooLong& c :
       {TooLong{{"--legacy"}, 32, "longer than 31 bytes"}, TooLong{{}, 256, "longer than 255 bytes"}}) {
    Args args = c.options;
    args.insert(args.end(), {"-o", scratch.File("out.exe"), scratch.File("content.txt")});
    const ProgramRun run =
        RunOnTerminal(ProgramDirectory() + "/varkstone-build", args, {{"Password: ", std::string(c.bytes, 'p')}});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Repeat"), std::string::npos) << run.out;
    EXPECT_FALSE(FileExists(scratch.File("out.exe")));
  }
}

TEST_F(BuildPromptTest, RefusesTwoDifferentAnswers) {
  // The answers differ in their last character, and neither may be used: the build fails and
  // leaves no archive.
  const ProgramRun run =
      RunOnTerminal(ProgramDirectory() + "/varkstone-build", {"-o", scratch.File("out.exe"), scratch.File("content.txt")},
                    {{"Password: ", "hunter2"}, {"Repeat the password: ", "hunter3"}});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.out.find("the two passwords differ"), std::string::npos) << run.out;
  EXPECT_FALSE(FileExists(scratch.File("out.exe")));
}

}  // namespace

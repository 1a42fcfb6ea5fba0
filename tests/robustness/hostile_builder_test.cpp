// The builder given hostile input: files it cannot or must not read, a stub that is
// no program or is an archive already, an output that is one of its inputs. One clear
// line and a failure, nothing written and nothing blocking; or, for an archive as the
// stub, a clear note and an archive made from the stub's bare image.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/support/fixture_archive.h"
#include "tests/support/process.h"
#include "tools/stub_image.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

const Bytes kContent = SampleContent(2000, 9);

class HostileBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(scratch.File("content.txt"), kContent);
    WriteFileBytes(scratch.File("password"), Bytes{'p', 'w', '\n'});
  }

  // The builder under a time limit, so that a blocking open is a failure, not a hang.
  ProgramRun Build(const Args& args) {
    Args all = {"20", Builder(), "--password-file", scratch.File("password")};
    const Args chosen = LegacyUnlessChosen(args);
    all.insert(all.end(), chosen.begin(), chosen.end());
    return RunProgram("/usr/bin/timeout", all);
  }
  static std::string Builder() { return ProgramDirectory() + "/varkstone-build"; }
  static std::string Stub() { return ProgramDirectory() + "/varkstone-stub"; }

  ScratchDirectory scratch;
};

struct RefusedInput {
  const char* what;
  std::function<void(const ScratchDirectory&)> prepare;
  Args args;  // names in scratch stand for themselves: see Resolve
  const char* said;
};

void PrintTo(const RefusedInput& c, std::ostream* out) { *out << c.what; }

Args Resolve(const ScratchDirectory& scratch, Args args) {
  for (std::string& arg : args) {
    if (arg.rfind("@", 0) == 0) arg = scratch.File(arg.substr(1));
  }
  return args;
}

class RefusedInputTest : public HostileBuilderTest, public ::testing::WithParamInterface<RefusedInput> {};

TEST_P(RefusedInputTest, OneLineNothingWrittenNothingChanged) {
  GetParam().prepare(scratch);
  std::map<std::string, Bytes> before;
  for (const std::string& name : scratch.Entries()) {
    if (fs::is_regular_file(scratch.File(name))) before[name] = ReadFileBytes(scratch.File(name));
  }
  const std::vector<std::string> entries = scratch.Entries();
  const ProgramRun run = Build(Resolve(scratch, GetParam().args));
  EXPECT_NE(run.exitCode, 124) << "blocked";
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  EXPECT_EQ(scratch.Entries(), entries) << "nothing written";
  for (const auto& [name, bytes] : before) EXPECT_TRUE(ReadFileBytes(scratch.File(name)) == bytes) << name;
}

void Nothing(const ScratchDirectory&) {}

INSTANTIATE_TEST_SUITE_P(
    Robustness, RefusedInputTest,
    ::testing::Values(
        RefusedInput{"a FIFO as FILE", [](auto& s) { ::mkfifo(s.File("fifo").c_str(), 0666); },
                     {"-o", "@out.exe", "@fifo"}, "not a regular file"},
        RefusedInput{"a device as FILE", Nothing, {"-o", "@out.exe", "/dev/zero"}, "not a regular file"},
        RefusedInput{"a directory holding a FIFO",
                     [](auto& s) {
                       fs::create_directory(s.File("dir"));
                       ::mkfifo(s.File("dir/fifo").c_str(), 0666);
                     },
                     {"-o", "@out.exe", "@dir"}, "a FIFO"},
        RefusedInput{"a FIFO as the stub", [](auto& s) { ::mkfifo(s.File("fifo").c_str(), 0666); },
                     {"--stub", "@fifo", "-o", "@out.exe", "@content.txt"}, "not a regular file"},
        RefusedInput{"a directory as the stub", [](auto& s) { fs::create_directory(s.File("dir")); },
                     {"--stub", "@dir", "-o", "@out.exe", "@content.txt"}, "not a regular file"},
        RefusedInput{"a FIFO as the message file", [](auto& s) { ::mkfifo(s.File("fifo").c_str(), 0666); },
                     {"--message-file", "@fifo", "-o", "@out.exe", "@content.txt"}, "not a regular file"},
        RefusedInput{"a FIFO as the password file", [](auto& s) { ::mkfifo(s.File("fifo").c_str(), 0666); },
                     {"--password-file", "@fifo", "-o", "@out.exe", "@content.txt"}, "not a regular file"},
        RefusedInput{"a device as the password file", Nothing,
                     {"--password-file", "/dev/zero", "-o", "@out.exe", "@content.txt"}, "not a regular file"},
        RefusedInput{"a password file without line ends",
                     [](auto& s) { WriteFileBytes(s.File("binary"), Bytes(100000, 0x01)); },
                     {"--password-file", "@binary", "-o", "@out.exe", "@content.txt"}, "longer than 256 bytes"},
        RefusedInput{"a stub that is no program",
                     [](auto& s) { WriteFileBytes(s.File("text"), Bytes{'h', 'i', '\n'}); },
                     {"--stub", "@text", "-o", "@out.exe", "@content.txt"}, "not a program"},
        RefusedInput{"the output is FILE", Nothing, {"-o", "@content.txt", "@content.txt"}, "would replace"},
        RefusedInput{"the output is a link to FILE",
                     [](auto& s) { fs::create_symlink(s.File("content.txt"), s.File("link")); },
                     {"-o", "@link", "@content.txt"}, "would replace"},
        RefusedInput{"the output is a hard link to FILE",
                     [](auto& s) { fs::create_hard_link(s.File("content.txt"), s.File("hard")); },
                     {"-o", "@hard", "@content.txt"}, "would replace"},
        RefusedInput{"the output is the stub",
                     [](auto& s) { fs::copy_file(ProgramDirectory() + "/varkstone-stub", s.File("stub")); },
                     {"--stub", "@stub", "-o", "@stub", "@content.txt"}, "would replace"}),
    [](const auto& info) { return CaseName(info.param.what); });

struct NonRegularOutput {
  const char* what;
  std::function<void(const std::string& path)> make;
  fs::file_type type;
};

void PrintTo(const NonRegularOutput& c, std::ostream* out) { *out << c.what; }

class NonRegularOutputTest : public HostileBuilderTest, public ::testing::WithParamInterface<NonRegularOutput> {};

// Only a regular file is replaced by the archive: a FIFO, a device (as root, -o
// /dev/null would replace the system's) or a directory stays what it is. The device
// is reached through a link, so that nothing outside the scratch directory is at risk.
TEST_P(NonRegularOutputTest, IsRefusedAndLeftAsItWas) {
  const std::string output = scratch.File("out");
  GetParam().make(output);
  const std::vector<std::string> entries = scratch.Entries();
  const ProgramRun run = Build({"-o", output, scratch.File("content.txt")});
  EXPECT_NE(run.exitCode, 124) << "blocked";
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.ErrLines(), 1) << run.err;
  EXPECT_NE(run.err.find("is not a regular file"), std::string::npos) << run.err;
  EXPECT_EQ(fs::status(output).type(), GetParam().type);
  EXPECT_EQ(scratch.Entries(), entries) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, NonRegularOutputTest,
    ::testing::Values(
        NonRegularOutput{"a FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, fs::file_type::fifo},
        NonRegularOutput{"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
                      fs::file_type::character},
        NonRegularOutput{"a directory", [](const std::string& p) { fs::create_directory(p); }, fs::file_type::directory}),
    [](const auto& info) { return CaseName(info.param.what); });

// Names that would act on a terminal: ESC sequences, line breaks, DEL and the C1
// controls (as lone UTF-8 characters too) in every name the builder says. Each is shown
// as the stub shows it, \xNN, and the line stays one line that nothing obeys.
struct NameWithControls {
  const char* what;
  std::function<void(const ScratchDirectory&)> prepare;
  Args args;  // as for RefusedInput
  int exitCode;
  int lines;
  const char* shown;
};

void PrintTo(const NameWithControls& c, std::ostream* out) { *out << c.what; }

// Whether text holds anything a terminal would obey but its line ends. The builder's
// own words are ASCII, and so is every name here once shown: any byte from 0x80 to
// 0x9F is a C1 control, alone or in its UTF-8 form.
bool ObeyedByATerminal(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) return true;
  }
  return false;
}

class NameWithControlsTest : public HostileBuilderTest, public ::testing::WithParamInterface<NameWithControls> {};

TEST_P(NameWithControlsTest, IsShownEscapedOnItsOwnLine) {
  GetParam().prepare(scratch);
  const ProgramRun run = Build(Resolve(scratch, GetParam().args));
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
  EXPECT_EQ(run.ErrLines(), GetParam().lines) << run.err;
  EXPECT_NE(run.err.find(GetParam().shown), std::string::npos) << run.err;
  EXPECT_FALSE(ObeyedByATerminal(run.err)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, NameWithControlsTest,
    ::testing::Values(
        NameWithControls{"a missing FILE with an ESC sequence and a line break", Nothing,
                    {"--name", "such.txt", "-o", "@out.exe", "@no\x1b[2Jsuch\nfile"}, 1, 1,
                         "no\\x1B[2Jsuch\\x0Afile ("},
        NameWithControls{"a name that sets the terminal's title",
                    Nothing,
                    {"--name", "evil\x1b]0;owned\x07", "-o", "@out.exe", "@content.txt"},
                    1,
                    1,
                    "\"evil\\x1B]0;owned\\x07\""},
        NameWithControls{"a file in a directory with a line break and a fake line",
                    [](auto& s) {
                      fs::create_directory(s.File("dir"));
                      WriteFileBytes(s.File("dir/a\nvarkstone-build: done"), Bytes{'a'});
                    },
                    {"-o", "@out.exe", "@dir"},
                    1,
                    1,
                    "dir/a\\x0Avarkstone-build: done"},
        NameWithControls{"a FIFO in a directory with a C1 control sequence",
                    [](auto& s) {
                      fs::create_directory(s.File("dir"));
                      ::mkfifo(s.File("dir/fifo\xc2\x9b" "2J").c_str(), 0666);
                    },
                    {"-o", "@out.exe", "@dir"},
                    1,
                    1,
                    "fifo\\xC2\\x9B2J"},
        NameWithControls{"a stub that is no program with an ESC sequence",
                    [](auto& s) { WriteFileBytes(s.File("stub\x1b[31m"), Bytes{'h', 'i', '\n'}); },
                    {"--stub", "@stub\x1b[31m", "-o", "@out.exe", "@content.txt"},
                    1,
                    1,
                    "stub\\x1B[31m is not a program"},
        NameWithControls{"a missing message file with DEL and a C1 control", Nothing,
                    {"--message-file", "@message\x7f\xc2\x9b", "-o", "@out.exe", "@content.txt"}, 1, 1,
                    "message\\x7F\\xC2\\x9B"},
        NameWithControls{"an unknown option with an ESC sequence", Nothing, {"--\x1b[2J", "@content.txt"}, 64, 1,
                    "--\\x1B[2J"},
        NameWithControls{"an output with an ESC sequence, in the summary and the note", Nothing,
                    {"-o", "@out\x1b[31m.exe", "@content.txt"}, 0, 2, "out\\x1B[31m.exe: "}),
    [](const auto& info) { return CaseName(info.param.what); });

// Root reads every file whatever its permissions; anyone else is refused.
TEST_F(HostileBuilderTest, AnUnreadableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  fs::permissions(scratch.File("content.txt"), fs::perms::none);
  const ProgramRun run = Build({"-o", scratch.File("out.exe"), scratch.File("content.txt")});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
  EXPECT_FALSE(FileExists(scratch.File("out.exe")));
}

// An archive given as the stub: said once, and only its bare image is used, so the
// new archive holds one entry and its stub's one configuration slot.
TEST_F(HostileBuilderTest, AnArchiveAsTheStubGivesItsBareImage) {
  WriteFileBytes(scratch.File("first.txt"), SampleContent(5000, 1));
  ASSERT_EQ(Build({"-o", scratch.File("first.exe"), scratch.File("first.txt")}).exitCode, 0);
  const ProgramRun run =
      Build({"--quiet", "--stub", scratch.File("first.exe"), "--name", "second.txt", "-o", scratch.File("second.exe"),
             scratch.File("content.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.ErrLines(), 1);
  EXPECT_NE(run.err.find("already carries an archive"), std::string::npos) << run.err;

  const Bytes stub = ReadFileBytes(Stub());
  const Bytes second = ReadFileBytes(scratch.File("second.exe"));
  EXPECT_EQ(BareImageSize(second), stub.size()) << "the new entry follows the bare image";
  const ProgramRun listed = RunProgram(scratch.File("second.exe"), {"--list"});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.out.rfind("second.txt\t", 0), 0u) << listed.out;
  EXPECT_EQ(RunProgram(scratch.File("second.exe"), {"--check", "--password-file", scratch.File("password")}).exitCode, 0);
  EXPECT_EQ(RunProgram(scratch.File("second.exe"), {"--info"}).exitCode, 0);
}

TEST(BareImageTest, FindsTheArchiveOnlyWhereAllThreeRecordsAre) {
  const Bytes stub = FixtureStub(300);
  const Bytes archive = MakeArchive(FixtureOptions(), kContent, stub);
  EXPECT_EQ(BareImageSize(archive), stub.size());
  EXPECT_EQ(BareImageSize(stub), stub.size());
  EXPECT_EQ(BareImageSize({}), 0u);
  Bytes noEntry = archive;
  noEntry[stub.size()] ^= 1;  // the entry header's magic
  EXPECT_EQ(BareImageSize(noEntry), noEntry.size());
  Bytes cut(archive.begin(), archive.end() - 1);
  EXPECT_EQ(BareImageSize(cut), cut.size());
}

}  // namespace

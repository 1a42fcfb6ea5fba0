// A single file in the base layout comes back as it was: its permission bits and its time
// to the second, kept in the entry header's two free words; an archive whose words are
// zero, or fail their check, extracts as it always has.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/records.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

struct FileState {
  mode_t mode = 0;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
};

FileState StateOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return FileState{status.st_mode & 07777, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

void SetTime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

mode_t CreationMask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Where the entry header of a base-layout archive begins: trailer, record, header.
std::size_t EntryHeaderAt(const Bytes& archive) {
  auto i32 = [&](std::size_t at) {
    std::int32_t value;
    std::memcpy(&value, &archive[at], 4);
    return static_cast<std::int64_t>(value);
  };
  const std::int64_t record = static_cast<std::int64_t>(archive.size()) - kTrailerSize + i32(archive.size() - 4);
  return static_cast<std::size_t>(record + i32(static_cast<std::size_t>(record) + 16));
}

class SingleFileTest : public ::testing::TestWithParam<const StubRunner*> {
 protected:
  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    WriteFileBytes(scratch.File("password"), Bytes{'k', 'e', 'y', '\n'});
  }
  const StubRunner& runner() const { return *GetParam(); }
  // FILE in the base layout, encrypted and compressed, as a.run; the builder's run.
  ProgramRun Build(const std::string& file, Args options = {}) {
    Args args = runner().ForSystem();
    args.insert(args.end(), {"--legacy", "--password-file", scratch.File("password"), "-o", scratch.File("a.run")});
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    return RunProgram(ProgramDirectory() + "/varkstone-build", args);
  }
  ProgramRun Archive(Args args) {
    for (std::string& arg : args) arg = runner().HostPath(arg);
    return runner().Run(scratch.File("a.run"), args);
  }
  ProgramRun ExtractInto(const std::string& out, Args more = {}) {
    Args args = {"--target", out, "--password-file", scratch.File("password")};
    args.insert(args.end(), more.begin(), more.end());
    return Archive(args);
  }
  // The file made with content, mode and time.
  void MakeFile(const std::string& path, const Bytes& content, mode_t mode, std::int64_t seconds, long nanoseconds) {
    WriteFileBytes(path, content);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    SetTime(path, seconds, nanoseconds);
  }
  // The state the stub's system can give a file of mode: on Windows read-only or not.
  mode_t Kept(mode_t mode) const {
    return runner().IsWindows() ? mode & S_IWUSR : mode & 0777 & ~CreationMask();
  }
  // The header's two free words in a.run overwritten with these.
  void OverwriteFreeWords(std::uint32_t word28, std::uint32_t word32) {
    Bytes bytes = ReadFileBytes(scratch.File("a.run"));
    const std::size_t header = EntryHeaderAt(bytes);
    std::memcpy(&bytes[header + 28], &word28, 4);
    std::memcpy(&bytes[header + 32], &word32, 4);
    WriteFileBytes(scratch.File("a.run"), bytes);
    ::chmod(scratch.File("a.run").c_str(), 0755);
  }
  ScratchDirectory scratch;
};

struct KeptRow {
  const char* what;
  mode_t mode;
  std::int64_t seconds;
  long nanoseconds;
};

// Private, runnable and ordinary files at times before 1970, far ahead and with
// nanoseconds: each comes back with its mode and its time to the second, and the
// listing shows both.
TEST_P(SingleFileTest, ComesBackWithItsModeAndTime) {
  const KeptRow rows[] = {
      {"private, before 1970", 0600, -315619201, 123456789},  // 1959-12-31 23:59:59
      {"runnable, far ahead", 0755, 7258118400 + 59, 999999999},  // 2200-01-01 00:00:59
      {"ordinary, nanoseconds", 0644, 1700000000, 5},
  };
  for (const KeptRow& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(scratch.File("out"));
    MakeFile(scratch.File("setup.exe"), SampleContent(70000, 3), row.mode, row.seconds, row.nanoseconds);
    const ProgramRun build = Build(scratch.File("setup.exe"));
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_EQ(build.err.find("set-id"), std::string::npos) << build.err;
    const ProgramRun run = ExtractInto(scratch.File("out"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(scratch.File("out/setup.exe")), SampleContent(70000, 3));
    const FileState state = StateOf(scratch.File("out/setup.exe"));
    EXPECT_EQ(Kept(state.mode), Kept(row.mode));
    EXPECT_EQ(state.seconds, row.seconds);
    EXPECT_EQ(state.nanoseconds, 0) << "the header keeps whole seconds";

    const ProgramRun list = Archive({"--list", "--long"});
    char mode[11];
    for (int bit = 0; bit < 9; ++bit) mode[bit] = (row.mode & (0400 >> bit)) ? "rwxrwxrwx"[bit] : '-';
    mode[9] = '\0';
    EXPECT_NE(list.out.find(std::string("     70000 -") + mode + " "), std::string::npos) << list.out;
  }
  EXPECT_NE(Archive({"--list", "--long"}).out.find(" 2023-11-14 22:13 setup.exe\n"), std::string::npos);
}

// A set-id bit is said when building and never stored; the file comes back without it.
TEST_P(SingleFileTest, SetIdBitsAreNamedAndDropped) {
  MakeFile(scratch.File("tool"), Bytes{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, 04755, 1600000000, 0);
  if ((StateOf(scratch.File("tool")).mode & 04000) == 0) GTEST_SKIP() << "this file system keeps no set-user-id bit";
  const ProgramRun build = Build(scratch.File("tool"));
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_NE(build.err.find("varkstone-build: set-id and sticky bits are not stored; left out of " + scratch.File("tool") +
                           "\n"),
            std::string::npos)
      << build.err;
  const ProgramRun run = ExtractInto(scratch.File("out"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Kept(StateOf(scratch.File("out/tool")).mode), Kept(0755));
  EXPECT_EQ(StateOf(scratch.File("out/tool")).mode & 07000, 0u);
}

// A time beyond what the header holds is kept as its nearest end, and a script that the
// archive's command starts but that is not executable is extracted so: the builder
// says both.
TEST_P(SingleFileTest, TheBuilderSaysWhatItCannotKeep) {
  MakeFile(scratch.File("run.sh"), Bytes{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, 0644, 10000000000, 0);
  const ProgramRun build = Build(scratch.File("run.sh"), {"--command", "run.sh --quiet"});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  EXPECT_NE(build.err.find("the time of " + scratch.File("run.sh") + " lies outside 1697-2242; the nearest one is kept\n"),
            std::string::npos)
      << build.err;
  EXPECT_NE(build.err.find(scratch.File("run.sh") + " is not executable and is extracted as it is; the command cannot "
                           "start it\n"),
            std::string::npos)
      << build.err;
  const ProgramRun run = ExtractInto(scratch.File("out"), {"--noexec"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(StateOf(scratch.File("out/run.sh")).seconds, kLatestKeptTime);
  EXPECT_EQ(Kept(StateOf(scratch.File("out/run.sh")).mode), Kept(0644));
}

// A file of the archive's name is there: --yes replaces it, and the file takes the
// archive's mode, not the replaced one's (a private file stays private, a program
// runnable), as a new file would.
TEST_P(SingleFileTest, TheArchivesModeWinsOverAReplacedFile) {
  if (const std::string why = runner().OnlyOnLinux("file modes"); !why.empty()) GTEST_SKIP() << why;
  MakeFile(scratch.File("notes.txt"), Bytes{'n', 'e', 'w'}, 0600, 1500000000, 0);
  ASSERT_EQ(Build(scratch.File("notes.txt")).exitCode, 0);
  ::mkdir(scratch.File("out").c_str(), 0755);
  MakeFile(scratch.File("out/notes.txt"), Bytes{'o', 'l', 'd'}, 0644, 1400000000, 0);
  const ProgramRun run = ExtractInto(scratch.File("out"), {"--yes"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(scratch.File("out/notes.txt")), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(StateOf(scratch.File("out/notes.txt")).mode, 0600u);
  EXPECT_EQ(StateOf(scratch.File("out/notes.txt")).seconds, 1500000000);
}

struct Words {
  const char* what;
  std::uint32_t word28;
  std::uint32_t word32;
};

// Words other builders write (zeros) or that fail the marker or its check value: the
// file is extracted as it always was, made now, runnable as a program, and listed
// without mode or time.
TEST_P(SingleFileTest, WordsWithoutTheMarkerAreIgnored) {
  MakeFile(scratch.File("run.sh"), Bytes{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, 0600, 1000000000, 0);
  ASSERT_EQ(Build(scratch.File("run.sh")).exitCode, 0);
  const Bytes built = ReadFileBytes(scratch.File("a.run"));
  const std::size_t header = EntryHeaderAt(built);
  std::uint32_t kept28;
  std::uint32_t kept32;
  std::memcpy(&kept28, &built[header + 28], 4);
  std::memcpy(&kept32, &built[header + 32], 4);
  ASSERT_EQ(kept32 >> 11 & 0x1F, 0b10110u) << "the builder marks its words";
  const Words rows[] = {
      {"zeros", 0, 0},
      {"all ones", 0xFFFFFFFF, 0xFFFFFFFF},
      {"the check value changed", kept28, kept32 ^ 0x00010000},
      {"a second changed", kept28 ^ 1, kept32},
      {"no marker", kept28, kept32 & ~(0x1Fu << 11)},
  };
  for (const Words& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(scratch.File("out"));
    OverwriteFreeWords(row.word28, row.word32);
    const std::time_t before = std::time(nullptr);
    const ProgramRun run = ExtractInto(scratch.File("out"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const FileState state = StateOf(scratch.File("out/run.sh"));
    EXPECT_GE(state.seconds, before - 1) << "made now";
    if (runner().IsNative()) {
      EXPECT_EQ(state.mode, (0666 | 0111) & ~CreationMask()) << "a new program, made runnable";
    }
    EXPECT_NE(Archive({"--list", "--long"}).out.find(" ---------- ---------------- run.sh\n"), std::string::npos);
  }
}

// The success line names the file and where it went, with the separator of the stub's system.
TEST_P(SingleFileTest, TheSuccessLineSaysWhereTheFileWent) {
  MakeFile(scratch.File("setup.exe"), Bytes{'x'}, 0644, 1600000000, 0);
  ASSERT_EQ(Build(scratch.File("setup.exe")).exitCode, 0);
  const ProgramRun run = ExtractInto(scratch.File("out"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string into = runner().HostPath(scratch.File("out")) + (runner().IsWindows() ? "\\" : "/");
  EXPECT_EQ(run.out.rfind("setup.exe extracted into " + into + "\n", 0), 0u) << run.out;
  EXPECT_EQ(ExtractInto(scratch.File("quiet"), {"--quiet"}).out, "");
}

VARKSTONE_RUN_BY_EVERY_STUB(SingleFileTest);

}  // namespace

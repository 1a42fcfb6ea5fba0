// An archive of many entries as its users make and read it: varkstone-build over a tree,
// and the archive's own command line listing, checking and extracting it whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/progress_line.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// What a tree holds, compared whole: every name below the root with its kind, mode,
// time (for files and directories alike) and content.
struct Node {
  std::string name;
  bool directory = false;
  mode_t mode = 0;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  Bytes content;
  bool operator==(const Node&) const = default;
};

std::vector<Node> TreeOf(const std::string& root) {
  std::vector<Node> nodes;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    ::lstat(item.path().c_str(), &status);
    Node node{fs::relative(item.path(), root).string(), S_ISDIR(status.st_mode), status.st_mode & 07777,
              status.st_mtim.tv_sec, status.st_mtim.tv_nsec, {}};
    if (!node.directory) node.content = ReadFileBytes(item.path().string());
    nodes.push_back(node);
  }
  std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.name < b.name; });
  return nodes;
}

std::vector<Node> FilesOf(std::vector<Node> nodes) {
  std::erase_if(nodes, [](const Node& node) { return node.directory; });
  return nodes;
}

void SetTime(const std::string& path, std::int64_t seconds, long nanoseconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class BuildTreeTest : public ::testing::Test {
 protected:
  // src/docs with nested and empty directories, a read-only and a non-ASCII file, and
  // an executable setup.sh beside it; times set last, deepest first.
  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    for (const char* directory : {"src", "src/docs", "src/docs/empty", "src/docs/deep", "src/docs/deep/er"}) {
      ::mkdir(scratch.File(directory).c_str(), 0755);
    }
    WriteFileBytes(scratch.File("src/docs/a.txt"), Bytes{'h', 'e', 'l', 'l', 'o'});
    WriteFileBytes(scratch.File("src/docs/deep/er/big.bin"), SampleContent(300000, 7));
    WriteFileBytes(scratch.File("src/docs/na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC.txt"), Bytes{'u', 't', 'f'});
    WriteFileBytes(scratch.File("src/docs/deep/read-only"), Bytes{'r', 'o'});
    WriteFileBytes(scratch.File("src/docs/empty-file"), {});
    WriteFileBytes(scratch.File("src/setup.sh"), Bytes{'e', 'c', 'h', 'o', '\n'});
    ::chmod(scratch.File("src/setup.sh").c_str(), 0755);
    ::chmod(scratch.File("src/docs/deep/read-only").c_str(), 0444);
    ::chmod(scratch.File("src/docs/empty").c_str(), 0750);
    std::int64_t seconds = 1500000000;
    for (const Node& node : TreeOf(scratch.File("src"))) SetTime(scratch.File("src/" + node.name), seconds += 3600, 250);
    std::vector<Node> nodes = TreeOf(scratch.File("src"));
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
      SetTime(scratch.File("src/" + node->name), node->seconds, node->nanoseconds);
    }
  }
  // The stub that reads the tree; the tests that are the builder's alone run this machine's.
  virtual const StubRunner& runner() const { return StubRunner::Native(); }
  ProgramRun Build(Args args) { return RunBuilder(args); }
  // The archive run with args, the paths among them as its stub names them.
  ProgramRun Archive(Args args) {
    for (std::string& arg : args) arg = runner().HostPath(arg);
    return runner().Run(scratch.File("a.run"), args);
  }
  void BuildTree(Args options) {
    options.insert(options.end(), {"-o", scratch.File("a.run"), scratch.File("src/docs/"), scratch.File("src/setup.sh")});
    const Args system = runner().ForSystem();
    options.insert(options.begin(), system.begin(), system.end());
    const ProgramRun run = Build(options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  ScratchDirectory scratch;
};

// The tree read by every stub.
class BuildTreeStubTest : public BuildTreeTest, public ::testing::WithParamInterface<const StubRunner*> {
 protected:
  const StubRunner& runner() const override { return *GetParam(); }
  // Whether the extraction ended with exitCode, its tree there to compare.
  bool TreeMade(const ProgramRun& run, int exitCode = 0) {
    EXPECT_EQ(run.exitCode, exitCode) << run.err;
    return run.exitCode == exitCode;
  }
  // The tree as the stub's system keeps it: on Windows a file is read-only or not and a
  // directory has no mode, and times count in 100 nanoseconds.
  std::vector<Node> Kept(std::vector<Node> nodes) const {
    if (!runner().IsWindows()) return nodes;
    for (Node& node : nodes) {
      node.mode = node.directory ? 0 : node.mode & S_IWUSR;
      node.nanoseconds -= node.nanoseconds % 100;
    }
    return nodes;
  }
};

// Compressed and encrypted, stored, plain: each extracted whole, modes and times too.
TEST_P(BuildTreeStubTest, EveryLayoutExtractsTheTreeExactly) {
  const std::vector<Args> layouts = {{"--password-file", scratch.File("password")},
                                     {"--no-encrypt", "--no-compress"},
                                     {"--no-encrypt", "--level", "1"},
                                     {"--no-encrypt", "--compress", "zlib"}};
  for (const Args& layout : layouts) {
    SCOPED_TRACE(layout[0] + (layout.size() > 1 ? " " + layout[1] : ""));
    fs::remove_all(scratch.File("out"));
    BuildTree(layout);
    Args extract = {"--target", scratch.File("out")};
    if (layout[0] == "--password-file") extract.insert(extract.end(), layout.begin(), layout.end());
    const ProgramRun run = Archive(extract);
    if (!TreeMade(run)) continue;
    EXPECT_NE(run.out.find("6 files extracted"), std::string::npos) << run.out;
    EXPECT_TRUE(Kept(TreeOf(scratch.File("out"))) == Kept(TreeOf(scratch.File("src"))))
        << "content, modes and times, below every directory";
  }
}

TEST_P(BuildTreeStubTest, EveryFrontLineNamesEveryEntry) {
  BuildTree({"--no-encrypt"});
  const ProgramRun list = Archive({"--list"});
  EXPECT_EQ(list.out,
            "docs/\ndocs/a.txt\t5 B\ndocs/deep/\ndocs/deep/er/\ndocs/deep/er/big.bin\t293.0 KiB\n"
            "docs/deep/read-only\t2 B\ndocs/empty/\ndocs/empty-file\t0 B\n"
            "docs/na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC.txt\t3 B\nsetup.sh\t5 B\n");
  const ProgramRun longList = Archive({"--list", "--long"});
  EXPECT_NE(longList.out.find("    300000 -rw-r--r-- "), std::string::npos) << longList.out;
  EXPECT_NE(longList.out.find("         2 -r--r--r-- "), std::string::npos) << longList.out;
  EXPECT_NE(longList.out.find("drwxr-x--- "), std::string::npos) << longList.out;
  EXPECT_NE(longList.out.find(" setup.sh\n"), std::string::npos) << longList.out;
  const ProgramRun info = Archive({"--info"});
  EXPECT_EQ(info.out.rfind("Entries: 10 (6 files, 4 directories), 300015 bytes\n", 0), 0u) << info.out;
  const ProgramRun check = Archive({"--check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out, "6 files: OK, 300015 bytes intact; the archive is not encrypted\n");
}

// A byte of the largest file's payload flipped: the check names it and reads the rest,
// and the files before it that the extraction put in place stay there.
TEST_P(BuildTreeStubTest, DamageIsReportedByTheEntryItIsIn) {
  BuildTree({"--no-encrypt"});
  Bytes bytes = ReadFileBytes(scratch.File("a.run"));
  const std::size_t stub = ReadFileBytes(runner().Stub()).size();
  bytes[stub + 5 + 1000] ^= 0x40;  // a.txt's 5 bytes, then big.bin's zlib stream
  WriteFileBytes(scratch.File("a.run"), bytes);
  ::chmod(scratch.File("a.run").c_str(), 0755);
  const ProgramRun check = Archive({"--check"});
  EXPECT_NE(check.exitCode, 0);
  EXPECT_NE(check.err.find("docs/deep/er/big.bin: damaged\n"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("in docs/deep/er/big.bin, 5 of 6 files intact"), std::string::npos) << check.err;
  const ProgramRun extract = Archive({"--target", scratch.File("out")});
  if (!TreeMade(extract, check.exitCode)) return;
  EXPECT_NE(extract.err.find("1 of 6 files extracted; stopped at docs/deep/er/big.bin"), std::string::npos)
      << extract.err;
  EXPECT_TRUE(FileExists(scratch.File("out/docs/a.txt")));
  EXPECT_FALSE(fs::exists(scratch.File("out/docs/deep/er"))) << "no temporary file left, the directory taken back";
}

// Bytes that deflate cannot shrink, so that a file's zlib stream is about as long as
// the file.
Bytes Incompressible(std::size_t size, std::uint32_t state) {
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

// Two of three files damaged (a byte of each flipped, the zlib streams' check values
// then wrong, the payloads in tree order after the stub): the check names both and
// says how many are intact, and the extraction stops at the first.
TEST_P(BuildTreeStubTest, TheCheckNamesEveryDamagedFile) {
  ::mkdir(scratch.File("two").c_str(), 0755);
  WriteFileBytes(scratch.File("two/x.bin"), Incompressible(300000, 3));
  WriteFileBytes(scratch.File("two/y.bin"), Incompressible(300000, 4));
  WriteFileBytes(scratch.File("two/z.txt"), Bytes{'z'});
  Args build = runner().ForSystem();
  build.insert(build.end(), {"--no-encrypt", "-o", scratch.File("a.run"), scratch.File("two/")});
  const ProgramRun built = Build(build);
  ASSERT_EQ(built.exitCode, 0) << built.err;
  Bytes bytes = ReadFileBytes(scratch.File("a.run"));
  const std::size_t stub = ReadFileBytes(runner().Stub()).size();
  bytes[stub + 1000] ^= 0x40;    // inside x.bin
  bytes[stub + 450000] ^= 0x40;  // inside y.bin, which begins about 300000 bytes on
  WriteFileBytes(scratch.File("a.run"), bytes);
  ::chmod(scratch.File("a.run").c_str(), 0755);
  const ProgramRun check = Archive({"--check"});
  EXPECT_NE(check.exitCode, 0);
  EXPECT_NE(check.err.find("two/x.bin: damaged\n"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("two/y.bin: damaged\n"), std::string::npos) << check.err;
  EXPECT_NE(check.err.find("in two/x.bin and 1 more, 1 of 3 files intact"), std::string::npos) << check.err;
  const ProgramRun extract = Archive({"--target", scratch.File("out")});
  EXPECT_EQ(extract.exitCode, check.exitCode) << extract.err;
  EXPECT_NE(extract.err.find("0 of 3 files extracted; stopped at two/x.bin"), std::string::npos) << extract.err;
}

// Each existing file is asked about; --no-overwrite keeps it and goes on, --yes replaces
// it, a read-only one of an earlier extraction too, as the archive's mode comes with it.
TEST_P(BuildTreeStubTest, ExistingFilesAreKeptOrReplacedAsTheLineSays) {
  BuildTree({"--no-encrypt"});
  for (const char* out : {"kept", "replaced"}) {
    ::mkdir(scratch.File(out).c_str(), 0755);
    WriteFileBytes(scratch.File(std::string(out) + "/setup.sh"), Bytes{'o', 'l', 'd'});
  }
  const ProgramRun kept = Archive({"--target", scratch.File("kept"), "--no-overwrite"});
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_EQ(ReadFileBytes(scratch.File("kept/setup.sh")), (Bytes{'o', 'l', 'd'}));
  // The directory as it was named, with the separator its system writes.
  const std::string where = runner().HostPath(scratch.File("kept")) + (runner().IsWindows() ? "\\" : "/");
  EXPECT_NE(kept.out.find("5 files extracted into " + where + "; 1 file kept as it was\n"), std::string::npos)
      << kept.out;
  const ProgramRun replaced = Archive({"--target", scratch.File("replaced"), "--yes"});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_TRUE(Kept(TreeOf(scratch.File("replaced"))) == Kept(TreeOf(scratch.File("src"))));
  const ProgramRun again = Archive({"--target", scratch.File("replaced"), "--yes"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("6 files extracted into "), std::string::npos) << again.out;
  // The directories were found this time, not made, so only the files are the archive's.
  EXPECT_TRUE(FilesOf(Kept(TreeOf(scratch.File("replaced")))) == FilesOf(Kept(TreeOf(scratch.File("src")))))
      << "the read-only file too";
}

// A symbolic link planted where a directory of the tree goes, at the top, between, at
// the innermost or at an empty one, is never followed: the run stops there (under Wine
// the link is Linux's, which Wine would follow if asked to).
TEST_P(BuildTreeStubTest, ALinkPlantedInTheDestinationIsRefused) {
  BuildTree({"--no-encrypt"});
  for (const std::string where : {"docs", "docs/deep", "docs/deep/er", "docs/empty"}) {
    SCOPED_TRACE(where);
    for (const char* directory : {"out", "elsewhere"}) fs::remove_all(scratch.File(directory));
    fs::create_directories(scratch.File("out/" + where));
    fs::create_directory(scratch.File("elsewhere"));
    ASSERT_EQ(::rmdir(scratch.File("out/" + where).c_str()), 0);
    ASSERT_EQ(::symlink(scratch.File("elsewhere").c_str(), scratch.File("out/" + where).c_str()), 0);
    const ProgramRun run = Archive({"--target", scratch.File("out"), "--yes"});
    EXPECT_EQ(run.exitCode, 127) << run.err;
    EXPECT_NE(run.err.find("stopped at " + where + "\n"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(scratch.File("elsewhere"))) << "nothing written through the link";
  }
}

// Ctrl-C while the third file is written: the two before it stay whole, the one being
// written is removed, and the line says how many are in place.
TEST_F(BuildTreeTest, InterruptInTheThirdFileKeepsTheTwoBefore) {
  ::mkdir(scratch.File("three").c_str(), 0755);
  const Bytes big = SampleContent(24 << 20, 3);
  WriteFileBytes(scratch.File("three/a.txt"), Bytes{'a'});
  WriteFileBytes(scratch.File("three/b.txt"), Bytes{'b'});
  WriteFileBytes(scratch.File("three/c.bin"), big);
  const ProgramRun built = Build({"--no-compress", "--no-encrypt", "-o", scratch.File("a.run"), scratch.File("three/a.txt"),
                                  scratch.File("three/b.txt"), scratch.File("three/c.bin")});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  ::mkdir(scratch.File("out").c_str(), 0755);
  StartedProgram stub(scratch.File("a.run"), {"--noexec", "--target", scratch.File("out")}, {}, Descendants::Ignored,
                      Begin::Stopped);
  // b.txt in place: the temporary file under way is c.bin's.
  const bool copying = stub.HoldWhen([&] {
    return FileExists(scratch.File("out/b.txt")) && CopyWellUnderWay(scratch.File("out"), big.size());
  });
  stub.Signal(SIGINT);
  stub.LetGo();
  const ProgramRun run = stub.Finish();
  ASSERT_TRUE(copying) << "never caught the third file under way";
  EXPECT_EQ(run.exitCode, 125) << run.err;
  EXPECT_NE(run.err.find("2 of 3 files extracted; stopped at c.bin"), std::string::npos) << run.err;
  std::vector<std::string> left;
  for (const auto& item : fs::directory_iterator(scratch.File("out"))) left.push_back(item.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.txt", "b.txt"})) << "the file being written is removed";
  EXPECT_EQ(ReadFileBytes(scratch.File("out/b.txt")), Bytes{'b'});
}

// The payloads of small files are made on several threads and taken back in tree
// order, so without encryption's random filler the archive is the same byte for byte
// whatever the number of threads; the large file among them is deflated in pieces.
// Tiny files by the hundred, in directories of their own, fill several batches. The same
// for zstd (the default) and for zlib, the large file in pieces by either.
TEST_F(BuildTreeTest, TheArchiveIsTheSameForAnyNumberOfThreads) {
  for (int i = 0; i < 40; ++i) {
    WriteFileBytes(scratch.File("src/docs/deep/n" + std::to_string(i)), SampleContent(100 + 997 * i, i));
  }
  for (int i = 0; i < 7; ++i) fs::create_directories(scratch.File("src/docs/tiny/t" + std::to_string(i)));
  for (int i = 0; i < 500; ++i) {
    WriteFileBytes(scratch.File("src/docs/tiny/t" + std::to_string(i % 7) + "/f" + std::to_string(i)),
                   SampleContent(2 + i % 5, i));
  }
  WriteFileBytes(scratch.File("src/docs/large"), SampleContent(9 << 20, 11));
  for (const char* compression : {"zstd", "zlib"}) {
    SCOPED_TRACE(compression);
    std::vector<Bytes> archives;
    for (const char* threads : {"1", "2", "7"}) {
      BuildTree({"--no-encrypt", "--compress", compression, "--threads", threads});
      archives.push_back(ReadFileBytes(scratch.File("a.run")));
    }
    EXPECT_TRUE(archives[1] == archives[0]) << "2 threads";
    EXPECT_TRUE(archives[2] == archives[0]) << "7 threads";
    fs::remove_all(scratch.File("out"));
    const ProgramRun run = Archive({"--target", scratch.File("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(TreeOf(scratch.File("out")) == TreeOf(scratch.File("src")));
  }
}

// The summary counts every file's content, those whose payloads the workers were still
// making when the last was queued too: the same line whatever the number of threads,
// its figures those of the tree and of the archive as written.
TEST_F(BuildTreeTest, TheSummaryIsTheSameForAnyNumberOfThreads) {
  for (int i = 0; i < 300; ++i) WriteFileBytes(scratch.File("src/docs/f" + std::to_string(i)), SampleContent(3, i));
  std::uint64_t content = 0;
  for (const Node& node : FilesOf(TreeOf(scratch.File("src")))) content += node.content.size();
  const std::uint64_t stub = fs::file_size(ProgramDirectory() + "/varkstone-stub");
  for (const char* threads : {"1", "2", "7"}) {
    const ProgramRun run = Build({"--no-encrypt", "--threads", threads, "-o", scratch.File("a.run"),
                                  scratch.File("src/docs/"), scratch.File("src/setup.sh")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::uint64_t archive = fs::file_size(scratch.File("a.run"));
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1f%%", 100.0 * static_cast<double>(archive - stub) / static_cast<double>(content));
    const std::string expected = scratch.File("a.run") + ": " + FormatByteCount(content) + " of content in " +
                                 FormatByteCount(archive - stub) + " after the stub (" + ratio + "), " +
                                 FormatByteCount(archive) + " in all, ";
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << threads << " threads: " << run.err;
    EXPECT_EQ(run.ErrLines(), 1) << run.err;
  }
}

// On a terminal a tree, plain or strong, shows its progress line as its files are written,
// up to the tree's whole content, then the summary; --quiet shows neither.
TEST_F(BuildTreeTest, ATreeShowsItsProgressOnTheTerminal) {
  std::uint64_t content = 0;
  for (const Node& node : FilesOf(TreeOf(scratch.File("src")))) content += node.content.size();
  const std::string whole = "100%  " + FormatByteCount(content) + " of " + FormatByteCount(content);
  for (const Args& encryption : {Args{"--no-encrypt"}, Args{"--strong", "--password-file", scratch.File("password")}}) {
    for (const bool quiet : {false, true}) {
      Args args = encryption;
      if (quiet) args.push_back("--quiet");
      args.insert(args.end(), {"-o", scratch.File("a.run"), scratch.File("src/docs/"), scratch.File("src/setup.sh")});
      const ProgramRun run = RunOnTerminal(ProgramDirectory() + "/varkstone-build", args, {});
      ASSERT_EQ(run.exitCode, 0) << run.out;
      const std::size_t bar = run.out.find("\r[");
      const std::size_t done = run.out.find(whole);
      const std::size_t summary = run.out.find(scratch.File("a.run") + ": " + FormatByteCount(content) + " of content");
      if (quiet) {
        EXPECT_EQ(run.out, "") << encryption[0] << " --quiet";
        continue;
      }
      EXPECT_NE(bar, std::string::npos) << encryption[0] << ": " << run.out;
      EXPECT_NE(done, std::string::npos) << encryption[0] << ": " << run.out;
      EXPECT_NE(summary, std::string::npos) << encryption[0] << ": " << run.out;
      EXPECT_LT(bar, done);
      EXPECT_LT(done, summary);
    }
  }
}

// A tree that cannot be collected draws no line: the refusal stands alone.
TEST_F(BuildTreeTest, ARefusedTreeShowsNoProgressOnTheTerminal) {
  ASSERT_EQ(::mkfifo(scratch.File("src/docs/fifo").c_str(), 0600), 0);
  const ProgramRun run = RunOnTerminal(
      ProgramDirectory() + "/varkstone-build",
      {"--no-encrypt", "-o", scratch.File("a.run"), scratch.File("src/docs/"), scratch.File("src/setup.sh")}, {});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(run.out.find("\r["), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("fifo is a FIFO"), std::string::npos) << run.out;
  EXPECT_FALSE(FileExists(scratch.File("a.run")));
}

// One file and no directory is still the single entry's layout.
TEST_F(BuildTreeTest, OneFileIsStillASingleEntry) {
  const ProgramRun run = Build({"--no-encrypt", "-o", scratch.File("a.run"), scratch.File("src/setup.sh")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Bytes bytes = ReadFileBytes(scratch.File("a.run"));
  EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "arch");
  const ProgramRun tree = Build({"--no-encrypt", "-o", scratch.File("b.run"), scratch.File("src/docs/empty")});
  ASSERT_EQ(tree.exitCode, 0) << tree.err;
  const Bytes treeBytes = ReadFileBytes(scratch.File("b.run"));
  EXPECT_EQ(std::string(treeBytes.end() - 8, treeBytes.end() - 4), "vtre") << "a directory alone makes a tree";
}

VARKSTONE_RUN_BY_EVERY_STUB(BuildTreeStubTest);

// Names and patterns take some entries: the parents of a file taken are made, a name
// that takes nothing is told after the rest are extracted, and --list shows only what
// is taken.
TEST_P(BuildTreeStubTest, NamesAndPatternsTakeSomeEntries) {
  BuildTree({"--no-encrypt"});
  const ProgramRun run = Archive({"--target", scratch.File("out"), "docs/*.txt", "docs/deep", "nowhere/*"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("nowhere/*: not found in the archive"), std::string::npos) << run.err;
  std::vector<std::string> names;
  for (const Node& node : TreeOf(scratch.File("out"))) names.push_back(node.name);
  EXPECT_EQ(names, (std::vector<std::string>{"docs", "docs/a.txt", "docs/deep", "docs/deep/er", "docs/deep/er/big.bin",
                                             "docs/deep/read-only", "docs/na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC.txt"}));
  EXPECT_NE(run.out.find("4 files extracted into "), std::string::npos) << run.out;
  const ProgramRun list = Archive({"--list", "*.sh"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.out, "setup.sh\t5 B\n");
}

// The overwrite question in every front, over two files that stand there already
// (docs/a.txt and setup.sh, asked about in that order): which of them are replaced.
enum class Front { Options, Terminal, Dialogs };

struct OverwriteRow {
  const char* what;
  Front front;
  Args options;                      // Options: the command line's
  std::vector<std::string> answers;  // Terminal: typed at each question; Dialogs: the script's step at each
  bool aReplaced;
  bool setupReplaced;
};

void PrintTo(const OverwriteRow& row, std::ostream* out) { *out << row.what; }

class OverwriteAnswersTest : public EveryStubTable<BuildTreeTest, OverwriteRow> {};

TEST_P(OverwriteAnswersTest, EachAnswerReplacesOrKeepsAndTheRunGoesOn) {
  const OverwriteRow& row = this->row();
  if (row.front == Front::Terminal) {
    if (const std::string why = runner().OnlyOnLinux("terminal prompt"); !why.empty()) GTEST_SKIP() << why;
    if (!runner().IsNative()) GTEST_SKIP() << "the terminal is tried on this machine's stub";
  }
  BuildTree({"--no-encrypt"});
  const Bytes old{'o', 'l', 'd'};
  ::mkdir(scratch.File("out").c_str(), 0755);
  ::mkdir(scratch.File("out/docs").c_str(), 0755);
  WriteFileBytes(scratch.File("out/docs/a.txt"), old);
  WriteFileBytes(scratch.File("out/setup.sh"), old);
  ProgramRun run;
  if (row.front == Front::Options) {
    Args args = {"--target", scratch.File("out")};
    args.insert(args.end(), row.options.begin(), row.options.end());
    run = Archive(args);
  } else if (row.front == Front::Terminal) {
    std::vector<PromptAnswer> answers;
    for (const std::string& answer : row.answers) answers.push_back({"[A]ll, [N]one: ", answer});
    run = RunOnTerminal(scratch.File("a.run"), {"--target", scratch.File("out")}, answers);
  } else {
    std::string script = "wait dialog 101\ntype 20 " + runner().HostPath(scratch.File("out")) + "\nclick 1\n";
    for (const std::string& answer : row.answers) script += "wait dialog 105\n" + answer + "\n";
    // The final message says how many files the person kept, below its own text.
    const int kept = (row.aReplaced ? 0 : 1) + (row.setupReplaced ? 0 : 1);
    script += "wait message 16\n";
    if (kept != 0) {
      script += "expect reason " + std::to_string(kept) +
                " of the files already in the destination directory were kept as they were.\n";
    }
    script += "answer ok\n";
    WriteFileBytes(scratch.File("script"), Bytes(script.begin(), script.end()));
    run = runner().Run(scratch.File("a.run"), {}, {"VARKSTONE_SCRIPT=" + scratch.File("script")});
  }
  // Files kept as the person answered are no failure, in any front.
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(ReadFileBytes(scratch.File("out/docs/a.txt")) != old, row.aReplaced) << run.out << run.err;
  EXPECT_EQ(ReadFileBytes(scratch.File("out/setup.sh")) != old, row.setupReplaced) << run.out << run.err;
  EXPECT_TRUE(FileExists(scratch.File("out/docs/deep/er/big.bin"))) << "the files after a kept one are extracted";
}

VARKSTONE_FOR_EVERY_STUB(
    OverwriteAnswersTest,
    ::testing::Values(OverwriteRow{"no-overwrite keeps both", Front::Options, {"--no-overwrite"}, {}, false, false},
                      OverwriteRow{"yes replaces both", Front::Options, {"--yes"}, {}, true, true},
                      OverwriteRow{"no terminal keeps both", Front::Options, {}, {}, false, false},
                      OverwriteRow{"terminal no then yes", Front::Terminal, {}, {"n", "y"}, false, true},
                      OverwriteRow{"terminal yes then no", Front::Terminal, {}, {"yes", "no"}, true, false},
                      OverwriteRow{"terminal all", Front::Terminal, {}, {"A"}, true, true},
                      OverwriteRow{"terminal none", Front::Terminal, {}, {"N"}, false, false},
                      OverwriteRow{"terminal asks again then takes ALL", Front::Terminal, {}, {"maybe", "ALL"}, true, true},
                      OverwriteRow{"terminal none as a word", Front::Terminal, {}, {"None"}, false, false},
                      OverwriteRow{"dialog no then yes", Front::Dialogs, {}, {"click 7", "click 6"}, false, true},
                      OverwriteRow{"dialog yes then no", Front::Dialogs, {}, {"click 6", "click 7"}, true, false},
                      OverwriteRow{"dialog yes to all", Front::Dialogs, {}, {"click 8"}, true, true},
                      OverwriteRow{"dialog no to all", Front::Dialogs, {}, {"click 9"}, false, false},
                      OverwriteRow{"dialog escape keeps, enter replaces", Front::Dialogs, {}, {"key escape", "key enter"},
                                   false, true},
                      OverwriteRow{"dialog alt-a is yes to all", Front::Dialogs, {}, {"key alt-a"}, true, true}),
    kRowName);

}  // namespace

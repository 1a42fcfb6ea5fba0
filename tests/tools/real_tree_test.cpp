// A tree as real directories have them, built and extracted by every stub: symbolic links
// (relative, absolute, dangling, to a directory), a group of hard links, a sparse file of
// more than 5 GiB, set-id and sticky bits and a read-only file, compared with the source
// by kind, content, link target, shared inode, mode and time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kSparseSize = (5ull << 30) + 3 * kMiB;  // past 5 GiB, holes around its data

// One entry below a root: what lstat and readlink say, and which names share an inode.
struct Node {
  std::string name;
  char kind = 'f';  // f, d or l
  mode_t mode = 0;
  std::int64_t seconds = 0;
  long nanoseconds = 0;
  std::uint64_t size = 0;
  std::string target;
  std::string sameAs;  // the first name (in order) of the same inode, for a file of several names
  bool operator==(const Node&) const = default;
};

void PrintTo(const Node& node, std::ostream* out) {
  *out << node.name << " " << node.kind << " " << std::oct << node.mode << std::dec << " " << node.seconds << "."
       << node.nanoseconds << " " << node.size << " " << node.target << " " << node.sameAs << "\n";
}

std::vector<Node> TreeOf(const std::string& root) {
  std::vector<Node> nodes;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat status {};
    ::lstat(item.path().c_str(), &status);
    Node node;
    node.name = fs::relative(item.path(), root).string();
    node.kind = S_ISDIR(status.st_mode) ? 'd' : S_ISLNK(status.st_mode) ? 'l' : 'f';
    node.mode = node.kind == 'l' ? 0 : status.st_mode & 07777;
    node.seconds = status.st_mtim.tv_sec;
    node.nanoseconds = status.st_mtim.tv_nsec;
    if (node.kind == 'f') node.size = static_cast<std::uint64_t>(status.st_size);
    if (node.kind == 'l') node.target = fs::read_symlink(item.path()).string();
    if (node.kind == 'f' && status.st_nlink > 1) node.sameAs = std::to_string(status.st_ino);
    nodes.push_back(node);
  }
  std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.name < b.name; });
  // Inode numbers differ between trees: a group is named by its first member instead.
  std::map<std::string, std::string> first;
  for (Node& node : nodes) {
    if (node.sameAs.empty()) continue;
    node.sameAs = first.try_emplace(node.sameAs, node.name).first->second;
  }
  return nodes;
}

// The data ranges of a file, as the file system says (SEEK_DATA, SEEK_HOLE).
std::vector<std::pair<off_t, off_t>> DataRangesOf(int file, off_t size) {
  std::vector<std::pair<off_t, off_t>> ranges;
  for (off_t at = 0; at < size;) {
    const off_t data = ::lseek(file, at, SEEK_DATA);
    if (data < 0) break;
    const off_t hole = ::lseek(file, data, SEEK_HOLE);
    ranges.emplace_back(data, hole);
    at = hole;
  }
  return ranges;
}

// Whether two files hold the same bytes, read only where either has data: what is a hole
// in both reads as zeros in both.
bool SameSparseContent(const std::string& a, const std::string& b) {
  const int first = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int second = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat one {}, two {};
  bool same = first >= 0 && second >= 0 && ::fstat(first, &one) == 0 && ::fstat(second, &two) == 0 &&
              one.st_size == two.st_size;
  std::vector<std::pair<off_t, off_t>> ranges = DataRangesOf(first, one.st_size);
  const auto more = DataRangesOf(second, two.st_size);
  ranges.insert(ranges.end(), more.begin(), more.end());
  std::vector<char> x(1 << 16), y(1 << 16);
  for (const auto& [from, to] : ranges) {
    for (off_t at = from; same && at < to;) {
      const auto count = static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(x.size())));
      same = ::pread(first, x.data(), count, at) == static_cast<ssize_t>(count) &&
             ::pread(second, y.data(), count, at) == static_cast<ssize_t>(count) &&
             std::equal(x.begin(), x.begin() + static_cast<long>(count), y.begin());
      at += static_cast<off_t>(count);
    }
  }
  if (first >= 0) ::close(first);
  if (second >= 0) ::close(second);
  return same;
}

void SetTime(const std::string& path, std::int64_t seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 125}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void WriteAt(const std::string& path, std::uint64_t offset, const Bytes& bytes) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset)), static_cast<ssize_t>(bytes.size()));
  ::close(file);
}

class RealTreeTest : public ::testing::TestWithParam<const StubRunner*> {
 protected:
  const StubRunner& runner() const { return *GetParam(); }

  void SetUp() override {
    if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
    WriteFileBytes(scratch.File("password"), Bytes{'s', 'e', 'c', 'r', 'e', 't', '\n'});
    for (const char* directory : {"src", "src/sub", "src/sub/deeper", "src/shared"}) ::mkdir(At(directory).c_str(), 0755);
    WriteFileBytes(At("src/a.txt"), Bytes{'h', 'e', 'l', 'l', 'o'});
    ::link(At("src/a.txt").c_str(), At("src/again").c_str());
    ::link(At("src/a.txt").c_str(), At("src/sub/third").c_str());
    WriteFileBytes(At("src/sub/deeper/data"), SampleContent(3000, 5));
    fs::create_symlink("a.txt", At("src/relative"));
    fs::create_symlink("/nowhere/absolute/target", At("src/absolute"));
    fs::create_symlink("missing/file", At("src/dangling"));
    fs::create_directory_symlink("sub", At("src/to-directory"));
    fs::create_symlink("../../..", At("src/sub/climbs-out"));
    WriteFileBytes(At("src/set-id"), Bytes{'#', '!', '\n'});
    ::chmod(At("src/set-id").c_str(), 06755);
    ::chmod(At("src/shared").c_str(), 01777);
    WriteFileBytes(At("src/read-only"), Bytes{'r', 'o'});
    ::chmod(At("src/read-only").c_str(), 0444);
    // The sparse file: ftruncate makes its holes, so it takes no room; a little data at
    // the start, in the middle past 4 GiB and at the end.
    WriteFileBytes(At("src/sparse"), {});
    ASSERT_EQ(::truncate(At("src/sparse").c_str(), static_cast<off_t>(kSparseSize)), 0);
    WriteAt(At("src/sparse"), 0, SampleContent(4096, 1));
    WriteAt(At("src/sparse"), (4ull << 30) + kMiB, SampleContent(2 * kMiB, 2));
    WriteAt(At("src/sparse"), kSparseSize - 4096, SampleContent(4096, 3));
    std::int64_t seconds = 1500000000;
    std::vector<Node> nodes = TreeOf(At("src"));
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) SetTime(At("src/" + node->name), seconds += 60);
  }

  std::string At(const std::string& name) const { return scratch.File(name); }

  ProgramRun Build(Args options) {
    const Args system = runner().ForSystem();
    options.insert(options.begin(), system.begin(), system.end());
    options.insert(options.end(), {"-o", At("a.run"), At("src")});
    return RunProgram(ProgramDirectory() + "/varkstone-build", options);
  }
  ProgramRun Archive(Args args) {
    for (std::string& arg : args) arg = runner().HostPath(arg);
    return runner().Run(At("a.run"), args);
  }

  // The source as it comes back: no set-id bit on a file, modes less the mask the stub
  // starts with (022 here), the sticky bit of a directory kept.
  static std::vector<Node> AsExtracted(std::vector<Node> nodes) {
    for (Node& node : nodes) {
      if (node.kind == 'f') node.mode &= 0777;
      node.mode &= ~static_cast<mode_t>(022);
    }
    return nodes;
  }

  ScratchDirectory scratch;
};

TEST_P(RealTreeTest, EveryKindComesBackAsItWas) {
  ::umask(022);
  const ProgramRun built = Build({"--password-file", At("password")});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_NE(built.err.find("set-id and sticky bits are not stored; left out of " + At("src/set-id")), std::string::npos)
      << built.err;
  EXPECT_LT(fs::file_size(At("a.run")), 32 * kMiB) << "the holes are not stored";

  const ProgramRun listed = Archive({"--list", "--long"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("src/absolute -> /nowhere/absolute/target"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("src/sub/third link to src/a.txt"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(std::to_string(kSparseSize) + " -rw-r--r--"), std::string::npos) << listed.out;

  const ProgramRun run = Archive({"--target", At("out"), "--password-file", At("password")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameSparseContent(At("src/sparse"), At("out/src/sparse")));
  struct stat sparse {};
  ::stat(At("out/src/sparse").c_str(), &sparse);
  EXPECT_LT(static_cast<std::uint64_t>(sparse.st_blocks) * 512, 16 * kMiB) << "the holes are left unwritten";
  if (runner().IsWindows()) {
    // No links are made there: they are named as left out, and each name of a file is a file.
    EXPECT_NE(run.err.find("left out: src/absolute src/dangling src/relative src/sub/climbs-out src/to-directory"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(At("out/src/sub/third")), ReadFileBytes(At("src/a.txt")));
    return;
  }
  EXPECT_EQ(TreeOf(At("out/src")), AsExtracted(TreeOf(At("src")))) << "kind, mode, time, target and shared inodes";
  for (const char* name : {"a.txt", "sub/deeper/data", "read-only", "set-id"}) {
    EXPECT_EQ(ReadFileBytes(At(std::string("out/src/") + name)), ReadFileBytes(At(std::string("src/") + name))) << name;
  }
  EXPECT_TRUE(fs::is_empty(At("out/src/sub/deeper")) == false);
  EXPECT_FALSE(fs::exists(At("nowhere"))) << "no link was followed";
}

// A single file of 4 GiB or more is a tree of one file, holes and all.
TEST_P(RealTreeTest, ASingleFileOfFiveGiBIsATreeOfOneFile) {
  const Args system = runner().ForSystem();
  Args options(system.begin(), system.end());
  options.insert(options.end(), {"--no-encrypt", "-o", At("a.run"), At("src/sparse")});
  const ProgramRun built = RunProgram(ProgramDirectory() + "/varkstone-build", options);
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const ProgramRun run = Archive({"--target", At("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(SameSparseContent(At("src/sparse"), At("out/sparse")));
}

// Extracted again over what it made, with --yes: links already right are kept, another
// link or a file in a link's place is replaced by the link, and a file's further names
// come back as names of the one file; without --yes a link in the way is not replaced.
TEST_P(RealTreeTest, LinksAreMadeAgainOverWhatStandsThere) {
  if (const std::string why = runner().OnlyOnLinux("symbolic links"); !why.empty()) GTEST_SKIP() << why;
  ::mkdir(At("links").c_str(), 0755);
  WriteFileBytes(At("links/a"), Bytes{'1'});
  ::link(At("links/a").c_str(), At("links/b").c_str());
  fs::create_symlink("a", At("links/rel"));
  fs::create_symlink("/nowhere", At("links/abs"));
  const Args system = runner().ForSystem();
  Args options(system.begin(), system.end());
  options.insert(options.end(), {"--no-encrypt", "-o", At("a.run"), At("links")});
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build", options).exitCode, 0);
  ASSERT_EQ(Archive({"--target", At("out")}).exitCode, 0);
  fs::remove(At("out/links/rel"));
  WriteFileBytes(At("victim"), Bytes{'v'});
  fs::create_symlink(At("victim"), At("out/links/rel"));
  fs::remove(At("out/links/abs"));
  WriteFileBytes(At("out/links/abs"), Bytes{'x'});

  // In a tree, what is kept is passed over and the run goes on to its end.
  const ProgramRun kept = Archive({"--target", At("out"), "--no-overwrite"});
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_EQ(fs::read_symlink(At("out/links/rel")).string(), At("victim")) << "kept as it was";
  EXPECT_EQ(ReadFileBytes(At("out/links/abs")), Bytes{'x'}) << "kept as it was";

  const ProgramRun again = Archive({"--target", At("out"), "--yes"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(fs::read_symlink(At("out/links/rel")).string(), "a");
  EXPECT_EQ(fs::read_symlink(At("out/links/abs")).string(), "/nowhere");
  EXPECT_EQ(ReadFileBytes(At("out/links/b")), Bytes{'1'});
  EXPECT_EQ(ReadFileBytes(At("victim")), Bytes{'v'}) << "nothing was written through the link";
}

// Owners stay the extracting user's; --same-owner, as root, gives the recorded ones to
// files, directories and links alike.
TEST_P(RealTreeTest, SameOwnerGivesTheRecordedOwners) {
  if (const std::string why = runner().OnlyOnLinux("owners"); !why.empty()) GTEST_SKIP() << why;
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to others";
  ::mkdir(At("owned").c_str(), 0755);
  WriteFileBytes(At("owned/f"), Bytes{'1'});
  fs::create_symlink("f", At("owned/l"));
  for (const char* name : {"owned", "owned/f", "owned/l"}) ASSERT_EQ(::lchown(At(name).c_str(), 4242, 4343), 0);
  const Args system = runner().ForSystem();
  Args options(system.begin(), system.end());
  options.insert(options.end(), {"--no-encrypt", "-o", At("a.run"), At("owned")});
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build", options).exitCode, 0);
  const auto owners = [&](const std::string& root) {
    std::vector<std::pair<uid_t, gid_t>> found;
    for (const char* name : {"owned", "owned/f", "owned/l"}) {
      struct stat status {};
      ::lstat((root + "/" + name).c_str(), &status);
      found.emplace_back(status.st_uid, status.st_gid);
    }
    return found;
  };
  ASSERT_EQ(Archive({"--target", At("mine")}).exitCode, 0);
  EXPECT_EQ(owners(At("mine")), (std::vector<std::pair<uid_t, gid_t>>(3, {::geteuid(), ::getegid()})));
  const ProgramRun same = Archive({"--target", At("theirs"), "--same-owner"});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(owners(At("theirs")), (std::vector<std::pair<uid_t, gid_t>>(3, {4242, 4343})));
}

// More files of several names than the run holds at once: the first ones come back as
// links, the rest as copies, every name with its content. A file is let go once its last
// further name is made, so groups whose names lie together all come back as links.
TEST_P(RealTreeTest, ManyLinkedFilesAreLinksOrCopies) {
  if (const std::string why = runner().OnlyOnLinux("hard links"); !why.empty()) GTEST_SKIP() << why;
  constexpr int kGroups = 80;
  ::mkdir(At("many").c_str(), 0755);
  for (int i = 0; i < kGroups; ++i) {
    const std::string name = At("many/f" + std::to_string(1000 + i));
    WriteFileBytes(name, SampleContent(10 + i, i));
    ::link(name.c_str(), At("many/g" + std::to_string(1000 + i)).c_str());
  }
  const Args system = runner().ForSystem();
  Args options(system.begin(), system.end());
  options.insert(options.end(), {"--no-encrypt", "-o", At("a.run"), At("many")});
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build", options).exitCode, 0);
  const ProgramRun run = Archive({"--target", At("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int linked = 0;
  for (int i = 0; i < kGroups; ++i) {
    const std::string first = At("out/many/f" + std::to_string(1000 + i));
    const std::string second = At("out/many/g" + std::to_string(1000 + i));
    EXPECT_EQ(ReadFileBytes(second), SampleContent(10 + i, i)) << second;
    EXPECT_EQ(ReadFileBytes(first), SampleContent(10 + i, i)) << first;
    struct stat one {}, two {};
    ::stat(first.c_str(), &one);
    ::stat(second.c_str(), &two);
    if (one.st_ino == two.st_ino) ++linked;
  }
  EXPECT_EQ(linked, 64) << "as many as the run holds";

  ::mkdir(At("pairs").c_str(), 0755);
  for (int i = 0; i < kGroups; ++i) {
    const std::string directory = At("pairs/p" + std::to_string(1000 + i));
    ::mkdir(directory.c_str(), 0755);
    WriteFileBytes(directory + "/f", SampleContent(5 + i, i));
    ::link((directory + "/f").c_str(), (directory + "/g").c_str());
  }
  options.back() = At("pairs");
  ASSERT_EQ(RunProgram(ProgramDirectory() + "/varkstone-build", options).exitCode, 0);
  ASSERT_EQ(Archive({"--target", At("out")}).exitCode, 0);
  for (int i = 0; i < kGroups; ++i) {
    const std::string directory = At("out/pairs/p" + std::to_string(1000 + i));
    struct stat one {}, two {};
    ::stat((directory + "/f").c_str(), &one);
    ::stat((directory + "/g").c_str(), &two);
    EXPECT_EQ(one.st_ino, two.st_ino) << directory;
    EXPECT_EQ(ReadFileBytes(directory + "/g"), SampleContent(5 + i, i));
  }
}

VARKSTONE_RUN_BY_EVERY_STUB(RealTreeTest);

// A strong archive carries the same kinds, its catalogue's tag over them.
class RealStrongTreeTest : public RealTreeTest {};

TEST_P(RealStrongTreeTest, AStrongArchiveKeepsLinksToo) {
  ::umask(022);
  const ProgramRun built = Build({"--strong", "--password-file", At("password")});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const ProgramRun run = Archive({"--target", At("out"), "--password-file", At("password")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(TreeOf(At("out/src")), AsExtracted(TreeOf(At("src"))));
  EXPECT_TRUE(SameSparseContent(At("src/sparse"), At("out/src/sparse")));
}

INSTANTIATE_TEST_SUITE_P(Native, RealStrongTreeTest, ::testing::Values(&StubRunner::Native()), kRunnerName);

}  // namespace

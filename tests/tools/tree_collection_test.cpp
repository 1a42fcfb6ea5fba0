// Collecting a tree for an archive: the entries in tree order with their modes, sizes and
// times, and each kind of path that is refused, with a message that names it.
#include "tools/tree_collection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

struct Collected {
  std::string problem;
  std::vector<CollectedEntry> entries;
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const CollectedEntry& entry : entries) names.push_back(entry.name + (entry.directory ? "/" : ""));
    return names;
  }
};

Collected Collect(const std::vector<std::string>& paths, CollectOptions options = {}) {
  Collected collected;
  collected.problem = CollectTree(paths, options, [&](const CollectedEntry& entry) {
    collected.entries.push_back(entry);
    return std::string();
  });
  return collected;
}

void MakeFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
  WriteFileBytes(path, Bytes(content.begin(), content.end()));
  ::chmod(path.c_str(), mode);
}

class TreeCollectionTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return scratch.File(name); }
  ScratchDirectory scratch;
};

TEST_F(TreeCollectionTest, TreeOrderWithModesSizesAndTimes) {
  fs::create_directories(At("docs/sub/empty"));
  MakeFile(At("docs/a.txt"), "hello");
  MakeFile(At("docs/a-b"), "");
  MakeFile(At("docs/sub/run"), "#!/bin/sh\n", 0755);
  MakeFile(At("docs/sub/locked"), "x", 0444);
  MakeFile(At("docs/d\xC3\xA9j\xC3\xA0"), "caf\xC3\xA9");
  MakeFile(At("setup.sh"), "echo hi\n", 0755);
  const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
  ::utimensat(AT_FDCWD, At("docs/sub/run").c_str(), times, 0);
  ::utimensat(AT_FDCWD, At("docs/sub").c_str(), times, 0);

  const Collected collected = Collect({At("setup.sh"), At("docs/")});
  ASSERT_EQ(collected.problem, "");
  EXPECT_EQ(collected.Names(),
            (std::vector<std::string>{"docs/", "docs/a-b", "docs/a.txt", "docs/d\xC3\xA9j\xC3\xA0", "docs/sub/",
                                      "docs/sub/empty/", "docs/sub/locked", "docs/sub/run", "setup.sh"}));
  const CollectedEntry& run = collected.entries[7];
  EXPECT_EQ(run.path, At("docs/sub/run"));
  EXPECT_EQ(run.mode, 0755);
  EXPECT_EQ(run.size, 10u);
  EXPECT_EQ(run.modified.seconds, 1234567890);
  EXPECT_EQ(run.modified.nanoseconds, 123456789u);
  EXPECT_EQ(collected.entries[6].mode, 0444) << "read-only kept";
  EXPECT_EQ(collected.entries[4].modified.seconds, 1234567890) << "a directory's time too";
}

TEST_F(TreeCollectionTest, EachPathIsStoredUnderItsLastComponent) {
  fs::create_directories(At("deep/er/docs"));
  MakeFile(At("deep/er/docs/f"), "1");
  const fs::path before = fs::current_path();
  ASSERT_EQ(::chdir(At("deep/er").c_str()), 0);
  const Collected dot = Collect({"./docs/.", "docs/../docs/f"});
  EXPECT_EQ(dot.problem, "");
  EXPECT_EQ(dot.Names(), (std::vector<std::string>{"docs/", "docs/f", "f"}));
  ASSERT_EQ(::chdir(At("deep/er/docs").c_str()), 0);
  EXPECT_EQ(Collect({"."}).Names(), (std::vector<std::string>{"docs/", "docs/f"}));
  EXPECT_NE(Collect({"/"}).problem.find("has no name"), std::string::npos);
  fs::current_path(before);
}

// Links are entries of their own: a symbolic link's target as text (a path given with a
// slash is the link too), a second name of a file a hard link to the entry of the first;
// a file's set-id and sticky bits are marked as dropped, a directory's sticky bit kept.
TEST_F(TreeCollectionTest, LinksAreCollectedAsLinks) {
  fs::create_directories(At("tree/sub"));
  MakeFile(At("tree/sub/file"), "1");
  MakeFile(At("tree/setuid"), "2", 04755);
  fs::create_symlink("sub/file", At("tree/relative"));
  fs::create_symlink("/nowhere/at/all", At("tree/dangling"));
  fs::create_hard_link(At("tree/sub/file"), At("tree/again"));
  ::chmod(At("tree/sub").c_str(), 01777);
  const Collected collected = Collect({At("tree/")});
  ASSERT_EQ(collected.problem, "");
  EXPECT_EQ(collected.Names(), (std::vector<std::string>{"tree/", "tree/again", "tree/dangling", "tree/relative",
                                                         "tree/setuid", "tree/sub/", "tree/sub/file"}));
  const CollectedEntry& again = collected.entries[1];
  EXPECT_FALSE(again.hardLink) << "the first name met holds the content";
  EXPECT_TRUE(collected.entries[6].hardLink);
  EXPECT_EQ(collected.entries[6].linkedEntry, 1u);
  EXPECT_TRUE(collected.entries[2].symbolicLink);
  EXPECT_EQ(collected.entries[2].target, "/nowhere/at/all");
  EXPECT_EQ(collected.entries[3].target, "sub/file");
  EXPECT_TRUE(collected.entries[4].bitsDropped);
  EXPECT_EQ(collected.entries[4].mode, 0755);
  EXPECT_EQ(collected.entries[5].mode, 01777);

  fs::create_directory_symlink(At("tree"), At("alias"));
  const Collected alias = Collect({At("alias/")});
  ASSERT_EQ(alias.entries.size(), 1u);
  EXPECT_TRUE(alias.entries[0].symbolicLink);
}

struct RefusedCase {
  std::string what;
  std::function<std::vector<std::string>(const ScratchDirectory&)> make;  // the PATHs
  std::string message;  // a part of the problem
  bool followLinks = false;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, StopsWithAMessageNamingIt) {
  ScratchDirectory scratch;
  fs::create_directories(scratch.File("tree/sub"));
  MakeFile(scratch.File("tree/sub/file"), "1");
  const std::vector<std::string> paths = GetParam().make(scratch);
  CollectOptions options;
  options.followLinks = GetParam().followLinks;
  const Collected collected = Collect(paths, options);
  std::string message = GetParam().message;
  if (const std::size_t at = message.find("@"); at != std::string::npos) message.replace(at, 1, scratch.path());
  EXPECT_NE(collected.problem.find(message), std::string::npos) << collected.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedTest,
    ::testing::Values(
        RefusedCase{"a followed link that leads nowhere",
                    [](const ScratchDirectory& s) {
                      fs::create_symlink(s.File("missing"), s.File("tree/dangling"));
                      return std::vector<std::string>{s.File("tree")};
                    },
                    "dangling is a symbolic link that leads nowhere", true},
        RefusedCase{"a followed link into a directory above",
                    [](const ScratchDirectory& s) {
                      fs::create_directory_symlink(s.File("tree"), s.File("tree/sub/loop"));
                      return std::vector<std::string>{s.File("tree")};
                    },
                    "@/tree/sub/loop leads back into a directory it is in", true},
        RefusedCase{"a FIFO",
                    [](const ScratchDirectory& s) {
                      ::mkfifo(s.File("tree/fifo").c_str(), 0600);
                      return std::vector<std::string>{s.File("tree")};
                    },
                    "@/tree/fifo is a FIFO: only files, directories and links are stored"},
        RefusedCase{"a socket",
                    [](const ScratchDirectory& s) {
                      const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
                      sockaddr_un address{};
                      address.sun_family = AF_UNIX;
                      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", s.File("tree/socket").c_str());
                      ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
                      ::close(socket);
                      return std::vector<std::string>{s.File("tree")};
                    },
                    "socket is a socket"},
        RefusedCase{"a device", [](const ScratchDirectory&) { return std::vector<std::string>{"/dev/null"}; },
                    "/dev/null is a device"},
        RefusedCase{"two paths of one name",
                    [](const ScratchDirectory& s) {
                      fs::create_directories(s.File("other/sub"));
                      return std::vector<std::string>{s.File("tree/sub"), s.File("other/sub/")};
                    },
                    "would both be stored as \"sub\""},
        RefusedCase{"a control character in a name",
                    [](const ScratchDirectory& s) {
                      MakeFile(s.File("tree/bad\x1b[2Jname"), "");
                      return std::vector<std::string>{s.File("tree")};
                    },
                    "the name has a control character"},
        RefusedCase{"a backslash in a name",
                    [](const ScratchDirectory& s) {
                      MakeFile(s.File("tree/a\\b"), "");
                      return std::vector<std::string>{s.File("tree")};
                    },
                    "slash or backslash"},
        RefusedCase{"a whole name over 1024 bytes",
                    [](const ScratchDirectory& s) {
                      std::string path = s.File("tree");
                      for (int i = 0; i < 5; ++i) path += "/" + std::string(250, 'd');
                      fs::create_directories(path);
                      return std::vector<std::string>{s.File("tree")};
                    },
                    "longer than 1024 bytes"},
        RefusedCase{"a path that is not there",
                    [](const ScratchDirectory& s) { return std::vector<std::string>{s.File("missing")}; },
                    "@/missing: No such file or directory"}),
    kPrintedCaseName);

TEST_F(TreeCollectionTest, FollowedLinksStoreWhatTheyPointTo) {
  fs::create_directories(At("tree"));
  fs::create_directories(At("elsewhere/inner"));
  MakeFile(At("elsewhere/inner/f"), "content", 0755);
  fs::create_symlink(At("elsewhere/inner/f"), At("tree/file-link"));
  fs::create_directory_symlink(At("elsewhere/inner"), At("tree/dir-link"));
  CollectOptions options;
  options.followLinks = true;
  const Collected collected = Collect({At("tree")}, options);
  ASSERT_EQ(collected.problem, "");
  EXPECT_EQ(collected.Names(), (std::vector<std::string>{"tree/", "tree/dir-link/", "tree/dir-link/f", "tree/file-link"}));
  EXPECT_EQ(collected.entries[3].size, 7u);
  EXPECT_EQ(collected.entries[3].mode, 0755);
}

TEST_F(TreeCollectionTest, AVisitsProblemStopsTheCollection) {
  fs::create_directories(At("tree/a"));
  fs::create_directories(At("tree/b"));
  int visits = 0;
  const std::string problem = CollectTree({At("tree")}, {}, [&](const CollectedEntry& entry) {
    ++visits;
    return entry.name == "tree/a" ? std::string("the disk is full") : std::string();
  });
  EXPECT_EQ(problem, "the disk is full");
  EXPECT_EQ(visits, 2);
}

}  // namespace

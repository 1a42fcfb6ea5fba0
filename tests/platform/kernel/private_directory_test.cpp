// Private directories: made fresh and private under another, and removed with whatever
// was put in them, never through a link.
#include "platform/kernel/private_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(MakePrivateDirectoryTest, MakesANewPrivateOneEachTime) {
  ScratchDirectory scratch;
  const std::string withSlash = scratch.File("");
  const std::string parent = withSlash.substr(0, withSlash.size() - 1);
  std::string first, second, reason;
  ASSERT_TRUE(win::MakePrivateDirectory(withSlash.c_str(), first, reason)) << reason;
  ASSERT_TRUE(win::MakePrivateDirectory(parent.c_str(), second, reason)) << reason;
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    EXPECT_EQ(fs::path(made).parent_path().string(), parent) << made;
    EXPECT_EQ(fs::path(made).filename().string().rfind("varkstone-", 0), 0u) << made;
    EXPECT_EQ(ModeOf(made), 0700u) << std::oct << ModeOf(made);
    EXPECT_TRUE(fs::is_empty(made));
  }
}

// A relative parent gives a path from the root: the directory is entered next, and a
// name relative to where the program was would then lead elsewhere.
TEST(MakePrivateDirectoryTest, ARelativeParentGivesAPathFromTheRoot) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.File("temp"));
  const fs::path before = fs::current_path();
  fs::current_path(scratch.File(""));
  std::string made, reason;
  const bool ok = win::MakePrivateDirectory("temp", made, reason);
  fs::current_path(before);
  ASSERT_TRUE(ok) << reason;
  EXPECT_EQ(fs::path(made).parent_path(), fs::canonical(scratch.File("temp"))) << made;
}

TEST(MakePrivateDirectoryTest, SaysWhyWhenTheParentIsMissing) {
  ScratchDirectory scratch;
  std::string made, reason;
  EXPECT_FALSE(win::MakePrivateDirectory(scratch.File("missing").c_str(), made, reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_TRUE(made.empty());
}

// What a command may leave: nested and read-only directories, read-only files, links out
// to a file and to a directory, a FIFO; all of it goes, and what the links name stays.
TEST(RemoveDirectoryTreeTest, RemovesEverythingAndNothingOutside) {
  ScratchDirectory scratch;
  const std::string outside = scratch.File("outside");
  fs::create_directories(outside + "/inner");
  WriteFileBytes(outside + "/inner/kept.txt", {'k'});
  const std::string tree = scratch.File("tree");
  fs::create_directories(tree + "/a/b/c");
  WriteFileBytes(tree + "/a/b/c/file", {'x'});
  fs::permissions(tree + "/a/b/c/file", fs::perms::owner_read);
  fs::permissions(tree + "/a/b/c", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directory(tree + "/locked");
  WriteFileBytes(tree + "/locked/file", {'y'});
  fs::permissions(tree + "/locked", fs::perms::none);
  fs::create_symlink(outside + "/inner/kept.txt", tree + "/file-link");
  fs::create_directory_symlink(outside + "/inner", tree + "/a/directory-link");
  ASSERT_EQ(::mkfifo((tree + "/fifo").c_str(), 0600), 0);

  std::string problem;
  EXPECT_TRUE(win::RemoveDirectoryTree(tree.c_str(), problem)) << problem;
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_TRUE(fs::exists(outside + "/inner/kept.txt"));
}

// Far deeper than a path can name: the walk holds one directory at a time.
TEST(RemoveDirectoryTreeTest, RemovesATreeDeeperThanAPath) {
  ScratchDirectory scratch;
  const std::string tree = scratch.File("deep");
  fs::create_directory(tree);
  int directory = ::open(tree.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  for (int depth = 0; depth < 3000; ++depth) {
    ASSERT_EQ(::mkdirat(directory, "level", 0700), 0) << depth;
    const int below = ::openat(directory, "level", O_RDONLY | O_DIRECTORY);
    ::close(directory);
    directory = below;
    ASSERT_GE(directory, 0) << depth;
  }
  ::close(directory);
  std::string problem;
  EXPECT_TRUE(win::RemoveDirectoryTree(tree.c_str(), problem)) << problem;
  EXPECT_FALSE(fs::exists(tree));
}

TEST(RemoveDirectoryTreeTest, ALinkInTheDirectorysPlaceIsNotFollowed) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.File("target"));
  WriteFileBytes(scratch.File("target/kept.txt"), {'k'});
  fs::create_directory_symlink(scratch.File("target"), scratch.File("link"));
  std::string problem;
  EXPECT_FALSE(win::RemoveDirectoryTree(scratch.File("link").c_str(), problem));
  EXPECT_NE(problem.find(scratch.File("link")), std::string::npos) << problem;
  EXPECT_TRUE(fs::exists(scratch.File("target/kept.txt")));
}

}  // namespace

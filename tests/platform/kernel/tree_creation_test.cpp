// Making a tree below a held directory: what lands where, and that no planted link leads out.
#include "platform/kernel/tree_creation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/kernel/directories.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/files.h"
#include "tests/support/scratch.h"

namespace {

using win::HDIR_ERROR;
using win::HFILE_ERROR;

class TreeCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::faults::Reset();
    std::filesystem::create_directory(scratch.File("dest"));
    std::filesystem::create_directory(scratch.File("outside"));
    destination = win::OpenDirectory(scratch.File("dest").c_str());
    ASSERT_NE(destination, HDIR_ERROR);
  }
  void TearDown() override {
    win::CloseDirectory(destination);
    EXPECT_EQ(win::faults::OpenFiles(), 0) << "a directory or file was left open";
    EXPECT_TRUE(std::filesystem::is_empty(scratch.File("outside"))) << "something was written outside";
  }

  // A file made as extraction makes one: temporary name, content, mode and time, rename.
  int WriteFileIn(win::HDIR directory, const char* name, const std::string& content, win::WORD mode) {
    char temporary[64];
    const win::HFILE file = win::CreateTemporaryFileIn(directory, "~vk", temporary, sizeof temporary);
    if (file == HFILE_ERROR) return HFILE_ERROR;
    const bool written = win::_lwrite(file, content.data(), static_cast<win::UINT>(content.size())) ==
                         static_cast<int>(content.size());
    const bool given = win::GiveModeAndTimes(file, mode, kTime) == 0;
    win::_lclose(file);
    if (written && given && win::RenameIn(directory, temporary, name) == 0) return 0;
    win::DeleteIn(directory, temporary);
    return HFILE_ERROR;
  }

  static struct stat StatusOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
  }

  static constexpr win::FileTimes kTime{1234567890, 250000000};
  ScratchDirectory scratch;
  win::HDIR destination = HDIR_ERROR;
};

TEST_F(TreeCreationTest, NestedDirectoriesAndFilesWithTheirModesAndTimes) {
  const mode_t mask = win::FileCreationMask();
  ASSERT_EQ(win::MakeDirectoryIn(destination, "docs"), 0);
  const win::HDIR docs = win::OpenDirectoryIn(destination, "docs");
  ASSERT_EQ(win::MakeDirectoryIn(docs, "empty"), 0);
  EXPECT_EQ(WriteFileIn(docs, "run.sh", "echo hi\n", 0777), 0);
  EXPECT_EQ(WriteFileIn(docs, "read-only", "x", 0444), 0);
  EXPECT_EQ(win::GiveDirectoryModeAndTimes(docs, "empty", 0750, kTime), 0);
  win::CloseDirectory(docs);
  EXPECT_EQ(win::GiveDirectoryModeAndTimes(destination, "docs", 0755, kTime), 0);

  EXPECT_EQ(ReadFileBytes(scratch.File("dest/docs/run.sh")), (Bytes{'e', 'c', 'h', 'o', ' ', 'h', 'i', '\n'}));
  EXPECT_EQ(StatusOf(scratch.File("dest/docs/run.sh")).st_mode & 07777, 0777u & ~mask) << "less the start-up mask";
  EXPECT_EQ(StatusOf(scratch.File("dest/docs/read-only")).st_mode & 07777, 0444u & ~mask);
  EXPECT_EQ(StatusOf(scratch.File("dest/docs/empty")).st_mode & 07777, 0750u & ~mask);
  for (const char* path : {"dest/docs", "dest/docs/empty", "dest/docs/run.sh", "dest/docs/read-only"}) {
    const struct stat status = StatusOf(scratch.File(path));
    EXPECT_EQ(status.st_mtim.tv_sec, kTime.seconds) << path;
    EXPECT_EQ(status.st_mtim.tv_nsec, kTime.nanoseconds) << path;
  }
  const win::HDIR below = win::OpenDirectoryBelow(destination, "docs/empty");
  EXPECT_NE(below, HDIR_ERROR);
  win::CloseDirectory(below);
}

// A mode with set-id or sticky bits (which no catalogue that passes its check holds)
// gives only the permission bits, to files and directories alike.
TEST_F(TreeCreationTest, NoSetIdBitIsEverGiven) {
  const mode_t mask = win::FileCreationMask();
  ASSERT_EQ(win::MakeDirectoryIn(destination, "d"), 0);
  EXPECT_EQ(win::GiveDirectoryModeAndTimes(destination, "d", 07777, kTime), 0);
  EXPECT_EQ(WriteFileIn(destination, "f", "x", 07777), 0);
  EXPECT_EQ(StatusOf(scratch.File("dest/d")).st_mode & 07777, 0777u & ~mask);
  EXPECT_EQ(StatusOf(scratch.File("dest/f")).st_mode & 07777, 0777u & ~mask);
}

// A set-group directory of a group this process is not in, as another user could make
// one where root extracts: what is made in it is not shared with that group.
TEST_F(TreeCreationTest, WhatIsMadeInAStrangersSetGroupDirectoryStaysOurs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a directory of a group it is not in";
  ASSERT_EQ(win::MakeDirectoryIn(destination, "shared"), 0);
  ASSERT_EQ(::chown(scratch.File("dest/shared").c_str(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(scratch.File("dest/shared").c_str(), 02777), 0);
  const win::HDIR shared = win::OpenDirectoryIn(destination, "shared");
  ASSERT_NE(shared, HDIR_ERROR);
  ASSERT_EQ(win::MakeDirectoryIn(shared, "d"), 0);
  EXPECT_EQ(WriteFileIn(shared, "f", "x", 0664), 0);
  win::CloseDirectory(shared);
  for (const char* path : {"dest/shared/d", "dest/shared/f"}) {
    const struct stat status = StatusOf(scratch.File(path));
    EXPECT_EQ(status.st_gid, ::getegid()) << path;
    EXPECT_EQ(status.st_mode & 06000, 0u) << path;
  }
}

TEST_F(TreeCreationTest, ALinkPlantedAtADirectoryComponentLeadsNowhere) {
  const struct stat before = StatusOf(scratch.File("outside"));
  ASSERT_EQ(::symlink(scratch.File("outside").c_str(), scratch.File("dest/docs").c_str()), 0);
  EXPECT_EQ(win::KindOfEntryIn(destination, "docs"), win::EntryKind::Link);
  EXPECT_EQ(win::OpenDirectoryIn(destination, "docs"), HDIR_ERROR);
  EXPECT_EQ(win::OpenDirectoryBelow(destination, "docs"), HDIR_ERROR);
  EXPECT_EQ(win::MakeDirectoryIn(destination, "docs"), HFILE_ERROR) << "the link holds the name";
  EXPECT_EQ(win::GiveDirectoryModeAndTimes(destination, "docs", 0777, kTime), HFILE_ERROR);
  const struct stat after = StatusOf(scratch.File("outside"));
  EXPECT_EQ(after.st_mode, before.st_mode) << "the link's target keeps its mode";
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "and its time";
}

TEST_F(TreeCreationTest, ALinkPlantedDeeperDownLeadsNowhereEither) {
  std::filesystem::create_directories(scratch.File("dest/a/b"));
  ASSERT_EQ(::symlink(scratch.File("outside").c_str(), scratch.File("dest/a/b/c").c_str()), 0);
  const win::HDIR reached = win::OpenDirectoryBelow(destination, "a/b");
  EXPECT_NE(reached, HDIR_ERROR) << "a real directory is reached";
  win::CloseDirectory(reached);
  EXPECT_EQ(win::OpenDirectoryBelow(destination, "a/b/c"), HDIR_ERROR);
  EXPECT_EQ(win::OpenDirectoryBelow(destination, "a/b/c/d"), HDIR_ERROR);
}

TEST_F(TreeCreationTest, ADirectoryReplacedByALinkAfterItWasMadeIsNotEntered) {
  ASSERT_EQ(win::MakeDirectoryIn(destination, "docs"), 0);
  std::filesystem::remove(scratch.File("dest/docs"));
  ASSERT_EQ(::symlink(scratch.File("outside").c_str(), scratch.File("dest/docs").c_str()), 0);
  EXPECT_EQ(win::OpenDirectoryIn(destination, "docs"), HDIR_ERROR);
}

TEST_F(TreeCreationTest, ALinkPlantedAtTheFinalNameIsReplacedNotFollowed) {
  WriteFileBytes(scratch.File("outside-file"), Bytes{'o', 'l', 'd'});
  ASSERT_EQ(::symlink(scratch.File("outside-file").c_str(), scratch.File("dest/setup.sh").c_str()), 0);
  EXPECT_EQ(win::KindOfEntryIn(destination, "setup.sh"), win::EntryKind::Link);
  EXPECT_EQ(WriteFileIn(destination, "setup.sh", "new", 0644), 0);
  EXPECT_EQ(win::KindOfEntryIn(destination, "setup.sh"), win::EntryKind::File);
  EXPECT_EQ(ReadFileBytes(scratch.File("dest/setup.sh")), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(scratch.File("outside-file")), (Bytes{'o', 'l', 'd'})) << "the link's target is untouched";
}

TEST_F(TreeCreationTest, KindsOfWhatStandsThere) {
  WriteFileBytes(scratch.File("dest/file"), Bytes{1});
  std::filesystem::create_directory(scratch.File("dest/dir"));
  ASSERT_EQ(::mkfifo(scratch.File("dest/fifo").c_str(), 0600), 0);
  EXPECT_EQ(win::KindOfEntryIn(destination, "file"), win::EntryKind::File);
  EXPECT_EQ(win::KindOfEntryIn(destination, "dir"), win::EntryKind::Directory);
  EXPECT_EQ(win::KindOfEntryIn(destination, "fifo"), win::EntryKind::Other);
  EXPECT_EQ(win::KindOfEntryIn(destination, "missing"), win::EntryKind::Missing);
  EXPECT_EQ(win::OpenDirectoryIn(destination, "file"), HDIR_ERROR);
}

class NotOneComponentTest : public TreeCreationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotOneComponentTest, IsRefusedBeforeTheHostSeesIt) {
  // The absolute one would name the outside directory itself, whatever is held.
  const std::string name = GetParam()[0] == '/' ? scratch.File("outside") : GetParam();
  EXPECT_EQ(win::OpenDirectoryIn(destination, name.c_str()), HDIR_ERROR);
  EXPECT_EQ(win::MakeDirectoryIn(destination, (name + (name[0] == '/' ? "/made" : "")).c_str()), HFILE_ERROR);
  EXPECT_EQ(win::GiveDirectoryModeAndTimes(destination, name.c_str(), 0777, kTime), HFILE_ERROR);
}

INSTANTIATE_TEST_SUITE_P(Names, NotOneComponentTest, ::testing::Values("", ".", "..", "a/b", "/absolute"),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(TreeCreationTest, PathsWithEmptyComponentsAreRefused) {
  std::filesystem::create_directories(scratch.File("dest/a/b"));
  for (const char* path : {"/a", "a//b", "a/b/", "a/../a"}) {
    EXPECT_EQ(win::OpenDirectoryBelow(destination, path), HDIR_ERROR) << path;
  }
}

}  // namespace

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

// Makes directories and files through a held directory handle, and plants symbolic links where a
// name is about to be used, to show that the calls don't pass through them. Setup creates two
// siblings: "dest", which is held open, and "outside", which the links point to. Teardown checks
// for every test that no handle stayed open and that nothing landed in "outside".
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
    // The held directory is closed before the count is read, since it would be counted as open
    // itself.
    win::CloseDirectory(destination);
    EXPECT_EQ(win::faults::OpenFiles(), 0) << "a directory or file was left open";
    EXPECT_TRUE(std::filesystem::is_empty(scratch.File("outside"))) << "something was written outside";
  }

  // A file made as extraction makes one: temporary name, content, mode and time, rename.
  int WriteFileIn(win::HDIR directory, const char* name, const std::string& content, win::WORD mode) {
    char temporary[64];
    // The call picks the name and writes it into the buffer; the rename and the delete below both
    // need it.
    const win::HFILE file = win::CreateTemporaryFileIn(directory, "~vk", temporary, sizeof temporary);
    if (file == HFILE_ERROR) return HFILE_ERROR;
    const bool written = win::_lwrite(file, content.data(), static_cast<win::UINT>(content.size())) ==
                         static_cast<int>(content.size());
    // Mode and times go on after the content, because a later write would move the modification
    // time again. They also go on before the rename, so the final name never shows a file with the
    // wrong mode.
    const bool given = win::GiveModeAndTimes(file, mode, kTime) == 0;
    win::_lclose(file);
    if (written && given && win::RenameIn(directory, temporary, name) == 0) return 0;
    // Reached when any step failed; the half-made file must not stay behind under its temporary
    // name.
    win::DeleteIn(directory, temporary);
    return HFILE_ERROR;
  }

  static struct stat StatusOf(const std::string& path) {
    // Zeroed first, so a path that can't be read gives mode 0 and time 0. The lstat below
    // describes a link itself, not its target.
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status;
  }

  // The quarter second in the nanoseconds shows whether the fraction of a time survives, not just
  // its whole seconds.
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

// A mode with set-id or sticky bits (which no catalogue that passes its check holds on a
// file) gives only the permission bits. A directory keeps its sticky bit (a shared directory such as tmp/ relies on it); a file
// never has that or a set-id bit.
TEST_F(TreeCreationTest, NoSetIdBitIsEverGivenAndOnlyADirectoryKeepsTheStickyBit) {
  const mode_t mask = win::FileCreationMask();
  ASSERT_EQ(win::MakeDirectoryIn(destination, "d"), 0);
  EXPECT_EQ(win::GiveDirectoryModeAndTimes(destination, "d", 07777, kTime), 0);
  EXPECT_EQ(WriteFileIn(destination, "f", "x", 07777), 0);
  EXPECT_EQ(StatusOf(scratch.File("dest/d")).st_mode & 07777, 01777u & ~mask);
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
  // Taken before the attempts, because a call that followed the link would change the mode or time
  // of "outside" without leaving any entry in it.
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
  // The link is the last component here and a middle one in the next path; both are refused.
  EXPECT_EQ(win::OpenDirectoryBelow(destination, "a/b/c"), HDIR_ERROR);
  EXPECT_EQ(win::OpenDirectoryBelow(destination, "a/b/c/d"), HDIR_ERROR);
}

TEST_F(TreeCreationTest, ADirectoryReplacedByALinkAfterItWasMadeIsNotEntered) {
  ASSERT_EQ(win::MakeDirectoryIn(destination, "docs"), 0);
  // Swaps the directory for a link between making and opening, so the open has to judge what
  // stands there now, not what was made.
  std::filesystem::remove(scratch.File("dest/docs"));
  ASSERT_EQ(::symlink(scratch.File("outside").c_str(), scratch.File("dest/docs").c_str()), 0);
  EXPECT_EQ(win::OpenDirectoryIn(destination, "docs"), HDIR_ERROR);
}

TEST_F(TreeCreationTest, ALinkPlantedAtTheFinalNameIsReplacedNotFollowed) {
  WriteFileBytes(scratch.File("outside-file"), Bytes{'o', 'l', 'd'});
  ASSERT_EQ(::symlink(scratch.File("outside-file").c_str(), scratch.File("dest/setup.sh").c_str()), 0);
  EXPECT_EQ(win::KindOfEntryIn(destination, "setup.sh"), win::EntryKind::Link);
  // The content goes to a temporary file and the rename then takes over the name, so the link is
  // replaced and nothing is written through it.
  EXPECT_EQ(WriteFileIn(destination, "setup.sh", "new", 0644), 0);
  EXPECT_EQ(win::KindOfEntryIn(destination, "setup.sh"), win::EntryKind::File);
  EXPECT_EQ(ReadFileBytes(scratch.File("dest/setup.sh")), (Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(ReadFileBytes(scratch.File("outside-file")), (Bytes{'o', 'l', 'd'})) << "the link's target is untouched";
}

TEST_F(TreeCreationTest, KindsOfWhatStandsThere) {
  WriteFileBytes(scratch.File("dest/file"), Bytes{1});
  std::filesystem::create_directory(scratch.File("dest/dir"));
  // A FIFO is neither file, directory nor link, so it stands for all the remaining kinds.
  ASSERT_EQ(::mkfifo(scratch.File("dest/fifo").c_str(), 0600), 0);
  EXPECT_EQ(win::KindOfEntryIn(destination, "file"), win::EntryKind::File);
  EXPECT_EQ(win::KindOfEntryIn(destination, "dir"), win::EntryKind::Directory);
  EXPECT_EQ(win::KindOfEntryIn(destination, "fifo"), win::EntryKind::Other);
  EXPECT_EQ(win::KindOfEntryIn(destination, "missing"), win::EntryKind::Missing);
  EXPECT_EQ(win::OpenDirectoryIn(destination, "file"), HDIR_ERROR);
}

// The inherited teardown matters here: it fails any name that let something be created in
// "outside".
class NotOneComponentTest : public TreeCreationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotOneComponentTest, IsRefusedBeforeTheHostSeesIt) {
  // The absolute one would name the outside directory itself, whatever is held.
  const std::string name = GetParam()[0] == '/' ? scratch.File("outside") : GetParam();
  EXPECT_EQ(win::OpenDirectoryIn(destination, name.c_str()), HDIR_ERROR);
  // "outside" already exists, so making it would fail anyway. With "/made" added the absolute path
  // names a new entry, which would succeed if the host were asked.
  EXPECT_EQ(win::MakeDirectoryIn(destination, (name + (name[0] == '/' ? "/made" : "")).c_str()), HFILE_ERROR);
  EXPECT_EQ(win::GiveDirectoryModeAndTimes(destination, name.c_str(), 0777, kTime), HFILE_ERROR);
}

// Names such as ".." and "a/b" aren't valid in a test name, so the cases are told apart by index.
INSTANTIATE_TEST_SUITE_P(Names, NotOneComponentTest, ::testing::Values("", ".", "..", "a/b", "/absolute"),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(TreeCreationTest, PathsWithEmptyComponentsAreRefused) {
  std::filesystem::create_directories(scratch.File("dest/a/b"));
  // The directories exist, so the host itself would accept "a//b", "a/b/" and "a/../a" from
  // "dest"; the refusal comes from checking the components. The last path is refused for its "..",
  // not for an empty component.
  for (const char* path : {"/a", "a//b", "a/b/", "a/../a"}) {
    EXPECT_EQ(win::OpenDirectoryBelow(destination, path), HDIR_ERROR) << path;
  }
}

}  // namespace

namespace {

// The links a tree makes: a symbolic link holds its text and is never followed, even
// when it leads out of the destination; a hard link names only a file this run holds;
// a file written at offsets keeps the holes between.
class TreeLinksTest : public TreeCreationTest {};

TEST_F(TreeLinksTest, ASymbolicLinkHoldsItsTextAndLeadsNowhereItself) {
  const std::string outside = scratch.File("outside");
  EXPECT_EQ(win::MakeSymbolicLinkIn(destination, "out", outside.c_str(), kTime), 0);
  EXPECT_EQ(win::MakeSymbolicLinkIn(destination, "up", "../..", kTime), 0);
  EXPECT_EQ(std::filesystem::read_symlink(scratch.File("dest/out")).string(), outside);
  EXPECT_TRUE(win::LinkHoldsTarget(destination, "up", "../.."));
  EXPECT_FALSE(win::LinkHoldsTarget(destination, "up", "../"));
  EXPECT_EQ(StatusOf(scratch.File("dest/out")).st_mtim.tv_sec, kTime.seconds) << "the link's own time";
  EXPECT_EQ(win::KindOfEntryIn(destination, "out"), win::EntryKind::Link);
  EXPECT_EQ(win::OpenDirectoryIn(destination, "out"), HDIR_ERROR) << "never entered";
  EXPECT_EQ(win::MakeDirectoryIn(destination, "out"), HFILE_ERROR);
  EXPECT_EQ(win::MakeSymbolicLinkIn(destination, "out", "x", kTime), HFILE_ERROR) << "nothing is replaced";
  EXPECT_EQ(win::MakeSymbolicLinkIn(destination, "..", "x", kTime), HFILE_ERROR);
  EXPECT_EQ(win::MakeSymbolicLinkIn(destination, "a/b", "x", kTime), HFILE_ERROR);
}

TEST_F(TreeLinksTest, AHardLinkNamesOnlyTheFileHeld) {
  ASSERT_EQ(WriteFileIn(destination, "first", "same", 0644), 0);
  const win::HFILE held = win::HoldMadeFile(destination, "first");
  ASSERT_NE(held, HFILE_ERROR);
  // The name is changed meanwhile: the link still names the file made.
  ASSERT_EQ(::rename(scratch.File("dest/first").c_str(), scratch.File("dest/moved").c_str()), 0);
  ASSERT_EQ(WriteFileIn(destination, "first", "other", 0644), 0);
  EXPECT_EQ(win::LinkMadeFileIn(held, destination, "second"), 0);
  EXPECT_EQ(StatusOf(scratch.File("dest/second")).st_ino, StatusOf(scratch.File("dest/moved")).st_ino);
  EXPECT_EQ(win::LinkMadeFileIn(held, destination, "moved"), HFILE_ERROR) << "a name taken is not replaced";
  win::ReleaseMadeFile(held);

  // A file with a name elsewhere already, or a link, is none this run made alone.
  EXPECT_EQ(win::HoldMadeFile(destination, "second"), HFILE_ERROR);
  ASSERT_EQ(::symlink("first", scratch.File("dest/link").c_str()), 0);
  EXPECT_EQ(win::HoldMadeFile(destination, "link"), HFILE_ERROR);
}

TEST_F(TreeLinksTest, WritesAtOffsetsLeaveHoles) {
  char temporary[64];
  const win::HFILE file = win::CreateTemporaryFileIn(destination, "~vk", temporary, sizeof temporary);
  ASSERT_NE(file, HFILE_ERROR);
  constexpr std::uint64_t kFar = 5ull << 30;  // 5 GiB: past any 32-bit position
  ASSERT_EQ(win::PlaceWriteAt(file, kFar), 0);
  ASSERT_EQ(win::_lwrite(file, "end", 3), 3);
  ASSERT_EQ(win::SetFileLength(file, kFar + 4096), 0);
  win::_lclose(file);
  ASSERT_EQ(win::RenameIn(destination, temporary, "sparse"), 0);
  const struct stat status = StatusOf(scratch.File("dest/sparse"));
  EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), kFar + 4096);
  EXPECT_LT(status.st_blocks * 512, 1 << 20) << "the holes take no room";
}

}  // namespace

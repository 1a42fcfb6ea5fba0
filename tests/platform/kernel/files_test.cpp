// The kernel's file calls: what callers rely on, and the faults tests can inject.
#include "platform/kernel/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/kernel/faults.h"
#include "platform/kernel/unfinished_files.h"
#include "tests/support/scratch.h"

namespace {

using win::HFILE_ERROR;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { win::faults::Reset(); }
  void TearDown() override {
    win::faults::Reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0) << "a test left a file open";
  }
  ScratchDirectory scratch;
};

TEST_F(FilesTest, ReadsCountsAndEndOfFile) {
  WriteFileBytes(scratch.File("data"), Bytes{1, 2, 3, 4, 5});
  const win::HFILE file = win::_lopen(scratch.File("data").c_str(), win::OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  std::uint8_t buffer[8] = {};
  EXPECT_EQ(win::_lread(file, buffer, 3), 3);
  EXPECT_EQ(win::_lread(file, buffer, 8), 2) << "the rest of the file";
  EXPECT_EQ(win::_lread(file, buffer, 8), 0) << "nothing at the end";
  EXPECT_EQ(win::_lclose(file), 0);
}

TEST_F(FilesTest, SeeksFromEndAndCurrent) {
  WriteFileBytes(scratch.File("data"), Bytes{10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
  const win::HFILE file = win::_lopen(scratch.File("data").c_str(), win::OF_READ);
  EXPECT_EQ(win::_llseek(file, -8, win::FILE_END), 2);
  EXPECT_EQ(win::_llseek(file, 3, win::FILE_CURRENT), 5);
  std::uint8_t byte = 0;
  EXPECT_EQ(win::_lread(file, &byte, 1), 1);
  EXPECT_EQ(byte, 15);
  EXPECT_EQ(win::_llseek(file, -100, win::FILE_CURRENT), HFILE_ERROR) << "before the start";
  EXPECT_EQ(win::_llseek(file, 0, win::FILE_CURRENT), 6) << "a failed seek leaves the position";
  win::_lclose(file);
}

TEST_F(FilesTest, OpenFailsForMissingFile) {
  EXPECT_EQ(win::_lopen(scratch.File("missing").c_str(), win::OF_READ), HFILE_ERROR);
  EXPECT_EQ(win::_lcreat(scratch.File("no/such/dir").c_str(), 0), HFILE_ERROR);
}

TEST_F(FilesTest, CreateTruncatesAndWrites) {
  WriteFileBytes(scratch.File("out"), Bytes(100, 0xAA));
  const win::HFILE file = win::_lcreat(scratch.File("out").c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  const std::uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(win::_lwrite(file, bytes, 3), 3);
  EXPECT_EQ(win::_lclose(file), 0);
  EXPECT_EQ(ReadFileBytes(scratch.File("out")), (Bytes{1, 2, 3}));
}

TEST_F(FilesTest, CreateDoesNotFollowSymbolicLink) {
  WriteFileBytes(scratch.File("target"), Bytes{7, 7, 7});
  ASSERT_EQ(::symlink(scratch.File("target").c_str(), scratch.File("link").c_str()), 0);
  EXPECT_EQ(win::_lcreat(scratch.File("link").c_str(), 0), HFILE_ERROR);
  EXPECT_EQ(ReadFileBytes(scratch.File("target")), (Bytes{7, 7, 7})) << "the link's target is untouched";
}

TEST_F(FilesTest, DriveFormPathsReachTheHostRoot) {
  WriteFileBytes(scratch.File("data"), Bytes{42});
  std::string drivePath = "C:" + scratch.File("data");
  for (char& c : drivePath) c = c == '/' ? '\\' : c;
  const win::HFILE file = win::_lopen(drivePath.c_str(), win::OF_READ);
  ASSERT_NE(file, HFILE_ERROR) << drivePath;
  win::_lclose(file);
  EXPECT_EQ(win::DeletePathname(drivePath.c_str()), 0);
  EXPECT_FALSE(FileExists(scratch.File("data")));
  EXPECT_EQ(win::DeletePathname(drivePath.c_str()), HFILE_ERROR) << "already gone";
}

TEST_F(FilesTest, InjectedFaultsHitTheChosenCallOnce) {
  WriteFileBytes(scratch.File("data"), Bytes(16, 1));
  const win::HFILE file = win::_lopen(scratch.File("data").c_str(), win::OF_READ);
  std::uint8_t buffer[16];
  win::faults::FailNthCall(win::faults::Call::Read, 2);
  EXPECT_EQ(win::_lread(file, buffer, 4), 4);
  EXPECT_EQ(win::_lread(file, buffer, 4), HFILE_ERROR);
  EXPECT_EQ(win::_lread(file, buffer, 4), 4) << "only once";
  win::faults::FailNthCall(win::faults::Call::Close, 1);
  EXPECT_EQ(win::_lclose(file), HFILE_ERROR);
  EXPECT_EQ(win::faults::OpenFiles(), 0) << "a failed close still releases the handle";

  const win::HFILE out = win::_lcreat(scratch.File("out").c_str(), 0);
  win::faults::FailNthCall(win::faults::Call::Write, 1);
  EXPECT_EQ(win::_lwrite(out, buffer, 16), 8) << "a full disk takes half";
  win::_lclose(out);
}

}  // namespace

namespace {

// What an ending signal's handler deletes: the new files not yet put in place, by
// their full path even after the current directory has changed, and nothing else.
TEST_F(FilesTest, OnlyUnfinishedNewFilesAreDeletedAtTheEnd) {
  const std::string start = std::filesystem::current_path().string();
  std::filesystem::current_path(scratch.path());
  const win::HFILE renamed = win::CreateNewFile("renamed.tmp");
  const win::HFILE deleted = win::CreateNewFile("deleted.tmp");
  const win::HFILE unfinished = win::CreateNewFile("unfinished.tmp");
  for (const win::HFILE file : {renamed, deleted, unfinished}) {
    ASSERT_NE(file, HFILE_ERROR);
    win::_lclose(file);
  }
  EXPECT_EQ(win::RenamePathname("renamed.tmp", "final"), 0);
  EXPECT_EQ(win::DeletePathname("deleted.tmp"), 0);
  WriteFileBytes(scratch.File("deleted.tmp"), Bytes{1});  // someone else's file of that name now
  std::filesystem::current_path(start);

  win::DeleteUnfinishedFiles();
  EXPECT_FALSE(FileExists(scratch.File("unfinished.tmp")));
  EXPECT_TRUE(FileExists(scratch.File("final")));
  EXPECT_TRUE(FileExists(scratch.File("deleted.tmp")));
}

}  // namespace

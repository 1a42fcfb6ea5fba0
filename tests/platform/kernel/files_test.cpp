// The kernel's file calls: what callers rely on, and the faults tests can inject.
#include "platform/kernel/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/directories.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/unfinished_files.h"
#include "tests/support/scratch.h"

namespace {

using win::HFILE_ERROR;

// Runs the win:: file calls on real files in a scratch directory and checks their effects through
// the host's own file functions. FilesTest clears injected faults around each test and then
// requires that no file is open, so a test must close what it opens. HeldDirectoryTest adds a
// "dest" directory that stays open as a handle, which calls such as RenameIn and DeleteIn take
// together with a bare name. Listings are sorted because directory iteration promises no order.
std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { win::faults::Reset(); }
  void TearDown() override {
    win::faults::Reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0) << "a test left a file open";
  }
  ScratchDirectory scratch;
};

// The file holds 5 bytes: asking for 3 gives 3, asking for 8 gives the remaining 2, and the next
// read gives 0. A short count is therefore not an error, and the end of the file is distinct from
// HFILE_ERROR.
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
  // With 10 bytes, 8 back from the end is position 2, and 3 further is 5. The byte there is 15,
  // and reading it moves to 6; 100 back from 6 would be negative, so that seek must fail and leave
  // 6.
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
  // The parent directories do not exist, and creating a file must not make them.
  EXPECT_EQ(win::_lcreat(scratch.File("no/such/dir").c_str(), 0), HFILE_ERROR);
}

TEST_F(FilesTest, CreateTruncatesAndWrites) {
  // The old content is much longer than the new, so a file that was not truncated would show a
  // tail of 0xAA bytes after the three written.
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

// A caller about to put a file in a place must know a failed look from an empty place.
TEST_F(FilesTest, LookTellsNothingThereFromALookThatFailed) {
  WriteFileBytes(scratch.File("file"), Bytes{1});
  ASSERT_EQ(::symlink("nowhere", scratch.File("dangling").c_str()), 0);
  // "file/below" passes through a regular file, which the host reports with a different error than
  // a missing name, yet it still means that nothing is there. Only a look that could not be
  // completed counts as Failed.
  const struct {
    std::string name;
    win::FileLook expected;
  } cases[] = {
      {"file", win::FileLook::Found},
      {"missing", win::FileLook::NothingThere},
      {"dangling", win::FileLook::NothingThere},  // a link to nothing leads to nothing
      {"file/below", win::FileLook::NothingThere},
      {std::string(300, 'n'), win::FileLook::Failed},  // longer than a name may be
  };
  const win::HDIR directory = win::OpenDirectory(scratch.path().c_str());
  ASSERT_NE(directory, win::HDIR_ERROR);
  for (const auto& c : cases) {
    win::WORD attributes = 0;
    EXPECT_EQ(win::LookUpFileIn(directory, c.name.c_str(), attributes), c.expected) << c.name.substr(0, 20);
  }
  win::CloseDirectory(directory);
}

TEST_F(FilesTest, DriveFormPathsReachTheHostRoot) {
  WriteFileBytes(scratch.File("data"), Bytes{42});
  // The scratch path is absolute, so a host path like /tmp/x/data becomes C:\tmp\x\data.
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
  // The count starts at the arming: the first read passes, the second fails and the third passes
  // again. Three reads of 4 bytes stay within the 16 in the file, so the end of the file cannot
  // explain a wrong count.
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

// A scratch directory held open, as the run's destination is.
class HeldDirectoryTest : public FilesTest {
 protected:
  // The base setup runs first, and "dest" must exist before it can be opened.
  void SetUp() override {
    FilesTest::SetUp();
    std::filesystem::create_directory(Dest());
    directory = win::OpenDirectory(Dest().c_str());
    ASSERT_NE(directory, win::HDIR_ERROR);
  }
  void TearDown() override {
    win::CloseDirectory(directory);
    FilesTest::TearDown();
  }

  std::string Dest() const { return scratch.File("dest"); }

  // A new temporary file in the held directory, closed; its name.
  std::string MakeTemporary() {
    // The buffer starts empty so that the returned string is well defined even when creation
    // fails. EXPECT is used because ASSERT cannot return from a function that has a result.
    char name[32] = "";
    const win::HFILE file = win::CreateTemporaryFileIn(directory, "~vk", name, sizeof name);
    EXPECT_NE(file, HFILE_ERROR);
    if (file != HFILE_ERROR) win::_lclose(file);
    return name;
  }

  win::HDIR directory = win::HDIR_ERROR;
};

// What an ending signal's handler deletes: the new files not yet put in place, in the
// directory they were made in even after it has been renamed and the current
// directory has moved, and nothing else.
TEST_F(HeldDirectoryTest, OnlyUnfinishedNewFilesAreDeletedAtTheEnd) {
  const std::string start = std::filesystem::current_path().string();
  // Three files for three fates: one put in place by a rename, one deleted, and one left
  // unfinished, which alone of them should be removed at the end.
  const std::string renamed = MakeTemporary();
  const std::string deleted = MakeTemporary();
  const std::string unfinished = MakeTemporary();
  EXPECT_EQ(win::RenameIn(directory, renamed.c_str(), "final"), 0);
  EXPECT_EQ(win::DeleteIn(directory, deleted.c_str()), 0);
  std::filesystem::current_path(scratch.path());
  // The file is created by a relative name while the scratch directory is current. Going back to
  // the start directory afterwards means that name no longer leads to it, so deletion needs the
  // full path.
  const win::HFILE byPath = win::CreateNewFile("by-path.tmp");
  ASSERT_NE(byPath, HFILE_ERROR);
  win::_lclose(byPath);
  std::filesystem::current_path(start);

  std::filesystem::rename(Dest(), scratch.File("moved"));
  // DeleteIn must have dropped this name from the unfinished ones, or the newcomer would be
  // deleted too. In the sorted listing "final" comes first because 'f' sorts before '~'.
  WriteFileBytes(scratch.File("moved/" + deleted), Bytes{1});  // someone else's file of that name now
  win::DeleteUnfinishedFiles();
  EXPECT_EQ(EntriesOf(scratch.File("moved")), (std::vector<std::string>{"final", deleted}));
  EXPECT_FALSE(FileExists(scratch.File("by-path.tmp"))) << "by its full path, from anywhere";
}

// The number is padded to 12 hex digits: 300 is 0x12c, which gives ~vk00000000012c.tmp, 19
// characters.
std::string CountedName(unsigned long long number) {
  char name[32];
  std::snprintf(name, sizeof name, "~vk%012llx.tmp", number);
  return name;
}

// However many names are taken, by files or by dangling links, the next free one is
// found; a failure of any other kind ends the search at once.
TEST_F(HeldDirectoryTest, TemporaryNamesPassEveryNameTaken) {
  constexpr int kTaken = 300;
  // Even numbers are taken by files and odd ones by dangling links. A check that followed links
  // would call the odd names free, and creating through one would make "nowhere".
  for (int i = 0; i < kTaken; ++i) {
    const std::string path = Dest() + "/" + CountedName(i);
    if (i % 2 == 0) {
      WriteFileBytes(path, Bytes{static_cast<std::uint8_t>(i)});
    } else {
      std::filesystem::create_symlink(scratch.File("nowhere"), path);
    }
  }
  // Switches from random to counted names so that the search meets the taken ones. Numbers 0 to
  // 299 are taken, so the new file must get 300, the 301st entry.
  win::faults::CountTemporaryNames();
  EXPECT_EQ(MakeTemporary(), CountedName(kTaken));
  EXPECT_EQ(EntriesOf(Dest()).size(), static_cast<std::size_t>(kTaken + 1));
  EXPECT_FALSE(FileExists(scratch.File("nowhere"))) << "no link was followed";

  char name[32];
  // The name needs 20 bytes with its terminator, so a buffer of 16 is refused.
  EXPECT_EQ(win::CreateTemporaryFileIn(directory, "~vk", name, 16), HFILE_ERROR) << "a name that does not fit";
  // The handle stays open although its directory is gone. Creation then fails for a reason other
  // than a taken name, and trying further names would never end.
  std::filesystem::remove_all(Dest());
  EXPECT_EQ(win::CreateTemporaryFileIn(directory, "~vk", name, sizeof name), HFILE_ERROR) << "a directory gone";
}

TEST_F(HeldDirectoryTest, TemporaryNamesAreRandom) {
  const std::string first = MakeTemporary();
  const std::string second = MakeTemporary();
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    ASSERT_EQ(name.size(), 19u) << name;
    EXPECT_EQ(name.substr(0, 3), "~vk");
    // The first character from index 3 on that is not a lowercase hex digit must be at 15, the
    // dot, so indices 3 to 14 hold exactly 12 digits.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 3), 15u) << name;
    EXPECT_EQ(name.substr(15), ".tmp");
  }
}

struct KeptMode {
  mode_t mode;
  bool otherOwner;  // the replaced file belongs to another user and group (as root only)
};

// The new file takes the replaced one's permission bits, and its owner and group where
// this process may give them; set-user and set-group bits only go with the owner.
TEST_F(HeldDirectoryTest, TakesTheOwnerAndModeOfTheReplacedFile) {
  // Giving a file to another user needs privilege, so the rows with another owner are skipped
  // unless the test runs as root.
  const bool root = ::geteuid() == 0;
  for (const KeptMode c : {KeptMode{0600, false}, KeptMode{0640, false}, KeptMode{0755, false},
                           KeptMode{0444, false}, KeptMode{04755, false}, KeptMode{0640, true},
                           KeptMode{06755, true}}) {
    if (c.otherOwner && !root) continue;
    const std::string old = Dest() + "/old";
    WriteFileBytes(old, Bytes{1});
    if (c.otherOwner) {
      ASSERT_EQ(::chown(old.c_str(), 4321, 5432), 0);
    }
    // The mode is set after the owner because a change of owner can clear the set-user and
    // set-group bits, which the 06755 row needs.
    ASSERT_EQ(::chmod(old.c_str(), c.mode), 0);
    char name[32];
    const win::HFILE file = win::CreateTemporaryFileIn(directory, "~vk", name, sizeof name);
    ASSERT_NE(file, HFILE_ERROR);
    // This works on the open handle, so it has to come before the close; the result is then read
    // back by path.
    EXPECT_EQ(win::TakeOwnerAndMode(file, directory, "old"), 0);
    win::_lclose(file);
    struct stat made;
    ASSERT_EQ(::stat((Dest() + "/" + name).c_str(), &made), 0);
    // The mask drops the file type bits and keeps the permissions along with the set-user,
    // set-group and sticky bits.
    EXPECT_EQ(made.st_mode & 07777, c.mode) << std::oct << c.mode;
    EXPECT_EQ(made.st_uid, c.otherOwner ? 4321u : ::geteuid());
    EXPECT_EQ(made.st_gid, c.otherOwner ? 5432u : ::getegid());
    EXPECT_EQ(win::DeleteIn(directory, name), 0);
    // The next round needs a fresh file: one left at 0444 could not be rewritten by an ordinary
    // user, and one given away would keep its foreign owner.
    std::filesystem::remove(old);
  }
}

}  // namespace

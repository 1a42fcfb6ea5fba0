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

// A write past the 16-bit counts, whole in one call, and what a full disk leaves of it.
TEST_F(FilesTest, LargeWritesTakeTheWholeCountInOneCall) {
  const Bytes content = SampleContent(3 << 20, 4);
  const auto size = static_cast<win::LONG>(content.size());
  const win::HFILE out = win::_lcreat(scratch.File("out").c_str(), 0);
  ASSERT_NE(out, HFILE_ERROR);
  EXPECT_EQ(win::_hwrite(out, content.data(), size), size);
  EXPECT_EQ(win::_hwrite(out, content.data(), -1), HFILE_ERROR);
  win::faults::FailNthCall(win::faults::Call::Write, 1);
  EXPECT_EQ(win::_hwrite(out, content.data(), size), size / 2) << "a full disk takes half";
  win::_lclose(out);
  Bytes expected = content;
  expected.insert(expected.end(), content.begin(), content.begin() + size / 2);
  EXPECT_TRUE(ReadFileBytes(scratch.File("out")) == expected);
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

// What stands at the replaced name, as another user (uid 12345) could plant it where
// root extracts: root can give files to anyone, so only root shows what is withheld.
enum class Planted {
  OwnFile,          // a file of this process's
  OthersFile,       // a file of user 12345, group 12345 (no group of this process)
  OthersInOurGroup, // a file of user 12345 in this process's own group
  LinkToSetUid,     // a link to a set-user program of root's
  LinkToOthers,     // a link to a file of user 12345
};

struct KeptMode {
  const char* what;
  Planted planted;
  mode_t mode;           // of the planted file (or of the link's target)
  int result;            // of TakeOwnerAndMode
  mode_t expectedMode;   // of the new file: the old one's bits, never a set-id bit
  bool keepsGroup;       // the new file has the old one's group
};

// The new file takes the replaced one's permission bits, without the set-id ones, and
// its group where this process belongs to it; never its owner. A link is no file to
// take anything from, whatever it leads to.
TEST_F(HeldDirectoryTest, TakesTheModeButNeverTheOwnerOfTheReplacedFile) {
  const bool root = ::geteuid() == 0;
  const KeptMode cases[] = {
      {"a private file", Planted::OwnFile, 0600, 0, 0600, true},
      {"a group file", Planted::OwnFile, 0640, 0, 0640, true},
      {"a read-only file", Planted::OwnFile, 0444, 0, 0444, true},
      {"an own set-user program", Planted::OwnFile, 04755, 0, 0755, true},
      {"an own set-group program", Planted::OwnFile, 02755, 0, 0755, true},
      {"another user's file", Planted::OthersFile, 0640, 0, 0640, false},
      {"another user's set-id program", Planted::OthersFile, 06755, 0, 0755, false},
      {"another user's file in our group", Planted::OthersInOurGroup, 0664, 0, 0664, true},
      {"a link to a set-user program", Planted::LinkToSetUid, 04755, HFILE_ERROR, 0600, false},
      {"a link to another user's file", Planted::LinkToOthers, 0666, HFILE_ERROR, 0600, false},
  };
  const mode_t saved = ::umask(077);
  for (const KeptMode& c : cases) {
    SCOPED_TRACE(c.what);
    const bool others = c.planted != Planted::OwnFile && c.planted != Planted::LinkToSetUid;
    if (others && !root) continue;
    const std::string old = Dest() + "/old";
    const std::string target = scratch.File("target");
    const bool link = c.planted == Planted::LinkToSetUid || c.planted == Planted::LinkToOthers;
    const std::string planted = link ? target : old;
    WriteFileBytes(planted, Bytes{1});
    if (others) {
      const gid_t group = c.planted == Planted::OthersInOurGroup ? ::getegid() : 12345;
      ASSERT_EQ(::chown(planted.c_str(), 12345, group), 0);
    }
    ASSERT_EQ(::chmod(planted.c_str(), c.mode), 0);
    if (link) std::filesystem::create_symlink(target, old);
    struct stat before;
    ASSERT_EQ(::lstat(old.c_str(), &before), 0);

    char name[32];
    const win::HFILE file = win::CreateTemporaryFileIn(directory, "~vk", name, sizeof name);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(win::TakeOwnerAndMode(file, directory, "old"), c.result);
    win::_lclose(file);
    struct stat made;
    ASSERT_EQ(::stat((Dest() + "/" + name).c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.expectedMode) << std::oct << (made.st_mode & 07777);
    EXPECT_EQ(made.st_uid, ::geteuid()) << "the file was given away";
    EXPECT_EQ(made.st_gid, c.keepsGroup ? before.st_gid : ::getegid());
    struct stat targetAfter;
    if (link && ::stat(target.c_str(), &targetAfter) == 0) {
      EXPECT_EQ(targetAfter.st_mode & 07777, c.mode) << "the link's target changed";
    }
    EXPECT_EQ(win::DeleteIn(directory, name), 0);
    std::filesystem::remove(old);
    std::filesystem::remove(target);
  }
  ::umask(saved);
}

// A new file made in a set-group directory of a group this process does not belong to
// (one that another user could make where root extracts) is not shared with that group.
TEST_F(HeldDirectoryTest, ANewFileKeepsOutOfAStrangersGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a directory of a group it is not in";
  const std::string shared = Dest() + "/shared";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chown(shared.c_str(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02777), 0);
  const win::HDIR held = win::OpenDirectory(shared.c_str());
  ASSERT_NE(held, win::HDIR_ERROR);
  char name[32];
  const win::HFILE file = win::CreateTemporaryFileIn(held, "~vk", name, sizeof name);
  ASSERT_NE(file, HFILE_ERROR);
  win::_lclose(file);
  struct stat made;
  ASSERT_EQ(::stat((shared + "/" + name).c_str(), &made), 0);
  EXPECT_EQ(made.st_gid, ::getegid());
  EXPECT_EQ(made.st_uid, ::geteuid());
  EXPECT_EQ(win::DeleteIn(held, name), 0);
  win::CloseDirectory(held);
}

}  // namespace

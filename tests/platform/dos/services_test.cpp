// The six DOS services over the drive table: drives, directories, attributes, forms.
#include "platform/dos/services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dos/call_log.h"
#include "platform/kernel/files.h"
#include "tests/platform/kernel/host_state.h"
#include "tests/support/scratch.h"

namespace {

using win::dos::Form;

// Drives count from 0 for A: when they are selected or read back. GetCurrentDirectory counts from
// 1 and keeps 0 for the current drive, hence the + 1 in calls of DirectoryOf: D: is 3 to select
// and 4 to query.
constexpr win::BYTE kDriveC = 2;
constexpr win::BYTE kDriveD = 3;
constexpr win::BYTE kDriveE = 4;

// The current directory of a drive (0 = the current one, 1 = A) as the program reads it.
std::string DirectoryOf(win::BYTE drive = 0) {
  // The old text shows whether a failing call clears the buffer: a refused drive has to give
  // "<failed:>", not "<failed:stale>".
  char buffer[257] = "stale";
  if (!win::dos::GetCurrentDirectory(Form::LongName, drive, buffer, sizeof buffer)) return "<failed:" + std::string(buffer) + ">";
  return buffer;
}

// The text 47h gives for a host directory on drive C: no drive, no leading backslash.
std::string BelowC(const std::string& host) { return DriveFormOfHostPath(host).substr(3); }

// A scratch tree with drive D: mapped onto its "d" directory and E: mapped nowhere;
// the test starts on C: in the scratch directory.
class DosTest : public ::testing::Test {
 protected:
  // The log is cleared last, so nothing done here can appear in the list that FormTest compares as
  // a whole.
  void SetUp() override {
    ASSERT_EQ(::mkdir(Host("d").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Host("d/data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Host("c").c_str(), 0755), 0);
    environment.Set("VARKSTONE_DRIVE_D", Host("d"));
    // A value inherited from the environment of the test run would make E: exist and break the
    // tests that count on its absence.
    environment.Unset("VARKSTONE_DRIVE_E");
    // Goes to the resolved root rather than scratch.path(), because the tests compare the working
    // directory with paths built from root.
    ASSERT_EQ(::chdir(root.c_str()), 0);
    win::dos::ClearCallLog();
  }

  // A host path in the scratch tree, symbolic links resolved as getcwd resolves them.
  std::string Host(const std::string& name) const { return root + "/" + name; }
  std::string Drive(const std::string& name) const { return DriveFormOfHostPath(Host(name)); }

  // Members are constructed in this order, before SetUp changes the directory and the variables,
  // and destroyed in reverse: the scratch tree goes first and this guard last.
  ScopedWorkingDirectory workingDirectory;
  ScopedEnvironment environment;
  ScratchDirectory scratch;
  // Has to stay below scratch: members are initialized in declaration order, and this initializer
  // reads scratch.path().
  const std::string root = PhysicalPath(scratch.path());
};

// Every spelling of the same directory makes it current and moves the host along.
class ChangeDirectorySpellingTest : public DosTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChangeDirectorySpellingTest, EntersTheDirectory) {
  const std::string host = Host("c");
  std::string slashes = Drive("c");
  for (char& c : slashes) c = c == '\\' ? '/' : c;
  std::string backslashedHost = host;
  for (char& c : backslashedHost) c = c == '/' ? '\\' : c;
  // The parameter is an index into this list, so its length and order have to agree with the Range
  // of the instantiation and with kNames. The relative forms work because SetUp starts the test in
  // the parent of "c". The last one adds dot elements and a trailing backslash, which must not
  // show in the resulting directory.
  const std::vector<std::string> spellings = {Drive("c"), slashes, host, backslashedHost, "c", "C:c", ".\\c\\.\\"};

  ASSERT_TRUE(win::dos::ChangeDirectory(Form::Classic, spellings[GetParam()].c_str())) << spellings[GetParam()];
  EXPECT_EQ(ScopedWorkingDirectory::Current(), host);
  EXPECT_EQ(DirectoryOf(), BelowC(host));
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveC);
}

// Named after the spellings the test lists, in their order.
std::string SpellingName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Drive",    "DriveWithSlashes", "HostPath",          "HostWithBackslashes",
                                       "Relative", "DriveAndRelative", "DotsAndBackslashes"};
  return kNames[info.param];
}

// Range leaves out its upper end, so the indices run from 0 to 6, one for each spelling.
INSTANTIATE_TEST_SUITE_P(Spellings, ChangeDirectorySpellingTest, ::testing::Range(0, 7), SpellingName);

TEST_F(DosTest, RootAndParentByName) {
  ASSERT_TRUE(win::dos::ChangeDirectory(Form::Classic, "C:\\"));
  EXPECT_EQ(DirectoryOf(), "") << "the root is the drive prefix alone";
  EXPECT_EQ(ScopedWorkingDirectory::Current(), "/");
  ASSERT_TRUE(win::dos::ChangeDirectory(Form::Classic, Drive("c").c_str()));
  // Resolved against the directory entered on the line before, so the parent is the scratch root
  // again.
  ASSERT_TRUE(win::dos::ChangeDirectory(Form::Classic, ".."));
  EXPECT_EQ(ScopedWorkingDirectory::Current(), root);
}

TEST_F(DosTest, ChangeDirectoryRefusesWhatIsNoDirectory) {
  WriteFileBytes(Host("file"), Bytes{1});
  // Covers a missing name, a plain file and a path whose parent is missing; a refusal must leave
  // the host's working directory where it was.
  for (const std::string& path : {Drive("missing"), Drive("file"), Drive("missing\\deeper"), std::string("")}) {
    EXPECT_FALSE(win::dos::ChangeDirectory(Form::LongName, path.c_str())) << path;
    EXPECT_EQ(ScopedWorkingDirectory::Current(), root) << "nothing moved for " << path;
  }
}

TEST_F(DosTest, MakeDirectoryMakesOnlyTheLastElement) {
  EXPECT_TRUE(win::dos::MakeDirectory(Form::LongName, Drive("new").c_str()));
  // Needs the "new" directory of the line before as its parent, since a call creates one level.
  EXPECT_TRUE(win::dos::MakeDirectory(Form::LongName, (Drive("new") + "\\Program Files").c_str())) << "a long name";
  EXPECT_FALSE(win::dos::MakeDirectory(Form::LongName, Drive("none\\child").c_str())) << "missing parent";
  // The refused call must not leave the missing parent behind as a half-finished result.
  EXPECT_FALSE(FileExists(Host("none")));
  EXPECT_FALSE(win::dos::MakeDirectory(Form::LongName, Drive("new").c_str())) << "exists already";
  WriteFileBytes(Host("file"), Bytes{1});
  EXPECT_FALSE(win::dos::MakeDirectory(Form::LongName, Drive("file").c_str())) << "a file in the way";

  EXPECT_TRUE(win::dos::MakeDirectory(Form::Classic, "OUT")) << "relative to the current directory";
  win::WORD attributes = 0;
  // Asks by the full path for what was made by a bare name, which proves that the directory landed
  // in the scratch root.
  ASSERT_TRUE(win::dos::GetFileAttributes(Form::Classic, Drive("OUT").c_str(), attributes));
  EXPECT_EQ(attributes & win::dos::kAttributeDirectory, win::dos::kAttributeDirectory);
}

struct AttributeCase {
  const char* description;
  // Gets the host path of the thing to create. An empty std::function tests false, so the test
  // then creates nothing.
  std::function<void(const std::string& path)> make;  // null: nothing there
  bool found;
  // Compared when found is true; otherwise the value is ignored.
  win::WORD attributes;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// the struct would be printed as raw bytes.
inline void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.description; }

class AttributesTest : public DosTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributesTest, DescribeWhatIsThere) {
  if (GetParam().make) GetParam().make(Host("thing"));
  for (const std::string& path : {Drive("thing"), std::string("thing")}) {
    // All bits start set, so a call that reports success without storing a value fails the
    // comparison below.
    win::WORD attributes = 0xFFFF;
    EXPECT_EQ(win::dos::GetFileAttributes(Form::LongName, path.c_str(), attributes), GetParam().found) << path;
    if (GetParam().found) {
      EXPECT_EQ(attributes, GetParam().attributes) << path;
      EXPECT_EQ(attributes & win::dos::kAttributeVolumeLabel, 0) << "no volume labels here";
    }
  }
}

// A directory gives 10h, a plain file the archive bit 20h, and a fifo is found but has neither
// bit. The descriptions become part of the test names, so they have to be unique and keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AttributesTest,
    ::testing::Values(
        AttributeCase{"directory", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, true, 0x10},
        AttributeCase{"file", [](const std::string& p) { WriteFileBytes(p, Bytes{1}); }, true, 0x20},
        AttributeCase{"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, true, 0x00},
        AttributeCase{"nothing", nullptr, false, 0}),
    [](const auto& info) { return std::string(info.param.description); });

// Read-only is the file's own setting, its mode bits, not whether this process could
// write it: root, which may write anything, sees a 0444 file as read-only too, and a
// file that someone may write is not read-only even where this process may not.
TEST_F(DosTest, ReadOnlyComesFromTheModeBits) {
  struct ModeCase {
    mode_t mode;
    bool readOnly;
  };
  // One write bit is enough, whoever it belongs to. 0444 & 0222 is 0, so the file is read-only;
  // 0464 & 0222 is 0020, the group's bit, so it is not. 0200 shows that a missing read permission
  // plays no part.
  for (const ModeCase c : {ModeCase{0444, true}, ModeCase{0400, true}, ModeCase{0000, true}, ModeCase{0644, false},
                           ModeCase{0200, false}, ModeCase{0464, false}, ModeCase{0446, false}}) {
    // The file is made afresh each round and unlinked at its end. Were the 0444 file of one round
    // still there in the next, a process other than root could not open it for writing.
    WriteFileBytes(Host("file"), Bytes{1});
    ASSERT_EQ(::chmod(Host("file").c_str(), c.mode), 0);
    win::WORD attributes = 0;
    ASSERT_TRUE(win::dos::GetFileAttributes(Form::Classic, Drive("file").c_str(), attributes));
    // The archive bit is expected in both cases, because these are plain files; the mode decides
    // about the read-only bit alone.
    const win::WORD expected = win::dos::kAttributeArchive | (c.readOnly ? win::dos::kAttributeReadOnly : 0);
    EXPECT_EQ(attributes, expected) << "mode " << std::oct << c.mode;
    ::unlink(Host("file").c_str());
  }
}

// Drive D: keeps its own current directory while C: is current, and takes the host
// along once it is selected; C: finds its own directory again afterwards.
TEST_F(DosTest, EveryDriveKeepsItsOwnCurrentDirectory) {
  ASSERT_TRUE(win::dos::ChangeDirectory(Form::Classic, Drive("c").c_str()));
  ASSERT_TRUE(win::dos::ChangeDirectory(Form::Classic, "D:\\data"));
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveC) << "changing D:'s directory does not select D:";
  EXPECT_EQ(ScopedWorkingDirectory::Current(), Host("c"));
  // D: can be asked for its directory while C: is current, and the answer is relative to the root
  // of D:, the host's "d".
  EXPECT_EQ(DirectoryOf(kDriveD + 1), "data");

  // Selecting the drive is what moves the host: D: goes to the "data" it remembered, not to its
  // root.
  win::dos::SelectDrive(kDriveD);
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveD);
  EXPECT_EQ(ScopedWorkingDirectory::Current(), Host("d/data"));
  EXPECT_EQ(DirectoryOf(), "data");
  EXPECT_EQ(DirectoryOf(kDriveC + 1), BelowC(Host("c")));

  win::dos::SelectDrive(kDriveC);
  EXPECT_EQ(ScopedWorkingDirectory::Current(), Host("c"));
}

TEST_F(DosTest, RelativePathsStartFromTheirDrivesDirectory) {
  win::dos::SelectDrive(kDriveD);
  // Nothing has changed D:'s directory yet, so it starts at its root, the mapped "d".
  ASSERT_EQ(ScopedWorkingDirectory::Current(), Host("d"));
  // Going up from the root succeeds and stays put. Passing the step on to the host would leave the
  // mapped tree for the scratch root.
  EXPECT_TRUE(win::dos::ChangeDirectory(Form::LongName, ".."));
  EXPECT_EQ(ScopedWorkingDirectory::Current(), Host("d")) << ".. stops at the drive's root";
  EXPECT_TRUE(win::dos::MakeDirectory(Form::LongName, "OUT"));
  EXPECT_TRUE(FileExists(Host("d/OUT")));
  // A drive letter without a backslash is relative to that drive's current directory, so this
  // enters d/OUT.
  EXPECT_TRUE(win::dos::ChangeDirectory(Form::LongName, "D:OUT"));
  EXPECT_EQ(DirectoryOf(), "OUT");

  // A file created under a bare name lands in the current directory of the current drive.
  const win::HFILE file = win::_lcreat("setup.exe", 0);
  ASSERT_NE(file, win::HFILE_ERROR);
  win::_lclose(file);
  EXPECT_TRUE(FileExists(Host("d/OUT/setup.exe")));

  // C: was left in the scratch root when D: was selected, so "C:c" resolves there to the scratch
  // tree's "c" while the host stays on D:.
  EXPECT_TRUE(win::dos::ChangeDirectory(Form::LongName, "C:c"));
  EXPECT_EQ(DirectoryOf(kDriveC + 1), BelowC(Host("c"))) << "C:c is relative to C:'s own directory";
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveD);
}

TEST_F(DosTest, UnmappedDriveIsNotThere) {
  // SelectDrive's result is not looked at here; a refusal shows in the drive and the host
  // directory staying as they were.
  win::dos::SelectDrive(kDriveE);
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveC);
  EXPECT_EQ(ScopedWorkingDirectory::Current(), root);
  EXPECT_FALSE(win::dos::ChangeDirectory(Form::Classic, "E:\\"));
  EXPECT_FALSE(win::dos::MakeDirectory(Form::Classic, "E:\\new"));
  win::WORD attributes = 0;
  EXPECT_FALSE(win::dos::GetFileAttributes(Form::Classic, "E:\\", attributes));
  EXPECT_EQ(DirectoryOf(kDriveE + 1), "<failed:>");
  // Z: is 25 when counting from 0, so 26 is the first number without a letter.
  win::dos::SelectDrive(26);
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveC) << "past Z:";
}

TEST_F(DosTest, DriveWhoseDirectoryIsGoneIsNotSelected) {
  // The variable is set but the directory is never created, so the drive has a mapping that cannot
  // be entered. The refusal must not leave the drive and the host directory disagreeing.
  environment.Set("VARKSTONE_DRIVE_E", Host("gone"));
  win::dos::SelectDrive(kDriveE);
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveC);
  EXPECT_EQ(ScopedWorkingDirectory::Current(), root);
}

// A host path names one place whatever drive is current, so entering one leaves D:.
TEST_F(DosTest, HostPathWhileOnAnotherDriveMakesCCurrent) {
  // Leaving D: has to be caused by the host path itself, so the test first makes D: current.
  win::dos::SelectDrive(kDriveD);
  ASSERT_TRUE(win::dos::ChangeDirectory(Form::LongName, Host("c").c_str()));
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveC);
  EXPECT_EQ(ScopedWorkingDirectory::Current(), Host("c"));
  EXPECT_EQ(DirectoryOf(kDriveD + 1), "") << "D: keeps the directory it had";
}

// Whoever moves the host's working directory out of the current drive's tree leaves
// that drive: C: holds every host directory.
TEST_F(DosTest, HostWorkingDirectoryIsTheTruthForTheCurrentDrive) {
  win::dos::SelectDrive(kDriveD);
  // Calls the host directly, past the DOS services, so they have to look at the host's directory
  // when asked. d/data lies inside the tree of D: and keeps it current; "c" lies outside and makes
  // C: current.
  ASSERT_EQ(::chdir(Host("d/data").c_str()), 0);
  EXPECT_EQ(DirectoryOf(), "data") << "still on D:";
  ASSERT_EQ(::chdir(Host("c").c_str()), 0);
  EXPECT_EQ(win::dos::GetCurrentDrive(), kDriveC);
  EXPECT_EQ(DirectoryOf(), BelowC(Host("c")));
}

TEST_F(DosTest, CurrentDirectoryThatDoesNotFitIsNotGiven) {
  ASSERT_TRUE(win::dos::ChangeDirectory(Form::Classic, Drive("c").c_str()));
  const std::string text = BelowC(Host("c"));
  // Exactly the text and its terminating null. The second call offers one byte less, where the
  // characters would fit but the null would not.
  std::vector<char> buffer(text.size() + 1, 'x');
  EXPECT_TRUE(win::dos::GetCurrentDirectory(Form::Classic, 0, buffer.data(), buffer.size()));
  EXPECT_EQ(std::string(buffer.data()), text);
  EXPECT_FALSE(win::dos::GetCurrentDirectory(Form::Classic, 0, buffer.data(), text.size()));
  // The successful call above left the text here, so a null in front means the failing call
  // emptied the buffer.
  EXPECT_EQ(buffer[0], '\0');
}

struct FormCase {
  const char* description;
  // Makes one call of the service. Services without two forms ignore the argument and expect the
  // same number twice.
  std::function<void(Form form)> call;
  win::WORD classic;
  win::WORD longName;
};
inline void PrintTo(const FormCase& c, std::ostream* os) { *os << c.description; }

class FormTest : public DosTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormTest, LogsTheFunctionOfTheChosenForm) {
  GetParam().call(Form::Classic);
  GetParam().call(Form::LongName);
  // Compares the whole log, so each call must add exactly one entry, even when it fails: the
  // second "made" finds the directory of the first in its way and still logs 7139h.
  EXPECT_EQ(win::dos::RecentCalls(), (std::vector<win::WORD>{GetParam().classic, GetParam().longName}));
}

// The long-name numbers put 71h in the high byte and the function in the low one: 3Bh becomes
// 713Bh. Classic attributes are logged as 4300h, function 43h with subfunction 00h, while the
// other classic calls are logged by the function number alone.
INSTANTIATE_TEST_SUITE_P(
    Services, FormTest,
    ::testing::Values(
        FormCase{"current_drive", [](Form) { win::dos::GetCurrentDrive(); }, 0x19, 0x19},
        FormCase{"select_drive", [](Form) { win::dos::SelectDrive(kDriveC); }, 0x0E, 0x0E},
        FormCase{"current_directory", [](Form f) { char b[260]; win::dos::GetCurrentDirectory(f, 0, b, 260); }, 0x47, 0x7147},
        FormCase{"attributes", [](Form f) { win::WORD a; win::dos::GetFileAttributes(f, "C:\\", a); }, 0x4300, 0x7143},
        FormCase{"make_directory", [](Form f) { win::dos::MakeDirectory(f, "made"); }, 0x39, 0x7139},
        FormCase{"change_directory", [](Form f) { win::dos::ChangeDirectory(f, "."); }, 0x3B, 0x713B}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(CallLogTest, KeepsOnlyTheMostRecentCalls) {
  win::dos::ClearCallLog();
  // Logs five numbers more than fit, 0 to capacity + 4. The oldest five, 0 to 4, have to go, which
  // leaves 5 in front and capacity + 4 at the back.
  for (std::size_t i = 0; i < win::dos::kCallLogCapacity + 5; ++i) win::dos::LogCall(static_cast<win::WORD>(i));
  const std::vector<win::WORD> calls = win::dos::RecentCalls();
  ASSERT_EQ(calls.size(), win::dos::kCallLogCapacity);
  EXPECT_EQ(calls.front(), 5);
  EXPECT_EQ(calls.back(), win::dos::kCallLogCapacity + 4);
  // The log outlives this test, so its made-up numbers are removed for whoever reads it next in
  // the same process.
  win::dos::ClearCallLog();
}

}  // namespace

// The destination's directory services over the DOS services and the drive table.
#include "destination/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos/call_log.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/files.h"
#include "shell/shell_state.h"
#include "tests/support/scratch.h"
#include "tests/support/program_state.h"

namespace {

// The scratch directory in drive form, as the current-directory text shows it.
std::string DriveForm(const std::string& hostPath) {
  // The host's root stands as drive C: "/tmp/x" becomes "C:\tmp\x".
  std::string text = "C:" + hostPath;
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

// The tests change the current directory and TEMP, which belong to the whole process, so the
// fixture saves the directory and undoes both changes; otherwise they would reach later tests.
class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a null buffer getcwd allocates the text itself, so it is freed once copied.
    char* cwd = ::getcwd(nullptr, 0);
    savedDirectory_ = cwd;
    std::free(cwd);
    ResetExtractionState();
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(savedDirectory_.c_str()), 0);
    ResetProgramState();
    ::unsetenv("TEMP");
  }
  ScratchDirectory scratch;
  std::string savedDirectory_;
};

TEST_F(DirectoryTest, CurrentDirectoryInDriveFormAndAtRoot) {
  ASSERT_TRUE(ChangeToDirectory(scratch.path().c_str()));
  char path[kPathSize];
  GetCurrentDirectoryPath(path);
  EXPECT_EQ(std::string(path), DriveForm(scratch.path()));

  // The root keeps its trailing backslash, unlike the deeper directory above.
  ASSERT_TRUE(ChangeToDirectory("C:\\"));
  GetCurrentDirectoryPath(path);
  EXPECT_STREQ(path, "C:\\");
}

// A directory too deep for a path buffer is no text at all, never a shorter one: the
// drive prefix alone would name the root, where Start would then write.
TEST_F(DirectoryTest, CurrentDirectoryTooDeepIsEmptyNotTheRoot) {
  // Grows by 61 characters a step until the path has at least 300. Each name is 60 long, short
  // enough for the file system, so only the whole path is too long for the buffer.
  std::string deep = scratch.path();
  while (deep.size() < 300) deep += "/" + std::string(60, 'd');
  std::filesystem::create_directories(deep);
  ASSERT_TRUE(ChangeToDirectory(deep.c_str()));
  // Filled beforehand, so that a call which left the buffer alone would not pass for one that
  // emptied it.
  char path[kPathSize] = "stale";
  GetCurrentDirectoryPath(path);
  EXPECT_STREQ(path, "");
  char full[kPathSize * 2] = "";
  EXPECT_TRUE(GetCurrentDirectoryFullPath(full, sizeof full)) << "a larger buffer holds it";
  EXPECT_EQ(std::string(full), DriveForm(deep));
}

TEST_F(DirectoryTest, TempIsMatchedExactlyElseWindowsDirectory) {
  char path[kPathSize];
  ::setenv("TEMP", "C:\\TMP", 1);
  GetTempOrWindowsDirectory(path);
  EXPECT_STREQ(path, "C:\\TMP");

  ::unsetenv("TEMP");
  ::setenv("temp", "C:\\LOWER", 1);
  // TEMP is unset here, so only the lower-case name could supply a value. It is removed right
  // after the call because TearDown clears TEMP alone.
  GetTempOrWindowsDirectory(path);
  ::unsetenv("temp");
  EXPECT_STRNE(path, "C:\\LOWER") << "the name is compared case-sensitively";
  EXPECT_EQ(std::string(path).substr(0, 3), "C:\\") << "the Windows directory: " << path;

  ::setenv("TEMP", std::string(259, 't').c_str(), 1);
  // 259 characters and the terminating zero are the most the buffer takes; one more character
  // below gives the empty text.
  GetTempOrWindowsDirectory(path);
  EXPECT_EQ(std::string(path), std::string(259, 't')) << "259 characters fit";
  ::setenv("TEMP", std::string(260, 't').c_str(), 1);
  GetTempOrWindowsDirectory(path);
  EXPECT_STREQ(path, "") << "a longer value is no text, never a cut one";
}

TEST_F(DirectoryTest, AttributesMakeAndEnter) {
  std::uint16_t attributes = 0;
  EXPECT_TRUE(GetPathAttributes(scratch.path().c_str(), attributes));
  EXPECT_TRUE(attributes & win::kAttributeDirectory);
  WriteFileBytes(scratch.File("file"), Bytes{1});
  // The same variable still holds the directory bit from the call above, so this also shows that
  // the attributes are replaced, not added to.
  EXPECT_TRUE(GetPathAttributes(scratch.File("file").c_str(), attributes));
  EXPECT_FALSE(attributes & win::kAttributeDirectory);
  EXPECT_FALSE(GetPathAttributes(scratch.File("missing").c_str(), attributes));

  EXPECT_TRUE(MakeDestinationDirectory(scratch.File("new").c_str()));
  EXPECT_FALSE(MakeDestinationDirectory(scratch.File("no/parent").c_str())) << "only the last element";
  // Entering by the drive form a directory that was made by its host path shows that both forms
  // name the same place.
  EXPECT_TRUE(ChangeToDirectory(DriveForm(scratch.File("new")).c_str()));
  EXPECT_FALSE(ChangeToDirectory(scratch.File("file").c_str()));
}

// The switch lies between two neighbouring versions: 0x035E asks for attributes with DOS function
// 0x4300, 0x035F with the long-name function 0x7143.
TEST_F(DirectoryTest, ServiceFormFollowsWindowsVersion) {
  std::uint16_t attributes = 0;
  WindowsVersion = 0x035E;
  GetPathAttributes(scratch.path().c_str(), attributes);
  WindowsVersion = 0x035F;
  GetPathAttributes(scratch.path().c_str(), attributes);
  const auto calls = win::dos::RecentCalls();
  // Guards the subtractions below. Only the last two calls are compared, so earlier entries in the
  // log do not matter.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], 0x4300);
  EXPECT_EQ(calls[calls.size() - 1], 0x7143);
}

}  // namespace

// "~" names the home directory only where a shell would expand it: alone or before a
// separator; "~ann" and a "~" inside the path are names like any other.
TEST_F(DirectoryTest, LeadingTildeIsTheHomeDirectory) {
  struct Case {
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"~", "/home/ann"},        {"~/x", "/home/ann/x"}, {"~\\x", "/home/ann\\x"},
      {"~ann/x", "~ann/x"},      {"/tmp/~/x", "/tmp/~/x"}, {"C:\\tmp", "C:\\tmp"},
  };
  const char* saved = std::getenv("HOME");
  const std::string savedHome = saved != nullptr ? saved : "";
  ::setenv("HOME", "/home/ann", 1);
  for (const Case& c : cases) {
    char path[kPathSize];
    std::strcpy(path, c.typed);
    EXPECT_TRUE(ExpandHomeDirectory(path)) << c.typed;
    EXPECT_STREQ(path, c.expected) << c.typed;
  }
  // Cut to a path buffer, the home would name another place.
  ::setenv("HOME", std::string(kPathSize - 2, 'h').c_str(), 1);
  char path[kPathSize] = "~/x";
  EXPECT_FALSE(ExpandHomeDirectory(path));
  if (saved != nullptr) ::setenv("HOME", savedHome.c_str(), 1);
}

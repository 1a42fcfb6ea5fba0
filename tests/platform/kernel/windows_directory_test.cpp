// The Windows directory's stand-in: an existing, writable directory in drive form.
#include "platform/kernel/windows_directory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/files.h"
#include "tests/platform/kernel/host_state.h"
#include "tests/support/scratch.h"

namespace {

// Asks for the directory with a buffer of 260 bytes and checks that the returned length leaves out
// the terminating null. The tests use it to create and delete a probe file in the directory and to
// see how TMPDIR steers the result. The buffer size limit is tested by direct calls instead, since
// it needs smaller sizes.
std::string WindowsDirectory() {
  char buffer[260];
  const win::UINT length = win::GetWindowsDirectory(buffer, sizeof buffer);
  EXPECT_EQ(length, std::string(buffer).size());
  return buffer;
}

class WindowsDirectoryTest : public ::testing::Test {
 protected:
  ScopedEnvironment environment;
  ScratchDirectory scratch;
};

TEST_F(WindowsDirectoryTest, ExistsAndTakesAFile) {
  const std::string directory = WindowsDirectory();
  // Stops the test on a short result, because back() on an empty string is undefined.
  ASSERT_GE(directory.size(), 3u);
  EXPECT_EQ(directory.substr(0, 3), "C:\\");
  EXPECT_NE(directory.back(), '\\') << "no trailing backslash below the root";

  const std::string file = directory + "\\varkstone-windows-directory-probe";
  const win::HFILE handle = win::_lcreat(file.c_str(), 0);
  ASSERT_NE(handle, win::HFILE_ERROR) << file;
  win::_lclose(handle);
  EXPECT_EQ(win::DeletePathname(file.c_str()), 0);
}

TEST_F(WindowsDirectoryTest, FollowsTmpdirOnlyWhenItIsAUsableDirectory) {
  // The added slash must not show in the result, which is compared with the path without it.
  environment.Set("TMPDIR", scratch.path() + "/");
  EXPECT_EQ(WindowsDirectory(), DriveFormOfHostPath(scratch.path()));

  WriteFileBytes(scratch.File("file"), Bytes{1});
  for (const std::string& unusable : {scratch.File("file"), scratch.File("missing"), std::string("relative")}) {
    environment.Set("TMPDIR", unusable);
    EXPECT_EQ(WindowsDirectory(), "C:\\tmp") << unusable;
  }
}

TEST_F(WindowsDirectoryTest, PathThatDoesNotFitIsNotGiven) {
  environment.Set("TMPDIR", "/tmp");  // C:\tmp, 6 characters
  char buffer[8] = "stale";
  // Six characters and the terminating null just fill 7 bytes; with 6 there is no room for the
  // null, so the result is 0.
  EXPECT_EQ(win::GetWindowsDirectory(buffer, 7), 6);
  EXPECT_STREQ(buffer, "C:\\tmp");
  // Refilled so that the empty string below can only come from the second call.
  std::strcpy(buffer, "stale");
  EXPECT_EQ(win::GetWindowsDirectory(buffer, 6), 0);
  EXPECT_STREQ(buffer, "") << "a cut path would name another directory";
}

}  // namespace

// Paths of both kinds mapped to host paths through the drive table.
#include "platform/kernel/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/files.h"
#include "tests/platform/kernel/host_state.h"
#include "tests/support/scratch.h"

namespace {

struct PathCase {
  const char* path;
  const char* host;
};
inline void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class HostPathTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    environment.Set("VARKSTONE_DRIVE_D", "/mnt/data/");
    environment.Set("VARKSTONE_DRIVE_C", "/elsewhere");  // C: is the root, whatever is asked
    environment.Set("VARKSTONE_DRIVE_F", "relative/dir");  // not a host directory: maps nothing
    environment.Unset("VARKSTONE_DRIVE_E");
  }
  ScopedWorkingDirectory workingDirectory;
  ScopedEnvironment environment;
};

TEST_P(HostPathTest, MapsOneWay) { EXPECT_EQ(win::HostPath(GetParam().path), GetParam().host); }

INSTANTIATE_TEST_SUITE_P(
    Paths, HostPathTest,
    ::testing::Values(
        PathCase{"C:\\home\\ann", "/home/ann"}, PathCase{"c:/home/ann", "/home/ann"},
        PathCase{"C:\\", "/"}, PathCase{"C:\\tmp\\", "/tmp/"},
        PathCase{"C:\\a\\.\\b\\..\\c", "/a/c"}, PathCase{"C:\\..\\etc", "/etc"},
        PathCase{"C:\\x", "/x"},  // not /elsewhere/x
        PathCase{"C:", "."}, PathCase{"C:out\\file", "out/file"},
        PathCase{"/usr/bin", "/usr/bin"}, PathCase{"\\usr\\bin", "/usr/bin"},
        PathCase{"out\\file", "out/file"}, PathCase{"../up", "../up"},
        PathCase{"D:\\x\\y", "/mnt/data/x/y"}, PathCase{"d:\\", "/mnt/data/"},
        PathCase{"D:\\..\\..\\etc", "/mnt/data/etc"}, PathCase{"D:OUT", "/mnt/data/OUT"},
        PathCase{"E:\\x", ""}, PathCase{"F:\\x", ""}, PathCase{"", ""}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      return std::to_string(info.index) + "_" + CaseName(info.param.path);
    });

// The file calls take every path through the same table, so a mapped drive reaches
// its directory and an unmapped one reaches nothing, not a file named "E:x" here.
TEST(HostPathFilesTest, FileCallsUseTheDriveTable) {
  ScopedWorkingDirectory workingDirectory;
  ScopedEnvironment environment;
  ScratchDirectory scratch;
  environment.Set("VARKSTONE_DRIVE_D", scratch.path());
  environment.Unset("VARKSTONE_DRIVE_E");
  ASSERT_EQ(::chdir(scratch.path().c_str()), 0);

  const win::HFILE file = win::_lcreat("D:\\made", 0);
  ASSERT_NE(file, win::HFILE_ERROR);
  win::_lclose(file);
  EXPECT_TRUE(FileExists(scratch.File("made")));
  EXPECT_EQ(win::DeletePathname("D:made"), 0);

  EXPECT_EQ(win::_lcreat("E:x", 0), win::HFILE_ERROR);
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{});
}

}  // namespace

// The program's own module path.
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModuleTest, ReportsRunningExecutableUnlessOverridden) {
  char path[260];
  const win::UINT length = win::GetModuleFileName(win::ProgramInstance(), path, sizeof path);
  ASSERT_GT(length, 0);
  EXPECT_NE(std::string(path).find("platform_kernel_tests"), std::string::npos) << path;

  win::SetModuleFileNameOverride("/tmp/fixture.exe");
  EXPECT_EQ(win::GetModuleFileName(win::ProgramInstance(), path, sizeof path), 16);
  EXPECT_STREQ(path, "/tmp/fixture.exe");
  win::SetModuleFileNameOverride(nullptr);
  EXPECT_EQ(win::GetModuleFileName(win::ProgramInstance(), path, sizeof path), length);
}

TEST(ModuleTest, PathThatDoesNotFitIsNotGiven) {
  const std::string longPath = "/" + std::string(300, 'x');
  win::SetModuleFileNameOverride(longPath.c_str());
  char path[260] = "stale";
  EXPECT_EQ(win::GetModuleFileName(win::ProgramInstance(), path, sizeof path), 0);
  EXPECT_STREQ(path, "") << "a cut path would name another file";
  win::SetModuleFileNameOverride(nullptr);
}

}  // namespace

// The program's own module path.
#include "platform/kernel/module.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the path reported for the running program, with and without an override, and the reading
// and writing of words in its module database. Both the override and the database outlive a single
// test, so the path tests end by passing a null override and the database fixture resets before
// and after each test.
TEST(ModuleTest, ReportsRunningExecutableUnlessOverridden) {
  char path[260];
  const win::UINT length = win::GetModuleFileName(win::ProgramInstance(), path, sizeof path);
  ASSERT_GT(length, 0);
  EXPECT_NE(std::string(path).find("platform_kernel_tests"), std::string::npos) << path;

  win::SetModuleFileNameOverride("/tmp/fixture.exe");
  // The length leaves out the terminator: "/tmp/fixture.exe" has 16 characters.
  EXPECT_EQ(win::GetModuleFileName(win::ProgramInstance(), path, sizeof path), 16);
  EXPECT_STREQ(path, "/tmp/fixture.exe");
  win::SetModuleFileNameOverride(nullptr);
  // A null override brings back the real path, seen by its length matching the first call's.
  EXPECT_EQ(win::GetModuleFileName(win::ProgramInstance(), path, sizeof path), length);
}

TEST(ModuleTest, PathThatDoesNotFitIsNotGiven) {
  // One slash and 300 letters make 301 characters, too many for the 260-byte buffer.
  const std::string longPath = "/" + std::string(300, 'x');
  win::SetModuleFileNameOverride(longPath.c_str());
  // The buffer starts with text in it, so the empty string seen later must have been written by
  // the call.
  char path[260] = "stale";
  EXPECT_EQ(win::GetModuleFileName(win::ProgramInstance(), path, sizeof path), 0);
  EXPECT_STREQ(path, "") << "a cut path would name another file";
  win::SetModuleFileNameOverride(nullptr);
}

}  // namespace

namespace {

// The module database's expected-version word, which the program rewrites on newer systems.
class ModuleDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { win::ResetModuleDatabase(); }
  void TearDown() override { win::ResetModuleDatabase(); }
};

TEST_F(ModuleDatabaseTest, OwnInstanceGivesModuleWithDeclaredVersion) {
  const win::HMODULE module = win::GetModuleHandle(win::ProgramInstance());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(win::ReadModuleWord(module, 0x3E), 0x030A);
  EXPECT_EQ(win::GetModuleHandle(nullptr), nullptr);
}

TEST_F(ModuleDatabaseTest, WrittenVersionWordStaysWithTheModule) {
  const win::HMODULE module = win::GetModuleHandle(win::ProgramInstance());
  EXPECT_TRUE(win::WriteModuleWord(module, 0x3E, 0x0400));
  EXPECT_EQ(win::ReadModuleWord(win::GetModuleHandle(win::ProgramInstance()), 0x3E), 0x0400)
      << "a later look at the module sees the new word";
  // This word overlaps the written one: its high byte is the 00 at 0x3E, and its low byte is the
  // one before, at 0x3D.
  EXPECT_EQ(win::ReadModuleWord(module, 0x3D), 0x0000) << "little-endian: 00 at 0x3E, 04 at 0x3F";
}

TEST_F(ModuleDatabaseTest, WordsOutsideTheDatabaseAreRefused) {
  const win::HMODULE module = win::GetModuleHandle(win::ProgramInstance());
  // A word takes two bytes, so the last offset that fits is the size minus 2.
  EXPECT_FALSE(win::WriteModuleWord(module, win::kModuleDatabaseSize - 1, 0xFFFF)) << "would cross the end";
  EXPECT_FALSE(win::WriteModuleWord(nullptr, 0x3E, 0x0400));
  EXPECT_EQ(win::ReadModuleWord(module, 0xFFFF), 0);
  EXPECT_EQ(win::ReadModuleWord(module, 0x3E), 0x030A) << "untouched";
}

}  // namespace

#include "tests/support/tree_run.h"

#include <stdlib.h>

#include "platform/kernel/faults.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/program_state.h"

namespace fs = std::filesystem;

void TreeRunTest::SetUp() {
  setenv("VARKSTONE_THREADS", "4", 1);
  saved_ = fs::current_path();
  fs::create_directory(scratch.File("dest"));
  fs::current_path(scratch.File("dest"));
  ResetProgramState();
}

void TreeRunTest::TearDown() {
  win::faults::Reset();
  EXPECT_EQ(win::faults::OpenFiles(), 0);
  EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
  fs::current_path(saved_);
  unsetenv("VARKSTONE_THREADS");
  ResetProgramState();
}

StatusCode TreeRunTest::Check(const Bytes& archive, const char* password) {
  WriteFileBytes(scratch.File("a.run"), archive);
  ModuleFileOverride module(scratch.File("a.run"));
  return CheckArchive(password, report);
}

StatusCode TreeRunTest::Extract(const Bytes& archive, const char* password) {
  for (const auto& item : fs::directory_iterator(scratch.File("dest"))) fs::remove_all(item.path());
  WriteFileBytes(scratch.File("a.run"), archive);
  ModuleFileOverride module(scratch.File("a.run"));
  return ExtractArchive(password, report);
}

Bytes TreeRunTest::Extracted(const std::string& name) const { return ReadFileBytes(scratch.File("dest/" + name)); }

bool TreeRunTest::DestEmpty() const { return fs::is_empty(scratch.File("dest")); }

std::vector<std::string> TreeRunTest::LeftInDest() const {
  std::vector<std::string> left;
  for (const auto& item : fs::recursive_directory_iterator(scratch.File("dest"))) {
    if (!item.is_directory()) left.push_back(fs::relative(item.path(), scratch.File("dest")).string());
  }
  return left;
}

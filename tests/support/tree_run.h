// A tree checked and extracted in-process on four workers, the run's destination being the
// current directory: a fresh dest/ in a scratch directory, entered for the test and left
// after, the program's state reset around it, and nothing held (no file open, no global
// block) when it ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_actions.h"
#include "tests/support/scratch.h"

class TreeRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  StatusCode Check(const Bytes& archive, const char* password);
  // Empties dest/ (never removes it) and extracts archive into it.
  StatusCode Extract(const Bytes& archive, const char* password);
  Bytes Extracted(const std::string& name) const;
  bool DestEmpty() const;
  // The files (not directories) left in dest/, relative to it.
  std::vector<std::string> LeftInDest() const;

  ScratchDirectory scratch;
  TreeRunReport report;

 private:
  std::filesystem::path saved_;
};

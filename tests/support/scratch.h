// A scratch directory for one test, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Made fresh under the host's temporary directory; removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

void WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

// Bytes that look like real content and compress somewhat; the same for the same seed.
Bytes SampleContent(std::size_t size, std::uint32_t seed = 1);

// A test name made from a case's description: letters and digits kept, the rest '_'.
std::string CaseName(const std::string& description);

// A copy caught under way: the directory holds a temporary file (~vk...) that still
// lacks at least a mebibyte of total bytes, so a signal or a Cancel that comes now
// lands before the last block, whatever a loaded machine makes of one step.
bool CopyWellUnderWay(const std::string& directory, std::uintmax_t total);

// A parameterised case's name from its printed value (its PrintTo), numbered so that
// values that print alike stay apart: for suites whose values describe themselves.
inline constexpr auto kPrintedCaseName = [](const auto& info) {
  return CaseName(::testing::PrintToString(info.param)) + "_" + std::to_string(info.index);
};

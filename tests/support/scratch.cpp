// A scratch directory for one test, and small file helpers.
#include "tests/support/scratch.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <algorithm>

#include <cctype>
#include <cstdlib>

// Gives a test a directory of its own and the helpers that fill it, read it back and watch it. The
// constructor creates the directory and keeps its path, which Entries and the destructor work
// from; the free functions share no state and take their paths whole. A file that cannot be opened
// or written throws, so a broken set-up ends the test instead of passing for a result.
ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varkstone-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code form reports file errors instead of throwing, which in a destructor would end
  // the program.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDirectory::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // Looks at the link itself, not its target, so a dangling symbolic link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

Bytes SampleContent(std::size_t size, std::uint32_t seed) {
  // Words from a small vocabulary with random bytes mixed in: deflate finds
  // matches, but not so many that every size compresses to nothing.
  static const char* const kWords[] = {"archive ", "stub ", "password ", "block ", "chain ", "entry ", "\n"};
  // The standard fixes mt19937's sequence, so a seed gives the same bytes with every library.
  std::mt19937 random(seed);
  Bytes bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (random() % 4 == 0) {
      bytes.push_back(static_cast<std::uint8_t>(random()));
      continue;
    }
    for (const char* c = kWords[random() % 7]; *c != '\0' && bytes.size() < size; ++c) bytes.push_back(static_cast<std::uint8_t>(*c));
  }
  return bytes;
}

std::string CaseName(const std::string& description) {
  std::string name = description;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

bool CopyWellUnderWay(const std::string& directory, std::uintmax_t total) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.path().filename().string().rfind("~vk", 0) != 0) continue;
    const std::uintmax_t size = std::filesystem::file_size(entry.path(), error);
    // Adding to size avoids the wrap that total minus a mebibyte would have for a small total.
    // With a total of 3 MiB this holds up to a size of 2 MiB.
    return !error && size + (std::uintmax_t{1} << 20) <= total;
  }
  return false;
}

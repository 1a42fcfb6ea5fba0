// A file of more than 4 GiB of real data (no holes) as a tree of one file: built, checked,
// listed and extracted, legacy and strong, in pieces and serially, by this machine's stub
// and the Windows one under Wine, and the extracted file compared with the source by its
// size and its SHA-256. The content is a pattern that deflates at level 1 some hundred
// times over, so each run takes seconds. The ARM stub is left out: under qemu-user its
// inflating 4 GiB takes minutes, and its code is this machine's stub's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/tree_records.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tests/support/stub_runner.h"

namespace {

// Past 4 GiB by a piece and a few bytes, so that the last piece is short.
constexpr std::uint64_t kFileSize = (1ull << 32) + (1u << 20) + 3;
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kWriteSize = 1u << 20;

using Digest = std::vector<std::uint8_t>;

class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) { EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr); }
  void Add(const std::uint8_t* bytes, std::size_t size) { EVP_DigestUpdate(context_.get(), bytes, size); }
  Digest Finish() {
    Digest digest(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &size);
    digest.resize(size);
    return digest;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// Blocks of one pseudo-random 4 KiB, each with its own number in front: a piece put in
// the wrong place, or content cut at 4 GiB, shows in the digest.
void FillPattern(std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
  static const Bytes kNoise = SampleContent(kBlock, 77);
  for (std::size_t at = 0; at < size; ++at) {
    const std::uint64_t position = offset + at;
    const std::uint64_t block = position / kBlock;
    const std::size_t within = static_cast<std::size_t>(position % kBlock);
    bytes[at] = within < 8 ? static_cast<std::uint8_t>(block >> (8 * within)) : kNoise[within];
  }
}

// The source, written with its digest taken on the way; no digest when it cannot be written.
Digest WriteSource(const std::string& path) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return {};
  Sha256 digest;
  std::vector<std::uint8_t> buffer(kWriteSize);
  bool written = true;
  for (std::uint64_t at = 0; written && at < kFileSize; at += buffer.size()) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), kFileSize - at));
    FillPattern(buffer.data(), size, at);
    digest.Add(buffer.data(), size);
    written = ::write(file, buffer.data(), size) == static_cast<ssize_t>(size);
  }
  ::close(file);
  return written ? digest.Finish() : Digest{};
}

Digest DigestOf(const std::string& path) {
  Sha256 digest;
  const int file = ::open(path.c_str(), O_RDONLY);
  if (file < 0) return {};
  std::vector<std::uint8_t> buffer(kWriteSize);
  for (ssize_t n; (n = ::read(file, buffer.data(), buffer.size())) > 0;) digest.Add(buffer.data(), static_cast<std::size_t>(n));
  ::close(file);
  return digest.Finish();
}

std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs status {};
  if (::statvfs(path.c_str(), &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

bool EndsAsTree(const std::string& archive) {
  const int file = ::open(archive.c_str(), O_RDONLY);
  struct stat status {};
  std::uint8_t trailer[kTreeTrailerSize] = {};
  const bool read = file >= 0 && ::fstat(file, &status) == 0 &&
                    ::pread(file, trailer, sizeof trailer, status.st_size - kTreeTrailerSize) == kTreeTrailerSize;
  if (file >= 0) ::close(file);
  return read && IsTreeTrailer(trailer);
}

// The index of a tree's last file lies just before the catalogue: a byte of it changed
// makes a legacy reader leave it and read the file serially, the stream deciding.
void SpoilLastIndex(const std::string& archive) {
  const int file = ::open(archive.c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  struct stat status {};
  ::fstat(file, &status);
  std::uint8_t trailer[kTreeTrailerSize];
  ASSERT_EQ(::pread(file, trailer, sizeof trailer, status.st_size - kTreeTrailerSize), kTreeTrailerSize);
  const std::uint64_t catalogueStart = status.st_size - kTreeTrailerSize - DecodeTreeTrailer(trailer).catalogueSize;
  std::uint8_t last = 0;
  ASSERT_EQ(::pread(file, &last, 1, static_cast<off_t>(catalogueStart - 1)), 1);
  last ^= 0x5A;
  ASSERT_EQ(::pwrite(file, &last, 1, static_cast<off_t>(catalogueStart - 1)), 1);
  ::close(file);
}

struct LargeCase {
  std::string what;
  std::vector<std::string> encryption;
  bool serially;
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.what; }

class LargeFileFixture : public ::testing::Test {
 protected:
  virtual const StubRunner& runner() const = 0;
  ScratchDirectory scratch;
};

using LargeFileTest = EveryStubTable<LargeFileFixture, LargeCase>;

TEST_P(LargeFileTest, IsBuiltCheckedAndExtractedWhole) {
  const LargeCase& c = row();
  if (const std::string missing = runner().Missing(); !missing.empty()) GTEST_SKIP() << missing;
  const std::uint64_t free = FreeBytes(scratch.path());
  if (free < 3 * kFileSize) {
    GTEST_SKIP() << "needs " << 3 * kFileSize << " bytes free for the file, its archive and its copy; "
                 << scratch.path() << " has " << free;
  }
  ::mkdir(scratch.File("in").c_str(), 0755);
  const Digest source = WriteSource(scratch.File("in/big.bin"));
  ASSERT_FALSE(source.empty()) << "the source could not be written";
  WriteFileBytes(scratch.File("password"), Bytes{'p', 'w', '\n'});

  std::vector<std::string> build = runner().ForSystem();
  build.insert(build.end(), c.encryption.begin(), c.encryption.end());
  build.insert(build.end(), {"--password-file", scratch.File("password"), "--level", "1", "--quiet", "-o",
                             scratch.File("a.run"), scratch.File("in/big.bin")});
  const ProgramRun built = RunProgram(ProgramDirectory() + "/varkstone-build", build);
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_TRUE(EndsAsTree(scratch.File("a.run"))) << "a single file of 4 GiB or more is a tree of one file";
  // Not needed again: the room goes to the copy.
  ::unlink(scratch.File("in/big.bin").c_str());
  struct stat archive {};
  ::stat(scratch.File("a.run").c_str(), &archive);
  EXPECT_LT(static_cast<std::uint64_t>(archive.st_size), kFileSize / 20) << "deflated, not stored";
  if (c.serially) SpoilLastIndex(scratch.File("a.run"));

  const std::string password = runner().HostPath(scratch.File("password"));
  const ProgramRun checked = runner().Run(scratch.File("a.run"), {"--check", "--password-file", password});
  ASSERT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_NE(checked.out.find(std::to_string(kFileSize) + " bytes intact"), std::string::npos)
      << checked.out << checked.err;

  const ProgramRun listed = runner().Run(scratch.File("a.run"), {"--list"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(listed.out.find("big.bin\t4.0 GiB"), std::string::npos) << listed.out;

  const ProgramRun extracted = runner().Run(
      scratch.File("a.run"), {"--target", runner().HostPath(scratch.File("out")), "--password-file", password, "--quiet"});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  struct stat copy {};
  ASSERT_EQ(::stat(scratch.File("out/big.bin").c_str(), &copy), 0) << extracted.out << extracted.err;
  EXPECT_EQ(static_cast<std::uint64_t>(copy.st_size), kFileSize);
  EXPECT_GE(static_cast<std::uint64_t>(copy.st_blocks) * 512, kFileSize) << "data, not holes";
  EXPECT_TRUE(DigestOf(scratch.File("out/big.bin")) == source) << "the extracted file differs from the source";
}

const auto kArchives = ::testing::Values(LargeCase{"legacy in pieces", {"--legacy"}, false},
                                         LargeCase{"legacy serially", {"--legacy"}, true},
                                         LargeCase{"strong in pieces", {"--strong"}, false});
INSTANTIATE_TEST_SUITE_P(Native, LargeFileTest, ::testing::Combine(::testing::Values(&StubRunner::Native()), kArchives),
                         kRowName);
INSTANTIATE_TEST_SUITE_P(Wine, LargeFileTest, ::testing::Combine(::testing::Values(&StubRunner::Wine()), kArchives),
                         kRowName);

}  // namespace

// Builder to walk to pipeline: every kind of entry the builder makes comes back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/check.h"
#include "archive/pipeline.h"
#include "archive/walk.h"
#include "platform/kernel/faults.h"
#include "tests/support/fixture_archive.h"

namespace {

struct RoundTripCase {
  bool compress;
  std::uint8_t cipherKind;
  std::uint16_t keyBits;
  std::size_t size;
};

// Uses every field, because test names within a suite must be unique, and only letters, digits and
// underscores, because gtest accepts nothing else.
std::string Describe(const RoundTripCase& c) {
  return std::string(c.compress ? "compressed" : "stored") + "_kind" + std::to_string(c.cipherKind) + "_bits" +
         std::to_string(c.keyBits) + "_size" + std::to_string(c.size);
}

std::vector<RoundTripCase> AllCases() {
  // 7 and 8 lie at the edge of a cipher block of eight bytes, and 32767 to 32769 around one full
  // read. With seven pairs of kind and key length, stored and compressed, the eight sizes make 2 *
  // 7 * 8 = 112 cases.
  const std::size_t sizes[] = {0, 1, 7, 8, 32767, 32768, 32769, 3 * 1024 * 1024 + 17};
  std::vector<RoundTripCase> cases;
  for (bool compress : {false, true}) {
    for (std::uint8_t kind : {0, 1, 2, 3}) {
      for (std::uint16_t bits : {40, 56}) {
        if (kind == 0 && bits != 40) continue;  // the key length only matters when encrypted
        for (std::size_t size : sizes) cases.push_back({compress, kind, bits, size});
      }
    }
  }
  return cases;
}

// Reads the whole content of the entry through its pipeline.
struct ReadBack {
  const char* password;
  Bytes content;
};

StatusCode ReadWholeEntry(win::HFILE file, const EntryHeader& header, const char*, void* context) {
  auto& readBack = *static_cast<ReadBack*>(context);
  ByteSource* top = nullptr;
  if (StatusCode status = OpenEntryContent(file, header, readBack.password, top)) return status;
  Bytes block(32768);
  StatusCode status = Ok;
  // Never asks for more than the header promises: 32769 bytes are read as 32768 and then 1. An
  // empty entry skips the loop and returns Ok.
  while (readBack.content.size() < header.fileSize) {
    std::uint16_t count = static_cast<std::uint16_t>(std::min<std::size_t>(32768, header.fileSize - readBack.content.size()));
    if ((status = top->Read(top, block.data(), count)) != Ok) break;
    // Without this a stream that ends too soon would keep the loop going forever, as it returns Ok
    // with no bytes.
    if (count == 0) {
      status = EndOfData;
      break;
    }
    readBack.content.insert(readBack.content.end(), block.begin(), block.begin() + count);
  }
  top->Close(top);
  return status;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  // Runs after each case, so a layer that keeps a block or a file is reported with the kind and
  // size that caused it.
  void TearDown() override {
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    EXPECT_EQ(win::faults::OpenFiles(), 0);
  }
  ScratchDirectory scratch;
};

TEST_P(RoundTripTest, ContentComesBackAndChecks) {
  const RoundTripCase& c = GetParam();
  EntryOptions options = FixtureOptions("entry.bin", "pass word");
  options.compress = c.compress;
  options.cipherKind = c.cipherKind;
  options.keyBits = c.keyBits;
  const Bytes content = SampleContent(c.size, static_cast<std::uint32_t>(c.size));
  WriteFileBytes(scratch.File("archive.exe"), MakeArchive(options, content, FixtureStub(), static_cast<int>(c.size % 256)));
  // Stays in place for all the walks below, each of which opens the archive anew.
  ModuleFileOverride module(scratch.File("archive.exe"));

  ReadBack readBack{"pass word", {}};
  ASSERT_EQ(WalkArchive(ReadWholeEntry, &readBack), Ok);
  EXPECT_TRUE(readBack.content == content) << "content differs";
  // An array and not a literal, because the walk's context is a pointer to non-const.
  char password[] = "pass word";
  EXPECT_EQ(WalkArchive(CheckEntry, password), Ok);
  // An unencrypted entry has no password to get wrong. The wrong one has the same length and
  // differs in one character, so length alone cannot give it away.
  if (c.cipherKind != 0) {
    char wrong[] = "pass-word";
    EXPECT_EQ(WalkArchive(CheckEntry, wrong), BadPassword);
  }
}

INSTANTIATE_TEST_SUITE_P(Builder, RoundTripTest, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return Describe(info.param); });

}  // namespace

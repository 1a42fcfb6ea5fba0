// The decrypting layer over a real payload with each bulk engine forced in turn.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "archive/pipeline.h"
#include "cipher/cbc_bulk.h"
#include "platform/kernel/files.h"
#include "tests/cipher/forced_engine.h"
#include "tests/support/fixture_archive.h"

namespace {

// Reads an encrypted payload back through the pipeline and compares it with the original, for
// every pairing of bulk engine and stored or deflated entry. The fixture forces the engine before
// the body runs and skips the test where that is impossible. The body then builds the archive,
// opens its payload as a file and pulls the content out in reads of varying size.
struct EntryCase {
  const char* what;
  bool compressed;
};

class DecryptLayerEngineTest : public ::testing::TestWithParam<std::tuple<BulkEngine, EntryCase>> {
 protected:
  void SetUp() override {
    if (!engine_.Forced()) GTEST_SKIP() << engine_.WhyNot();
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when no file was opened and file_ is still
    // HFILE_ERROR.
    if (file_ != win::HFILE_ERROR) win::_lclose(file_);
  }

  ScratchDirectory scratch_;
  win::HFILE file_ = win::HFILE_ERROR;

 private:
  ForcedBulkEngine engine_{std::get<0>(GetParam())};
};

// Reads of every kind the layers above make: whole chunks, single bytes, odd sizes that
// leave bytes waiting in the block buffer, all over many batches and a ragged end.
TEST_P(DecryptLayerEngineTest, DeliversTheContentThroughReadsOfAnySize) {
  const EntryCase& entry = std::get<1>(GetParam());
  EntryOptions options = FixtureOptions("data.bin", "secret");
  options.compress = entry.compressed;
  // 200001 is 8 * 25000 + 1, so the content does not fill whole 8-byte cipher blocks.
  const Bytes content = SampleContent(200001, 9);
  WriteFileBytes(scratch_.File("payload"), PayloadOf(MakeArchive(options, content), options));
  file_ = win::_lopen(scratch_.File("payload").c_str(), win::OF_READ);
  PipelineParams params;
  params.file = file_;
  params.flags = static_cast<std::uint16_t>(options.cipherKind | (entry.compressed ? kCompressedFlag : 0));
  params.password = "secret";
  params.keyBits = options.keyBits;
  ByteSource* top = nullptr;
  ASSERT_EQ(BuildPipeline(params, top), Ok);

  // From an empty carry, a read of 1 fetches a block and keeps 7 bytes; the 4095 that follows
  // takes those 7 and then 511 whole blocks.
  const std::uint16_t sizes[] = {32768, 1, 4095, 8, 20000, 3};
  Bytes all;
  for (std::size_t i = 0; all.size() < content.size(); ++i) {
    Bytes out(sizes[i % 6]);
    std::uint16_t count = sizes[i % 6];
    ASSERT_EQ(top->Read(top, out.data(), count), Ok) << "read " << i;
    // A read that gives Ok with no bytes would otherwise keep this loop running forever.
    ASSERT_GT(count, 0) << "read " << i << " ended early";
    all.insert(all.end(), out.begin(), out.begin() + count);
  }
  // The last read may ask for more than is left of the content, so anything delivered beyond its
  // length is dropped before comparing.
  all.resize(content.size());
  EXPECT_EQ(all, content);
  top->Close(top);
}

INSTANTIATE_TEST_SUITE_P(Engines, DecryptLayerEngineTest,
                         ::testing::Combine(::testing::ValuesIn(kEveryBulkEngine),
                                            ::testing::Values(EntryCase{"stored", false}, EntryCase{"deflated", true})),
                         [](const auto& info) {
                           return CaseName(std::string(BulkEngineName(std::get<0>(info.param))) + " " +
                                           std::get<1>(info.param).what);
                         });

}  // namespace

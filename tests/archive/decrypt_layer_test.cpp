// The decrypting layer: the password check, what it consumes, and the block buffer's reads.
#include "tests/support/scratch.h"
#include "archive/decrypt_layer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/pipeline.h"
#include "cipher/des.h"
#include "cipher/digest.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/files.h"
#include "tests/support/fixture_archive.h"

namespace {

using win::faults::Call;

// --- The block buffer over a recording source ----------------------------------------

// A lower layer that serves bytes from memory and records every request.
struct RecordingSource : ByteSource {
  Bytes data;
  std::size_t at = 0;
  std::vector<std::uint16_t> requests;
  int failOnRequest = 0;  // the request number (1-based) that fails with 39; 0: none

  explicit RecordingSource(std::size_t available) : data(SampleContent(available, 3)) {
    Read = [](ByteSource* base, std::uint8_t* destination, std::uint16_t& count) -> StatusCode {
      auto& self = *static_cast<RecordingSource*>(base);
      self.requests.push_back(count);
      if (static_cast<int>(self.requests.size()) == self.failOnRequest) return DiskFull;
      const std::size_t n = std::min<std::size_t>(count, self.data.size() - self.at);
      std::memcpy(destination, self.data.data() + self.at, n);
      self.at += n;
      count = static_cast<std::uint16_t>(n);
      return Ok;
    };
    Close = [](ByteSource*) -> StatusCode { return Ok; };
  }
};

struct BufferCase {
  const char* what;
  std::size_t available;               // bytes the source below holds
  std::vector<std::uint16_t> reads;     // the counts asked of the block buffer, in turn
  std::vector<std::uint16_t> delivered; // what each read delivers
  std::vector<std::uint16_t> requests;  // what the block buffer asks below, in turn
  std::uint16_t carryAfter;             // bytes waiting in carry at the end
};

class BlockBufferTest : public ::testing::TestWithParam<BufferCase> {};

TEST_P(BlockBufferTest, ServesReadsFromBlockAlignedReadsBelow) {
  const BufferCase& c = GetParam();
  RecordingSource below(c.available);
  PipelineParams params;
  params.source = &below;
  ByteSource* top = nullptr;
  ASSERT_EQ(OpenBlockBufferLayer(params, top), Ok);

  Bytes all;
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    Bytes out(c.reads[i]);
    std::uint16_t count = c.reads[i];
    ASSERT_EQ(top->Read(top, out.data(), count), Ok) << "read " << i;
    EXPECT_EQ(count, c.delivered[i]) << "read " << i;
    all.insert(all.end(), out.begin(), out.begin() + count);
  }
  EXPECT_EQ(below.requests, c.requests);
  EXPECT_EQ(static_cast<BlockBufferLayer*>(top)->carryCount, c.carryAfter);
  EXPECT_EQ(all, Bytes(below.data.begin(), below.data.begin() + static_cast<long>(all.size())))
      << "bytes arrive in order, none twice";
}

INSTANTIATE_TEST_SUITE_P(
    Decrypt, BlockBufferTest,
    ::testing::Values(
        BufferCase{"one byte keeps seven", 100, {1}, {1}, {8}, 7},
        BufferCase{"carry then direct then block", 70000, {5, 32768}, {5, 32768}, {8, 32760, 8}, 3},
        BufferCase{"last piece of a hundred", 200, {100}, {100}, {96, 8}, 4},
        BufferCase{"whole blocks go direct", 100, {16, 8}, {16, 8}, {16, 8}, 0},
        BufferCase{"carry alone serves", 100, {1, 7}, {1, 7}, {8}, 0},
        BufferCase{"data runs out in the direct read", 20, {100, 100}, {20, 0}, {96, 96}, 0},
        BufferCase{"block cut short delivers what came", 3, {5, 5}, {3, 0}, {8, 8}, 0},
        BufferCase{"block cut short keeps the rest", 14, {8, 4, 4}, {8, 4, 2}, {8, 8, 8}, 0}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(BlockBufferFailureTest, StatusBelowEndsReadWithBytesDeliveredBefore) {
  RecordingSource below(1000);
  below.failOnRequest = 2;
  PipelineParams params;
  params.source = &below;
  ByteSource* top = nullptr;
  OpenBlockBufferLayer(params, top);
  Bytes out(32768);
  std::uint16_t count = 3;
  ASSERT_EQ(top->Read(top, out.data(), count), Ok);  // 5 wait in carry
  count = 100;
  EXPECT_EQ(top->Read(top, out.data(), count), DiskFull);
  EXPECT_EQ(count, 5) << "the carry's bytes were delivered before the failing read";
}

// --- The key check over a real payload ----------------------------------------------

class KeyCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { win::faults::Reset(); }
  void TearDown() override {
    if (file_ != win::HFILE_ERROR) win::_lclose(file_);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
  }

  // Builds the pipeline over the payload of an archive of content made with options.
  StatusCode Open(const EntryOptions& options, const Bytes& content, int skipCount, const char* password,
                  ByteSource*& top, std::size_t cutPayloadTo = SIZE_MAX,
                  std::uint64_t payloadSize = kWholeRestOfFile) {
    Bytes payload = PayloadOf(MakeArchive(options, content, FixtureStub(), skipCount), options);
    if (payload.size() > cutPayloadTo) payload.resize(cutPayloadTo);
    WriteFileBytes(scratch_.File("payload"), payload);
    file_ = win::_lopen(scratch_.File("payload").c_str(), win::OF_READ);
    PipelineParams params;
    params.file = file_;
    params.flags = static_cast<std::uint16_t>(options.cipherKind | (options.compress ? kCompressedFlag : 0));
    params.password = password;
    params.keyBits = options.keyBits;
    params.payloadSize = payloadSize;
    return BuildPipeline(params, top);
  }

  win::LONG FilePosition() const { return win::_llseek(file_, 0, win::FILE_CURRENT); }

  ScratchDirectory scratch_;
  win::HFILE file_ = win::HFILE_ERROR;
};

EntryOptions Uncompressed(std::uint16_t keyBits, std::uint8_t cipherKind = 2) {
  EntryOptions options = FixtureOptions("data.bin", "secret");
  options.compress = false;
  options.keyBits = keyBits;
  options.cipherKind = cipherKind;
  return options;
}

struct ConsumedCase {
  std::uint16_t keyBits;
  int skipCount;
  std::size_t checkBlockSize;
};

class KeyCheckConsumedTest : public KeyCheckTest, public ::testing::WithParamInterface<ConsumedCase> {};

TEST_P(KeyCheckConsumedTest, RightPasswordLeavesFirstContentByteNext) {
  const ConsumedCase& c = GetParam();
  const Bytes content = SampleContent(500);
  ByteSource* top = nullptr;
  ASSERT_EQ(Open(Uncompressed(c.keyBits), content, c.skipCount, "secret", top), Ok);
  // The check block was read in whole blocks: its own, and the one it ends in.
  EXPECT_EQ(FilePosition(), static_cast<win::LONG>((c.checkBlockSize + 7) / 8 * 8));
  EXPECT_EQ(static_cast<BlockBufferLayer*>(top)->carryCount, (8 - c.checkBlockSize % 8) % 8);

  Bytes out(content.size());
  std::uint16_t count = static_cast<std::uint16_t>(out.size());
  ASSERT_EQ(top->Read(top, out.data(), count), Ok);
  EXPECT_EQ(out, content);
  top->Close(top);
}

INSTANTIATE_TEST_SUITE_P(Decrypt, KeyCheckConsumedTest,
                         ::testing::Values(ConsumedCase{40, 0, 21}, ConsumedCase{40, 17, 38},
                                           ConsumedCase{40, 255, 276}, ConsumedCase{56, 0, 13},
                                           ConsumedCase{56, 3, 16}, ConsumedCase{128, 255, 268}));

TEST_F(KeyCheckTest, WrongPasswordReadsNothingOfContent) {
  ByteSource* top = nullptr;
  EXPECT_EQ(Open(Uncompressed(40), SampleContent(100000), 17, "Secret", top), BadPassword);
  EXPECT_EQ(top, nullptr);
  // Under the wrong key skipCount decrypts to noise, but the reads stop within the
  // longest check block there can be.
  EXPECT_LE(FilePosition(), (1 + 255 + 16 + 4 + 7) / 8 * 8);
}

TEST_F(KeyCheckTest, EmptyAndMissingPasswordsAreWrongPasswords) {
  ByteSource* top = nullptr;
  EXPECT_EQ(Open(Uncompressed(40), SampleContent(100), 0, "", top), BadPassword);
  win::_lclose(file_);
  EXPECT_EQ(Open(Uncompressed(40), SampleContent(100), 0, nullptr, top), BadPassword);
}

TEST_F(KeyCheckTest, PayloadEndingInsideCheckBlockIsEndOfData) {
  ByteSource* top = nullptr;
  EXPECT_EQ(Open(Uncompressed(40), SampleContent(100), 17, "secret", top, 24), EndOfData);
}

// A payload of known size is judged from the skipCount alone: a block that cannot end
// inside it is a wrong key (no more than the first block read), a payload too short for
// the shortest block (21 bytes with a 40-bit key) damage; the data is all there each time.
TEST_F(KeyCheckTest, BlockThatCannotEndInsideThePayloadIsAWrongKey) {
  struct Case {
    std::uint64_t payloadSize;
    StatusCode expected;
    win::LONG readUpTo;  // the file position after the check
  };
  // skipCount 17 with a 40-bit key: a block of 38 bytes, which ends in the fifth block.
  for (const Case& c : {Case{16, EndOfData, 0}, Case{20, EndOfData, 0}, Case{21, BadPassword, 8},
                        Case{37, BadPassword, 8}, Case{40, Ok, 40}}) {
    ByteSource* top = nullptr;
    EXPECT_EQ(Open(Uncompressed(40), SampleContent(100), 17, "secret", top, SIZE_MAX, c.payloadSize), c.expected)
        << c.payloadSize << " bytes";
    EXPECT_EQ(FilePosition(), c.readUpTo) << c.payloadSize << " bytes";
    if (c.expected == Ok) top->Close(top);
    win::_lclose(file_);
    file_ = win::HFILE_ERROR;
  }
}

TEST_F(KeyCheckTest, ReadErrorPassesThroughBothLayers) {
  win::faults::FailNthCall(Call::Read, 1);
  ByteSource* top = nullptr;
  EXPECT_EQ(Open(Uncompressed(40), SampleContent(100), 17, "secret", top), DiskFull);
}

TEST_F(KeyCheckTest, CheckValueIsDigestAsComputedDespiteKeyReduction) {
  // The reduction works on a copy of the digest: the check still compares all of
  // bytes 0-3, including the high bits of byte 1 that the key loses.
  std::uint8_t digest[kDigestSize];
  PasswordDigest(reinterpret_cast<const std::uint8_t*>("secret"), 6, digest);
  ASSERT_NE(digest[1] & 0xF0, 0) << "pick a password whose digest byte 1 has high bits";
  ByteSource* top = nullptr;
  EXPECT_EQ(Open(Uncompressed(40), SampleContent(100), 5, "secret", top), Ok);
  top->Close(top);
}

TEST_F(KeyCheckTest, KindThreePreparesSecondKeyAndDecryptsLikeTheRest) {
  const Bytes content = SampleContent(3000);
  ByteSource* top = nullptr;
  ASSERT_EQ(Open(Uncompressed(40, 3), content, 9, "secret", top), Ok);
  const KeySlots after = *CurrentKeySlots();

  std::uint8_t digest[kDigestSize];
  PasswordDigest(reinterpret_cast<const std::uint8_t*>("secret"), 6, digest);
  InstallKey(digest + 8, 8, EncryptionSchedule, 1);
  EXPECT_EQ(std::memcmp(&CurrentKeySlots()->slot[1], &after.slot[1], sizeof(KeySlot)), 0)
      << "slot 1: the encryption schedule of digest bytes 8 to 15";
  InstallKey(digest, 8, DecryptionSchedule, 0);
  EXPECT_EQ(std::memcmp(&CurrentKeySlots()->slot[0], &after.slot[0], sizeof(KeySlot)), 0);
  top->Close(top);
}

TEST(KeySlotsFailureTest, NoMemoryForKeySlotsEndsSetupWithNoMemory) {
  // The key block is created once per process, so the failure is tried in a fresh one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // No key may be installed before the failing one, so the payload is plain
        // bytes: the setup ends before it reads any.
        ScratchDirectory scratch;
        WriteFileBytes(scratch.File("payload"), SampleContent(100));
        const win::HFILE file = win::_lopen(scratch.File("payload").c_str(), win::OF_READ);
        win::faults::Reset();
        win::faults::FailNthCall(Call::Allocation, 1);
        PipelineParams params;
        params.file = file;
        params.flags = 2;
        params.password = "secret";
        params.keyBits = 40;
        ByteSource* top = nullptr;
        const StatusCode status = BuildPipeline(params, top);
        std::exit(status == NoMemory && !KeySlotsReady() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

// The strong layer: sealed payloads read back through the pipeline, and every way of
// changing one refused.
#include "archive/strong_layer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <string>

#include "archive/inflate_source.h"
#include "archive/strong_ahead.h"
#include "platform/kernel/threads.h"

#include "archive/pipeline.h"
#include "archive/records.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/files.h"
#include "tests/support/scratch.h"
#include "tests/support/zlib_stream.h"
#include "tools/strong_writer.h"

namespace {

using win::faults::Call;
using Key = std::array<std::uint8_t, kArchiveKeySize>;
constexpr std::uint16_t kStrongKind = 1;  // what the cipher kind says does not matter: the key decides

// Byte i is seed + i, wrapped to eight bits, so two different seeds give keys that differ at every
// position. Seed 1 is the default for sealing and for reading; a test that wants a mismatch passes
// another seed on one side only.
Key PayloadKey(std::uint8_t seed) {
  Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i);
  return key;
}

// The stream sealed as the builder seals it, fed in uneven pieces.
Bytes Sealed(const Bytes& stream, const Key& key = PayloadKey(1)) {
  Bytes sealed;
  ChunkSealer sealer(key.data(), [&](const std::uint8_t* bytes, std::size_t size) {
    sealed.insert(sealed.end(), bytes, bytes + size);
    return true;
  });
  // A stream of 25000 bytes goes in as 10007, 10007 and 4986. An empty stream makes no Add call,
  // so Finish alone has to produce its sealed form.
  for (std::size_t at = 0; at < stream.size(); at += 10007) {
    EXPECT_TRUE(sealer.Add(stream.data() + at, std::min<std::size_t>(10007, stream.size() - at)));
  }
  EXPECT_TRUE(sealer.Finish());
  // The sealer's own count, the bytes the sink received and the size computed from the plain
  // length must all agree.
  EXPECT_EQ(sealer.sealedSize(), sealed.size());
  EXPECT_EQ(sealed.size(), SealedStreamSize(stream.size()));
  return sealed;
}

// The chunks of a sealed payload, each a copy.
std::vector<Bytes> ChunksOf(const Bytes& sealed) {
  std::vector<Bytes> chunks;
  // The last chunk may be shorter than kSealedChunkSize; joining the copies in order gives the
  // payload back unchanged.
  for (std::size_t at = 0; at < sealed.size(); at += kSealedChunkSize) {
    const std::size_t end = std::min<std::size_t>(sealed.size(), at + kSealedChunkSize);
    chunks.emplace_back(sealed.begin() + static_cast<long>(at), sealed.begin() + static_cast<long>(end));
  }
  return chunks;
}

Bytes Joined(const std::vector<Bytes>& chunks) {
  Bytes all;
  for (const Bytes& chunk : chunks) all.insert(all.end(), chunk.begin(), chunk.end());
  return all;
}

// Owns the payload file and checks after each test that no global block is left, so a test that
// got a pipeline from Build must close it before it ends.
class StrongLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { win::faults::Reset(); }
  void TearDown() override {
    CloseFile();
    win::faults::Reset();
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0) << "a layer kept a block";
  }

  // Can be called repeatedly, because the handle is reset once closed. Build relies on this: the
  // loops below open hundreds of payloads in one test.
  void CloseFile() {
    if (file_ != win::HFILE_ERROR) win::_lclose(file_);
    file_ = win::HFILE_ERROR;
  }

  // The pipeline over payload, bounded to its size as the catalogue bounds it.
  StatusCode Build(const Bytes& payload, bool compressed, ByteSource*& top, const Key& key = PayloadKey(1)) {
    CloseFile();
    WriteFileBytes(scratch_.File("payload"), payload);
    file_ = win::_lopen(scratch_.File("payload").c_str(), win::OF_READ);
    PipelineParams params;
    params.file = file_;
    params.payloadSize = static_cast<std::uint32_t>(payload.size());
    params.flags = static_cast<std::uint16_t>(kStrongKind | (compressed ? kCompressedFlag : 0));
    params.payloadKey = key.data();
    return BuildPipeline(params, top);
  }

  // Everything the pipeline delivers, in reads of readSize, until its end or a failure.
  static StatusCode ReadAll(ByteSource* top, Bytes& out, std::uint16_t readSize = kMaxReadCount) {
    out.clear();
    Bytes buffer(readSize);
    for (;;) {
      // count goes in as the room in the buffer and comes out as the bytes delivered, so it is set
      // again before each read. Ok with zero bytes is the end. On a failure, out keeps what
      // earlier reads delivered, which the damage tests measure.
      std::uint16_t count = readSize;
      if (StatusCode status = top->Read(top, buffer.data(), count)) return status;
      if (count == 0) return Ok;
      out.insert(out.end(), buffer.begin(), buffer.begin() + count);
    }
  }

  // What reading the whole payload ends with; the pipeline is closed after.
  StatusCode Outcome(const Bytes& payload, bool compressed, Bytes& out) {
    ByteSource* top = nullptr;
    StatusCode status = Build(payload, compressed, top);
    // A payload that Build refuses leaves no pipeline to close, and out is left as the caller
    // passed it.
    if (status != Ok) return status;
    status = ReadAll(top, out);
    top->Close(top);
    return status;
  }

  ScratchDirectory scratch_;
  win::HFILE file_ = win::HFILE_ERROR;
};

struct RoundTripCase {
  const char* what;
  std::size_t size;
  bool compressed;
  std::uint16_t readSize;
};

class StrongRoundTripTest : public StrongLayerTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(StrongRoundTripTest, TheContentComesBackWhole) {
  const RoundTripCase& c = GetParam();
  const Bytes content = SampleContent(c.size, 4);
  ByteSource* top = nullptr;
  // Compression comes before sealing, so the pipeline has to open the chunks first and inflate
  // what they hold.
  ASSERT_EQ(Build(Sealed(c.compressed ? Deflated(content) : content), c.compressed, top), Ok);
  Bytes out;
  EXPECT_EQ(ReadAll(top, out, c.readSize), Ok);
  EXPECT_EQ(out, content);
  EXPECT_EQ(top->Close(top), Ok);
}

// The sizes sit on the chunk edges: no content, one byte, exactly one full chunk, and three full
// chunks with 17 bytes in a fourth.
INSTANTIATE_TEST_SUITE_P(
    Strong, StrongRoundTripTest,
    ::testing::Values(RoundTripCase{"EmptyStored", 0, false, 100}, RoundTripCase{"EmptyCompressed", 0, true, 100},
                      RoundTripCase{"ByteStored", 1, false, 1},
                      RoundTripCase{"OneChunkExactlyStored", kChunkContentSize, false, 4096},
                      RoundTripCase{"ManyChunksStoredOddReads", 3 * kChunkContentSize + 17, false, 999},
                      RoundTripCase{"ManyChunksCompressed", 400000, true, kMaxReadCount}),
    [](const auto& info) { return std::string(info.param.what); });

// 300 bytes fit in one chunk, so a flip at any position, in content or tag, must fail the first
// read and leave out empty.
TEST_F(StrongLayerTest, EveryFlippedByteAndEveryCutOfASmallPayloadIsDamage) {
  const Bytes content = SampleContent(300, 2);
  const Bytes sealed = Sealed(content);
  Bytes out;
  for (std::size_t at = 0; at < sealed.size(); ++at) {
    Bytes changed = sealed;
    changed[at] ^= 0x80;
    EXPECT_EQ(Outcome(changed, false, out), kDamagedPayload) << "byte " << at << " flipped";
    EXPECT_TRUE(out.empty()) << "nothing of a chunk that fails is delivered";
  }
  // The cuts start at zero bytes: even an empty stream seals to something, so an empty payload is
  // damage too. A cut to a size that some stream could seal to has to fail when the chunk is
  // opened.
  for (std::size_t size = 0; size < sealed.size(); ++size) {
    EXPECT_EQ(Outcome(Bytes(sealed.begin(), sealed.begin() + static_cast<long>(size)), false, out), kDamagedPayload)
        << "cut to " << size;
  }
}

// Three full chunks and one of 500 bytes. Apart from the last case, each change uses whole chunks
// exactly as they were sealed, so only their place, number or key can give them away.
TEST_F(StrongLayerTest, ChunksMovedDroppedRepeatedOrAddedAreRefused) {
  const Bytes content = SampleContent(3 * kChunkContentSize + 500, 5);
  const std::vector<Bytes> chunks = ChunksOf(Sealed(content));
  ASSERT_EQ(chunks.size(), 4u);
  // The same content under another key: its second chunk is in the right place and of the right
  // size, but belongs to a different payload.
  const Bytes other = Sealed(content, PayloadKey(2));
  struct Change {
    const char* what;
    std::vector<Bytes> chunks;
  };
  const Change changes[] = {
      {"two chunks swapped", {chunks[1], chunks[0], chunks[2], chunks[3]}},
      {"the first dropped", {chunks[1], chunks[2], chunks[3]}},
      {"a middle one dropped", {chunks[0], chunks[2], chunks[3]}},
      {"the last dropped", {chunks[0], chunks[1], chunks[2]}},
      {"one repeated", {chunks[0], chunks[1], chunks[1], chunks[2], chunks[3]}},
      {"the last repeated", {chunks[0], chunks[1], chunks[2], chunks[3], chunks[3]}},
      {"a chunk appended", {chunks[0], chunks[1], chunks[2], chunks[3], chunks[0]}},
      {"a chunk of another entry", {chunks[0], ChunksOf(other)[1], chunks[2], chunks[3]}},
      {"bytes appended", {chunks[0], chunks[1], chunks[2], chunks[3], Bytes(16, 0)}},
  };
  for (const Change& change : changes) {
    Bytes out;
    EXPECT_EQ(Outcome(Joined(change.chunks), false, out), kDamagedPayload) << change.what;
    // Chunks ahead of the change may already have been delivered, but the full length must never
    // come out.
    EXPECT_LT(out.size(), content.size()) << change.what;
  }
}

// A sealed payload is its zlib stream and nothing more: whatever follows the stream's end
// is read and refused, so that no chunk after it goes unopened, and the refusal stays.
TEST_F(StrongLayerTest, NothingMayFollowTheZlibStream) {
  const Bytes content = SampleContent(3000, 6);
  const Bytes stream = Deflated(content);
  // A stream of exactly one chunk: stored deflate blocks make its length the content's
  // and a few bytes, so a content size that fills the chunk is soon found.
  Bytes whole;
  for (std::size_t size = kChunkContentSize - 100; whole.size() < kChunkContentSize; ++size) {
    whole = Deflated(SampleContent(size, 7), 0);
  }
  ASSERT_EQ(whole.size(), kChunkContentSize);
  struct Case {
    const char* what;
    Bytes stream;
    std::size_t changed;  // where a sealed byte is changed; 0 for nowhere
    StatusCode expected;
  };
  const Bytes trailer(2 * kChunkContentSize, 0x33);
  const auto joined = [](Bytes a, const Bytes& b) { return a.insert(a.end(), b.begin(), b.end()), a; };
  const Case cases[] = {
      {"nothing", stream, 0, Ok},
      {"nothing after a stream of one whole chunk", whole, 0, Ok},
      {"a byte in the stream's last chunk", joined(stream, Bytes(1, 0)), 0, StatusFromInflater(Z_DATA_ERROR)},
      {"chunks after the stream's chunk", joined(stream, trailer), 0, StatusFromInflater(Z_DATA_ERROR)},
      {"whole chunks after a stream of whole chunks", joined(whole, trailer), 0, StatusFromInflater(Z_DATA_ERROR)},
      {"those chunks, the first of them changed", joined(whole, trailer), kSealedChunkSize + 5, kDamagedPayload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes sealed = Sealed(c.stream);
    if (c.changed != 0) sealed[c.changed] ^= 0x01;
    ByteSource* top = nullptr;
    ASSERT_EQ(Build(sealed, true, top), Ok);
    Bytes out;
    EXPECT_EQ(ReadAll(top, out), c.expected);
    if (c.expected != Ok) {
      std::uint8_t byte = 0;
      std::uint16_t count = 1;
      EXPECT_EQ(top->Read(top, &byte, count), c.expected) << "the refusal stays";
      EXPECT_FALSE(InflateStreamEnded(top));
    }
    top->Close(top);
  }
}

TEST_F(StrongLayerTest, AWrongKeyIsDamageAndAFailureStays) {
  ByteSource* top = nullptr;
  // Build succeeds because the size is plausible; the wrong key shows only when the first chunk is
  // opened.
  ASSERT_EQ(Build(Sealed(SampleContent(1000)), false, top, PayloadKey(9)), Ok);
  Bytes out(10);
  std::uint16_t count = 10;
  EXPECT_EQ(top->Read(top, out.data(), count), kDamagedPayload);
  count = 10;
  EXPECT_EQ(top->Read(top, out.data(), count), kDamagedPayload) << "no second try delivers the chunk";
  top->Close(top);
}

TEST_F(StrongLayerTest, ASizeNoStreamSealsToIsRefusedBeforeAnyRead) {
  ByteSource* top = nullptr;
  // One byte less than a tag, then a full chunk followed by 3 bytes, too few for another tag.
  // Build itself returns the damage, with no read made by the test.
  EXPECT_EQ(Build(Bytes(kChunkTagSize - 1, 0), false, top), kDamagedPayload);
  EXPECT_EQ(Build(Bytes(kSealedChunkSize + 3, 0), true, top), kDamagedPayload);
}

TEST_F(StrongLayerTest, NoMemoryForTheChunkClosesAndFrees) {
  // Only the first allocation fails. The test has no pipeline to close, so TearDown's block count
  // shows whether Build released what it had set up.
  win::faults::FailNthCall(Call::Allocation, 1);
  ByteSource* top = nullptr;
  EXPECT_EQ(Build(Sealed(SampleContent(100)), true, top), NoMemory);
}

TEST_F(StrongLayerTest, AReadErrorBelowPassesThrough) {
  ByteSource* top = nullptr;
  ASSERT_EQ(Build(Sealed(SampleContent(100000)), false, top), Ok);
  // Armed after Build, so the failure falls on a read made while content is being delivered.
  win::faults::FailNthCall(Call::Read, 1);
  Bytes out;
  EXPECT_EQ(ReadAll(top, out), DiskFull) << "a read error is not damage";
  top->Close(top);
}

// Payloads of many runs of chunks, opened ahead by workers (or serially on one thread):
// the same content, the same damage at the same place, nothing of a failed chunk given.
struct AheadCase {
  const char* what;
  std::size_t size;
  const char* threads;
};

// Runs the same assertions with different thread counts, which the pipeline takes from the
// environment variable; hence the count is text.
class StrongAheadTest : public StrongLayerTest, public ::testing::WithParamInterface<AheadCase> {
 protected:
  void SetUp() override {
    StrongLayerTest::SetUp();
    ::setenv(win::kThreadsVariable, GetParam().threads, 1);
  }
  // The variable is removed so that the thread count does not leak into tests that run later in
  // this process.
  void TearDown() override {
    ::unsetenv(win::kThreadsVariable);
    StrongLayerTest::TearDown();
  }
};

TEST_P(StrongAheadTest, OpensAsTheSerialLayerDoes) {
  const Bytes content = SampleContent(GetParam().size, 8);
  const Bytes sealed = Sealed(content);
  Bytes out;
  EXPECT_EQ(Outcome(sealed, false, out), Ok);
  EXPECT_EQ(out, content);
  const std::size_t failing = 40;
  for (std::size_t chunk : {std::size_t{0}, failing, sealed.size() / kSealedChunkSize}) {
    Bytes changed = sealed;
    // Flips a bit in byte 5 of the chosen chunk. The clamp to the last byte covers a payload with
    // fewer chunks than the index asks for, and a last chunk too short to have that byte.
    changed[std::min(changed.size() - 1, chunk * kSealedChunkSize + 5)] ^= 0x01;
    EXPECT_EQ(Outcome(changed, false, out), kDamagedPayload) << "chunk " << chunk;
    // Damage in chunk 40 allows at most 40 chunks of content out, and damage in chunk 0 allows
    // none. When the last chunk is the empty one, the bound is the whole content, and only the
    // status tells of the damage.
    EXPECT_LE(out.size(), std::min(content.size(), chunk * kChunkContentSize)) << "chunk " << chunk;
  }
  Bytes cut(sealed.begin(), sealed.end() - 1);
  EXPECT_EQ(Outcome(cut, false, out), kDamagedPayload);
}

INSTANTIATE_TEST_SUITE_P(
    Strong, StrongAheadTest,
    ::testing::Values(AheadCase{"SeventyChunksOnFourThreads", 70 * kChunkContentSize + 17, "4"},
                      AheadCase{"SeventyChunksOnOneThread", 70 * kChunkContentSize + 17, "1"},
                      // An empty last chunk after two full runs and one, and after two runs exactly.
                      AheadCase{"EmptyLastAfterARunAndOne", (2 * kChunksPerRun + 1) * kChunkContentSize, "4"},
                      AheadCase{"EmptyLastAfterTwoRuns", 2 * kChunksPerRun * kChunkContentSize, "4"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

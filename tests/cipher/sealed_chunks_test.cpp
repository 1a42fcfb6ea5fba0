// Tests of the sealed chunks and the other strong primitives built on them: the layout a
// size tells, what a chunk is bound to, and the subkeys and digests beside them.
#include "cipher/sealed_chunks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cipher/keyed_digest.h"
#include "cipher/subkeys.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, kArchiveKeySize>;

Key KeyFilledWith(std::uint8_t value) {
  Key key;
  key.fill(value);
  return key;
}

// Seals a known pattern in place and returns content and tag together. The buffer is kChunkTagSize
// longer than the content because SealChunk is told only the content's size and needs the room
// behind it.
Bytes Sealed(const Key& key, std::uint64_t index, bool last, std::uint32_t contentSize) {
  Bytes bytes(contentSize + kChunkTagSize);
  // The pattern wraps at 256: byte 0 is 1, byte 1 is 8, byte 37 is 260 - 256 = 4.
  for (std::uint32_t i = 0; i < contentSize; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  EXPECT_TRUE(SealChunk(key.data(), index, last, bytes.data(), contentSize));
  return bytes;
}

struct LayoutCase {
  const char* what;
  std::uint64_t contentSize;
  std::uint64_t chunkCount;
  std::uint32_t lastSealedSize;
};

class ChunkLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Goes from content size to sealed size and back, so SealedStreamSize and LayoutOfSealedStream
// must agree on the content size as well as on the chunks.
TEST_P(ChunkLayoutTest, TheSealedSizeAloneTellsTheChunks) {
  const LayoutCase& c = GetParam();
  const std::uint64_t sealedSize = SealedStreamSize(c.contentSize);
  ChunkLayout layout;
  // Stops on a refusal, since the checks below read fields that only a successful call is known to
  // fill.
  ASSERT_TRUE(LayoutOfSealedStream(sealedSize, layout));
  EXPECT_EQ(layout.chunkCount, c.chunkCount);
  EXPECT_EQ(layout.lastSealedSize, c.lastSealedSize);
  EXPECT_EQ(layout.contentSize, c.contentSize);
  // Chunk 0 is itself the last when there is just one; otherwise it must be a full sealed chunk.
  EXPECT_EQ(SealedChunkSize(layout, 0), c.chunkCount == 1 ? c.lastSealedSize : kSealedChunkSize);
}

// Each chunk carries a 16-byte tag, so one byte seals to 17. 0xFFFFFFFF bytes are 65535 full
// chunks of 65536 and 65535 bytes more: 65536 chunks, the last of 65535 + 16 = 65551.
INSTANTIATE_TEST_SUITE_P(
    Strong, ChunkLayoutTest,
    ::testing::Values(LayoutCase{"Empty", 0, 1, 16}, LayoutCase{"OneByte", 1, 1, 17},
                      LayoutCase{"JustBelowAChunk", 65535, 1, 65551},
                      // A full chunk is never the last: an empty last chunk follows it.
                      LayoutCase{"OneChunk", 65536, 2, 16}, LayoutCase{"OneChunkAndAByte", 65537, 2, 17},
                      LayoutCase{"FourGiBLessOne", 0xFFFFFFFFull, 65536, 65551}),
    [](const auto& info) { return std::string(info.param.what); });

// 0 and 15 are too short for a tag. 65552 is one full sealed chunk with no last chunk after it,
// and the other two leave 15 and 3 bytes behind full chunks, again less than a tag.
TEST(ChunkLayoutTest, SizesThatNoStreamSealsToAreRefused) {
  ChunkLayout layout;
  for (std::uint64_t size : {0ull, 15ull, 65552ull, 65552ull + 15, 2 * 65552ull + 3}) {
    EXPECT_FALSE(LayoutOfSealedStream(size, layout)) << size;
  }
}

TEST(SealedChunkTest, AChunkOpensOnlyUnderItsKeyNumberAndPlace) {
  const Key key = KeyFilledWith(5);
  // A chunk that is not the last must be full, hence kChunkContentSize here.
  const Bytes sealed = Sealed(key, 3, false, kChunkContentSize);
  Bytes opened = sealed;
  ASSERT_TRUE(OpenChunk(key.data(), 3, false, opened.data(), static_cast<std::uint32_t>(opened.size())));
  EXPECT_EQ(opened[0], 1);
  // The last byte is 65535 * 7 + 1 = 458746, which is 250 in eight bits; with the first byte it
  // shows that both ends came back.
  EXPECT_EQ(opened[kChunkContentSize - 1], static_cast<std::uint8_t>((kChunkContentSize - 1) * 7 + 1));

  struct Wrong {
    const char* what;
    Key key;
    std::uint64_t index;
    bool last;
  };
  // Each row changes one of the three things the chunk was sealed with, so no refusal can be owed
  // to another.
  for (const Wrong& w : {Wrong{"another key", KeyFilledWith(6), 3, false}, Wrong{"another number", key, 2, false},
                         Wrong{"taken for the last", key, 3, true}}) {
    // OpenChunk works in place, so each try gets a fresh copy and does not depend on what a
    // refused one left behind.
    Bytes copy = sealed;
    EXPECT_FALSE(OpenChunk(w.key.data(), w.index, w.last, copy.data(), static_cast<std::uint32_t>(copy.size())))
        << w.what;
  }
}

TEST(SealedChunkTest, EveryFlippedByteOfAChunkIsFound) {
  const Key key = KeyFilledWith(9);
  const Bytes sealed = Sealed(key, 0, true, 40);
  // Covers 40 content bytes and the 16 of the tag, so damage to either part must be found.
  for (std::size_t at = 0; at < sealed.size(); ++at) {
    Bytes copy = sealed;
    copy[at] ^= 0x01;
    EXPECT_FALSE(OpenChunk(key.data(), 0, true, copy.data(), static_cast<std::uint32_t>(copy.size()))) << at;
  }
}

TEST(SealedChunkTest, SizesAgainstTheRuleAreNeitherSealedNorOpened) {
  const Key key = KeyFilledWith(1);
  // Large enough for a full chunk and its tag, so even a call that wrongly went ahead would stay
  // inside the buffer.
  Bytes bytes(kSealedChunkSize);
  EXPECT_FALSE(SealChunk(key.data(), 0, true, bytes.data(), kChunkContentSize)) << "a full last chunk";
  EXPECT_FALSE(SealChunk(key.data(), 0, false, bytes.data(), 100)) << "a short chunk before the last";
  EXPECT_FALSE(OpenChunk(key.data(), 0, true, bytes.data(), kChunkTagSize - 1)) << "shorter than a tag";
}

TEST(SubkeyTest, EachPurposeAndNumberHasAKeyOfItsOwn) {
  const Key archiveKey = KeyFilledWith(7);
  std::set<Key> seen;
  for (SubkeyPurpose purpose : {SubkeyPurpose::PasswordCheck, SubkeyPurpose::CatalogueTag, SubkeyPurpose::EntryPayload,
                                SubkeyPurpose::EntryIndex}) {
    EXPECT_EQ(std::strlen(SubkeyContext(purpose)), 8u);
    // 2^40 has its low 32 bits clear: a number cut to 32 bits would become 0 and repeat the first
    // subkey.
    for (std::uint64_t number : {0ull, 1ull, 1ull << 40}) {
      Key subkey{};
      ASSERT_TRUE(DeriveSubkey(archiveKey.data(), purpose, number, subkey.data()));
      // All twelve subkeys go into one set, so a repeat is found across purposes as well as across
      // numbers.
      EXPECT_TRUE(seen.insert(subkey).second) << SubkeyContext(purpose) << " " << number;
    }
  }
}

TEST(KeyedDigestTest, TheStreamIsTheSameHoweverItIsFed) {
  Bytes text(1000);
  // The second half is zeros so that AddZeros(500) can stand for it below; the first half counts
  // up and wraps at 256.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(i < 500 ? i : 0);
  std::uint8_t whole[kBlake2bSize], pieces[kBlake2bSize];
  Blake2bStream one;
  one.Add(text.data(), text.size());
  one.Finish(whole);
  Blake2bStream many;
  // The pieces are 7 + 493 + 500 = 1000 bytes, the same stream as the single Add.
  many.Add(text.data(), 7);
  many.Add(text.data() + 7, 493);
  many.AddZeros(500);
  many.Finish(pieces);
  EXPECT_TRUE(SameSecretBytes(whole, pieces, kBlake2bSize));

  std::uint8_t tagged[kBlake2bSize], otherKey[kBlake2bSize];
  // The plain digest serves as the message for both keys, so the two results can differ only
  // through the key.
  ASSERT_TRUE(KeyedBlake2b(KeyFilledWith(1).data(), whole, sizeof whole, tagged));
  ASSERT_TRUE(KeyedBlake2b(KeyFilledWith(2).data(), whole, sizeof whole, otherKey));
  EXPECT_FALSE(SameSecretBytes(tagged, otherKey, kBlake2bSize));
  EXPECT_FALSE(SameSecretBytes(tagged, whole, kBlake2bSize)) << "keyed is not plain";
}

}  // namespace

// The piece index, byte for byte, and every way its body can fail its own checks.
#include "archive/piece_index.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <vector>

#include "tests/support/scratch.h"

namespace {

// The layout's worked example: 2.5 MiB in three 1 MiB pieces of 400,000, 390,000 and
// 200,000 deflated bytes.
constexpr std::uint64_t kContentSize = 2621440;
// The 2-byte zlib header, the three deflated pieces and the 4-byte Adler-32 add up to 990,006.
constexpr std::uint64_t kStreamSize = 2 + 400000 + 390000 + 200000 + 4;
// Each entry is stream offset, content offset and Adler-32. Stream offsets count from the zlib
// header, so the first is 2 and the second 2 + 400,000. No lengths are kept: a piece ends where
// the next begins.
const std::vector<PieceEntry> kPieces = {
    {2, 0, 0x11111111}, {400002, 1048576, 0x22222222}, {790002, 2097152, 0x33333333}};

// The 0xEE fill makes a byte that the encoder leaves unwritten show up in the comparisons instead
// of passing as zero.
Bytes ExampleBody(bool encrypted = false) {
  Bytes body(PieceIndexStoredSize(3, encrypted), 0xEE);
  EncodePieceIndex(MakePieceIndexHead(3, kContentSize, kStreamSize), kPieces.data(), body.data(), encrypted);
  return body;
}

// Writes the low size bytes of value, lowest first, and overwrites in place: at + size must lie
// within bytes.
void StoreLittle(Bytes& bytes, std::size_t at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i, value >>= 8) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
  }
}

// The body's own check value, recomputed after a change, so that only the change is judged.
void Reseal(Bytes& body, std::uint32_t pieceCount) {
  // For three pieces this is 96 - 4 = 92. The count comes from the caller, not from the body, so a
  // damaged count field doesn't move the seal.
  const std::size_t checked = PieceIndexBodySize(pieceCount) - kPieceIndexCheckSize;
  StoreLittle(body, checked, adler32(adler32(0, nullptr, 0), body.data(), static_cast<uInt>(checked)), 4);
}

TEST(PieceIndexTest, WorkedExampleEncodesFieldByField) {
  const Bytes body = ExampleBody();
  ASSERT_EQ(body.size(), 96u);
  // The head's 32 bytes: magic, version 1, count 3 at offset 8, four zero bytes, content size
  // 0x280000 at 16 and stream size 0x0F1B36 (990,006) at 24.
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 32),
            (Bytes{'p', 'i', 'd', 'x', 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,  //
                   0x00, 0x00, 0x28, 0, 0, 0, 0, 0, 0x36, 0x1B, 0x0F, 0, 0, 0, 0, 0}));
  // Entries are 20 bytes each after the head, so the second starts at 32 + 20 = 52: 0x061A82 is
  // 400,002 and 0x100000 is 1 MiB.
  EXPECT_EQ(Bytes(body.begin() + 52, body.begin() + 72),
            (Bytes{0x82, 0x1A, 0x06, 0, 0, 0, 0, 0, 0x00, 0x00, 0x10, 0, 0, 0, 0, 0, 0x22, 0x22, 0x22, 0x22}));

  // The footer records the body's 96 bytes without its own 16.
  std::uint8_t footer[kBlockFooterSize];
  EncodeBlockFooter(MakePieceIndexFooter(96, false), footer);
  EXPECT_EQ(Bytes(footer, footer + kBlockFooterSize), (Bytes{'v', 'p', 'i', 'x', 96, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PieceIndexTest, DecodesWhatItEncodesWithSpansFromTheNextPiece) {
  const Bytes body = ExampleBody();
  ASSERT_TRUE(PieceIndexIsSound(body.data(), body.size(), false, kContentSize));
  const PieceIndexHead head = DecodePieceIndexHead(body.data());
  EXPECT_EQ(head.pieceCount, 3u);
  EXPECT_EQ(head.contentSize, kContentSize);
  EXPECT_EQ(head.streamSize, kStreamSize);
  for (std::uint32_t i = 0; i < 3; ++i) {
    const PieceEntry piece = DecodePieceEntry(body.data(), i);
    EXPECT_EQ(piece.streamOffset, kPieces[i].streamOffset);
    EXPECT_EQ(piece.contentOffset, kPieces[i].contentOffset);
    EXPECT_EQ(piece.adler32, kPieces[i].adler32);
  }
  const PieceSpan middle = PieceSpanOf(body.data(), head, 1);
  EXPECT_EQ(middle.streamEnd, 790002u);
  EXPECT_EQ(middle.contentEnd, 2097152u);
  EXPECT_FALSE(middle.last);
  // The last piece has no successor, so its ends come from the head: the stream size less the
  // Adler-32, 990,002, and the content size.
  const PieceSpan last = PieceSpanOf(body.data(), head, 2);
  EXPECT_EQ(last.streamEnd, kStreamSize - 4);
  EXPECT_EQ(last.contentEnd, kContentSize);
  EXPECT_TRUE(last.last);
}

TEST(PieceIndexTest, EncryptedBodyIsZeroPaddedToWholeBlocks) {
  const Bytes body = ExampleBody(true);
  ASSERT_EQ(body.size(), 96u);  // 96 is whole blocks already
  EXPECT_TRUE(PieceIndexIsSound(body.data(), body.size(), true, kContentSize));

  // Two pieces take 32 + 2 * 20 + 4 = 76 bytes, which is not a multiple of 8, so this body needs
  // padding where the worked example does not.
  Bytes two(PieceIndexStoredSize(2, true), 0xEE);
  const PieceEntry pieces[] = {{2, 0, 1}, {10, 5, 1}};
  EncodePieceIndex(MakePieceIndexHead(2, 10, 20), pieces, two.data(), true);
  ASSERT_EQ(two.size(), 80u);  // 76 bytes of body, 4 of padding
  EXPECT_EQ(Bytes(two.begin() + 76, two.end()), Bytes(4, 0));
  EXPECT_TRUE(PieceIndexIsSound(two.data(), two.size(), true, 10));
  EXPECT_FALSE(PieceIndexIsSound(two.data(), 76, true, 10)) << "an encrypted body is whole blocks";
  EXPECT_FALSE(PieceIndexIsSound(two.data(), 80, false, 10)) << "a plain body has no padding";
  // The padding follows the check value, so the first 76 bytes are a complete plain body by
  // themselves.
  EXPECT_TRUE(PieceIndexIsSound(two.data(), 76, false, 10));
}

struct UnsoundBody {
  const char* what;
  // Offsets used by the cases: count 8, stream size 24, entries at 32, 52 and 72, each with its
  // content offset 8 bytes in, and the check value at 92.
  std::function<void(Bytes&)> damage;  // resealed afterwards unless it damages the seal itself
  bool reseal = true;
  std::uint64_t fileSize = kContentSize;
  // The length told to the check; the buffer itself stays at 96 bytes.
  std::size_t size = 96;
};

class UnsoundBodyTest : public ::testing::TestWithParam<UnsoundBody> {};

TEST_P(UnsoundBodyTest, IsNoIndex) {
  Bytes body = ExampleBody();
  GetParam().damage(body);
  // Without a new seal every damaged body would fail on its check value alone, and the field rules
  // would go untested.
  if (GetParam().reseal) Reseal(body, 3);
  EXPECT_FALSE(PieceIndexIsSound(body.data(), GetParam().size, false, GetParam().fileSize));
}

// For cases where the body stays intact and only the size or the file size passed with it is
// wrong.
const auto kNothing = [](Bytes&) {};
// Several cases sit right at a limit. The flip at byte 60 turns 1,048,576 into 1,048,577, still in
// order, so only the check value tells. A count of 0xFFFFFFFF gives 36 + 20 * count, which is 16
// in 32 bits. A stream size of 790,006 leaves the last piece, at 790,002, no bytes before the
// Adler-32.
INSTANTIATE_TEST_SUITE_P(
    Fields, UnsoundBodyTest,
    ::testing::Values(
        UnsoundBody{"check value", [](Bytes& b) { b[92] ^= 1; }, false},
        UnsoundBody{"a piece under the check value", [](Bytes& b) { b[60] ^= 1; }, false},
        UnsoundBody{"magic", [](Bytes& b) { b[0] = 'q'; }},
        UnsoundBody{"version", [](Bytes& b) { b[4] = 2; }},
        UnsoundBody{"no pieces", [](Bytes& b) { StoreLittle(b, 8, 0, 4); }},
        UnsoundBody{"more pieces than the body holds", [](Bytes& b) { StoreLittle(b, 8, 4, 4); }},
        UnsoundBody{"a count that wraps the size", [](Bytes& b) { StoreLittle(b, 8, 0xFFFFFFFF, 4); }},
        UnsoundBody{"content size not the file's", kNothing, true, kContentSize + 1},
        UnsoundBody{"a body shorter than its pieces", kNothing, true, kContentSize, 95},
        UnsoundBody{"a body longer than its pieces", kNothing, true, kContentSize, 97},
        UnsoundBody{"shorter than one piece", kNothing, true, kContentSize, 40},
        UnsoundBody{"first piece not after the zlib header", [](Bytes& b) { StoreLittle(b, 32, 3, 8); }},
        UnsoundBody{"first piece not at the content's start", [](Bytes& b) { StoreLittle(b, 40, 1, 8); }},
        UnsoundBody{"stream offsets equal", [](Bytes& b) { StoreLittle(b, 52, 2, 8); }},
        UnsoundBody{"stream offsets fall", [](Bytes& b) { StoreLittle(b, 72, 300000, 8); }},
        UnsoundBody{"content offsets fall", [](Bytes& b) { StoreLittle(b, 80, 1000, 8); }},
        UnsoundBody{"last piece past the stream's Adler-32", [](Bytes& b) { StoreLittle(b, 24, 790006, 8); }},
        UnsoundBody{"last piece past the content", [](Bytes& b) { StoreLittle(b, 80, kContentSize, 8); }},
        UnsoundBody{"stream too short for header and Adler-32", [](Bytes& b) { StoreLittle(b, 24, 5, 8); }}),
    [](const auto& info) { return CaseName(info.param.what); });

struct FooterCase {
  const char* what;
  BlockFooter footer;
  // Bytes that body and footer must fill exactly together, such as 96 + 16 = 112.
  std::uint64_t gap;
  bool encryptedEntry;
  bool fits;
};

class FooterTest : public ::testing::TestWithParam<FooterCase> {};

// The footer passes through its encoded bytes first, so a field lost in encoding or decoding would
// also change the answer.
TEST_P(FooterTest, FitsOnlyTheGapItDescribes) {
  std::uint8_t bytes[kBlockFooterSize];
  EncodeBlockFooter(GetParam().footer, bytes);
  EXPECT_EQ(FooterFitsGap(DecodeBlockFooter(bytes), GetParam().gap, GetParam().encryptedEntry), GetParam().fits);
}

// Each refused case breaks one rule while the rest holds: 60 + 16 does match its gap of 76, but 60
// is not a multiple of 8. In the last, 0xFFFFFFF8 is whole blocks, and adding 16 in 32 bits would
// wrap to 8, the very gap given. The other magic differs from the real one only in its first byte.
INSTANTIATE_TEST_SUITE_P(
    Gaps, FooterTest,
    ::testing::Values(FooterCase{"plain", MakePieceIndexFooter(96, false), 112, false, true},
                      FooterCase{"encrypted", MakePieceIndexFooter(64, true), 80, true, true},
                      FooterCase{"gap larger", MakePieceIndexFooter(96, false), 113, false, false},
                      FooterCase{"gap smaller", MakePieceIndexFooter(96, false), 111, false, false},
                      FooterCase{"other magic", BlockFooter{0x78697077, 96, 0, 0}, 112, false, false},
                      FooterCase{"plain index of an encrypted entry", MakePieceIndexFooter(96, false), 112, true,
                                 false},
                      FooterCase{"encrypted index of a plain entry", MakePieceIndexFooter(64, true), 80, false, false},
                      FooterCase{"encrypted body not whole blocks", MakePieceIndexFooter(60, true), 76, true, false},
                      FooterCase{"size that wraps the gap", MakePieceIndexFooter(0xFFFFFFF8, true), 8, true, false}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

namespace {

// A zstd file's index: version 2, its frames from stream offset 0 to streamSize, nothing
// around them; each version taken only for its own compression.
TEST(PieceIndexTest, AZstdIndexIsVersionTwoAndTakenForZstdAlone) {
  const std::vector<PieceEntry> frames = {{0, 0, 1}, {1000, 4194304, 2}};
  PieceIndexHead head = MakePieceIndexHead(2, 4194304 + 10, 1500);
  head.version = kZstdPieceIndexVersion;
  Bytes body(PieceIndexStoredSize(2, false));
  EncodePieceIndex(head, frames.data(), body.data(), false);
  EXPECT_TRUE(PieceIndexIsSoundFor(body.data(), body.size(), false, 4194304 + 10, true));
  EXPECT_FALSE(PieceIndexIsSoundFor(body.data(), body.size(), false, 4194304 + 10, false)) << "not for zlib";
  EXPECT_FALSE(PieceIndexIsSound(body.data(), body.size(), false, 4194304 + 10)) << "nor for a reader before zstd";
  const PieceSpan last = PieceSpanOf(body.data(), head, 1);
  EXPECT_EQ(last.streamBegin, 1000u);
  EXPECT_EQ(last.streamEnd, 1500u) << "no Adler-32 after the last frame";

  const Bytes zlib = ExampleBody();
  EXPECT_FALSE(PieceIndexIsSoundFor(zlib.data(), zlib.size(), false, kContentSize, true)) << "version 1 is zlib's";

  Bytes shifted = body;
  StoreLittle(shifted, kPieceIndexHeadSize, 2, 8);  // the first frame after the stream's start
  Reseal(shifted, 2);
  EXPECT_FALSE(PieceIndexIsSoundFor(shifted.data(), shifted.size(), false, 4194304 + 10, true));
}

}  // namespace

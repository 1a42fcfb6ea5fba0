// The parallel deflater on its own: pieces in order that make one zlib stream, and every
// way the work can end early, on one thread and on several.
#include "tools/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "tests/support/scratch.h"

namespace {

constexpr std::size_t kPiece = 4096;  // small pieces, many of them

// Reads content in steps of at most 1000 bytes, failing (or ending early, or going on
// past it) as a case asks.
class Reader {
 public:
  // Content is held by reference and must outlive the reader. The defaults give a clean read to
  // the end of content; endAt cuts it short, extra lets it run past.
  explicit Reader(const Bytes& content, long failAt = -1, std::size_t endAt = SIZE_MAX, std::size_t extra = 0)
      : content_(content), failAt_(failAt), end_(std::min(endAt, content.size() + extra)) {}

  // Gives -1 on failure and 0 at the end. The failure point is looked at only before a read, so a
  // read that starts short of it may run past it and the next one fails.
  long operator()(std::uint8_t* buffer, std::size_t size) {
    if (failAt_ >= 0 && at_ >= static_cast<std::size_t>(failAt_)) return -1;
    const std::size_t n = std::min({size, kStep, end_ - at_});
    // Past the content the filler is 'x', so a longer file can be played without reading out of
    // bounds.
    for (std::size_t i = 0; i < n; ++i, ++at_) buffer[i] = at_ < content_.size() ? content_[at_] : 'x';
    return static_cast<long>(n);
  }

 private:
  static constexpr std::size_t kStep = 1000;
  const Bytes& content_;
  long failAt_;
  std::size_t end_;
  std::size_t at_ = 0;
};

// The pieces as they were handed on, joined between a zlib header and the Adler-32.
struct Joined {
  Bytes stream = {0x78, 0xDA};
  // The Adler-32 of no bytes, which is 1 and not 0.
  uLong adler = adler32(0, nullptr, 0);
  std::vector<std::uint32_t> contentSizes;
  std::size_t failAfter = SIZE_MAX;  // pieces taken before the consumer says false

  bool Take(const DeflatedPiece& piece) {
    // Tested before anything is stored, so a refused piece leaves no trace; with failAfter 0 the
    // very first is refused.
    if (contentSizes.size() == failAfter) return false;
    stream.insert(stream.end(), piece.data, piece.data + piece.size);
    // Combining depends on order and on the length of the second part, so pieces taken out of
    // order would give a wrong checksum.
    adler = adler32_combine(adler, piece.adler32, piece.contentSize);
    contentSizes.push_back(piece.contentSize);
    return true;
  }
  Bytes Inflated() {
    Bytes whole = stream;
    // zlib ends a stream with its Adler-32, highest byte first: a value of 1 is written 0, 0, 0,
    // 1.
    for (int shift = 24; shift >= 0; shift -= 8) whole.push_back(static_cast<std::uint8_t>(adler >> shift));
    // Room for the largest case, 37 * 4096 + 5 = 151557 bytes; content over 1 MiB would come back
    // as "bad".
    Bytes content(1 << 20);
    uLongf size = content.size();
    if (uncompress(content.data(), &size, whole.data(), whole.size()) != Z_OK) return {'b', 'a', 'd'};
    content.resize(size);
    return content;
  }
};

class ParallelDeflateTest : public ::testing::TestWithParam<unsigned> {
 protected:
  std::string Deflate(Reader& reader, std::uint32_t fileSize, Joined& joined) {
    return DeflateInPieces({9, GetParam(), kPiece}, fileSize, std::ref(reader),
                           [&](const DeflatedPiece& piece) { return joined.Take(piece); });
  }
};

TEST_P(ParallelDeflateTest, PiecesInOrderMakeOneZlibStream) {
  // Nothing, one byte, exactly one piece, and 37 full pieces with a 38th of 5 bytes.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kPiece, 37 * kPiece + 5}) {
    const Bytes content = SampleContent(size, 11);
    Reader reader(content);
    Joined joined;
    ASSERT_EQ(Deflate(reader, static_cast<std::uint32_t>(size), joined), "") << size;
    EXPECT_EQ(joined.contentSizes.size(), PieceCount(static_cast<std::uint32_t>(size), kPiece)) << size;
    // Writing i + 1 on the left leaves out the last piece, which may be shorter, and cannot wrap
    // when the list is empty.
    for (std::size_t i = 0; i + 1 < joined.contentSizes.size(); ++i) EXPECT_EQ(joined.contentSizes[i], kPiece);
    EXPECT_TRUE(joined.Inflated() == content) << size;
  }
}

struct Fault {
  const char* what;
  Reader reader;
  std::size_t failAfter;  // pieces the consumer takes before it says false
  const char* problem;
};

// 82020 bytes, which is 20 full pieces and a 21st of 100 bytes. The readers in the fault list
// refer to it.
const Bytes kContent = SampleContent(20 * kPiece + 100, 4);

using FaultCase = std::tuple<Fault, unsigned>;

class DeflateEndsEarlyTest : public ::testing::TestWithParam<FaultCase> {};

// Every thread stops, the first problem is the one told, and nothing hangs.
TEST_P(DeflateEndsEarlyTest, SaysWhyAndStopsEveryThread) {
  const auto& [fault, threads] = GetParam();
  // Reading moves the position, so each case works on its own copy and the shared parameter stays
  // at the start.
  Reader reader = fault.reader;
  Joined joined;
  joined.failAfter = fault.failAfter;
  const std::string problem =
      DeflateInPieces({9, threads, kPiece}, static_cast<std::uint32_t>(kContent.size()), std::ref(reader),
                      [&](const DeflatedPiece& piece) { return joined.Take(piece); });
  EXPECT_EQ(problem, fault.problem);
  // An upper bound only, since work may stop before every good piece is handed on: 7 when the
  // consumer refuses after 7, otherwise all 21.
  EXPECT_LE(joined.contentSizes.size(), std::min<std::size_t>(fault.failAfter, 21));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DeflateEndsEarlyTest,
    ::testing::Combine(
        ::testing::Values(
            Fault{"read error at the start", Reader(kContent, 0), SIZE_MAX, "cannot read the file"},
            Fault{"read error in the middle", Reader(kContent, 10 * 4096 + 7), SIZE_MAX, "cannot read the file"},
            Fault{"content shorter than said", Reader(kContent, -1, 15 * 4096), SIZE_MAX,
                  "the file changed while it was being read"},
            Fault{"content longer than said", Reader(kContent, -1, SIZE_MAX, 10), SIZE_MAX,
                  "the file changed while it was being read"},
            Fault{"output fails at once", Reader(kContent), 0, "cannot write the output"},
            Fault{"output fails later", Reader(kContent), 7, "cannot write the output"}),
        ::testing::Values(1u, 4u)),
    [](const auto& info) {
      // The thread count keeps names distinct, as each fault runs once per count.
      return CaseName(std::string(std::get<0>(info.param).what) + " " + std::to_string(std::get<1>(info.param)));
    });

INSTANTIATE_TEST_SUITE_P(Threads, ParallelDeflateTest, ::testing::Values(1u, 3u, 16u),
                         [](const auto& info) { return std::to_string(info.param) + "_threads"; });

TEST(PieceCountTest, AtLeastOnePieceAndTheLastOneShorter) {
  EXPECT_EQ(PieceCount(0), 1u);
  EXPECT_EQ(PieceCount(1), 1u);
  EXPECT_EQ(PieceCount(kPieceSize), 1u);
  EXPECT_EQ(PieceCount(kPieceSize + 1), 2u);
  // The largest 32-bit size: rounding up by adding kPieceSize - 1 in 32 bits would wrap and give
  // 0.
  EXPECT_EQ(PieceCount(0xFFFFFFFF), 4096u);
}

}  // namespace

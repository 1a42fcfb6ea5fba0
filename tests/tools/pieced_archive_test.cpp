// Archives compressed in pieces: the serial stub reads them byte for byte, their index
// agrees with their stream, and the output does not depend on the number of threads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "archive/piece_index.h"
#include "archive/piece_index_check.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/indexed_entry.h"
#include "tests/support/process.h"
#include "tests/support/scratch.h"
#include "tools/parallel_deflate.h"

namespace {

constexpr std::size_t kPiece = kPieceSize;
constexpr const char* kPassword = "pieces of eight";

struct EntryKind {
  const char* what;
  bool compress;
  std::uint8_t cipherKind;
  std::uint16_t keyBits;
};

// Every kind of entry the builder makes: stored or compressed, plain or encrypted
// under each cipher kind the stub reads, with the short and the long key-check block.
const EntryKind kKinds[] = {
    {"stored", false, 0, 40},
    {"compressed", true, 0, 40},
    {"stored encrypted", false, 2, 40},
    {"kind 1 with 40 bits", true, 1, 40},
    {"kind 2 with 40 bits", true, 2, 40},
    {"kind 3 with 56 bits", true, 3, 56},
    {"kind 2 with 64 bits", true, 2, 64},
};

const std::size_t kSizes[] = {0, 1, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 12345};

EntryOptions OptionsFor(const EntryKind& kind, unsigned threads = 4) {
  EntryOptions options = FixtureOptions("pieces.bin", kPassword);
  options.compress = kind.compress;
  options.cipherKind = kind.cipherKind;
  options.keyBits = kind.keyBits;
  options.threads = threads;
  return options;
}

using RoundTrip = std::tuple<EntryKind, std::size_t>;

class PiecedRoundTripTest : public ::testing::TestWithParam<RoundTrip> {
 protected:
  ProgramRun Stub(std::vector<std::string> args) {
    if (std::get<0>(GetParam()).cipherKind != 0) args.insert(args.end(), {"--password-file", scratch.File("password")});
    args.push_back(scratch.File("archive.exe"));
    return RunProgram(ProgramDirectory() + "/varkstone-stub", args);
  }
  ScratchDirectory scratch;
};

TEST_P(PiecedRoundTripTest, SerialStubExtractsTheSameBytesAndTheIndexAgrees) {
  const auto& [kind, size] = GetParam();
  const Bytes content = SampleContent(size, static_cast<std::uint32_t>(size));
  // The stub's own image: extracting takes its configuration from there.
  const Bytes archive = MakeArchive(OptionsFor(kind), content, ReadFileBytes(ProgramDirectory() + "/varkstone-stub"));
  WriteFileBytes(scratch.File("archive.exe"), archive);
  const std::string passwordLine = std::string(kPassword) + "\n";
  WriteFileBytes(scratch.File("password"), Bytes(passwordLine.begin(), passwordLine.end()));

  const ProgramRun check = Stub({"--check"});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  const ProgramRun extract = Stub({"--quiet", "--target", scratch.File("out")});
  ASSERT_EQ(extract.exitCode, 0) << extract.err;
  EXPECT_TRUE(ReadFileBytes(scratch.File("out/pieces.bin")) == content) << "the extracted bytes differ";

  IndexedEntry entry;
  ASSERT_EQ(ReadIndexedEntry(archive, kPassword, entry), "");
  EXPECT_TRUE(entry.content == content);
  // A stored entry and an empty file have no pieces to find.
  ASSERT_EQ(entry.hasIndex, kind.compress && size > 0);
  if (!entry.hasIndex) {
    EXPECT_EQ(RecordPosition(archive), archive.size() - kTrailerSize - kRecordSize) << "nothing after the record";
    return;
  }
  EXPECT_EQ(entry.indexEncrypted, kind.cipherKind != 0);
  const PieceIndexHead head = DecodePieceIndexHead(entry.indexBody.data());
  EXPECT_EQ(head.pieceCount, PieceCount(static_cast<std::uint32_t>(size)));
  EXPECT_EQ(PieceSpanOf(entry.indexBody.data(), head, 0).contentEnd, std::min(size, kPiece));
  EXPECT_EQ(CheckPieceIndex(entry.indexBody.data(), entry.indexBody.size(), entry.indexEncrypted, size,
                            entry.stream.data(), entry.stream.size()),
            IndexVerdict::Agrees);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PiecedRoundTripTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kSizes)),
                         [](const auto& info) {
                           return CaseName(std::string(std::get<0>(info.param).what) + " " +
                                           std::to_string(std::get<1>(info.param)));
                         });

// The pieces depend on their own bytes alone, so any number of threads writes the same
// archive (given the same random filler).
TEST(PiecedArchiveTest, OutputIsTheSameForAnyNumberOfThreads) {
  const Bytes content = SampleContent(5 * kPiece + 777, 5);
  for (const EntryKind& kind : {kKinds[1], kKinds[4]}) {
    const Bytes one = MakeArchive(OptionsFor(kind, 1), content);
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
      EXPECT_TRUE(MakeArchive(OptionsFor(kind, threads), content) == one) << kind.what << ", " << threads << " threads";
    }
  }
}

TEST(PiecedArchiveTest, WithoutTheIndexTheArchiveIsTheBaseLayoutAlone) {
  const Bytes content = SampleContent(2 * kPiece + 5, 9);
  EntryOptions options = OptionsFor(kKinds[4]);
  const Bytes indexed = MakeArchive(options, content);
  options.pieceIndex = false;
  const Bytes plain = MakeArchive(options, content);
  const std::size_t record = RecordPosition(plain);
  EXPECT_EQ(record, plain.size() - kTrailerSize - kRecordSize);
  EXPECT_TRUE(Bytes(plain.begin(), plain.begin() + static_cast<long>(record + kRecordSize)) ==
              Bytes(indexed.begin(), indexed.begin() + static_cast<long>(record + kRecordSize)))
      << "the same entry and record, only the index left out";
  EXPECT_EQ(indexed.size(), plain.size() + PieceIndexStoredSize(3, true) + kBlockFooterSize);
}

// An encrypted index continues the payload's chain: its first block, the same bytes in
// every index, never gives the same ciphertext in two archives under one password.
TEST(PiecedArchiveTest, EncryptedIndexesDifferUnderOnePassword) {
  const Bytes content = SampleContent(kPiece + 1, 6);
  const Bytes first = MakeArchive(OptionsFor(kKinds[4]), content, FixtureStub(), 17);
  const Bytes second = MakeArchive(OptionsFor(kKinds[4]), content, FixtureStub(), 18);
  IndexedEntry one;
  IndexedEntry other;
  ASSERT_EQ(ReadIndexedEntry(first, kPassword, one), "");
  ASSERT_EQ(ReadIndexedEntry(second, kPassword, other), "");
  ASSERT_TRUE(one.hasIndex && other.hasIndex);
  EXPECT_TRUE(one.indexBody == other.indexBody) << "the same index, decrypted";
  const auto cipherBlock = [](const Bytes& archive, const IndexedEntry& entry) {
    const auto at = archive.begin() + static_cast<long>(entry.indexAt);
    return Bytes(at, at + 8);
  };
  EXPECT_FALSE(cipherBlock(first, one) == cipherBlock(second, other));
}

// The check that a reader makes before it trusts an index: each kind of disagreement
// between a sound body and the stream is found.
struct Disagreement {
  const char* what;
  std::function<void(IndexedEntry&)> damage;
  IndexVerdict verdict = IndexVerdict::Disagrees;
};

enum class Field { Stream, Content, Adler };

// Moves one field of piece i by delta and reseals the body, so that only the stream can
// tell.
void ChangePiece(IndexedEntry& entry, std::uint32_t i, Field field, std::int64_t delta) {
  Bytes& body = entry.indexBody;
  const PieceIndexHead head = DecodePieceIndexHead(body.data());
  std::vector<PieceEntry> pieces;
  for (std::uint32_t p = 0; p < head.pieceCount; ++p) pieces.push_back(DecodePieceEntry(body.data(), p));
  PieceEntry& piece = pieces[i];
  const auto change = static_cast<std::uint64_t>(delta);
  if (field == Field::Stream) piece.streamOffset += change;
  if (field == Field::Content) piece.contentOffset += change;
  if (field == Field::Adler) piece.adler32 += static_cast<std::uint32_t>(change);
  EncodePieceIndex(head, pieces.data(), body.data(), false);
}

class DisagreementTest : public ::testing::TestWithParam<Disagreement> {};

TEST_P(DisagreementTest, IsFoundBeforeTheIndexIsTrusted) {
  const Bytes content = SampleContent(3 * kPiece + 99, 3);
  EntryOptions options = OptionsFor(kKinds[1]);
  IndexedEntry entry;
  ASSERT_EQ(ReadIndexedEntry(MakeArchive(options, content), "", entry), "");
  ASSERT_EQ(CheckPieceIndex(entry.indexBody.data(), entry.indexBody.size(), false, content.size(), entry.stream.data(),
                            entry.stream.size()),
            IndexVerdict::Agrees);
  GetParam().damage(entry);
  EXPECT_EQ(CheckPieceIndex(entry.indexBody.data(), entry.indexBody.size(), false, content.size(), entry.stream.data(),
                            entry.stream.size()),
            GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DisagreementTest,
    ::testing::Values(
        Disagreement{"a piece's Adler-32", [](IndexedEntry& e) { ChangePiece(e, 2, Field::Adler, 1); }},
        Disagreement{"a piece starting a byte late", [](IndexedEntry& e) { ChangePiece(e, 1, Field::Stream, 1); }},
        Disagreement{"a piece starting a byte early", [](IndexedEntry& e) { ChangePiece(e, 1, Field::Stream, -1); }},
        Disagreement{"a piece's content a byte long", [](IndexedEntry& e) { ChangePiece(e, 3, Field::Content, -1); }},
        Disagreement{"a byte of a middle piece's data", [](IndexedEntry& e) { e.stream[kPiece / 4] ^= 0x10; }},
        Disagreement{"the stream's own Adler-32", [](IndexedEntry& e) { e.stream.back() ^= 0x01; }},
        Disagreement{"a stream longer than the index says", [](IndexedEntry& e) { e.stream.push_back(0); }},
        Disagreement{"the body's check value", [](IndexedEntry& e) { e.indexBody[e.indexBody.size() - 1] ^= 1; },
                     IndexVerdict::Unsound}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

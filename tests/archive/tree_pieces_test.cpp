// A tree's large files read in pieces on several workers, from the index right behind each
// payload: the same bytes as written, legacy and strong alike; a strong file's every chunk
// and its sealed index authenticated, so that any changed byte is damage named by its file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "archive/archive_actions.h"
#include "archive/piece_index.h"
#include "archive/piece_reading.h"
#include "archive/strong_key.h"
#include "archive/strong_records.h"
#include "archive/tree_records.h"
#include "cipher/sealed_chunks.h"
#include "platform/kernel/faults.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/program_state.h"
#include "tests/support/strong_archive.h"
#include "tests/support/tree_run.h"
#include "tests/support/zlib_stream.h"
#include "tools/parallel_deflate.h"

namespace fs = std::filesystem;

namespace {

const Bytes kBig = SampleContent(3 * kPieceSize + 777, 31);
const Bytes kSmall = SampleContent(5000, 32);
const Bytes kTwoPieces = SampleContent(kPieceSize + 1, 33);

using TreePieceTest = TreeRunTest;

// --- Round trips ----------------------------------------------------------------------

struct TreeKind {
  const char* name;
  bool strong;
  std::uint8_t cipherKind;  // legacy: 0 for none
  std::uint16_t keyBits;
};

void PrintTo(const TreeKind& kind, std::ostream* out) { *out << kind.name; }

const TreeKind kTreeKinds[] = {{"legacy_unencrypted", false, 0, 0},
                               {"legacy_40_bits", false, 2, 40},
                               {"legacy_56_bits", false, 1, 56},
                               {"strong", true, 0, 0}};

// A directory with a file of four pieces and a small one, then a file of two pieces.
Bytes MakeKindOfTree(const TreeKind& kind) {
  if (kind.strong) {
    return MakeStrongArchive({{"d", true, false, {}}, {"d/big", false, true, kBig}, {"d/small", false, true, kSmall},
                              {"two", false, true, kTwoPieces}},
                             "pw", FixtureStub(64));
  }
  EntryOptions options = FixtureOptions("", "pw");
  options.cipherKind = kind.cipherKind;
  options.keyBits = kind.keyBits;
  return MakeTreeArchive({{"d", true, {}, 0755}, {"d/big", false, kBig}, {"d/small", false, kSmall},
                          {"two", false, kTwoPieces}},
                         options);
}

class TreePieceRoundTripTest : public TreePieceTest, public ::testing::WithParamInterface<TreeKind> {};

// The two files of more than one piece are read in pieces, the small one serially.
TEST_P(TreePieceRoundTripTest, LargeFilesInPiecesAsWritten) {
  const Bytes archive = MakeKindOfTree(GetParam());
  const unsigned long before = EntriesReadInPieces();
  ASSERT_EQ(Check(archive, "pw"), Ok);
  EXPECT_EQ(report.filesDone, 3u);
  ASSERT_EQ(Extract(archive, "pw"), Ok);
  EXPECT_TRUE(Extracted("d/big") == kBig);
  EXPECT_TRUE(Extracted("d/small") == kSmall);
  EXPECT_TRUE(Extracted("two") == kTwoPieces);
  EXPECT_EQ(EntriesReadInPieces() - before, 4u) << "two files, checked and extracted";
}

INSTANTIATE_TEST_SUITE_P(Kinds, TreePieceRoundTripTest, ::testing::ValuesIn(kTreeKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The most pieces an index of the kind's may describe and still be no larger, as stored,
// than readers take (1 MiB): they ignore a larger one, and refuse a strong file's.
std::uint32_t MostIndexedPieces(const TreeKind& kind) {
  std::uint32_t pieces = 2;
  const auto stored = [&](std::uint32_t n) -> std::uint64_t {
    return kind.strong ? SealedStreamSize(PieceIndexBodySize(n)) : PieceIndexStoredSize(n, kind.cipherKind != 0);
  };
  while (stored(pieces + 1) <= kLargestIndexBody) ++pieces;
  return pieces;
}

class TreeIndexLimitTest : public TreePieceTest, public ::testing::WithParamInterface<TreeKind> {};

// Pieces cut small stand in for a file of some 50 GiB: at the readers' limit its index is
// written and read in pieces; a piece more and it has none, and reads serially, never
// an index no reader would take.
TEST_P(TreeIndexLimitTest, AFileOfMorePiecesThanAnIndexHoldsIsReadSerially) {
  constexpr std::size_t kTinyPiece = 16;
  const std::uint32_t most = MostIndexedPieces(GetParam());
  for (const std::uint32_t pieces : {most, most + 1}) {
    SCOPED_TRACE(pieces);
    const Bytes content = SampleContent(std::size_t{pieces} * kTinyPiece, 43);
    Bytes archive;
    if (GetParam().strong) {
      StrongEntry entry{"f", false, true, content};
      entry.pieceSize = kTinyPiece;
      archive = MakeStrongArchive({entry}, "pw", FixtureStub(64));
    } else {
      EntryOptions options = FixtureOptions("", "pw");
      options.cipherKind = GetParam().cipherKind;
      options.keyBits = GetParam().keyBits;
      options.pieceSize = kTinyPiece;
      archive = MakeTreeArchive({{"f", false, content}}, options);
    }
    const unsigned long before = EntriesReadInPieces();
    ASSERT_EQ(Extract(archive, "pw"), Ok) << report.problem;
    EXPECT_TRUE(Extracted("f") == content);
    EXPECT_EQ(EntriesReadInPieces() - before, pieces == most ? 1u : 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TreeIndexLimitTest, ::testing::ValuesIn(kTreeKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreePieceTest, AWrongPasswordStopsBeforeThePieces) {
  for (const TreeKind& kind : kTreeKinds) {
    if (!kind.strong && kind.cipherKind == 0) continue;
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(Extract(MakeKindOfTree(kind), "pW"), BadPassword);
    EXPECT_TRUE(LeftInDest().empty());
  }
}

// A stream of whole chunks ends with an empty last chunk, a tag alone: the last piece
// opens it too. Stored deflate blocks (level 0) make the stream's length the content's
// and a few bytes, so a content size that puts the stream on a chunk's end is found.
TEST_F(TreePieceTest, AStreamOfWholeChunksOpensItsEmptyLastChunkInPieces) {
  StrongLayout layout;
  Bytes archive;
  Bytes content;
  for (std::size_t size = kPieceSize + 60000; size < kPieceSize + 60000 + 2 * kChunkContentSize; size += 1) {
    content = SampleContent(size, 41);
    archive = MakeStrongArchive({{"f", false, true, content, 0}}, "pw", FixtureStub(64), &layout);
    ChunkLayout chunks;
    ASSERT_TRUE(LayoutOfSealedStream(layout.payloadSizes[0], chunks));
    if (chunks.lastSealedSize == kChunkTagSize) break;
    // Each byte of content is a byte of stream: step straight to the chunk's end.
    size += kChunkContentSize - (chunks.lastSealedSize - kChunkTagSize) - 1;
  }
  ChunkLayout chunks;
  ASSERT_TRUE(LayoutOfSealedStream(layout.payloadSizes[0], chunks));
  ASSERT_EQ(chunks.lastSealedSize, kChunkTagSize) << "no content found whose stream fills its chunks";
  ASSERT_NE(layout.indexSizes[0], 0u);
  const unsigned long before = EntriesReadInPieces();
  ASSERT_EQ(Extract(archive, "pw"), Ok);
  EXPECT_TRUE(Extracted("f") == content);
  EXPECT_EQ(EntriesReadInPieces() - before, 1u);

  // That last chunk is checked: its tag changed is damage, the file never made.
  archive[layout.payloadStarts[0] + layout.payloadSizes[0] - 1] ^= 1;
  EXPECT_EQ(Extract(archive, "pw"), EndOfData);
  EXPECT_EQ(report.entry, "f");
  EXPECT_TRUE(LeftInDest().empty());
}

// --- A strong file changed --------------------------------------------------------------

// Entry n's two subkeys in a strong archive made under "pw", as its reader derives them.
bool EntryKeysOf(const Bytes& archive, const StrongLayout& layout, std::uint64_t n,
                 std::uint8_t payloadKey[kArchiveKeySize], std::uint8_t indexKey[kArchiveKeySize]) {
  const KeyRecord record = DecodeKeyRecord(archive.data() + layout.catalogueStart + kCatalogueHeaderSize);
  StrongKey key;
  if (OpenStrongKey(record, reinterpret_cast<const std::uint8_t*>("pw"), 2, key) != Ok) return false;
  const bool made = EntryPayloadKey(key, n, payloadKey) && EntryIndexKey(key, n, indexKey);
  WipeStrongKey(key);
  return made;
}

class StrongTreePieceTest : public TreePieceTest {
 protected:
  void SetUp() override {
    TreePieceTest::SetUp();
    archive = MakeStrongArchive({{"big", false, true, kBig}, {"small", false, true, kSmall}}, "pw", FixtureStub(64),
                                &layout);
    ASSERT_NE(layout.indexSizes[0], 0u) << "a file of four pieces has an index";
    ASSERT_EQ(layout.indexSizes[1], 0u) << "a file of one piece has none";
  }
  std::size_t IndexStart() const { return layout.payloadStarts[0] + layout.payloadSizes[0]; }

  Bytes archive;
  StrongLayout layout;
};

// A byte changed in the middle of a piece: the piece fails, the serial reading says where.
TEST_F(StrongTreePieceTest, AChangedChunkIsDamageOfItsFile) {
  archive[layout.payloadStarts[0] + layout.payloadSizes[0] / 2] ^= 0x20;
  const unsigned long before = EntriesReadInPieces();
  EXPECT_EQ(Check(archive, "pw"), EndOfData);
  EXPECT_EQ(report.entry, "big");
  EXPECT_EQ(Extract(archive, "pw"), EndOfData);
  EXPECT_EQ(report.entry, "big");
  EXPECT_TRUE(LeftInDest().empty());
  EXPECT_EQ(EntriesReadInPieces(), before);
}

// Every byte of the sealed index counts, though the content needs none of them: each one
// changed is damage of its file, before a byte of it is written.
TEST_F(StrongTreePieceTest, EveryByteOfTheSealedIndexIsChecked) {
  for (std::size_t i = 0; i < layout.indexSizes[0]; ++i) {
    Bytes changed = archive;
    changed[IndexStart() + i] ^= 0x01;
    SCOPED_TRACE("index byte " + std::to_string(i));
    EXPECT_EQ(Check(changed, "pw"), EndOfData);
    EXPECT_EQ(report.entry, "big");
  }
  archive[IndexStart()] ^= 0x80;
  EXPECT_EQ(Extract(archive, "pw"), EndOfData);
  EXPECT_TRUE(LeftInDest().empty());
}

// The index is sealed under its own key: the payload's key, which opens the chunks,
// does not open it, and an index under that key is refused.
TEST_F(StrongTreePieceTest, AnIndexSealedUnderThePayloadsKeyIsRefused) {
  // The index's plain body, sealed again under entry 0's payload key.
  std::uint8_t payloadKey[kArchiveKeySize];
  std::uint8_t indexKey[kArchiveKeySize];
  ASSERT_TRUE(EntryKeysOf(archive, layout, 0, payloadKey, indexKey));
  Bytes sealed(archive.begin() + static_cast<std::ptrdiff_t>(IndexStart()),
               archive.begin() + static_cast<std::ptrdiff_t>(IndexStart() + layout.indexSizes[0]));
  ChunkLayout chunks;
  ASSERT_TRUE(LayoutOfSealedStream(sealed.size(), chunks));
  ASSERT_EQ(chunks.chunkCount, 1u);
  ASSERT_TRUE(OpenChunk(indexKey, 0, true, sealed.data(), static_cast<std::uint32_t>(sealed.size())));
  ASSERT_TRUE(SealChunk(payloadKey, 0, true, sealed.data(), static_cast<std::uint32_t>(chunks.contentSize)));
  std::copy(sealed.begin(), sealed.end(), archive.begin() + static_cast<std::ptrdiff_t>(IndexStart()));
  EXPECT_EQ(Check(archive, "pw"), EndOfData);
  EXPECT_EQ(report.entry, "big");
}

// A strong file's index must be one a reader opens: refused with the catalogue, before
// any password, when it has no sealed stream's size or is on content that is stored.
TEST_F(TreePieceTest, AStrongIndexNoReaderWouldOpenIsRefusedWithTheCatalogue) {
  struct Case {
    const char* what;
    bool compress;
    std::size_t inserted;  // bytes put after the file's payload, counted as its index
    const char* problem;
  };
  const Case cases[] = {
      {"on stored content", false, kChunkTagSize + 40, "a piece index for content that is stored"},
      {"of no sealed size", true, kChunkTagSize - 1, "its sealed piece index has a size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StrongLayout layout;
    Bytes archive = MakeStrongArchive({{"f", false, c.compress, kSmall}}, "pw", FixtureStub(64), &layout);
    const std::size_t payloadEnd = layout.payloadStarts[0] + layout.payloadSizes[0];
    archive.insert(archive.begin() + static_cast<std::ptrdiff_t>(payloadEnd), c.inserted, 0x55);
    const std::size_t catalogueStart = layout.catalogueStart + c.inserted;
    std::uint8_t* record = archive.data() + catalogueStart + kCatalogueHeaderSize + kKeyRecordSize;
    TreeEntry entry = DecodeTreeEntry(record);
    entry.pieceIndexSize = static_cast<std::uint32_t>(c.inserted);
    entry.payloadDistance += c.inserted;
    EncodeTreeEntry(entry, record);
    ResealCatalogueCrc(archive, catalogueStart);

    WriteFileBytes(scratch.File("a.run"), archive);
    ModuleFileOverride module(scratch.File("a.run"));
    ArchiveSummary summary;
    std::string problem;
    EXPECT_EQ(SummarizeArchive(summary, &problem), BadArchive);
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

// --- What follows a strong file's zlib stream ------------------------------------------

// A sealed payload is its stream and nothing more, so whatever a builder sealed after the
// zlib stream's end is refused, changed or not: no chunk after the stream goes unread.
TEST_F(TreePieceTest, BytesSealedAfterAStrongFilesStreamAreRefused) {
  const Bytes stream = Deflated(kSmall);
  struct Case {
    const char* what;
    std::size_t after;  // bytes sealed after the stream
    bool changeLast;    // the payload's last byte changed too
    StatusCode expected;
  };
  const Case cases[] = {
      {"nothing after", 0, false, Ok},
      {"a byte after", 1, false, StatusFromInflater(Z_DATA_ERROR)},
      {"two chunks after", 2 * kChunkContentSize, false, StatusFromInflater(Z_DATA_ERROR)},
      {"two chunks after, the last changed", 2 * kChunkContentSize, true, StatusFromInflater(Z_DATA_ERROR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StrongEntry file{"f", false, true, kSmall};
    file.stream = stream;
    file.stream.resize(stream.size() + c.after, 0x5A);
    StrongLayout layout;
    Bytes archive = MakeStrongArchive({file}, "pw", FixtureStub(64), &layout);
    if (c.changeLast) archive[layout.payloadStarts[0] + layout.payloadSizes[0] - 1] ^= 1;
    EXPECT_EQ(Check(archive, "pw"), c.expected);
    EXPECT_EQ(Extract(archive, "pw"), c.expected);
    if (c.expected != Ok) {
      EXPECT_EQ(report.entry, "f");
      EXPECT_TRUE(LeftInDest().empty());
    }
  }
}

// --- A stream that asks for a preset dictionary ----------------------------------------

// The zlib header at header made to ask for a preset dictionary, its check bits put
// right: a header the inflater takes, then stops at for want of the dictionary.
void AskForDictionary(std::uint8_t* header) {
  header[1] = static_cast<std::uint8_t>((header[1] & 0xC0) | 0x20);
  header[1] = static_cast<std::uint8_t>(header[1] + (31 - (header[0] * 256u + header[1]) % 31) % 31);
}

// A strong archive of one compressed file whose stream's header asks for a dictionary,
// its first chunk sealed again under the file's key (a builder's doing, not damage).
Bytes StrongAskingForDictionary(const Bytes& content) {
  StrongLayout layout;
  Bytes archive = MakeStrongArchive({{"f", false, true, content}}, "pw", FixtureStub(64), &layout);
  std::uint8_t payloadKey[kArchiveKeySize];
  std::uint8_t indexKey[kArchiveKeySize];
  ChunkLayout chunks;
  if (!EntryKeysOf(archive, layout, 0, payloadKey, indexKey)) return {};
  if (!LayoutOfSealedStream(layout.payloadSizes[0], chunks)) return {};
  std::uint8_t* chunk = archive.data() + layout.payloadStarts[0];
  const std::uint32_t size = SealedChunkSize(chunks, 0);
  const bool last = chunks.chunkCount == 1;
  if (!OpenChunk(payloadKey, 0, last, chunk, size)) return {};
  AskForDictionary(chunk);
  if (!SealChunk(payloadKey, 0, last, chunk, size - kChunkTagSize)) return {};
  return archive;
}

// The same for a single entry and a legacy tree, unencrypted, where the stream is the payload.
Bytes SingleAskingForDictionary(const Bytes& content) {
  EntryOptions options = FixtureOptions("setup.exe", "pw");
  options.cipherKind = 0;
  Bytes archive = MakeArchive(options, content);
  AskForDictionary(archive.data() + kFixtureStubSize + kEntryHeaderSize + sizeof "setup.exe");
  return archive;
}

Bytes LegacyTreeAskingForDictionary(const Bytes& content) {
  EntryOptions options = FixtureOptions("", "pw");
  options.cipherKind = 0;
  Bytes archive = MakeTreeArchive({{"f", false, content}}, options);
  AskForDictionary(archive.data() + kFixtureStubSize);
  return archive;
}

struct DictionaryCase {
  const char* name;
  Bytes (*make)(const Bytes& content);
  const Bytes* content;  // kBig has an index, kSmall none
};

void PrintTo(const DictionaryCase& c, std::ostream* out) { *out << c.name; }

class PresetDictionaryTest : public TreePieceTest, public ::testing::WithParamInterface<DictionaryCase> {};

// No archive carries a dictionary to give: the stream is damaged compressed data like any
// other, in every layout, whether the pieces or the serial reading meets it.
TEST_P(PresetDictionaryTest, IsDamagedCompressedData) {
  const Bytes archive = GetParam().make(*GetParam().content);
  ASSERT_FALSE(archive.empty());
  const unsigned long before = EntriesReadInPieces();
  EXPECT_EQ(Check(archive, "pw"), StatusFromInflater(Z_DATA_ERROR));
  EXPECT_EQ(Extract(archive, "pw"), StatusFromInflater(Z_DATA_ERROR));
  EXPECT_TRUE(LeftInDest().empty());
  EXPECT_EQ(EntriesReadInPieces(), before) << "the pieces refuse the header as well";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PresetDictionaryTest,
    ::testing::Values(DictionaryCase{"single_entry", SingleAskingForDictionary, &kSmall},
                      DictionaryCase{"single_entry_in_pieces", SingleAskingForDictionary, &kBig},
                      DictionaryCase{"legacy_tree", LegacyTreeAskingForDictionary, &kSmall},
                      DictionaryCase{"legacy_tree_in_pieces", LegacyTreeAskingForDictionary, &kBig},
                      DictionaryCase{"strong", StrongAskingForDictionary, &kSmall},
                      DictionaryCase{"strong_in_pieces", StrongAskingForDictionary, &kBig}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

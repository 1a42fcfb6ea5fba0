// Reading in pieces: the same bytes as the serial reading for every size around a piece and
// every kind of entry, and an index that lies in any field changes nothing the stream decides.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <zlib.h>

#include <filesystem>
#include <string>

#include "archive/check.h"
#include "archive/extract.h"
#include "archive/memory.h"
#include "archive/piece_reading.h"
#include "archive/pipeline.h"
#include "archive/walk.h"
#include "destination/progress_stack.h"
#include "platform/kernel/faults.h"
#include "tests/support/program_state.h"
#include "tests/support/pieced_archive.h"
#include "tools/parallel_deflate.h"

namespace {

// The case sizes are written in terms of the piece size, so the cases one byte below, at and above
// a piece stay on that boundary if the constant changes.
constexpr std::size_t kPiece = kPieceSize;

// The number of workers for one test's lifetime.
class ThreadsSetting {
 public:
  // The last argument makes setenv replace a value that is already there. The destructor removes
  // the variable instead of restoring an earlier one, so two of these must not overlap.
  explicit ThreadsSetting(const char* count) { setenv("VARKSTONE_THREADS", count, 1); }
  ~ThreadsSetting() { unsetenv("VARKSTONE_THREADS"); }
};

// The serial reading of the base layout: the pipeline alone, to the stream's end.
StatusCode ReadSerially(win::HFILE file, const EntryHeader& header, const char*, void* context) {
  // The context carries the caller's buffer, which is appended to and not cleared, so it has to
  // arrive empty. That leaves no room for a password, hence the fixed "secret" below.
  auto& content = *static_cast<Bytes*>(context);
  ByteSource* top = nullptr;
  if (StatusCode status = OpenEntryContent(file, header, "secret", top)) return status;
  Bytes block(32768);
  StatusCode status = Ok;
  // The count goes in as the room available and comes back as the bytes delivered; Ok with zero
  // bytes is the end. The loop runs to that end and does not stop at fileSize, because the zlib
  // check value comes after the last content byte and would otherwise go unread.
  for (;;) {
    std::uint16_t count = 32768;
    if ((status = top->Read(top, block.data(), count)) != Ok || count == 0) break;
    content.insert(content.end(), block.begin(), block.begin() + count);
  }
  // A stream that ended well can still disagree with the header. With a fileSize of 100, 90 bytes
  // give EndOfData and 110 bytes give the inflater's data error. A status that is already a
  // failure is kept.
  if (status == Ok && content.size() != header.fileSize) status = content.size() < header.fileSize ? EndOfData : StatusFromInflater(Z_DATA_ERROR);
  top->Close(top);
  return status;
}

class PieceReadingTest : public ::testing::Test {
 protected:
  // Extraction is given no directory, so the file lands in the current one. Moving into dest is
  // what makes Target() and NothingLeft() look in the right place.
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::create_directory(scratch.File("dest"));
    std::filesystem::current_path(scratch.File("dest"));
    ResetExtractionState();
  }
  // Every test in this fixture also has to end with no open file, no live block and an empty
  // progress stack. The old directory comes back here because scratch is destroyed only after
  // TearDown, and should not be the current directory then.
  void TearDown() override {
    win::faults::Reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    EXPECT_EQ(TheProgressStack().count, 0);
    std::filesystem::current_path(saved_);
  }

  std::string Install(const Bytes& archive) {
    WriteFileBytes(scratch.File("archive.exe"), archive);
    return scratch.File("archive.exe");
  }
  // The override makes the installed archive the file that WalkArchive opens, and it has to live
  // until the walk returns. The cast is there only because the context is a plain void pointer.
  StatusCode Check(const Bytes& archive) {
    ModuleFileOverride module(Install(archive));
    return WalkArchive(CheckEntry, const_cast<char*>("secret"));
  }
  // The old target goes first, so that a file from an earlier extraction cannot pass for this
  // one's result. The progress entry is popped whatever the walk returned, or the count in
  // TearDown would not be zero.
  StatusCode Extract(const Bytes& archive) {
    std::filesystem::remove(Target());
    ModuleFileOverride module(Install(archive));
    PushProgress(1);
    const StatusCode status = WalkArchive(ExtractEntry, const_cast<char*>("secret"));
    PopProgress();
    return status;
  }
  StatusCode Serial(const Bytes& archive, Bytes& content) {
    ModuleFileOverride module(Install(archive));
    return WalkArchive(ReadSerially, &content);
  }
  std::string Target() const { return scratch.File("dest/setup.exe"); }
  // Looks at the whole directory and not just at Target(), so a partial file under another name
  // counts as left behind too.
  bool NothingLeft() const { return std::filesystem::is_empty(scratch.File("dest")); }

  ScratchDirectory scratch;

 private:
  std::filesystem::path saved_;
};

// --- Round trips ------------------------------------------------------------------------

struct RoundTrip {
  const char* name;
  std::uint8_t cipherKind;
  std::uint16_t keyBits;
  // Also the seed of the sample content, so cases of different size get different seeds.
  std::size_t size;
  const char* threads;
};

void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.name; }

class PieceRoundTripTest : public PieceReadingTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(PieceRoundTripTest, InPiecesAsSerially) {
  const RoundTrip& c = GetParam();
  ThreadsSetting threads(c.threads);
  EntryOptions options = FixtureOptions("setup.exe", "secret");
  options.cipherKind = c.cipherKind;
  options.keyBits = c.keyBits;
  const Bytes content = SampleContent(c.size, static_cast<std::uint32_t>(c.size));
  const Bytes archive = MakeArchive(options, content);

  Bytes serial;
  EXPECT_EQ(Serial(archive, serial), Ok);
  EXPECT_TRUE(serial == content) << "the serial reading, which never looks at the index";
  // Taken after the serial reading and compared as a difference, since the counter keeps running
  // from test to test. Check and Extract each add one, which makes the 2 expected below.
  const unsigned long before = EntriesReadInPieces();
  EXPECT_EQ(Check(archive), Ok);
  ASSERT_EQ(Extract(archive), Ok);
  EXPECT_TRUE(ReadFileBytes(Target()) == content);
  EXPECT_EQ(EntriesReadInPieces() - before, 2u) << "both read in pieces";
}

// A size of 9 * kPiece + 123 gives nine full pieces and a tenth of 123 bytes, and kPiece + 1
// leaves a second piece of a single byte. Sixteen workers on three pieces leave most of them
// without work.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PieceRoundTripTest,
    ::testing::Values(RoundTrip{"one_byte", 0, 40, 1, "4"}, RoundTrip{"piece_less_one", 0, 40, kPiece - 1, "4"},
                      RoundTrip{"one_piece", 0, 40, kPiece, "4"}, RoundTrip{"piece_and_one", 0, 40, kPiece + 1, "4"},
                      RoundTrip{"many_pieces", 0, 40, 9 * kPiece + 123, "4"},
                      RoundTrip{"many_pieces_one_worker", 0, 40, 9 * kPiece + 123, "1"},
                      RoundTrip{"more_workers_than_pieces", 0, 40, 3 * kPiece, "16"},
                      RoundTrip{"encrypted_one_byte", 2, 40, 1, "4"},
                      RoundTrip{"encrypted_piece_less_one", 2, 40, kPiece - 1, "4"},
                      RoundTrip{"encrypted_one_piece", 2, 56, kPiece, "4"},
                      RoundTrip{"encrypted_piece_and_one", 1, 56, kPiece + 1, "4"},
                      RoundTrip{"encrypted_many_pieces", 2, 40, 9 * kPiece + 123, "3"},
                      RoundTrip{"encrypted_one_worker", 3, 40, 5 * kPiece + 7, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each piece handed to the workers wakes one of them, not every one to find nothing to do.
// Checking and extracting alike, encrypted; pieces of zeros, which the workers finish far
// sooner than the main thread hands them out, leave most workers waiting at every hand-off.
TEST_F(PieceReadingTest, AHandOffWakesOnlyTheThreadThatTakesItUp) {
  constexpr unsigned kWorkers = 8;
  constexpr unsigned long kPieces = 48;
  ThreadsSetting threads("8");
  const Bytes content(kPieces * kPiece, 0);
  const Bytes archive = MakeArchive(FixtureOptions("setup.exe", "secret"), content);
  for (const bool extracting : {false, true}) {
    SCOPED_TRACE(extracting ? "extracting" : "checking");
    const unsigned long readBefore = EntriesReadInPieces();
    const unsigned long wakesBefore = PieceHandOffWakes();
    ASSERT_EQ(extracting ? Extract(archive) : Check(archive), Ok);
    ASSERT_EQ(EntriesReadInPieces(), readBefore + 1) << "not read in pieces";
    EXPECT_LE(PieceHandOffWakes() - wakesBefore, kPieces + kWorkers);
  }
  EXPECT_TRUE(ReadFileBytes(Target()) == content);
}

TEST_F(PieceReadingTest, StoredAndEmptyEntriesReadSerially) {
  ThreadsSetting threads("4");
  // Read once for both extractions: if it is unchanged at the end, neither the stored nor the
  // empty entry was counted as read in pieces.
  const unsigned long before = EntriesReadInPieces();
  EntryOptions stored = FixtureOptions();
  stored.compress = false;
  const Bytes content = SampleContent(3 * kPiece, 5);
  EXPECT_EQ(Extract(MakeArchive(stored, content)), Ok);
  EXPECT_TRUE(ReadFileBytes(Target()) == content);
  // An empty entry has no sound index: its one piece would hold no content.
  EXPECT_EQ(Extract(MakeArchive(FixtureOptions(), {})), Ok);
  EXPECT_TRUE(ReadFileBytes(Target()).empty());
  EXPECT_EQ(EntriesReadInPieces(), before);
}

// --- An index that lies -----------------------------------------------------------------

const Bytes kContent = SampleContent(4 * kPiece + 999, 77);

// The first hook of IndexDamage edits the head and the piece entries as structures, the second the
// index as bytes. The name is more than a label: IndexDamageTest derives its expectations from
// "nothing" and from the prefix "damaged_".
struct Damage {
  const char* name;
  IndexDamage index;
  std::function<void(Bytes& archive)> archive;  // after the index is in place
};

void PrintTo(const Damage& c, std::ostream* out) { *out << c.name; }

// The byte at offset from the start of the payload of an archive made from kContent.
std::size_t PayloadByte(std::size_t offset) { return kFixtureStubSize + kEntryHeaderSize + 10 + offset; }

// The end of that payload: the record's start, behind which lies the index.
std::size_t PayloadEnd(const Bytes& archive) { return RecordPosition(archive); }

// kContent is four pieces and 999 bytes, so there are five entries, p[0] to p[4]. That is why the
// body check value is looked for at 32 + 20 * 5 = 132, behind a head of 32 bytes and five entries
// of 20. The footer cases count back from the archive's end, past the trailer. Flipping 0x20 in
// the second zlib byte changes the header by 32, which breaks its divisibility by 31.
std::vector<Damage> Damages() {
  using Head = PieceIndexHead;
  using Pieces = std::vector<PieceEntry>;
  return {
      {"nothing", {}, {}},
      {"magic", {nullptr, [](Bytes& b) { b[0] ^= 1; }}, {}},
      {"version", {[](Head& h, Pieces&) { h.version = 2; }, nullptr}, {}},
      {"piece_count", {nullptr, [](Bytes& b) { b[8] -= 1; }}, {}},
      {"content_size", {[](Head& h, Pieces&) { h.contentSize += 1; }, nullptr}, {}},
      {"stream_size_short", {[](Head& h, Pieces&) { h.streamSize -= 1; }, nullptr}, {}},
      {"stream_size_long", {[](Head& h, Pieces&) { h.streamSize += 8; }, nullptr}, {}},
      {"stream_offset", {[](Head&, Pieces& p) { p[2].streamOffset += 1; }, nullptr}, {}},
      {"first_stream_offset", {[](Head&, Pieces& p) { p[0].streamOffset = 3; }, nullptr}, {}},
      {"content_offset", {[](Head&, Pieces& p) { p[1].contentOffset += 1; }, nullptr}, {}},
      {"piece_adler", {[](Head&, Pieces& p) { p[3].adler32 ^= 0x100; }, nullptr}, {}},
      {"pieces_merged", {[](Head&, Pieces& p) { p.erase(p.begin() + 1); }, nullptr}, {}},
      {"body_check_value", {nullptr, [](Bytes& b) { b[32 + 20 * 5] ^= 1; }}, {}},
      {"footer_magic", {}, [](Bytes& a) { a[a.size() - kTrailerSize - kBlockFooterSize] ^= 1; }},
      {"footer_size", {}, [](Bytes& a) { a[a.size() - kTrailerSize - kBlockFooterSize + 4] ^= 8; }},
      {"footer_flags", {}, [](Bytes& a) { a[a.size() - kTrailerSize - kBlockFooterSize + 8] ^= 1; }},
      // The stream itself damaged under a sound index: the serial reading's failure stands.
      {"damaged_stream_byte", {}, [](Bytes& a) { a[(PayloadByte(0) + PayloadEnd(a)) / 2] ^= 0x10; }},
      {"damaged_stream_adler", {}, [](Bytes& a) { a[PayloadEnd(a) - 1] ^= 1; }},
      {"damaged_zlib_header", {}, [](Bytes& a) { a[PayloadByte(1)] ^= 0x20; }},
  };
}

class IndexDamageTest : public PieceReadingTest, public ::testing::WithParamInterface<Damage> {};

// Unencrypted, so that a damaged byte of the stream is just that byte.
TEST_P(IndexDamageTest, TheStreamDecides) {
  ThreadsSetting threads("4");
  const Damage& c = GetParam();
  EntryOptions options = FixtureOptions();
  options.cipherKind = 0;
  Bytes archive = MakeArchiveWithIndex(options, kContent, c.index);
  if (c.archive) c.archive(archive);

  Bytes serial;
  const StatusCode expected = Serial(archive, serial);
  // rfind with position 0 asks whether the name starts with "damaged_". Only those cases touch the
  // stream, so only they may fail serially; a damaged index must leave the serial result Ok.
  EXPECT_EQ(expected != Ok, std::string(c.name).rfind("damaged_", 0) == 0);
  const unsigned long before = EntriesReadInPieces();
  EXPECT_EQ(Check(archive), expected);
  EXPECT_EQ(Extract(archive), expected);
  // A rejected index shows in the counter alone, because the status and the content come out the
  // same either way.
  EXPECT_EQ(EntriesReadInPieces() - before, std::string(c.name) == "nothing" ? 2u : 0u);
  if (expected == Ok) {
    EXPECT_TRUE(ReadFileBytes(Target()) == kContent);
  } else {
    EXPECT_TRUE(NothingLeft());
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, IndexDamageTest, ::testing::ValuesIn(Damages()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- What an index can make the reader allocate ------------------------------------------

// 16 MiB of zeros deflate to some 16 KiB: a small archive whose index may claim pieces of
// any size. What the reading holds at most is bounded by the pieces the builder writes
// and by one budget for all the workers' slots, however many workers there are.
const Bytes kZeros(16 * kPiece, 0);

struct MemoryCase {
  const char* name;
  IndexDamage index;
  bool inPieces;
  std::uint64_t mostHeld;  // the most the reading may hold at once
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << c.name; }

// A little for the serial pipeline's layers and buffers.
constexpr std::uint64_t kSerialBlocks = 1u << 20;

std::vector<MemoryCase> MemoryCases() {
  using Head = PieceIndexHead;
  using Pieces = std::vector<PieceEntry>;
  return {
      {"builder_pieces", {}, true, kPieceMemoryBudget + kSerialBlocks},
      // Fifteen pieces merged into one of 15 MiB: larger than any piece a reader takes.
      {"a_piece_of_15_mib", {[](Head&, Pieces& p) { p.erase(p.begin() + 1, p.end() - 1); }, nullptr}, false,
       kSerialBlocks},
      // Pieces of 2 MiB would each be taken, but there are too many of them for every slot:
      // one of 2 MiB, then thousands of a few KiB on a byte of stream each.
      {"thousands_of_slots_of_2_mib",
       {[](Head& h, Pieces& p) {
          const std::uint32_t count = 4000;
          const std::uint64_t rest = (h.contentSize - 2 * kPiece) / (count - 1);
          p.assign(count, PieceEntry{});
          for (std::uint32_t i = 0; i < count; ++i) {
            p[i].streamOffset = kZlibHeaderSize + i;
            p[i].contentOffset = i == 0 ? 0 : 2 * kPiece + (i - 1) * rest;
          }
        },
        nullptr},
       false, kPieceMemoryBudget + kSerialBlocks},
  };
}

class PieceMemoryTest : public PieceReadingTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(PieceMemoryTest, IsBoundedWhateverTheIndexClaims) {
  const MemoryCase& c = GetParam();
  ThreadsSetting threads("64");
  EntryOptions options = FixtureOptions();
  options.cipherKind = 0;
  const Bytes archive = MakeArchiveWithIndex(options, kZeros, c.index);
  ASSERT_LT(archive.size(), kFixtureStubSize + 200000) << "a small archive";
  const unsigned long before = EntriesReadInPieces();
  ResetPeakBlockBytes();
  EXPECT_EQ(Check(archive), Ok);
  EXPECT_LE(PeakBlockBytes(), c.mostHeld);
  EXPECT_EQ(EntriesReadInPieces() - before, c.inPieces ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Claims, PieceMemoryTest, ::testing::ValuesIn(MemoryCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PieceReadingTest, AnEncryptedIndexThatLiesIsReadSerially) {
  ThreadsSetting threads("4");
  const unsigned long before = EntriesReadInPieces();
  // Only the second piece's check value is off by one, while the stream stays sound. Both readings
  // therefore succeed with the right content and the counter does not move.
  IndexDamage damage{[](PieceIndexHead&, std::vector<PieceEntry>& p) { p[1].adler32 += 1; }, nullptr};
  const Bytes archive = MakeArchiveWithIndex(FixtureOptions(), kContent, damage);
  EXPECT_EQ(Check(archive), Ok);
  EXPECT_EQ(Extract(archive), Ok);
  EXPECT_TRUE(ReadFileBytes(Target()) == kContent);
  EXPECT_EQ(EntriesReadInPieces(), before);
}

TEST_F(PieceReadingTest, AWrongPasswordStopsBeforeThePieces) {
  ThreadsSetting threads("4");
  // Sealed with "other", while Check and Extract pass "secret".
  const Bytes archive = MakeArchive(FixtureOptions("setup.exe", "other"), kContent);
  EXPECT_EQ(Check(archive), BadPassword);
  EXPECT_EQ(Extract(archive), BadPassword);
  EXPECT_TRUE(NothingLeft());
}

}  // namespace

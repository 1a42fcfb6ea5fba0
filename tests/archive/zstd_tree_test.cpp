// A tree's files compressed with zstd: read in pieces on the workers from their 4 MiB
// frames and serially, with the inflater's statuses for whatever the frames get wrong;
// and the flag refused wherever it means nothing.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <zlib.h>
#include <zstd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "archive/archive_actions.h"
#include "archive/fields.h"
#include "archive/piece_reading.h"
#include "archive/tree_records.h"
#include "platform/kernel/faults.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/program_state.h"
#include "tests/support/strong_archive.h"
#include "tests/support/tree_run.h"
#include "tools/parallel_deflate.h"

namespace fs = std::filesystem;

namespace {

const Bytes kBig = SampleContent(2 * kZstdPieceSize + 777, 41);
const Bytes kSmall = SampleContent(5000, 42);
constexpr StatusCode kDamaged = StatusFromInflater(Z_DATA_ERROR);

using ZstdTreeTest = TreeRunTest;

// A directory with a file of three pieces and a small one, unencrypted or strong.
Bytes ZstdTree(bool strong) {
  if (strong) {
    return MakeStrongArchive({{"d", true, false, {}},
                              {"d/big", false, true, kBig, 3, {}, true},
                              {"d/small", false, true, kSmall, 3, {}, true}},
                             "pw", FixtureStub(64));
  }
  EntryOptions options = FixtureOptions("", "");
  options.cipherKind = 0;
  options.zstd = true;
  options.level = 3;
  return MakeTreeArchive({{"d", true, {}, 0755}, {"d/big", false, kBig}, {"d/small", false, kSmall}}, options);
}

// The big file in pieces, on one worker and on several, the small one serially: the
// same bytes as written either way.
TEST_F(ZstdTreeTest, LargeFilesInPiecesSmallOnesSerially) {
  for (const bool strong : {false, true}) {
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(strong ? "strong, " : "unencrypted, ") + threads + " threads");
      setenv("VARKSTONE_THREADS", threads, 1);
      const Bytes archive = ZstdTree(strong);
      const unsigned long before = EntriesReadInPieces();
      ASSERT_EQ(Check(archive, "pw"), Ok);
      EXPECT_EQ(report.filesDone, 2u);
      ASSERT_EQ(Extract(archive, "pw"), Ok);
      EXPECT_TRUE(Extracted("d/big") == kBig);
      EXPECT_TRUE(Extracted("d/small") == kSmall);
      EXPECT_EQ(EntriesReadInPieces() - before, 2u) << "the big file, checked and extracted";
    }
  }
}

// --- Frames as a hostile builder could seal them -----------------------------------------

Bytes Frame(const Bytes& content, int windowLog = 0, bool checksum = true) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
  if (windowLog != 0) {
    // No content size: the frame then says its window, which the reader holds to its limit.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, windowLog);
  }
  Bytes frame(ZSTD_compressBound(content.size()) + 64);
  std::size_t made = 0;
  if (windowLog != 0) {
    // Given in two calls, so that zstd cannot size the window to the content.
    ZSTD_inBuffer input{content.data(), content.size(), 0};
    ZSTD_outBuffer output{frame.data(), frame.size(), 0};
    ZSTD_compressStream2(context, &output, &input, ZSTD_e_continue);
    ZSTD_inBuffer rest{nullptr, 0, 0};
    while (ZSTD_compressStream2(context, &output, &rest, ZSTD_e_end) != 0) {
    }
    made = output.pos;
  } else {
    made = ZSTD_compress2(context, frame.data(), frame.size(), content.data(), content.size());
  }
  ZSTD_freeCCtx(context);
  frame.resize(made);
  return frame;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

Bytes Part(const Bytes& content, std::size_t from, std::size_t to) {
  return Bytes(content.begin() + static_cast<std::ptrdiff_t>(from), content.begin() + static_cast<std::ptrdiff_t>(to));
}

// A skippable frame: zstd's own, of no content.
const Bytes kSkippable = {0x50, 0x2A, 0x4D, 0x18, 3, 0, 0, 0, 'a', 'b', 'c'};

struct StreamCase {
  const char* what;
  Bytes stream;         // sealed as it stands for a file of kSmall's size
  StatusCode expected;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.what; }

Bytes WithByteChanged(Bytes bytes, std::size_t fromEnd) {
  bytes[bytes.size() - fromEnd] ^= 0x40;
  return bytes;
}

const StreamCase kStreamCases[] = {
    {"one frame", Frame(kSmall), Ok},
    {"two frames", Joined({Frame(Part(kSmall, 0, 1000)), Frame(Part(kSmall, 1000, kSmall.size()))}), Ok},
    {"a skippable frame between", Joined({Frame(Part(kSmall, 0, 1000)), kSkippable, Frame(Part(kSmall, 1000, kSmall.size()))}),
     Ok},
    {"frames without checksums", Frame(kSmall, 0, false), Ok},
    {"a byte after the frames", Joined({Frame(kSmall), Bytes{0}}), kDamaged},
    {"a skippable frame after the content", Joined({Frame(kSmall), kSkippable}), kDamaged},
    {"more content than the record says", Frame(Joined({kSmall, Bytes{'x'}})), kDamaged},
    {"less content than the record says", Frame(Part(kSmall, 0, kSmall.size() - 1)), EndOfData},
    {"cut inside the frame", Part(Frame(kSmall), 0, Frame(kSmall).size() - 5), EndOfData},
    {"a checksum that differs", WithByteChanged(Frame(kSmall), 1), kDamaged},
    {"no zstd frame", Bytes(40, 0x33), kDamaged},
    {"a frame of zstd before 1.0", Joined({Bytes{0x27, 0xB5, 0x2F, 0xFD}, Bytes(40, 0)}), kDamaged},
    {"a window above the reader's", Frame(kSmall, 25), kDamaged},
};

class ZstdStreamTest : public ZstdTreeTest, public ::testing::WithParamInterface<StreamCase> {};

// Sealed, the stream is authenticated whatever it holds: what the reader makes of it is its
// own judgement of zstd, the check and the extraction alike, and a refused file leaves nothing.
TEST_P(ZstdStreamTest, IsReadOrRefusedWithTheInflatersStatus) {
  const StrongEntry file{"f", false, true, kSmall, 3, GetParam().stream, true};
  const Bytes archive = MakeStrongArchive({file}, "pw", FixtureStub(64));
  EXPECT_EQ(Check(archive, "pw"), GetParam().expected);
  EXPECT_EQ(Extract(archive, "pw"), GetParam().expected);
  if (GetParam().expected == Ok) {
    EXPECT_TRUE(Extracted("f") == kSmall);
  } else {
    EXPECT_EQ(report.entry, "f");
    EXPECT_TRUE(DestEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, ZstdStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return CaseName(info.param.what); });

// --- The flag where it means nothing -----------------------------------------------------

// The flags word of the record of the file named name (a version 1 catalogue's record).
std::size_t FlagsAt(const Bytes& archive, const std::string& name) {
  const std::string magic = "vent";
  for (std::size_t at = 0; at + kTreeEntryRecordSize + name.size() <= archive.size(); ++at) {
    if (std::equal(magic.begin(), magic.end(), archive.begin() + static_cast<std::ptrdiff_t>(at)) &&
        std::equal(name.begin(), name.end(), archive.begin() + static_cast<std::ptrdiff_t>(at + kTreeEntryRecordSize))) {
      return at + 6;
    }
  }
  return 0;
}

// zstd beside no compression bit, and in a DES-encrypted tree (whose key search knows
// zlib alone), is refused with the catalogue as an unknown flag, as readers before zstd
// refuse the bit wherever it stands: none of them takes frames for a zlib stream.
TEST_F(ZstdTreeTest, TheFlagWhereItMeansNothingIsAnUnknownFlag) {
  EntryOptions plain = FixtureOptions("", "");
  plain.cipherKind = 0;
  plain.compress = false;
  Bytes stored = MakeTreeArchive({{"f", false, kSmall}}, plain);
  const std::size_t flags = FlagsAt(stored, "f");
  ASSERT_NE(flags, 0u);
  stored[flags + 1] |= kTreeZstdFlag >> 8;
  const std::size_t catalogueStart = stored.size() - kTreeTrailerSize -
                                     static_cast<std::size_t>(LittleEndianReader(stored.data() + stored.size() - kTreeTrailerSize).U64());
  ResealCatalogueCrc(stored, catalogueStart);

  EntryOptions des = FixtureOptions("", "pw");
  des.zstd = true;
  const Bytes desTree = MakeTreeArchive({{"f", false, kSmall}}, des);

  // A flag no reader knows (bit 13) meets the same refusal: the one older readers give bit 14.
  EntryOptions zlib = FixtureOptions("", "");
  zlib.cipherKind = 0;
  Bytes unknown = MakeTreeArchive({{"f", false, kSmall}}, zlib);
  unknown[FlagsAt(unknown, "f") + 1] |= 0x20;
  ResealCatalogueCrc(unknown, unknown.size() - kTreeTrailerSize -
                                  static_cast<std::size_t>(LittleEndianReader(unknown.data() + unknown.size() - kTreeTrailerSize).U64()));

  for (const Bytes* archive : {&std::as_const(stored), &desTree, &std::as_const(unknown)}) {
    EXPECT_EQ(Check(*archive, "pw"), BadArchive);
    EXPECT_NE(report.problem.find("unknown flags"), std::string::npos) << report.problem;
    EXPECT_TRUE(DestEmpty());
  }
}

}  // namespace

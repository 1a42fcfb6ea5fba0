// The checks of an archive of many entries: a good tree passes whole, and each hostile
// catalogue, made by hand, is refused with the status and the reason it deserves.
#include "archive/tree_catalogue_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "archive/records.h"
#include "archive/walk.h"
#include "tests/support/fixture_archive.h"
#include "tools/catalogue_writer.h"

namespace {

struct PlannedEntry {
  std::string name;
  bool directory = false;
  Bytes payload;  // written as it is, whatever the flags say
  std::uint16_t mode = 0644;
};

// An archive image: the stub, the payloads in the order given, the catalogue, the trailer.
struct TreeImage {
  Bytes bytes;
  std::uint64_t catalogueStart = 0;
  // Has one offset per entry, directories included, in the order of the entries. The offsets come
  // from the original name lengths, so editing a record's nameLength does not move them.
  std::vector<std::size_t> records;  // where each record begins in bytes
};

TreeImage BuildTree(const std::vector<PlannedEntry>& entries, std::uint8_t cipherKind = 0) {
  TreeImage image;
  image.bytes = FixtureStub(64);
  CatalogueWriter writer(cipherKind, 40);
  for (const PlannedEntry& entry : entries) {
    if (entry.directory) {
      writer.AddDirectory(entry.name, 0755, {1700000000, 5});
      continue;
    }
    writer.AddFile(entry.name, false, entry.mode, {1700000000, 0}, static_cast<std::uint32_t>(entry.payload.size()),
                   {image.bytes.size(), entry.payload.size(), 0});
    image.bytes.insert(image.bytes.end(), entry.payload.begin(), entry.payload.end());
  }
  image.catalogueStart = image.bytes.size();
  const Bytes tail = writer.Finish(image.catalogueStart);
  image.bytes.insert(image.bytes.end(), tail.begin(), tail.end());
  std::size_t at = image.catalogueStart + kCatalogueHeaderSize;
  for (const PlannedEntry& entry : entries) {
    image.records.push_back(at);
    at += kTreeEntryRecordSize + entry.name.size();
  }
  return image;
}

// Puts the CRC right again, as anyone forging a catalogue would.
void Reseal(TreeImage& image) {
  std::uint8_t* header = image.bytes.data() + image.catalogueStart;
  CatalogueHeader decoded = DecodeCatalogueHeader(header);
  // The sum runs over the checked part of the header and then over recordsSize bytes, as the
  // header now states them. A header edited to claim one byte more therefore takes the first byte
  // of the trailer into its CRC, and the sum still holds.
  decoded.crc = CatalogueCrc(CatalogueCrc(0, header, kCatalogueHeaderCheckedSize), header + kCatalogueHeaderSize,
                             decoded.recordsSize);
  EncodeCatalogueHeader(decoded, header);
}

// Rewrites the fixed part of a record in place and leaves the name bytes alone. Because the CRC is
// put right afterwards, the refusal has to come from the check of the edited field and not from
// the checksum.
void EditRecord(TreeImage& image, std::size_t index, const std::function<void(TreeEntry&)>& edit) {
  std::uint8_t* record = image.bytes.data() + image.records[index];
  TreeEntry entry = DecodeTreeEntry(record);
  edit(entry);
  EncodeTreeEntry(entry, record);
  Reseal(image);
}

void EditHeader(TreeImage& image, const std::function<void(CatalogueHeader&)>& edit) {
  std::uint8_t* header = image.bytes.data() + image.catalogueStart;
  CatalogueHeader decoded = DecodeCatalogueHeader(header);
  edit(decoded);
  // The edited header must be in place before Reseal, which reads it back to compute the CRC over
  // it.
  EncodeCatalogueHeader(decoded, header);
  Reseal(image);
}

struct Checked {
  StatusCode status = Ok;
  std::string problem;
  std::vector<std::string> names;
  std::vector<std::uint64_t> payloadStarts;
  std::vector<std::uint64_t> contentSizes;
};

// The reader's pass over the catalogue, on the last bytes of a file of fileLength bytes
// (tail starts at fileLength - tail.size()).
Checked CheckTail(const Bytes& tail, std::uint64_t fileLength) {
  Checked result;
  CatalogueCheck check;
  const std::uint64_t tailStart = fileLength - tail.size();
  const TreeTrailer trailer = DecodeTreeTrailer(tail.data() + tail.size() - kTreeTrailerSize);
  const std::uint8_t zeros[kCatalogueHeaderSize] = {};
  const std::uint64_t headerAt = fileLength - kTreeTrailerSize - trailer.catalogueSize;
  const bool headerInTail = trailer.catalogueSize <= tail.size() - kTreeTrailerSize;
  result.status = check.Begin(trailer, fileLength, headerInTail ? tail.data() + (headerAt - tailStart) : zeros);
  std::uint64_t at = headerAt + kCatalogueHeaderSize - tailStart;
  while (result.status == Ok && !check.AtEnd()) {
    std::uint16_t nameLength = 0;
    result.status = check.RoomForRecord();
    if (result.status == Ok) result.status = check.NameLengthOf(tail.data() + at, nameLength);
    if (result.status != Ok) break;
    const std::size_t recordSize = static_cast<std::size_t>(check.RecordSize());
    const std::string name(reinterpret_cast<const char*>(tail.data() + at + recordSize), nameLength);
    const std::string extra(reinterpret_cast<const char*>(tail.data() + at + recordSize + nameLength),
                            check.ExtraLength());
    result.status = check.Next(tail.data() + at, name, extra);
    result.names.push_back(name);
    result.payloadStarts.push_back(check.payloadStart());
    result.contentSizes.push_back(check.entry().contentSize);
    at += recordSize + nameLength + extra.size();
  }
  if (result.status == Ok) result.status = check.Finish();
  result.problem = check.problem();
  return result;
}

// Here the tail is the entire file, so offsets in the tail and in the file are the same.
Checked CheckImage(const TreeImage& image) { return CheckTail(image.bytes, image.bytes.size()); }

std::vector<PlannedEntry> GoodTree() {
  return {{"docs", true, {}},
          {"docs/a.txt", false, Bytes{'h', 'e', 'l', 'l', 'o'}},
          {"docs/empty", true, {}},
          {"docs/sub", true, {}},
          {"docs/sub/run", false, Bytes(300, 'x'), 0755},
          {"setup.sh", false, Bytes{'e', 'c', 'h', 'o', ' ', 'h', 'i', '\n'}, 0755}};
}

TEST(TreeCatalogueCheckTest, GoodTreePassesWithEveryEntryInOrder) {
  const TreeImage image = BuildTree(GoodTree());
  const Checked checked = CheckImage(image);
  ASSERT_EQ(checked.status, Ok) << checked.problem;
  EXPECT_EQ(checked.names, (std::vector<std::string>{"docs", "docs/a.txt", "docs/empty", "docs/sub", "docs/sub/run",
                                                    "setup.sh"}));
  // The stub ends at 64, the 5 bytes of docs/a.txt end at 69, and the 300 of docs/sub/run end at
  // 369. The indexes skip the directories, which have a place in the list but no payload.
  EXPECT_EQ(checked.payloadStarts[1], 64u);
  EXPECT_EQ(checked.payloadStarts[4], 69u);
  EXPECT_EQ(checked.payloadStarts[5], 369u);
}

TEST(TreeCatalogueCheckTest, BaseLayoutReaderFindsNoArchive) {
  ScratchDirectory scratch;
  WriteFileBytes(scratch.File("tree.run"), BuildTree(GoodTree()).bytes);
  ModuleFileOverride module(scratch.File("tree.run"));
  // The visitor accepts whatever it is given, so the BadArchive below comes from the walk and not
  // from a refused entry.
  const auto visitor = [](win::HFILE, const EntryHeader&, const char*, void*) -> StatusCode { return Ok; };
  EXPECT_EQ(WalkArchive(visitor, nullptr), BadArchive);
}

TEST(TreeCatalogueCheckTest, PositionsBeyondFourGibibytes) {
  // Files far into an archive of 6 GiB: only the catalogue's bytes are at hand, the
  // rest of the file stands in by its length.
  constexpr std::uint64_t kGiB = 1ull << 30;
  CatalogueWriter writer(0, 0);
  writer.AddDirectory("big", 0755, {});
  // 0xFFFFFFFF is the largest size that fits in 32 bits. Two such files push the start of the
  // second, and that of the catalogue, past what 32 bits can hold.
  writer.AddFile("big/one", false, 0644, {}, 0xFFFFFFFFu, {kGiB, 0xFFFFFFFFu, 0});
  writer.AddFile("big/two", false, 0644, {}, 0xFFFFFFFFu, {kGiB + 0xFFFFFFFFu, 0xFFFFFFFFu, 0});
  const std::uint64_t catalogueStart = kGiB + 2 * 0xFFFFFFFFull;
  const Bytes tail = writer.Finish(catalogueStart);
  // The length passed is that of the imagined file, so CheckTail places the tail at catalogueStart
  // although only the catalogue's bytes exist in memory.
  const Checked checked = CheckTail(tail, catalogueStart + tail.size());
  ASSERT_EQ(checked.status, Ok) << checked.problem;
  // That is 1073741824 + 4294967295 = 5368709119. A position cut to 32 bits would come out as
  // 1073741823.
  EXPECT_EQ(checked.payloadStarts[2], kGiB + 0xFFFFFFFFull);
}

// Content around 4 GiB in one payload, each size taken whole: the payloads stand in by
// their places, the file by its length. A reader that held content to 32 bits refused
// all but the first; one that cut it would read 0 or 1 byte of the others.
struct LargeContentCase {
  std::string what;
  bool compressed = false;
  std::uint64_t fileSize = 0;
  std::uint64_t payloadSize = 0;
  std::vector<DataRange> ranges;  // a sparse file's
  std::uint64_t content = 0;      // what the check makes of it
};

void PrintTo(const LargeContentCase& c, std::ostream* out) { *out << c.what; }

class LargeContentTest : public ::testing::TestWithParam<LargeContentCase> {};

TEST_P(LargeContentTest, IsTakenWhole) {
  const LargeContentCase& c = GetParam();
  constexpr std::uint64_t kStubSize = 1u << 20;
  CatalogueWriter writer(0, 0);
  writer.AddFile("big", c.compressed, 0644, {}, c.fileSize, {kStubSize, c.payloadSize, 0},
                 c.ranges.empty() ? nullptr : &c.ranges);
  const std::uint64_t catalogueStart = kStubSize + c.payloadSize;
  const Bytes tail = writer.Finish(catalogueStart);
  EXPECT_EQ(DecodeCatalogueHeader(tail.data()).version, c.fileSize > UINT32_MAX ? kTreeLinksVersion : kTreeVersion);
  const Checked checked = CheckTail(tail, catalogueStart + tail.size());
  ASSERT_EQ(checked.status, Ok) << checked.problem;
  EXPECT_EQ(checked.contentSizes[0], c.content);
}

constexpr std::uint64_t kFourGiB = 1ull << 32;

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargeContentTest,
    ::testing::Values(LargeContentCase{"stored, a byte short of 4 GiB", false, kFourGiB - 1, kFourGiB - 1, {}, kFourGiB - 1},
                      LargeContentCase{"stored, 4 GiB", false, kFourGiB, kFourGiB, {}, kFourGiB},
                      LargeContentCase{"stored, a byte past 4 GiB", false, kFourGiB + 1, kFourGiB + 1, {}, kFourGiB + 1},
                      LargeContentCase{"compressed, a byte past 4 GiB", true, kFourGiB + 1, 4u << 20, {}, kFourGiB + 1},
                      LargeContentCase{"sparse, data of 4 GiB and a byte",
                                       false,
                                       3 * kFourGiB,
                                       kFourGiB + 1,
                                       {{4096, kFourGiB - 4096}, {2 * kFourGiB, 4097}},
                                       kFourGiB + 1}),
    [](const auto& info) { return CaseName(info.param.what); });

struct HostileCase {
  std::string what;
  std::vector<PlannedEntry> entries;
  std::function<void(TreeImage&)> spoil;  // after the image is built; may be empty
  StatusCode status;
  std::string reason;  // a part of the problem's text
  std::uint8_t cipherKind = 0;
};

// GoogleTest finds this by argument type and prints the case's description instead of the raw
// bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.what; }

class HostileCatalogueTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCatalogueTest, IsRefusedWithItsReason) {
  const HostileCase& c = GetParam();
  TreeImage image = BuildTree(c.entries, c.cipherKind);
  if (c.spoil) c.spoil(image);
  const Checked checked = CheckImage(image);
  EXPECT_EQ(checked.status, c.status) << checked.problem;
  // Many cases share BadArchive, so the text is what proves that the intended check refused the
  // archive and not an earlier one.
  EXPECT_NE(checked.problem.find(c.reason), std::string::npos) << checked.problem;
}

// With the 64-byte stub, a single file of this payload occupies offsets 64 to 68, and the
// catalogue starts at 69.
const Bytes kFive{'1', '2', '3', '4', '5'};

// For cases where the entries themselves are the offence and the image is left as built, with a
// correct CRC.
void Nothing(TreeImage&) {}

// Edits are made so that one rule is broken at a time. payloadDistance counts backwards: with two
// files of 5 bytes the second starts at 69, and adding 2 moves it to 67, inside the first, which
// ends at 69.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, HostileCatalogueTest,
    ::testing::Values(
        HostileCase{"a parent component", {{"x", true, {}}, {"x/../../evil", false, kFive}}, Nothing, CreateFailed,
                    "x/../../evil: the name has a \"..\" component"},
        HostileCase{"an absolute name", {{"/etc/evil", false, kFive}}, Nothing, CreateFailed, "starts with a slash"},
        HostileCase{"a drive", {{"C:evil", false, kFive}}, Nothing, CreateFailed, "drive"},
        HostileCase{"a file and then a directory of its name", {{"a", false, kFive}, {"a", true, {}}}, Nothing, BadArchive,
                    "a: a file and a directory share the name"},
        HostileCase{"a name twice", {{"a", false, kFive}, {"a", false, kFive}}, Nothing, BadArchive, "appears twice"},
        HostileCase{"out of order", {{"b", false, kFive}, {"a", false, kFive}}, Nothing, BadArchive, "out of order"},
        HostileCase{"a file where a directory must be", {{"a", false, kFive}, {"a/b", false, kFive}}, Nothing,
                    BadArchive, "a/b: its directory is not an entry before it"},
        HostileCase{"a directory never listed", {{"x/y", false, kFive}}, Nothing, BadArchive, "its directory is not"},
        HostileCase{"a payload before the file's start", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.payloadDistance = 1ull << 40; }); },
                    BadArchive, "its payload lies outside the archive"},
        HostileCase{"a payload running into the catalogue", {{"a", false, kFive}},
                    [](TreeImage& i) {
                      // Six bytes from offset 64 end at 70, one past the catalogue's start at 69.
                      // The payload size, file size and total all change together, so they still
                      // agree and only the position is wrong.
                      EditRecord(i, 0, [](TreeEntry& e) {
                        e.payloadSize = 6;
                        e.fileSize = 6;
                      });
                      EditHeader(i, [](CatalogueHeader& h) { h.totalSize = 6; });
                    },
                    BadArchive, "outside the archive"},
        HostileCase{"an index running into the catalogue", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.pieceIndexSize = 1; }); }, BadArchive,
                    "outside the archive"},
        HostileCase{"payloads that overlap", {{"a", false, kFive}, {"b", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 1, [](TreeEntry& e) { e.payloadDistance += 2; }); }, BadArchive,
                    "b: its payload overlaps the one before"},
        HostileCase{"a count above the entries", {{"a", false, kFive}},
                    [](TreeImage& i) { EditHeader(i, [](CatalogueHeader& h) { h.entryCount = 2; }); }, BadArchive,
                    "counts 2 entries and holds 1"},
        HostileCase{"a count below the entries", {{"a", false, kFive}, {"b", false, kFive}},
                    [](TreeImage& i) { EditHeader(i, [](CatalogueHeader& h) { h.entryCount = 1; }); }, BadArchive,
                    "more entries than the catalogue counts"},
        HostileCase{"a total that disagrees", {{"a", false, kFive}},
                    [](TreeImage& i) { EditHeader(i, [](CatalogueHeader& h) { h.totalSize = 4; }); }, BadArchive,
                    "do not add up"},
        HostileCase{"set-user bit", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.mode = 04755; }); }, BadArchive,
                    "beyond the permission bits"},
        HostileCase{"a directory with content", {{"d", true, {}}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.payloadSize = 1; }); }, BadArchive,
                    "a directory with content"},
        HostileCase{"an unknown kind", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.kind = 3; }); }, BadArchive,
                    "unknown kind"},
        HostileCase{"unknown flags", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.flags = 1; }); }, BadArchive,
                    "unknown flags"},
        HostileCase{"a time out of range", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.modifiedNanoseconds = 1000000000; }); },
                    BadArchive, "time out of range"},
        HostileCase{"a stored payload of another size", {{"a", false, kFive}},
                    [](TreeImage& i) {
                      // The payload keeps its 5 stored bytes while the file claims 4. The total is
                      // lowered to 4 as well, or the sum would disagree too.
                      EditRecord(i, 0, [](TreeEntry& e) { e.fileSize = 4; });
                      EditHeader(i, [](CatalogueHeader& h) { h.totalSize = 4; });
                    },
                    BadArchive, "not the file's size"},
        HostileCase{"an encrypted payload in part of a block", {{"a", false, Bytes(283, 1)}}, Nothing, BadArchive,
                    "not whole blocks", 2},
        HostileCase{"an encrypted payload too short for its check", {{"a", false, Bytes(8, 1)}}, Nothing, BadArchive,
                    "not whole blocks", 2},
        HostileCase{"an archive of directories only, encrypted", {{"d", true, {}}}, Nothing, BadArchive,
                    "without files is encrypted", 2},
        HostileCase{"a damaged name that spells a way out",
                    {{"docs", true, {}}, {"docs/a.txt", false, kFive}},
                    [](TreeImage& i) { std::memcpy(&i.bytes[i.records[1] + kTreeEntryRecordSize], "../../x.tx", 10); },
                    BadArchive, "CRC-32 differs"},
        HostileCase{"a damaged record magic", {{"a", false, kFive}},
                    [](TreeImage& i) { i.bytes[i.records[0]] ^= 1; }, BadArchive, "entry 1 is damaged"},
        HostileCase{"a name of 2000 bytes", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.nameLength = 2000; }); }, BadArchive,
                    "a name of 2000 bytes"},
        HostileCase{"a name running past the records", {{"a", false, kFive}},
                    [](TreeImage& i) { EditRecord(i, 0, [](TreeEntry& e) { e.nameLength = 2; }); }, BadArchive,
                    "runs past the catalogue's end"},
        HostileCase{"records that do not fill the catalogue", {{"a", false, kFive}},
                    [](TreeImage& i) { EditHeader(i, [](CatalogueHeader& h) { h.recordsSize += 1; }); }, BadArchive,
                    "do not fill it"},
        HostileCase{"no entry at all", {}, Nothing, BadArchive, "holds no entry"},
        HostileCase{"a catalogue larger than the file", {{"a", false, kFive}},
                    [](TreeImage& i) {
                      TreeTrailer t = DecodeTreeTrailer(i.bytes.data() + i.bytes.size() - kTreeTrailerSize);
                      // A catalogue as long as the whole file leaves no room for the trailer
                      // behind it, so its header would start before offset 0. No Reseal is needed,
                      // since that CRC does not cover the trailer.
                      t.catalogueSize = i.bytes.size();
                      EncodeTreeTrailer(t, i.bytes.data() + i.bytes.size() - kTreeTrailerSize);
                    },
                    BadArchive, "does not lie in the file"},
        HostileCase{"a later trailer version", {{"a", false, kFive}},
                    [](TreeImage& i) { i.bytes[i.bytes.size() - 4] = 2; }, BadArchive, "not one of an archive"},
        HostileCase{"a damaged catalogue header", {{"a", false, kFive}},
                    [](TreeImage& i) { EditHeader(i, [](CatalogueHeader& h) { h.reserved36 = 1; }); }, BadArchive,
                    "header is damaged"}),
    kPrintedCaseName);

// The counterpart of the damaged name in the table above. There the CRC no longer matches and the
// answer is BadArchive; here it does, so the name itself is judged and the answer is CreateFailed.
TEST(TreeCatalogueCheckTest, ForgedNameWithRightCrcIsRefusedAsUncreatable) {
  TreeImage image = BuildTree({{"docs", true, {}}, {"docs/a.txt", false, kFive}});
  // The new name has 10 bytes, just like "docs/a.txt", so nameLength and the position of whatever
  // follows stay right.
  std::memcpy(&image.bytes[image.records[1] + kTreeEntryRecordSize], "../../x.tx", 10);
  Reseal(image);
  const Checked checked = CheckImage(image);
  EXPECT_EQ(checked.status, CreateFailed) << checked.problem;
}

// Version 2: links, hard links, files with holes and of 4 GiB or more.
struct PlannedLinkEntry {
  std::string name;
  char kind = 'f';  // f a file, d a directory, l a symbolic link, h a hard link
  Bytes payload{};  // a file's, stored as it is
  std::string target{};  // a symbolic link's
  std::uint32_t linked = 0;  // a hard link's entry
  std::vector<DataRange> ranges{};  // a sparse file's; its size is fileSize
  std::uint64_t fileSize = 0;     // a sparse file's
};

TreeImage BuildLinkTree(const std::vector<PlannedLinkEntry>& entries) {
  TreeImage image;
  image.bytes = FixtureStub(64);
  CatalogueWriter writer(0, 0);
  for (const PlannedLinkEntry& entry : entries) {
    switch (entry.kind) {
      case 'd': writer.AddDirectory(entry.name, 0755, {1700000000, 5}); break;
      case 'l': writer.AddSymbolicLink(entry.name, entry.target, {1700000000, 7}); break;
      case 'h':
        writer.MarkLinkedLater(entry.linked);
        writer.AddHardLink(entry.name, entry.linked, {});
        break;
      default:
        writer.AddFile(entry.name, false, 0644, {}, entry.ranges.empty() ? entry.payload.size() : entry.fileSize,
                       {image.bytes.size(), entry.payload.size(), 0}, entry.ranges.empty() ? nullptr : &entry.ranges);
        image.bytes.insert(image.bytes.end(), entry.payload.begin(), entry.payload.end());
    }
  }
  image.catalogueStart = image.bytes.size();
  const Bytes tail = writer.Finish(image.catalogueStart);
  image.bytes.insert(image.bytes.end(), tail.begin(), tail.end());
  std::size_t at = image.catalogueStart + kCatalogueHeaderSize;
  for (const PlannedLinkEntry& entry : entries) {
    image.records.push_back(at);
    const std::size_t extra = entry.kind == 'l' ? entry.target.size() : entry.ranges.size() * kDataMapPairSize;
    at += kTreeEntryRecordSizeV2 + entry.name.size() + extra;
  }
  return image;
}

void EditLinkRecord(TreeImage& image, std::size_t index, const std::function<void(TreeEntry&)>& edit) {
  std::uint8_t* record = image.bytes.data() + image.records[index];
  TreeEntry entry = DecodeTreeEntry(record, kTreeLinksVersion);
  edit(entry);
  EncodeTreeEntry(entry, record, kTreeLinksVersion);
  Reseal(image);
}

std::vector<PlannedLinkEntry> GoodLinkTree() {
  constexpr std::uint64_t kFiveGiB = 5ull << 30;
  return {{"d", 'd'},
          {"d/a", 'f', kFive},
          {"d/abs", 'l', {}, "/etc/passwd"},
          {"d/b", 'h', {}, {}, 1},
          {"d/big", 'f', Bytes(6, 'z'), {}, 0, {{4096, 2}, {kFiveGiB - 4, 4}}, kFiveGiB},
          {"d/up", 'l', {}, "../../.."},
          {"e", 'h', {}, {}, 1}};
}

TEST(TreeLinksCatalogueTest, AVersion2CatalogueOfEveryKindPasses) {
  const TreeImage image = BuildLinkTree(GoodLinkTree());
  const std::uint8_t* header = image.bytes.data() + image.catalogueStart;
  EXPECT_EQ(DecodeCatalogueHeader(header).version, kTreeLinksVersion);
  EXPECT_EQ(DecodeCatalogueHeader(header).totalSize, 5u + (5ull << 30)) << "a hard link counts nothing";
  const Checked checked = CheckImage(image);
  ASSERT_EQ(checked.status, Ok) << checked.problem;
  EXPECT_EQ(checked.names.size(), 7u);
  EXPECT_EQ(checked.contentSizes[4], 6u) << "a sparse file's content is its data ranges";
  // A tree of none of these stays version 1, as every earlier reader knows it.
  EXPECT_EQ(DecodeCatalogueHeader(BuildTree(GoodTree()).bytes.data() + BuildTree(GoodTree()).catalogueStart).version,
            kTreeVersion);
}

// Owners are recorded in version 2 only, and make a catalogue version 2 only when they
// are not the builder's own.
TEST(TreeLinksCatalogueTest, AForeignOwnerMakesVersion2) {
  for (const std::uint32_t user : {0u, 4242u}) {
    CatalogueWriter writer(0, 0);
    writer.AddDirectory("d", 0755, {});
    writer.OwnedBy(user, 7, 0, 7);
    const Bytes tail = writer.Finish(100);
    EXPECT_EQ(DecodeCatalogueHeader(tail.data()).version, user == 0 ? kTreeVersion : kTreeLinksVersion);
    const Checked checked = CheckTail(tail, 100 + tail.size());
    ASSERT_EQ(checked.status, Ok) << checked.problem;
  }
}

struct HostileLinkCase {
  std::string what;
  std::vector<PlannedLinkEntry> entries;
  std::function<void(TreeImage&)> spoil;
  StatusCode status;
  std::string reason;
};

void PrintTo(const HostileLinkCase& c, std::ostream* out) { *out << c.what; }

class HostileLinkCatalogueTest : public ::testing::TestWithParam<HostileLinkCase> {};

TEST_P(HostileLinkCatalogueTest, IsRefusedWithItsReason) {
  const HostileLinkCase& c = GetParam();
  TreeImage image = BuildLinkTree(c.entries);
  if (c.spoil) c.spoil(image);
  const Checked checked = CheckImage(image);
  EXPECT_EQ(checked.status, c.status) << checked.problem;
  EXPECT_NE(checked.problem.find(c.reason), std::string::npos) << checked.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, HostileLinkCatalogueTest,
    ::testing::Values(
        HostileLinkCase{"an entry below a link the archive makes",
                        {{"l", 'l', {}, "/etc"}, {"l/passwd", 'f', kFive}}, Nothing, BadArchive,
                        "l/passwd: its directory is not an entry before it"},
        HostileLinkCase{"a directory of a link's name", {{"l", 'l', {}, "/tmp"}, {"l", 'd'}}, Nothing, BadArchive,
                        "share the name"},
        HostileLinkCase{"a link named ..", {{"..", 'l', {}, "x"}}, Nothing, CreateFailed, "\"..\" component"},
        HostileLinkCase{"a link below ..", {{"d", 'd'}, {"d/../l", 'l', {}, "/"}}, Nothing, CreateFailed,
                        "\"..\" component"},
        HostileLinkCase{"a link with content", {{"l", 'l', {}, "x"}},
                        [](TreeImage& i) { EditLinkRecord(i, 0, [](TreeEntry& e) { e.payloadSize = 1; }); },
                        BadArchive, "a link with content"},
        HostileLinkCase{"a link with a mode", {{"l", 'l', {}, "x"}},
                        [](TreeImage& i) { EditLinkRecord(i, 0, [](TreeEntry& e) { e.mode = 0644; }); }, BadArchive,
                        "a link with a mode"},
        HostileLinkCase{"a target with a zero byte", {{"l", 'l', {}, std::string("a\0b", 3)}}, Nothing, BadArchive,
                        "without a target"},
        HostileLinkCase{"a hard link to itself", {{"a", 'f', kFive}, {"h", 'h', {}, {}, 0}},
                        [](TreeImage& i) { EditLinkRecord(i, 1, [](TreeEntry& e) { e.linkedEntry = 1; }); },
                        BadArchive, "a hard link to no file before it"},
        HostileLinkCase{"a hard link to a directory", {{"d", 'd'}, {"d/a", 'f', kFive}, {"d/h", 'h', {}, {}, 1}},
                        [](TreeImage& i) { EditLinkRecord(i, 2, [](TreeEntry& e) { e.linkedEntry = 0; }); },
                        BadArchive, "a hard link to no file before it"},
        HostileLinkCase{"a hard link to a file not marked", {{"a", 'f', kFive}, {"h", 'h', {}, {}, 0}},
                        [](TreeImage& i) {
                          EditLinkRecord(i, 0, [](TreeEntry& e) {
                            e.flags = 0;
                            e.linkedEntry = 0;
                          });
                        },
                        BadArchive, "a hard link to no file before it"},
        HostileLinkCase{"more hard links than the file counts", {{"a", 'f', kFive}, {"h", 'h', {}, {}, 0}},
                        [](TreeImage& i) { EditLinkRecord(i, 0, [](TreeEntry& e) { e.linkedEntry = 0; }); }, BadArchive,
                        "a link number on what is no link"},
        HostileLinkCase{"fewer hard links than the file counts", {{"a", 'f', kFive}, {"h", 'h', {}, {}, 0}},
                        [](TreeImage& i) { EditLinkRecord(i, 0, [](TreeEntry& e) { e.linkedEntry = 2; }); }, BadArchive,
                        "counts more further names than hard links name it"},
        HostileLinkCase{"a second hard link beyond the count",
                        {{"a", 'f', kFive}, {"h", 'h', {}, {}, 0}, {"i", 'h', {}, {}, 0}},
                        [](TreeImage& i) { EditLinkRecord(i, 0, [](TreeEntry& e) { e.linkedEntry = 1; }); }, BadArchive,
                        "i: a hard link to no file before it"},
        HostileLinkCase{"a data map out of order",
                        {{"s", 'f', Bytes(4, 'z'), {}, 0, {{100, 2}, {50, 2}}, 200}}, Nothing, BadArchive,
                        "a data map out of order or beyond the file"},
        HostileLinkCase{"a data map beyond the file", {{"s", 'f', Bytes(4, 'z'), {}, 0, {{0, 2}, {10, 2}}, 11}},
                        Nothing, BadArchive, "a data map out of order or beyond the file"},
        HostileLinkCase{"data ranges that touch", {{"s", 'f', Bytes(4, 'z'), {}, 0, {{0, 2}, {2, 2}}, 11}}, Nothing,
                        BadArchive, "a data map out of order or beyond the file"},
        HostileLinkCase{"a sticky file", {{"l", 'l', {}, "x"}, {"a", 'f', kFive}},
                        [](TreeImage& i) { EditLinkRecord(i, 1, [](TreeEntry& e) { e.mode = 01644; }); }, BadArchive,
                        "beyond the permission bits"},
        HostileLinkCase{"a stored payload far short of its 4 GiB", {{"a", 'f', kFive}, {"l", 'l', {}, "x"}},
                        [](TreeImage& i) {
                          EditLinkRecord(i, 0, [](TreeEntry& e) { e.fileSize = 1ull << 32; });
                          EditHeader(i, [](CatalogueHeader& h) { h.totalSize = 1ull << 32; });
                        },
                        BadArchive, "its stored payload is not the file's size"},
        HostileLinkCase{"a reserved field set", {{"l", 'l', {}, "x"}},
                        [](TreeImage& i) { EditLinkRecord(i, 0, [](TreeEntry& e) { e.reserved68 = 1; }); }, BadArchive,
                        "a reserved field is not 0"},
        HostileLinkCase{"a link number on a file", {{"l", 'l', {}, "x"}, {"m", 'f', kFive}},
                        [](TreeImage& i) { EditLinkRecord(i, 1, [](TreeEntry& e) { e.linkedEntry = 1; }); }, BadArchive,
                        "a link number on what is no link"},
        HostileLinkCase{"a damaged target", {{"l", 'l', {}, "safe"}},
                        [](TreeImage& i) { std::memcpy(&i.bytes[i.records[0] + kTreeEntryRecordSizeV2 + 1], "/", 1); },
                        BadArchive, "CRC-32 differs"}),
    kPrintedCaseName);

}  // namespace

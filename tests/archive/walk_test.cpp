// Finding the archive at the end of the program's file and visiting its entry.
#include "archive/walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/kernel/faults.h"
#include "platform/kernel/files.h"
#include "tests/support/fixture_archive.h"

namespace {

// What the visitor saw, and what it answers.
struct Visit {
  int calls = 0;
  EntryHeader header;
  std::string name;
  // No real file position is negative, so -1 means that the visitor never ran.
  win::LONG position = -1;
  StatusCode answer = Ok;
};

// The callback that most tests hand to WalkArchive, with a Visit as its context. It copies the
// header and the name, so the test can look at them after the walk has returned.
StatusCode RecordVisit(win::HFILE file, const EntryHeader& header, const char* name, void* context) {
  auto& visit = *static_cast<Visit*>(context);
  ++visit.calls;
  visit.header = header;
  visit.name = name;
  // Seeking by 0 from the current position reports where the file stands without moving it.
  visit.position = win::_llseek(file, 0, win::FILE_CURRENT);
  return visit.answer;
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override { win::faults::Reset(); }
  // Runs after each test of this fixture and of those derived from it, so the failing walks are
  // checked for a leaked handle too.
  void TearDown() override { EXPECT_EQ(win::faults::OpenFiles(), 0) << "the walk left its file open"; }

  // Puts the bytes in a scratch file and names it as the program's own file, which is where
  // WalkArchive looks. The override is a local object, so it is in place for the whole walk.
  StatusCode WalkBytes(const Bytes& bytes, Visit& visit) {
    WriteFileBytes(scratch.File("stub.exe"), bytes);
    ModuleFileOverride module(scratch.File("stub.exe"));
    return WalkArchive(RecordVisit, &visit);
  }
  ScratchDirectory scratch;
};

TEST_F(WalkTest, VisitsEntryOfExampleLayoutAtPayload) {
  // An image of 24,512 bytes and a payload of 906,616: the name at 0x5FE5, the
  // payload at 0x5FEF, the record at 0xE3567, the trailer at 0xE357B.
  RawArchive raw;
  raw.stub = FixtureStub(24512);
  // The name length of 10 counts the zero byte after the nine letters of "setup.exe".
  raw.header = MakeEntryHeader(40, 0x8002, 982578, 10);
  raw.payload = Bytes(906616, 0xC3);
  const Bytes bytes = raw.Assemble();
  // Stub 24512, header 37, name 10, payload 906616, record 20 and trailer 8 add up to 931203.
  ASSERT_EQ(bytes.size(), 931203u);

  Visit visit;
  EXPECT_EQ(WalkBytes(bytes, visit), Ok);
  EXPECT_EQ(visit.calls, 1);
  EXPECT_EQ(visit.name, "setup.exe");
  EXPECT_EQ(visit.header.fileSize, 982578u);
  // The visitor is called with the file at the payload's first byte, 24512 + 37 + 10 = 24559, so
  // it can start reading without a seek.
  EXPECT_EQ(visit.position, 0x5FEF);
}

TEST_F(WalkTest, VisitorStatusBecomesWalkStatus) {
  Visit visit;
  // An arbitrary number, to show that the walk hands the visitor's answer on unchanged.
  visit.answer = 4242;
  EXPECT_EQ(WalkBytes(RawArchive().Assemble(), visit), 4242);
  EXPECT_EQ(visit.calls, 1);
}

TEST_F(WalkTest, NoFileIsNoArchive) {
  ModuleFileOverride module(scratch.File("missing.exe"));
  Visit visit;
  // A file that cannot be opened is BadArchive, unlike an empty one, which opens and then gives
  // EndOfData in the table below.
  EXPECT_EQ(WalkArchive(RecordVisit, &visit), BadArchive);
  EXPECT_EQ(visit.calls, 0);
}

struct BadArchiveCase {
  const char* what;
  // A function rather than finished bytes, so each archive is built only when its own test runs.
  std::function<Bytes()> make;
  StatusCode expected;
};

// Changes the parts before they are put together, on a copy, so the rest of the archive stays well
// formed and the status can be traced to the one change.
Bytes Corrupt(RawArchive raw, const std::function<void(RawArchive&)>& change) {
  change(raw);
  return raw.Assemble();
}

// The index is not checked: it must be below the size of the bytes.
Bytes Overwrite(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// A well-formed entry behind the record, the trailer after it pointing back at the
// record, whose entryOffset is as given.
Bytes WithEntryBehindTheRecord(std::int32_t entryOffset) {
  RawArchive raw;
  raw.computeEntryOffset = false;
  raw.record.entryOffset = entryOffset;
  Bytes bytes = raw.Assemble();
  // The trailer is cut off here and a new one is added at the end, which gives stub, first entry,
  // record, second entry, trailer.
  bytes.resize(bytes.size() - kTrailerSize);
  RawArchive behind;
  const Bytes whole = behind.Assemble();
  // Takes only the header, name and payload of a second archive, without its stub, record and
  // trailer.
  const Bytes entry(whole.begin() + static_cast<long>(behind.HeaderPosition()),
                    whole.end() - kRecordSize - kTrailerSize);
  bytes.insert(bytes.end(), entry.begin(), entry.end());
  ArchiveTrailer trailer = MakeArchiveTrailer();
  // The offset counts from the trailer's own start, so it goes back over the second entry and then
  // the record.
  trailer.recordOffset = -static_cast<std::int32_t>(kRecordSize + entry.size());
  std::uint8_t encoded[kTrailerSize];
  EncodeTrailer(trailer, encoded);
  bytes.insert(bytes.end(), encoded, encoded + kTrailerSize);
  return bytes;
}

TEST_F(WalkTest, AnEntryBehindTheRecordIsFoundWhenTheRecordNamesIt) {
  // The layout itself is sound: an offset that names the entry behind reaches it.
  const Bytes named = WithEntryBehindTheRecord(kRecordSize);
  Visit visit;
  EXPECT_EQ(WalkBytes(named, visit), Ok);
  EXPECT_EQ(visit.name, "setup.exe");
}

// WalkTest is already a gtest Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class BadArchiveTest : public WalkTest, public ::testing::WithParamInterface<BadArchiveCase> {};

TEST_P(BadArchiveTest, EndsWithStatusAndNoVisit) {
  Visit visit;
  EXPECT_EQ(WalkBytes(GetParam().make(), visit), GetParam().expected);
  EXPECT_EQ(visit.calls, 0);
}

// The expected status tells two failures apart: BadArchive where bytes were read but are not the
// right structure, EndOfData where an offset or a length leads outside the file or the file is too
// short.
INSTANTIATE_TEST_SUITE_P(
    Walk, BadArchiveTest,
    ::testing::Values(
        BadArchiveCase{"stub alone", [] { return FixtureStub(); }, BadArchive},
        BadArchiveCase{"empty file", [] { return Bytes(); }, EndOfData},
        BadArchiveCase{"shorter than a trailer", [] { return Bytes{'a', 'r', 'c'}; }, EndOfData},
        BadArchiveCase{"trailer magic",
                       [] { return Corrupt({}, [](RawArchive& r) { r.trailer.magic = 0x68637262; }); }, BadArchive},
        BadArchiveCase{"record magic",
                       [] { return Corrupt({}, [](RawArchive& r) { r.record.magic = kEntryMagic; }); }, BadArchive},
        BadArchiveCase{"header magic",
                       [] { return Corrupt({}, [](RawArchive& r) { r.header.magic = kArchiveMagic; }); }, BadArchive},
        BadArchiveCase{"record offset past the start",
                       [] { return Corrupt({}, [](RawArchive& r) { r.trailer.recordOffset = -100000; }); }, EndOfData},
        BadArchiveCase{"record offset past the end",
                       [] { return Corrupt({}, [](RawArchive& r) { r.trailer.recordOffset = 100; }); }, EndOfData},
        BadArchiveCase{"record offset at the 32-bit limit",
                       [] { return Corrupt({}, [](RawArchive& r) { r.trailer.recordOffset = INT32_MIN; }); }, EndOfData},
        BadArchiveCase{"entry offset past the start",
                       [] {
                         return Corrupt({}, [](RawArchive& r) {
                           // Turned off so that the offset set below stays in the record instead
                           // of the computed one.
                           r.computeEntryOffset = false;
                           r.record.entryOffset = INT32_MIN;
                         });
                       },
                       EndOfData},
        // A failed seek would leave the position behind the record, where an entry may be.
        BadArchiveCase{"entry offset before the start with an entry behind the record",
                       [] { return WithEntryBehindTheRecord(-1000000); }, EndOfData},
        BadArchiveCase{"entry offset into the stub",
                       [] {
                         return Corrupt({}, [](RawArchive& r) {
                           r.computeEntryOffset = false;
                           // Unlike the offset before the start, this one reaches readable bytes,
                           // so the walk gets as far as finding no entry header there: BadArchive,
                           // not EndOfData.
                           r.record.entryOffset = -1000;
                         });
                       },
                       BadArchive},
        BadArchiveCase{"name runs past the end",
                       [] {
                         // 20 name bytes and the 28 of the records follow the header: not 255.
                         return Corrupt({}, [](RawArchive& r) {
                           r.name = Bytes(20, 'x');
                           r.header.nameLength = 255;
                         });
                       },
                       EndOfData},
        BadArchiveCase{"damaged record behind a good trailer",
                       [] {
                         RawArchive raw;
                         const Bytes good = raw.Assemble();
                         // 28 bytes from the end is the record's first byte, 20 for the record and
                         // 8 for the trailer, so the trailer still leads to it.
                         return Overwrite(good, good.size() - 28, 'X');
                       },
                       BadArchive}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(WalkTest, NameLengthZeroGivesEmptyName) {
  RawArchive raw;
  // The bytes and the length are both cleared, so the payload follows the header directly and the
  // position still has to match it.
  raw.name.clear();
  raw.header.nameLength = 0;
  Visit visit;
  EXPECT_EQ(WalkBytes(raw.Assemble(), visit), Ok);
  EXPECT_EQ(visit.name, "");
  EXPECT_EQ(visit.position, static_cast<win::LONG>(raw.PayloadPosition()));
}

TEST_F(WalkTest, NameWithoutZeroByteIsTerminatedForVisitor) {
  RawArchive raw;
  raw.name = {'a', 'b', 'c'};
  raw.header.nameLength = 3;
  // The payload's letters come straight after the name's, so a name without its own end would read
  // on as "abcdef".
  raw.payload = {'d', 'e', 'f'};
  Visit visit;
  EXPECT_EQ(WalkBytes(raw.Assemble(), visit), Ok);
  EXPECT_EQ(visit.name, "abc") << "exactly nameLength bytes";
}

TEST_F(WalkTest, UnreadFieldsChangeNothing) {
  RawArchive raw;
  // The walk finds its way by the trailer's and record's offsets and the name length. Code that
  // began to rely on one of these fields would fail here.
  raw.header.headerSize = 99;
  raw.header.dataOffset = 12345;
  raw.header.version = 7;
  raw.record.recordSize = 0;
  raw.record.entryCount = 9;
  Visit visit;
  EXPECT_EQ(WalkBytes(raw.Assemble(), visit), Ok);
  EXPECT_EQ(visit.name, "setup.exe");
  EXPECT_EQ(visit.position, static_cast<win::LONG>(raw.PayloadPosition()));
}

TEST_F(WalkTest, TwoWalksInARowSeeTheSameEntry) {
  RawArchive raw;
  raw.header.fileSize = 777;
  WriteFileBytes(scratch.File("stub.exe"), raw.Assemble());
  ModuleFileOverride module(scratch.File("stub.exe"));
  Visit first, second;
  EXPECT_EQ(WalkArchive(RecordVisit, &first), Ok);
  EXPECT_EQ(WalkArchive(RecordVisit, &second), Ok);
  EXPECT_EQ(first.header.fileSize, 777u);
  EXPECT_EQ(second.header.fileSize, 777u);
  // Each walk starts afresh from the end of the file; nothing left by the first may shift the
  // second.
  EXPECT_EQ(first.position, second.position);
}

// A walk that nests inside another (a contents list during an extraction) keeps its
// own handle: the outer walk's position does not move.
StatusCode WalkAgainInside(win::HFILE file, const EntryHeader&, const char*, void* context) {
  const win::LONG before = win::_llseek(file, 0, win::FILE_CURRENT);
  Visit inner;
  // The inner walk uses RecordVisit, not this function, so the nesting stops at one level.
  const StatusCode status = WalkArchive(RecordVisit, &inner);
  *static_cast<bool*>(context) = status == Ok && inner.calls == 1 && win::_llseek(file, 0, win::FILE_CURRENT) == before;
  return status;
}

TEST_F(WalkTest, NestedWalkLeavesOuterPosition) {
  WriteFileBytes(scratch.File("stub.exe"), RawArchive().Assemble());
  ModuleFileOverride module(scratch.File("stub.exe"));
  // Starts as false, so the test also fails if the visitor is never called.
  bool undisturbed = false;
  EXPECT_EQ(WalkArchive(WalkAgainInside, &undisturbed), Ok);
  EXPECT_TRUE(undisturbed);
}

TEST_F(WalkTest, ReadErrorIsShortRead) {
  WriteFileBytes(scratch.File("stub.exe"), RawArchive().Assemble());
  ModuleFileOverride module(scratch.File("stub.exe"));
  // The trailer, record, header and name must all be read before the visit, so a failure at any of
  // the first four reads has to end the walk with no call.
  for (unsigned n = 1; n <= 4; ++n) {
    // Clears the previous round's fault, so that only the read chosen next fails.
    win::faults::Reset();
    win::faults::FailNthCall(win::faults::Call::Read, n);
    Visit visit;
    EXPECT_EQ(WalkArchive(RecordVisit, &visit), EndOfData) << "read " << n;
    EXPECT_EQ(visit.calls, 0);
  }
  win::faults::Reset();
}

}  // namespace

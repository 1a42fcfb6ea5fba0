// Checking an entry: the whole content must arrive, and a compressed stream must end right there.
#include "archive/check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/archive_actions.h"
#include "platform/kernel/faults.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/zlib_stream.h"

namespace {

using win::faults::Call;

// Walks archives built in memory with CheckEntry and compares the final status with the expected
// one. Each test hands its bytes to the fixture's Check, which puts them in a scratch file and
// makes that file the module file for the walk. The parameterized cases vary the content and its
// declared size, while the looping tests arm one failing allocation or read at a time. The fault
// counters are shared by the whole process, so they are reset before each armed run.
struct CheckCase {
  const char* what;
  // A function rather than the bytes, so an archive is built when its case runs and not while the
  // suite is being registered.
  std::function<Bytes()> archive;
  StatusCode expected;
};

// 70000 is more than a 16-bit read count can express, so the content cannot pass through a layer
// in a single read.
const Bytes kContent = SampleContent(70000, 11);

// The password here must stay equal to Check's default argument, or the tests that rely on that
// default would end in BadPassword.
EntryOptions Encrypted() { return FixtureOptions("setup.exe", "secret"); }

class CheckTest : public ::testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override { win::faults::Reset(); }
  void TearDown() override {
    win::faults::Reset();
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    EXPECT_EQ(win::faults::OpenFiles(), 0);
  }
  StatusCode Check(const Bytes& archive, const char* password = "secret") {
    WriteFileBytes(scratch.File("archive.exe"), archive);
    // The override is a local, so it covers exactly this walk, and a test may call Check
    // repeatedly with different archives.
    ModuleFileOverride module(scratch.File("archive.exe"));
    return WalkArchive(CheckEntry, const_cast<char*>(password));
  }
  ScratchDirectory scratch;
};

TEST_P(CheckTest, GivesStatus) { EXPECT_EQ(Check(GetParam().archive()), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Check, CheckTest,
    ::testing::Values(
        CheckCase{"encrypted and compressed", [] { return MakeArchive(Encrypted(), kContent); }, Ok},
        CheckCase{"stored", [] { return StoredArchive(kContent, 70000, false); }, Ok},
        CheckCase{"compressed", [] { return StoredArchive(Deflated(kContent), 70000, true); }, Ok},
        CheckCase{"empty compressed", [] { return StoredArchive(Deflated({}), 0, true); }, Ok},
        CheckCase{"stored shorter than its size", [] { return StoredArchive(kContent, 200000, false); }, EndOfData},
        CheckCase{"stream shorter than its size", [] { return StoredArchive(Deflated(kContent), 70001, true); },
                  EndOfData},
        CheckCase{"content beyond its size", [] { return StoredArchive(Deflated(kContent), 69999, true); },
                  StatusFromInflater(Z_DATA_ERROR)},
        CheckCase{"wrong check value", [] { return StoredArchive(FlipLast(Deflated(kContent)), 70000, true); },
                  StatusFromInflater(Z_DATA_ERROR)},
        CheckCase{"stream cut before its check value",
                  [] {
                    Bytes stream = Deflated(kContent);
                    // A zlib stream ends in a 4-byte Adler-32 value. Without it all 70000 bytes
                    // still inflate, so only the demand for a proper stream end can catch the cut.
                    stream.resize(stream.size() - 4);
                    return StoredArchive(stream, 70000, true);
                  },
                  // The payload ends at the record: the stream has no end.
                  EndOfData},
        CheckCase{"no archive", [] { return FixtureStub(); }, BadArchive}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(CheckTest, WrongPasswordIsBadPassword) {
  EXPECT_EQ(Check(MakeArchive(Encrypted(), kContent), "Secret"), BadPassword);
}

TEST_F(CheckTest, EveryFailingAllocationEndsCleanly) {
  const Bytes archive = MakeArchive(Encrypted(), kContent);
  for (unsigned n = 1; n <= 8; ++n) {
    win::faults::Reset();
    win::faults::FailNthCall(Call::Allocation, n);
    const StatusCode status = Check(archive);
    // True when the walk got as far as the nth allocation. If a walk made five, n = 6 to 8 would
    // never fire and the status would have to be Ok.
    const bool failed = win::faults::CallCount(Call::Allocation) >= n;
    // Compares both ways: a failed allocation may not be swallowed, and a run without one may not
    // report an error.
    EXPECT_EQ(status != Ok, failed) << "allocation " << n << " gave " << status;
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0) << "allocation " << n;
  }
}

TEST_F(CheckTest, EveryFailingReadEndsWithDiskFullOrShortRead) {
  const Bytes archive = MakeArchive(Encrypted(), kContent);
  for (unsigned n = 1; n <= 12; ++n) {
    win::faults::Reset();
    win::faults::FailNthCall(Call::Read, n);
    const StatusCode status = Check(archive);
    if (win::faults::CallCount(Call::Read) < n) {
      EXPECT_EQ(status, Ok) << "read " << n << " never happened";
    } else {
      // Either status is accepted, without tying one to a particular n.
      EXPECT_TRUE(status == DiskFull || status == EndOfData) << "read " << n << " gave " << status;
    }
  }
}

// Archives made on Windows digested a typed character outside ASCII as its single
// Windows-1252 byte; here the same keys type UTF-8. A password that fails as typed is
// tried once more in its Windows-1252 form, where it has one.
TEST_F(CheckTest, APasswordOutsideAsciiAlsoOpensAnArchiveThatDigestedItsWindows1252Form) {
  struct Case {
    const char* what;
    std::string digested;  // the bytes the archive's key came from
    const char* typed;
    StatusCode expected;
  };
  // In UTF-8 "päss" is the five bytes 70 C3 A4 73 73; its Windows-1252 form is the four bytes 70
  // E4 73 73, which is what the first archive digested.
  const std::vector<Case> cases = {
      {"Windows-1252 archive, typed in UTF-8", "p\xE4ss", "päss", Ok},
      {"Windows-1252 archive, characters of 0x80 to 0x9F", "\x80\x96\x9Cuvre", "€–œuvre", Ok},
      {"UTF-8 archive, typed in UTF-8", "päss", "päss", Ok},
      {"Windows-1252 archive, typed as its bytes", "p\xE4ss", "p\xE4ss", Ok},
      {"Windows-1252 archive, typed wrong", "p\xE4ss", "pöss", BadPassword},
      {"a character Windows-1252 lacks: no second try", "p\xE4ss", "päsł", BadPassword},
      {"ASCII: no second try", "pass", "Pass", BadPassword},
      {"UTF-8 archive, typed as Windows-1252 bytes: not the other way round", "päss", "p\xE4ss", BadPassword},
  };
  for (const Case& c : cases) {
    const Bytes archive = MakeArchive(FixtureOptions("setup.exe", c.digested), kContent);
    EXPECT_EQ(Check(archive, c.typed), c.expected) << c.what;
    // Checked inside the loop as well as in TearDown, so that a leak is reported with the case
    // that caused it.
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0) << c.what;
    EXPECT_EQ(win::faults::OpenFiles(), 0) << c.what;
  }
}

TEST_F(CheckTest, EveryFailingReadOfTheSecondTryEndsWithAStatus) {
  const Bytes archive = MakeArchive(FixtureOptions("setup.exe", "p\xE4ss"), kContent);
  // Without a fault the second try must succeed; otherwise the failures below would prove nothing
  // about reads.
  ASSERT_EQ(Check(archive, "päss"), Ok);
  for (unsigned n = 1; n <= 16; ++n) {
    // Restarts the count, so n runs through the reads of both tries within one Check call.
    win::faults::Reset();
    win::faults::FailNthCall(Call::Read, n);
    const StatusCode status = Check(archive, "päss");
    if (win::faults::CallCount(Call::Read) < n) {
      EXPECT_EQ(status, Ok) << "read " << n << " never happened";
    } else {
      // BadPassword is not accepted: a read error in either try must not be mistaken for a
      // password that does not fit.
      EXPECT_TRUE(status == DiskFull || status == EndOfData) << "read " << n << " gave " << status;
    }
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0) << "read " << n;
  }
}

// A single entry's name is stored in the clear, so it is judged before the password,
// and alike by every action: the wrong password given here would otherwise be the
// first thing found (86), and checking would pass a name that extraction refuses.
struct RefusedName {
  const char* what;
  Bytes name;           // as stored, its zero byte included where it has one
  const char* problem;  // what SummarizeArchive says
};

class NameJudgedFirstTest : public ::testing::TestWithParam<RefusedName> {
 protected:
  void SetUp() override { win::faults::Reset(); }
  void TearDown() override {
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    EXPECT_EQ(win::faults::OpenFiles(), 0);
  }
  ScratchDirectory scratch;
};

void IgnoreListed(const ListedEntry&, void*) {}

TEST_P(NameJudgedFirstTest, IsRefusedByEveryActionBeforeThePassword) {
  RawArchive raw;
  raw.name = GetParam().name;
  raw.header = MakeEntryHeader(40, 0x8002, static_cast<std::uint32_t>(kContent.size()),
                               static_cast<std::uint8_t>(raw.name.size()));
  raw.payload = PayloadOf(MakeArchive(Encrypted(), kContent), Encrypted());
  WriteFileBytes(scratch.File("archive.exe"), raw.Assemble());
  ModuleFileOverride module(scratch.File("archive.exe"));

  ArchiveSummary summary;
  std::string problem;
  EXPECT_EQ(SummarizeArchive(summary, &problem), CreateFailed);
  EXPECT_EQ(problem, GetParam().problem);
  EXPECT_EQ(ListArchive(IgnoreListed, nullptr), CreateFailed);
  TreeRunReport report;
  EXPECT_EQ(CheckArchive("wrong", report), CreateFailed);
  EXPECT_EQ(ExtractArchive("wrong", report), CreateFailed);
  EXPECT_EQ(report.filesDone, 0u);
}

Bytes Stored(const std::string& name) {
  Bytes bytes(name.begin(), name.end());
  bytes.push_back(0);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameJudgedFirstTest,
    ::testing::Values(
        RefusedName{"parent", Stored(".."), "..: the name has a \"..\" component"},
        RefusedName{"current", Stored("."), ".: the name is \".\""},
        RefusedName{"a path", Stored("a/b"), "a/b: the name has a slash or backslash: it must name a file, not a path"},
        RefusedName{"a drive", Stored("C:"), "C:: the name has a colon after its first letter, which reads as a drive"},
        RefusedName{"a colon", Stored("a:b"), "a:b: the name has a colon after its first letter, which reads as a drive"},
        RefusedName{"a control character", Stored("a\x1b[2Jb"), "a\x1b[2Jb: the name has a control character"},
        RefusedName{"empty", Bytes{}, "the name is empty"},
        RefusedName{"only its zero byte", Bytes{0}, "the name is empty"}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

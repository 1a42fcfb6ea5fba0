// Extracting the entry to disk: the whole entry or nothing, whatever fails, and the file the user had kept intact.
#include "tests/support/scratch.h"
#include "archive/extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "destination/progress_stack.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/files.h"
#include "shell/shell_state.h"
#include "tests/support/program_state.h"
#include "tests/support/failing_calls.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/zlib_stream.h"

namespace {

using win::faults::Call;

const Bytes kContent = SampleContent(100000, 12);
const Bytes kOldContent = {'o', 'l', 'd', '\n'};

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

Bytes Encrypted(const Bytes& content = kContent) { return MakeArchive(FixtureOptions("setup.exe", "secret"), content); }

// The destination is the current directory, as the destination check leaves it; an
// existing file may be replaced without a question.
class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::create_directory(Dest());
    std::filesystem::current_path(Dest());
    ResetExtractionState();
  }
  void TearDown() override {
    win::faults::Reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    EXPECT_EQ(TheProgressStack().count, 0);
    std::filesystem::current_path(saved_);
    ResetProgramState();
  }

  std::string Dest() const { return scratch.File("dest"); }
  std::string Target() const { return Dest() + "/setup.exe"; }

  // The extraction pass as the driver runs it: inside the archive's progress range.
  StatusCode Extract(const Bytes& archive, const char* password = "secret") {
    WriteFileBytes(scratch.File("archive.exe"), archive);
    ModuleFileOverride module(scratch.File("archive.exe"));
    PushProgress(static_cast<std::uint32_t>(kContent.size()));
    const StatusCode status = WalkArchive(ExtractEntry, const_cast<char*>(password));
    PopProgress();
    return status;
  }

  // Only the entry's name in the destination, holding what it should.
  void ExpectOnly(const Bytes& content) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dest())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"setup.exe"});
    if (FileExists(Target())) {
      EXPECT_TRUE(ReadFileBytes(Target()) == content);
    }
  }

  void ExpectEmpty() { EXPECT_TRUE(std::filesystem::is_empty(Dest())); }

  ScratchDirectory scratch;

 private:
  std::filesystem::path saved_;
};

TEST_F(ExtractTest, WritesTheWholeEntry) {
  EXPECT_EQ(Extract(Encrypted()), Ok);
  ExpectOnly(kContent);
  EXPECT_EQ(TheProgressStack().ranges[0].done, kContent.size()) << "the archive range advanced by the entry";
}

TEST_F(ExtractTest, WrongPasswordTouchesNothing) {
  WriteFileBytes(Target(), kOldContent);
  EXPECT_EQ(Extract(Encrypted(), "Secret"), BadPassword);
  ExpectOnly(kOldContent);
}

// --- Damaged entries --------------------------------------------------------------

struct DamageCase {
  const char* what;
  std::function<Bytes()> archive;
  StatusCode expected;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.what; }

class DamagedEntryTest : public ExtractTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedEntryTest, FailsAndLeavesNothingInTheWay) {
  EXPECT_EQ(Extract(GetParam().archive()), GetParam().expected);
  ExpectEmpty();
}

TEST_P(DamagedEntryTest, FailsAndKeepsTheFileThatWasThere) {
  WriteFileBytes(Target(), kOldContent);
  EXPECT_EQ(Extract(GetParam().archive()), GetParam().expected);
  ExpectOnly(kOldContent);
}

INSTANTIATE_TEST_SUITE_P(
    Extract, DamagedEntryTest,
    ::testing::Values(
        DamageCase{"stored shorter than its size", [] { return StoredArchive(kContent, 100100, false); }, EndOfData},
        DamageCase{"stream shorter than its size", [] { return StoredArchive(Deflated(kContent), 100001, true); },
                   EndOfData},
        DamageCase{"content beyond its size", [] { return StoredArchive(Deflated(kContent), 99999, true); },
                   StatusFromInflater(Z_DATA_ERROR)},
        DamageCase{"wrong check value", [] { return StoredArchive(FlipLast(Deflated(kContent)), 100000, true); },
                   StatusFromInflater(Z_DATA_ERROR)},
        // Stored blocks of 32759 bytes make a stream of 32770: its check value straddles the
        // end of the first input block, so only reading on past the content reaches it.
        DamageCase{"wrong check value in the next input block",
                   [] {
                     const Bytes content(kContent.begin(), kContent.begin() + 32759);
                     return StoredArchive(FlipLast(Deflated(content, 0)), 32759, true);
                   },
                   StatusFromInflater(Z_DATA_ERROR)}),
    [](const auto& info) { return CaseName(info.param.what); });

// Bytes after the end of the zlib stream are the payload's padding, not content.
TEST_F(ExtractTest, BytesAfterTheStreamAreNoError) {
  Bytes payload = Deflated(kContent);
  payload.insert(payload.end(), 64, 0);
  EXPECT_EQ(Extract(StoredArchive(payload, 100000, true)), Ok);
  ExpectOnly(kContent);
}

// --- Every failure of the platform ----------------------------------------------

class FailingCallTest : public ExtractTest, public ::testing::WithParamInterface<Call> {};

// The n-th call of the kind fails, for every n that the extraction reaches: it either
// succeeds whole or fails with the old file exactly as it was, and holds nothing.
TEST_P(FailingCallTest, NeverLosesTheOldFile) {
  const Bytes archive = Encrypted();
  const unsigned failures = FailEachCallInTurn(
      GetParam(), [&] { WriteFileBytes(Target(), kOldContent); }, [&] { return Extract(archive); },
      [&](const InjectedRun& run) {
        ExpectOnly(run.status == Ok ? kContent : kOldContent);
        EXPECT_EQ(win::faults::OpenFiles(), 0);
        EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
      });
  EXPECT_GT(failures, 0u);
}

// Every kind of call that replacing a file makes and whose failure ends the extraction.
INSTANTIATE_TEST_SUITE_P(Extract, FailingCallTest,
                         ::testing::Values(Call::Allocation, Call::Open, Call::CreateNew, Call::Read, Call::Write,
                                           Call::Seek, Call::Flush, Call::Close, Call::Rename, Call::SetMode),
                         [](const auto& info) { return CaseName(win::faults::CallName(info.param)); });

TEST_F(ExtractTest, FullDiskAndUnfinishedCloseHaveTheirStatus) {
  // A write that comes up short, at any block, is a full disk: never a damaged archive.
  // Read in pieces, each piece goes in one write; read serially (the same entry without
  // its index), each copy block of 32 KiB.
  const EntryOptions options = FixtureOptions("setup.exe", "secret");
  const Bytes indexed = Encrypted();
  const Bytes unindexed =
      ArchiveWithPayload(options, static_cast<std::uint32_t>(kContent.size()), PayloadOf(indexed, options));
  const struct {
    const char* reading;
    const Bytes& archive;
    std::size_t writes;
  } cases[] = {{"in pieces", indexed, 1}, {"serially", unindexed, (kContent.size() + 32767) / 32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    std::size_t writes = 0;
    for (unsigned n = 1;; ++n) {
      WriteFileBytes(Target(), kOldContent);
      win::faults::Reset();
      win::faults::FailNthCall(Call::Write, n);
      const StatusCode status = Extract(c.archive);
      if (win::faults::CallCount(Call::Write) < n) break;
      ++writes;
      EXPECT_EQ(status, DiskFull) << "write " << n;
      ExpectOnly(kOldContent);
    }
    EXPECT_EQ(writes, c.writes);
  }

  // The archive's own file is closed after the output: the first close is the output's.
  WriteFileBytes(Target(), kOldContent);
  win::faults::Reset();
  win::faults::FailNthCall(Call::Close, 1);
  EXPECT_EQ(Extract(Encrypted()), DiskFull);
  ExpectOnly(kOldContent);
}

TEST_F(ExtractTest, ConfirmedCancelKeepsTheOldFile) {
  WriteFileBytes(Target(), kOldContent);
  CancelRequested = 1;
  EXPECT_EQ(Extract(Encrypted()), Cancelled);
  CancelRequested = 0;
  ExpectOnly(kOldContent);
}

// --- The copy counts what arrives ----------------------------------------------------

// A source that delivers its bytes in pieces of at most piece bytes.
struct PieceSource : ByteSource {
  const Bytes* content = nullptr;
  std::size_t at = 0;
  std::uint16_t piece = 0;
  StatusCode failWith = Ok;  // the status of the read after the content, if not 0
};

StatusCode ReadPiece(ByteSource* base, std::uint8_t* destination, std::uint16_t& count) {
  auto& self = *static_cast<PieceSource*>(base);
  if (self.at == self.content->size() && self.failWith != Ok) return self.failWith;
  const std::size_t n = std::min<std::size_t>({count, self.piece, self.content->size() - self.at});
  if (n > 0) std::memcpy(destination, self.content->data() + self.at, n);
  self.at += n;
  count = static_cast<std::uint16_t>(n);
  return Ok;
}

struct CopyCase {
  const char* what;
  std::size_t contentSize;
  std::uint16_t piece;
  std::uint32_t size;  // what CopyToFile is asked to copy
  StatusCode failWith;
  StatusCode expected;
  std::size_t written;
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.what; }

class CopyToFileTest : public ExtractTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyToFileTest, CountsTheBytesDelivered) {
  const CopyCase& c = GetParam();
  const Bytes content(kContent.begin(), kContent.begin() + static_cast<std::ptrdiff_t>(c.contentSize));
  PieceSource source;
  source.Read = ReadPiece;
  source.content = &content;
  source.piece = c.piece;
  source.failWith = c.failWith;
  const win::HFILE file = win::CreateNewFile(Target().c_str());
  ASSERT_NE(file, win::HFILE_ERROR);
  PushProgress(c.size);
  EXPECT_EQ(CopyToFile(&source, file, c.size), c.expected);
  PopProgress();
  win::_lclose(file);
  const Bytes written = ReadFileBytes(Target());
  EXPECT_EQ(written.size(), c.written);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), content.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Extract, CopyToFileTest,
    ::testing::Values(CopyCase{"whole blocks", 100000, 32768, 100000, Ok, Ok, 100000},
                      CopyCase{"small pieces", 100000, 1000, 100000, Ok, Ok, 100000},
                      // A short last block is not the whole entry: the next read finds nothing.
                      CopyCase{"short last block", 99900, 32768, 100000, Ok, EndOfData, 99900},
                      CopyCase{"short last piece", 99900, 1000, 100000, Ok, EndOfData, 99900},
                      CopyCase{"nothing at all", 0, 32768, 100000, Ok, EndOfData, 0},
                      CopyCase{"empty entry", 0, 32768, 0, Ok, Ok, 0},
                      CopyCase{"source failing after its data", 40000, 32768, 100000, DiskFull, DiskFull, 40000}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- Names and what is in the way ------------------------------------------------------

class RefusedNameTest : public ExtractTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedNameTest, IsRefusedBeforeAnythingIsTouched) {
  OutputFile output;
  EXPECT_EQ(CreateOutputFile(GetParam(), output), CreateFailed);
  ExpectEmpty();
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>({"dest"})) << "nothing beside the destination either";
}

INSTANTIATE_TEST_SUITE_P(Extract, RefusedNameTest,
                         ::testing::Values("", "C:setup.exe", "c:\\setup.exe", "\\setup.exe", "/setup.exe",
                                           "../setup.exe", "sub\\..\\..\\setup.exe", ".."), kPrintedCaseName);

TEST_F(ExtractTest, ASymbolicLinkAtTheNameIsReplacedNotFollowed) {
  const std::string elsewhere = scratch.File("elsewhere");
  WriteFileBytes(elsewhere, kOldContent);
  std::filesystem::create_symlink(elsewhere, Target());
  EXPECT_EQ(Extract(Encrypted()), Ok);
  EXPECT_FALSE(std::filesystem::is_symlink(Target()));
  ExpectOnly(kContent);
  EXPECT_TRUE(ReadFileBytes(elsewhere) == kOldContent);
}

TEST_F(ExtractTest, ASymbolicLinkAtATemporaryNameIsPassedBy) {
  const std::string elsewhere = scratch.File("elsewhere");
  WriteFileBytes(elsewhere, kOldContent);
  std::filesystem::create_symlink(elsewhere, Dest() + "/~vk00000.tmp");
  EXPECT_EQ(Extract(Encrypted()), Ok);
  EXPECT_TRUE(ReadFileBytes(Target()) == kContent);
  EXPECT_TRUE(ReadFileBytes(elsewhere) == kOldContent);
  EXPECT_TRUE(std::filesystem::is_symlink(Dest() + "/~vk00000.tmp"));
}

// --- What another user plants where root extracts --------------------------------------

struct PlantedCase {
  const char* what;
  bool link;          // a link at the name to the planted file, else the file itself there
  uid_t owner;        // of the planted file
  gid_t group;
  mode_t mode;
  mode_t expected;    // the extracted file's mode (umask 022)
  bool keepsGroup;    // the extracted file has the planted file's group
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.what; }

class PlantedTest : public ExtractTest, public ::testing::WithParamInterface<PlantedCase> {};

// The extracted file is the extracting user's and has no set-id bit, whatever stood at
// its name: a link there lends nothing (the file is made as a new one, a program made
// runnable) and its target stays as it was; a file there lends its permission bits and
// a group the user belongs to, never its owner.
TEST_P(PlantedTest, NeverMakesASetIdFileNorOneOfAnotherUser) {
  const PlantedCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other users";
  const Bytes program = Text("#!/bin/sh\necho extracted\n");
  const std::string planted = c.link ? scratch.File("planted") : Target();
  WriteFileBytes(planted, kOldContent);
  ASSERT_EQ(::chown(planted.c_str(), c.owner, c.group), 0);
  ASSERT_EQ(::chmod(planted.c_str(), c.mode), 0);
  if (c.link) std::filesystem::create_symlink(planted, Target());
  const mode_t saved = ::umask(022);
  const StatusCode status = Extract(MakeArchive(FixtureOptions("setup.exe", "secret"), program));
  ::umask(saved);
  ASSERT_EQ(status, Ok);
  ExpectOnly(program);
  struct stat made;
  ASSERT_EQ(::lstat(Target().c_str(), &made), 0);
  EXPECT_TRUE(S_ISREG(made.st_mode));
  EXPECT_EQ(made.st_mode & 07777, c.expected) << std::oct << (made.st_mode & 07777);
  EXPECT_EQ(made.st_uid, ::geteuid());
  EXPECT_EQ(made.st_gid, c.keepsGroup ? c.group : ::getegid());
  if (c.link) {
    struct stat target;
    ASSERT_EQ(::stat(planted.c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, c.mode);
    EXPECT_EQ(target.st_uid, c.owner);
    EXPECT_TRUE(ReadFileBytes(planted) == kOldContent) << "written through the link";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Extract, PlantedTest,
    ::testing::Values(PlantedCase{"a link to a set-user program of root's", true, 0, 0, 04755, 0755, false},
                      PlantedCase{"a link to a set-group program", true, 0, 12345, 02755, 0755, false},
                      PlantedCase{"a link to another user's file", true, 12345, 12345, 0666, 0755, false},
                      PlantedCase{"another user's set-user program", false, 12345, 12345, 04755, 0755, false},
                      PlantedCase{"another user's file in root's group", false, 12345, 0, 0664, 0664, true},
                      PlantedCase{"root's own set-id program", false, 0, 0, 06750, 0750, true}),
    [](const auto& info) { return CaseName(info.param.what); });

// A destination too deep for its full path to be told: refused, rather than written
// to a shorter path that names another directory (the drive's root).
TEST_F(ExtractTest, ADirectoryTooDeepToNameIsRefused) {
  std::string deep = Dest();
  while (deep.size() < 700) deep += "/" + std::string(100, 'd');
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  const char* name = "varkstone-deep-test.bin";
  EXPECT_EQ(Extract(MakeArchive(FixtureOptions(name, "secret"), kContent)), CreateFailed);
  EXPECT_TRUE(std::filesystem::is_empty(deep));
  const std::string atRoot = std::string("/") + name;
  if (std::filesystem::exists(atRoot)) {
    std::filesystem::remove(atRoot);
    ADD_FAILURE() << "written to the root directory";
  }
  std::filesystem::current_path(Dest());
  std::filesystem::remove_all(Dest() + "/" + std::string(100, 'd'));
}

// The file could not be replaced by creating over it; a new file put in its place must
// not change that.
// Read-only is the mode's, for root too, who could write any file.
TEST_F(ExtractTest, AReadOnlyFileIsNotReplaced) {
  WriteFileBytes(Target(), kOldContent);
  std::filesystem::permissions(Target(), std::filesystem::perms::owner_read);
  EXPECT_EQ(Extract(Encrypted()), CreateFailed);
  ExpectOnly(kOldContent);
}

// --- Programs stay runnable ------------------------------------------------------------

struct ModeCase {
  const char* what;
  Bytes content;
  bool program;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.what; }

class ExecutableTest : public ExtractTest, public ::testing::WithParamInterface<ModeCase> {};

unsigned ModeOf(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Execute permission where the file-creation mask allows it, for a program only.
TEST_P(ExecutableTest, GetsExecutePermissionWhereTheMaskAllows) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    std::filesystem::remove(Target());
    const mode_t saved = ::umask(mask);
    EntryOptions options = FixtureOptions();
    const StatusCode status = Extract(MakeArchive(options, GetParam().content));
    ::umask(saved);
    ASSERT_EQ(status, Ok);
    const unsigned plain = 0666 & ~mask;
    const unsigned expected = GetParam().program ? (0777 & ~mask) : plain;
    EXPECT_EQ(ModeOf(Target()), expected) << "mask " << std::oct << mask;
  }
}

INSTANTIATE_TEST_SUITE_P(Extract, ExecutableTest,
                         ::testing::Values(ModeCase{"a script", Text("#!/bin/sh\necho hello\n"), true},
                                           ModeCase{"an ELF image", Text("\x7F" "ELF\x02\x01\x01 rest"), true},
                                           ModeCase{"a text", Text("# just a comment\n"), false},
                                           ModeCase{"a single hash", Text("#"), false},
                                           ModeCase{"ELF without its first byte", Text("ELF and more"), false}),
                         [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

// A strong archive as the fronts read it: checked whole, its password told apart from
// damage, and every way of changing it without the key refused before a byte is made.
#include <gtest/gtest.h>

#include <functional>

#include "archive/archive_actions.h"
#include "archive/fields.h"
#include "archive/strong_records.h"
#include "archive/tree_records.h"
#include "archive/walk.h"
#include "cipher/sealed_chunks.h"
#include "platform/kernel/resources.h"
#include "shell/stub_config.h"
#include "tests/support/fixture_archive.h"
#include "tests/support/program_state.h"
#include "tests/support/strong_archive.h"

namespace {

// A directory, a stored file of three chunks and a small compressed one.
const Bytes kChunked = SampleContent(2 * kChunkContentSize + 1000, 5);
const Bytes kSmall = SampleContent(5000, 6);

std::vector<StrongEntry> Tree() {
  return {{"d", true, false, {}}, {"d/a.bin", false, false, kChunked}, {"z.txt", false, true, kSmall}};
}

class StrongArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    archive = MakeStrongArchive(Tree(), "pw", FixtureStub(64), &layout);
  }
  void TearDown() override { ResetProgramState(); }

  // The bytes as the program's own file; what a check of its whole content says.
  StatusCode Check(const Bytes& bytes, const char* password = "pw") {
    WriteFileBytes(scratch.File("a.run"), bytes);
    ModuleFileOverride module(scratch.File("a.run"));
    TreeRunReport report;
    const StatusCode status = CheckArchive(password, report);
    lastReport = report;
    return status;
  }
  StatusCode Summarize(const Bytes& bytes) {
    WriteFileBytes(scratch.File("a.run"), bytes);
    ModuleFileOverride module(scratch.File("a.run"));
    ArchiveSummary summary;
    return SummarizeArchive(summary);
  }
  std::size_t KeyRecordAt() const { return layout.catalogueStart + kCatalogueHeaderSize; }

  ScratchDirectory scratch;
  Bytes archive;
  StrongLayout layout;
  TreeRunReport lastReport;
};

TEST_F(StrongArchiveTest, ChecksWholeAndSaysWhatProtectsIt) {
  EXPECT_EQ(Check(archive), Ok);
  EXPECT_EQ(lastReport.filesDone, 2u);
  EXPECT_EQ(lastReport.bytesDone, kChunked.size() + kSmall.size());
  WriteFileBytes(scratch.File("a.run"), archive);
  ModuleFileOverride module(scratch.File("a.run"));
  ArchiveSummary summary;
  ASSERT_EQ(SummarizeArchive(summary), Ok);
  EXPECT_TRUE(summary.strong);
  EXPECT_EQ(summary.kdfLimits.memoryKiB, kLeastArgon2idMemoryKiB);
  EXPECT_EQ(PasswordBytesKept(summary), 255u);
}

TEST_F(StrongArchiveTest, AWrongPasswordIsNotDamage) { EXPECT_EQ(Check(archive, "pW"), BadPassword); }

// A reader of the base layout finds no "arch" at the end: no archive, never a wrong password.
TEST_F(StrongArchiveTest, TheBaseLayoutsReaderFindsNoArchive) {
  WriteFileBytes(scratch.File("a.run"), archive);
  ModuleFileOverride module(scratch.File("a.run"));
  const auto visitor = [](win::HFILE, const EntryHeader&, const char*, void*) -> StatusCode { return Ok; };
  EXPECT_EQ(WalkArchive(visitor, nullptr), BadArchive);
}

// Chunks of the three-chunk file moved without the key: the tags or the catalogue's
// framing refuse every one.
TEST_F(StrongArchiveTest, ChunksSwappedDroppedDuplicatedOrAppendedAreRefused) {
  const auto chunk = [&](std::size_t index) {
    const auto start = static_cast<std::ptrdiff_t>(layout.payloadStarts[0] + index * kSealedChunkSize);
    return Bytes(archive.begin() + start, archive.begin() + start + kSealedChunkSize);
  };
  const auto at = [&](std::size_t index) {
    return archive.begin() + static_cast<std::ptrdiff_t>(layout.payloadStarts[0] + index * kSealedChunkSize);
  };
  struct Change {
    const char* what;
    std::function<void(Bytes&)> apply;
  };
  const std::vector<Change> changes = {
      {"swapped", [&](Bytes& b) {
         const Bytes first = chunk(0), second = chunk(1);
         std::copy(second.begin(), second.end(), b.begin() + (at(0) - archive.begin()));
         std::copy(first.begin(), first.end(), b.begin() + (at(1) - archive.begin()));
       }},
      {"dropped", [&](Bytes& b) { b.erase(b.begin() + (at(1) - archive.begin()), b.begin() + (at(2) - archive.begin())); }},
      // (Bytes put before the first payload are the stub's image, which is no part of the archive.)
      {"duplicated", [&](Bytes& b) { const Bytes c = chunk(1); b.insert(b.begin() + (at(2) - archive.begin()), c.begin(), c.end()); }},
      {"appended after the last payload",
       [&](Bytes& b) { const Bytes c = chunk(1); b.insert(b.begin() + static_cast<std::ptrdiff_t>(layout.catalogueStart), c.begin(), c.end()); }},
  };
  for (const Change& change : changes) {
    Bytes changed = archive;
    change.apply(changed);
    const StatusCode status = Check(changed);
    EXPECT_TRUE(status == EndOfData || status == BadArchive) << change.what << ": " << status;
  }
}

// The key record and the names forged with the CRC-32 made to match: limits no reader
// takes are refused before any password is asked; a changed password check opens for no
// one; anything else the tag finds.
TEST_F(StrongArchiveTest, AForgedCatalogueWithARightCrcIsRefused) {
  struct Forgery {
    const char* what;
    std::size_t offset;  // from the key record's first byte
    std::uint32_t value;
    bool beforePassword;  // refused by the summary already
    StatusCode status;
  };
  const std::size_t name = kKeyRecordSize + kTreeEntryRecordSize + 1 + kTreeEntryRecordSize + 2;  // "d/a.bin"'s 'a'
  const std::vector<Forgery> forgeries = {
      {"memory of 2 GiB", 8, 2u * 1024 * 1024, true, BadArchive},
      {"memory below the least", 8, 4, true, BadArchive},
      {"17 passes", 12, 17, true, BadArchive},
      {"another algorithm", 6, 2, true, BadArchive},
      {"the password check", 32, 0x01020304, false, BadPassword},
      {"a name", name, 'b', false, BadArchive},
  };
  for (const Forgery& forgery : forgeries) {
    Bytes forged = archive;
    std::uint8_t* field = forged.data() + KeyRecordAt() + forgery.offset;
    if (forgery.offset == 6 || forgery.offset == name) {
      field[0] = static_cast<std::uint8_t>(forgery.value);
    } else {
      LittleEndianWriter(field).U32(forgery.value);
    }
    ResealCatalogueCrc(forged, layout.catalogueStart);
    EXPECT_EQ(Summarize(forged), forgery.beforePassword ? BadArchive : Ok) << forgery.what;
    EXPECT_EQ(Check(forged), forgery.status) << forgery.what;
    if (forgery.status == BadArchive && !forgery.beforePassword) {
      EXPECT_EQ(lastReport.problem, "the catalogue's authentication failed: it was damaged or changed") << forgery.what;
    }
  }
}

// A key record of the first version left the stub's configuration unauthenticated: its
// archives are refused, saying why, before any password is asked.
TEST_F(StrongArchiveTest, AnArchiveOfTheFirstKeyRecordIsRefusedWithItsReason) {
  Bytes old = archive;
  LittleEndianWriter(old.data() + KeyRecordAt() + 4).U16(1);
  ResealCatalogueCrc(old, layout.catalogueStart);
  WriteFileBytes(scratch.File("a.run"), old);
  ModuleFileOverride module(scratch.File("a.run"));
  ArchiveSummary summary;
  std::string problem;
  EXPECT_EQ(SummarizeArchive(summary, &problem), BadArchive);
  EXPECT_NE(problem.find("made by an earlier Varkstone"), std::string::npos) << problem;
}

// The dialogs act on the configuration the program carries: another one in its place
// (any field) is refused once the password has given the key, before a file is read.
TEST_F(StrongArchiveTest, AConfigurationOtherThanTheArchivesIsRefused) {
  const auto withConfig = [&](StubFlags flags, const char* command) {
    std::uint8_t resource[512];
    std::size_t size = 0;
    const StubConfigContent content{flags, "Varkstone Strongbox Self-Decrypting Archive", "msg", command};
    EXPECT_EQ(EncodeStubConfig(content, resource, sizeof resource, size), Ok);
    win::SetConfigResourceOverride(resource, static_cast<win::DWORD>(size));
    const StatusCode status = Check(archive);
    win::ClearConfigResourceOverride();
    return status;
  };
  EXPECT_EQ(Check(archive), Ok) << "the shipped configuration is the archive's";
  EXPECT_EQ(withConfig(0x0018, "setup.exe"), BadArchive) << "another message";
  EXPECT_NE(lastReport.problem.find("configuration"), std::string::npos) << lastReport.problem;
  EXPECT_EQ(lastReport.filesDone, 0u);
  EXPECT_EQ(withConfig(0x0018 | NoOverwritePrompt, "setup.exe"), BadArchive) << "another flag";
}

}  // namespace

// What a tree's walk hands to its visitors is exactly the catalogue it checked: an archive
// rewritten in place between the check and the extraction (here while the password is
// checked, or the destination taken) extracts nothing the check never saw, legacy or
// strong; and records that do not end at recordsSize are refused as the format says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "archive/archive_actions.h"
#include "archive/extraction_client.h"
#include "archive/fields.h"
#include "archive/tree_records.h"
#include "shell/dialog_extraction.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/program_state.h"
#include "tests/support/strong_archive.h"

namespace fs = std::filesystem;

namespace {

// Where the catalogue of a tree's bytes begins, as its trailer says.
std::size_t CatalogueStartOf(const Bytes& archive) {
  const TreeTrailer trailer = DecodeTreeTrailer(archive.data() + archive.size() - kTreeTrailerSize);
  return archive.size() - kTreeTrailerSize - static_cast<std::size_t>(trailer.catalogueSize);
}

// The archive with one name of the same length put in place of another, and the mode of
// that entry made 0777, its CRC-32 made right again: what a rewriter would put there.
Bytes Renamed(const Bytes& archive, const std::string& from, const std::string& to) {
  Bytes changed = archive;
  const std::size_t start = CatalogueStartOf(changed);
  const auto found = std::search(changed.begin() + static_cast<std::ptrdiff_t>(start), changed.end(), from.begin(), from.end());
  EXPECT_NE(found, changed.end());
  std::copy(to.begin(), to.end(), found);
  std::uint8_t* record = &*found - kTreeEntryRecordSize;
  TreeEntry entry = DecodeTreeEntry(record);
  entry.mode = 0777;
  EncodeTreeEntry(entry, record);
  ResealCatalogueCrc(changed, start);
  return changed;
}

// The rewrite happens inside the run, at the hook the case names.
struct Rewrite {
  std::string path;
  Bytes bytes;
  bool done = false;
};
Rewrite theRewrite;

void RewriteNow() {
  if (theRewrite.done) return;
  theRewrite.done = true;
  WriteFileBytes(theRewrite.path, theRewrite.bytes);
}

void RewriteWhileCheckingPassword() {
  RewriteNow();
  kDialogExtraction.ShowCheckingPassword();
}

win::HDIR RewriteBeforeTheDestination() {
  RewriteNow();
  return kDialogExtraction.HeldDestination();
}

enum class Hook { PasswordCheck, Destination };

struct RewriteCase {
  const char* what;
  bool strong;
  std::uint8_t cipherKind;  // legacy: 0 for none
  Hook hook;
};

void PrintTo(const RewriteCase& c, std::ostream* out) { *out << c.what; }

class TreeRewriteTest : public ::testing::TestWithParam<RewriteCase> {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::create_directory(scratch.File("dest"));
    fs::current_path(scratch.File("dest"));
    ResetProgramState();
  }
  void TearDown() override {
    fs::current_path(saved_);
    ResetProgramState();
    theRewrite = Rewrite{};
  }

  ScratchDirectory scratch;

 private:
  fs::path saved_;
};

TEST_P(TreeRewriteTest, ExtractsNothingTheCheckNeverSaw) {
  const RewriteCase& c = GetParam();
  const Bytes content = SampleContent(3000, 3);
  Bytes archive;
  if (c.strong) {
    archive = MakeStrongArchive({{"d", true, false, {}}, {"d/a.txt", false, true, content}}, "pw", FixtureStub(64));
  } else {
    EntryOptions options = FixtureOptions("", "pw");
    options.cipherKind = c.cipherKind;
    options.keyBits = c.cipherKind == 0 ? 0 : 56;
    archive = MakeTreeArchive({{"d", true, {}, 0755}, {"d/a.txt", false, content}}, options);
  }
  const std::string path = scratch.File("a.run");
  WriteFileBytes(path, archive);
  theRewrite = {path, Renamed(archive, "d/a.txt", "d/x.txt")};

  ExtractionClient client = kDialogExtraction;
  if (c.hook == Hook::PasswordCheck) client.ShowCheckingPassword = RewriteWhileCheckingPassword;
  if (c.hook == Hook::Destination) client.HeldDestination = RewriteBeforeTheDestination;
  SetExtractionClient(&client);
  ModuleFileOverride module(path);
  TreeRunReport report;
  const StatusCode status = ExtractArchive("pw", report);
  SetExtractionClient(nullptr);

  EXPECT_TRUE(theRewrite.done) << "the hook was never reached";
  EXPECT_EQ(status, BadArchive);
  EXPECT_FALSE(fs::exists(scratch.File("dest/d/x.txt"))) << "a name that was never checked was extracted";
  EXPECT_EQ(report.filesDone, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TreeRewriteTest,
    ::testing::Values(RewriteCase{"strong, during the password check", true, 0, Hook::PasswordCheck},
                      RewriteCase{"strong, before the destination", true, 0, Hook::Destination},
                      RewriteCase{"legacy DES, before the destination", false, 1, Hook::Destination},
                      RewriteCase{"legacy unencrypted, before the destination", false, 0, Hook::Destination}),
    [](const auto& info) { return CaseName(info.param.what); });

// A catalogue of several blocks, records across their borders: read whole when it stays
// as checked; rewritten in its last block, it stops there, having extracted only what
// lay before it, none of it under a name the check never saw.
TEST_F(TreeRewriteTest, ACatalogueOfSeveralBlocksIsComparedBlockByBlock) {
  std::vector<FixtureTreeEntry> entries = {{"d", true, {}, 0755}};
  for (int i = 0; i < 1500; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "d/file-%04d-with-a-name-long-enough-to-fill-blocks", i);
    entries.push_back({name, false, Bytes{static_cast<std::uint8_t>(i)}});
  }
  EntryOptions options = FixtureOptions("", "");
  options.cipherKind = 0;
  options.keyBits = 0;
  const Bytes archive = MakeTreeArchive(entries, options);
  ASSERT_GT(archive.size() - CatalogueStartOf(archive), 2u * 32768);
  const std::string path = scratch.File("a.run");
  WriteFileBytes(path, archive);
  ModuleFileOverride module(path);
  TreeRunReport report;
  ASSERT_EQ(ExtractArchive("", report), Ok) << report.problem << " at " << report.entry << " after " << report.filesDone;
  EXPECT_EQ(report.filesDone, 1500u);
  fs::remove_all(scratch.File("dest/d"));

  const std::string last = entries.back().name;
  std::string renamed = last;
  renamed[2] = 'F';
  theRewrite = {path, Renamed(archive, last, renamed)};
  ExtractionClient client = kDialogExtraction;
  client.HeldDestination = RewriteBeforeTheDestination;
  SetExtractionClient(&client);
  const StatusCode status = ExtractArchive("", report);
  SetExtractionClient(nullptr);
  EXPECT_EQ(status, BadArchive);
  EXPECT_LT(report.filesDone, 1500u);
  EXPECT_FALSE(fs::exists(scratch.File("dest/" + renamed)));
}

// --- Records that do not end at recordsSize ---------------------------------------------

struct EndCase {
  const char* what;
  std::function<void(Bytes&, std::size_t catalogueStart)> spoil;
  bool resealed;  // the CRC-32 made right again after it
  const char* reason;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.what; }

// count bytes more in the records, before the trailer, counted in both sizes.
void Lengthen(Bytes& archive, std::size_t catalogueStart, std::size_t count) {
  archive.insert(archive.end() - kTreeTrailerSize, count, 0);
  std::uint8_t* trailer = archive.data() + archive.size() - kTreeTrailerSize;
  TreeTrailer decoded = DecodeTreeTrailer(trailer);
  decoded.catalogueSize += count;
  EncodeTreeTrailer(decoded, trailer);
  CatalogueHeader header = DecodeCatalogueHeader(archive.data() + catalogueStart);
  header.recordsSize += count;
  EncodeCatalogueHeader(header, archive.data() + catalogueStart);
}

class TreeRecordsEndTest : public ::testing::TestWithParam<EndCase> {};

// 126 with the reason, and a CRC-32 that differs wins over any of them.
TEST_P(TreeRecordsEndTest, IsDamageWithItsReason) {
  const EndCase& c = GetParam();
  EntryOptions options = FixtureOptions("", "");
  options.cipherKind = 0;
  options.keyBits = 0;
  Bytes archive = MakeTreeArchive({{"a.txt", false, SampleContent(100, 1)}}, options);
  const std::size_t start = CatalogueStartOf(archive);
  c.spoil(archive, start);
  if (c.resealed) ResealCatalogueCrc(archive, start);
  ScratchDirectory scratch;
  WriteFileBytes(scratch.File("a.run"), archive);
  ModuleFileOverride module(scratch.File("a.run"));
  ArchiveSummary summary;
  std::string problem;
  EXPECT_EQ(SummarizeArchive(summary, &problem), BadArchive) << problem;
  EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
}

constexpr const char* kCrc = "its CRC-32 differs";

INSTANTIATE_TEST_SUITE_P(
    Trees, TreeRecordsEndTest,
    ::testing::Values(
        EndCase{"10 bytes after the last record", [](Bytes& a, std::size_t s) { Lengthen(a, s, 10); }, true,
                "the records do not end where the catalogue does"},
        EndCase{"10 bytes after the last record, CRC wrong", [](Bytes& a, std::size_t s) { Lengthen(a, s, 10); }, false,
                kCrc},
        EndCase{"60 bytes after the last record", [](Bytes& a, std::size_t s) { Lengthen(a, s, 60); }, true,
                "entry 2 is damaged"},
        EndCase{"60 bytes after the last record, CRC wrong", [](Bytes& a, std::size_t s) { Lengthen(a, s, 60); },
                false, kCrc},
        EndCase{"a damaged record magic, CRC wrong",
                [](Bytes& a, std::size_t s) { a[s + kCatalogueHeaderSize] ^= 1; }, false, kCrc},
        EndCase{"a damaged header version", [](Bytes& a, std::size_t s) { a[s + 4] = 3; }, true, "header is damaged"},
        EndCase{"a damaged header version, CRC wrong", [](Bytes& a, std::size_t s) { a[s + 4] = 3; }, false, kCrc}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

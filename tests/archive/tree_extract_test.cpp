// Extracting a tree: what a failed run takes back, what the report names, and that nothing
// planted at a name decides whose the extracted file is.
#include "archive/tree_extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_actions.h"
#include "archive/extraction_client.h"
#include "platform/kernel/faults.h"
#include "platform/kernel/tree_creation.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/program_state.h"

namespace fs = std::filesystem;

namespace {

using win::faults::Call;

const Bytes kFive = {'1', '2', '3', '4', '5'};

// The run's destination is the current directory, as Start leaves it; an existing file
// is replaced without a question.
class TreeExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::create_directory(Dest());
    fs::current_path(Dest());
    ResetExtractionState();
  }
  void TearDown() override {
    win::faults::Reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    fs::current_path(saved_);
    ResetProgramState();
  }

  std::string Dest() const { return scratch.File("dest"); }
  std::string Dest(const std::string& name) const { return Dest() + "/" + name; }

  // The extraction with the n-th call of that kind failing (none for 0).
  StatusCode Extract(const std::vector<FixtureTreeEntry>& tree, Call call = Call::Open, unsigned n = 0) {
    WriteFileBytes(scratch.File("a.run"), MakeTreeArchive(tree, FixtureOptions("", "secret")));
    ModuleFileOverride module(scratch.File("a.run"));
    win::faults::FailNthCall(call, n);
    const StatusCode status = ExtractArchive("secret", report);
    win::faults::Reset();
    return status;
  }

  // Everything below the destination, directories with a trailing slash, sorted.
  std::vector<std::string> Left() const {
    std::vector<std::string> left;
    for (const auto& item : fs::recursive_directory_iterator(Dest())) {
      left.push_back(fs::relative(item.path(), Dest()).string() + (item.is_directory() ? "/" : ""));
    }
    std::sort(left.begin(), left.end());
    return left;
  }

  ScratchDirectory scratch;
  TreeRunReport report;

 private:
  fs::path saved_;
};

// --- What a failed run takes back --------------------------------------------------------

struct TakeBackCase {
  const char* what;
  std::vector<FixtureTreeEntry> tree;
  std::vector<std::string> before;  // directories there before the run
  unsigned failingCreate;           // the file whose creation fails, counted from 1
  std::vector<std::string> left;    // below the destination afterwards
};

void PrintTo(const TakeBackCase& c, std::ostream* out) { *out << c.what; }

class TakeBackTest : public TreeExtractTest, public ::testing::WithParamInterface<TakeBackCase> {};

// The directories the run made go again where they are empty, the innermost first; those
// that hold a file it completed stay, and so does every directory that was there before.
TEST_P(TakeBackTest, LeavesOnlyWhatItCompletedAndWhatWasThere) {
  for (const std::string& directory : GetParam().before) fs::create_directories(Dest(directory));
  EXPECT_EQ(Extract(GetParam().tree, Call::CreateNew, GetParam().failingCreate), CreateFailed);
  EXPECT_EQ(Left(), GetParam().left);
}

const std::vector<FixtureTreeEntry> kNested = {{"d", true, {}, 0755},       {"d/a.txt", false, kFive},
                                               {"d/e", true, {}, 0755},     {"d/e/b.txt", false, kFive},
                                               {"d/e/f", true, {}, 0755},   {"d/e/f/c.txt", false, kFive},
                                               {"empty", true, {}, 0755},   {"g", true, {}, 0755},
                                               {"g/h.txt", false, kFive}};

INSTANTIATE_TEST_SUITE_P(
    Tree, TakeBackTest,
    ::testing::Values(TakeBackCase{"a failure in the first file", kNested, {}, 1, {}},
                      TakeBackCase{"a failure in the first file below directories that were there",
                                   kNested, {"d/e"}, 1, {"d/", "d/e/"}},
                      TakeBackCase{"a failure deeper down", kNested, {}, 3, {"d/", "d/a.txt", "d/e/", "d/e/b.txt"}},
                      TakeBackCase{"a failure after an empty directory",
                                   kNested,
                                   {},
                                   4,
                                   {"d/", "d/a.txt", "d/e/", "d/e/b.txt", "d/e/f/", "d/e/f/c.txt"}}),
    [](const auto& info) { return CaseName(info.param.what); });

// A file in a directory the run made is written under its own name and needs no rename;
// one in a directory that was there goes through a temporary file, and a rename that
// fails stops the run there.
struct RenameCase {
  const char* what;
  std::vector<FixtureTreeEntry> tree;
  StatusCode status;
  std::vector<std::string> left;
};

void PrintTo(const RenameCase& c, std::ostream* out) { *out << c.what; }

class RenameTest : public TreeExtractTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameTest, OnlyAFileBesideOthersIsRenamedIntoPlace) {
  EXPECT_EQ(Extract(GetParam().tree, Call::Rename, 1), GetParam().status);
  EXPECT_EQ(Left(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Tree, RenameTest,
    ::testing::Values(RenameCase{"in a directory made", {{"d", true, {}, 0755}, {"d/a.txt", false, kFive}}, Ok,
                                 {"d/", "d/a.txt"}},
                      RenameCase{"in the destination", {{"a.txt", false, kFive}}, CreateFailed, {}}),
    [](const auto& info) { return CaseName(info.param.what); });

// Someone puts a file in a directory the run made while the run writes below it; the
// run then fails (Cancel): that directory is no one's to remove, what was made below it is.
std::string thePlantedFile;

StatusCode PlantAndCancel(std::uint32_t) {
  WriteFileBytes(thePlantedFile, kFive);
  return Cancelled;
}

TEST_F(TreeExtractTest, ADirectoryMadeThatHoldsAnythingElseStays) {
  ExtractionClient planting = TheExtractionClient();
  planting.AdvanceProgress = PlantAndCancel;
  SetExtractionClient(&planting);
  thePlantedFile = Dest("d/theirs");
  const std::vector<FixtureTreeEntry> tree = {{"d", true, {}, 0755}, {"d/e", true, {}, 0755},
                                              {"d/e/a.txt", false, kFive}};
  EXPECT_EQ(Extract(tree), Cancelled);
  EXPECT_EQ(Left(), (std::vector<std::string>{"d/", "d/theirs"}));
}

// --- Where the report says the run stopped -----------------------------------------------

struct StopCase {
  const char* what;
  std::vector<FixtureTreeEntry> tree;
  unsigned failingMode;  // the change of mode that fails, counted from 1
  const char* entry;
  unsigned filesDone;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.what; }

class StopTest : public TreeExtractTest, public ::testing::WithParamInterface<StopCase> {};

// A directory whose mode or time cannot be given is where the run stopped, not the
// entry after it, and the system's reason is told with it; the file completed in it
// stays. A file whose mode fails is where it stopped, and goes.
TEST_P(StopTest, NamesTheEntryWhoseModeFailed) {
  EXPECT_EQ(Extract(GetParam().tree, Call::SetMode, GetParam().failingMode), CreateFailed);
  EXPECT_EQ(report.entry, GetParam().entry);
  EXPECT_EQ(report.filesDone, GetParam().filesDone);
  EXPECT_EQ(report.reason, std::strerror(EPERM)) << "the reason an injected change of mode gives";
  EXPECT_EQ(FileExists(Dest("d/a.txt")), GetParam().filesDone == 1);
}

// The file's own mode is the first change, the directory's the second.
INSTANTIATE_TEST_SUITE_P(
    Tree, StopTest,
    ::testing::Values(StopCase{"before the next entry",
                               {{"d", true, {}, 0755}, {"d/a.txt", false, kFive}, {"e.txt", false, kFive}},
                               2,
                               "d",
                               1},
                      StopCase{"at the end of the run", {{"d", true, {}, 0755}, {"d/a.txt", false, kFive}}, 2, "d", 1},
                      StopCase{"a file's own mode", {{"d", true, {}, 0755}, {"d/a.txt", false, kFive}}, 1, "d/a.txt",
                               0}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- What another user plants where root extracts ----------------------------------------

// A link at a file's name to another user's set-user program, and a file of that user at
// another: the files extracted are root's, with the archive's modes and no set-id bit,
// and the link's target stays as it was.
TEST_F(TreeExtractTest, NoFileExtractedIsGivenToThePlanter) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of other users";
  const std::string program = scratch.File("program");
  WriteFileBytes(program, kFive);
  ASSERT_EQ(::chown(program.c_str(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(program.c_str(), 04755), 0);
  fs::create_symlink(program, Dest("run.sh"));
  fs::create_directory(Dest("docs"));
  WriteFileBytes(Dest("docs/a.txt"), kFive);
  ASSERT_EQ(::chown(Dest("docs/a.txt").c_str(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(Dest("docs/a.txt").c_str(), 06666), 0);

  const Bytes script = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};
  const std::vector<FixtureTreeEntry> tree = {{"docs", true, {}, 0755}, {"docs/a.txt", false, script, 0644},
                                              {"run.sh", false, script, 0755}};
  ASSERT_EQ(Extract(tree), Ok);
  const mode_t mask = win::FileCreationMask();
  for (const auto& [name, mode] : {std::pair<std::string, mode_t>{"docs/a.txt", 0644}, {"run.sh", 0755}}) {
    SCOPED_TRACE(name);
    struct stat made;
    ASSERT_EQ(::lstat(Dest(name).c_str(), &made), 0);
    EXPECT_TRUE(S_ISREG(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, mode & ~mask) << std::oct << (made.st_mode & 07777);
    EXPECT_EQ(made.st_uid, ::geteuid());
    EXPECT_EQ(made.st_gid, ::getegid());
    EXPECT_TRUE(ReadFileBytes(Dest(name)) == script);
  }
  struct stat target;
  ASSERT_EQ(::stat(program.c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 07777, 04755u);
  EXPECT_EQ(target.st_uid, 12345u);
  EXPECT_TRUE(ReadFileBytes(program) == kFive);
}

}  // namespace

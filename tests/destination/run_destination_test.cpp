// The destination of one run: everything stays in the directory held at Start, and a failed run takes back what it made.
#include "destination/run_destination.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/extract.h"
#include "shell/progress.h"
#include "destination/progress_stack.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/faults.h"
#include "shell/dialog_extraction.h"
#include "shell/shell_state.h"
#include "tests/support/program_state.h"
#include "tests/support/fixture_archive.h"

namespace {

namespace fs = std::filesystem;

const Bytes kContent = SampleContent(100000, 9);  // four blocks, so that a copy has a middle

std::string DriveForm(const std::string& hostPath) {
  std::string text = "C:" + hostPath;
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class RunDestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    ResetExtractionState();
    root = fs::canonical(scratch.path()).string();
  }
  void TearDown() override {
    UseDialogExtraction();
    EndDestinationRun(true);
    fs::current_path(saved_);
    ResetProgramState();
    EXPECT_EQ(win::faults::OpenFiles(), 0) << "the run left a directory held";
  }

  std::string At(const std::string& name) const { return root + "/" + name; }

  ScratchDirectory scratch;
  std::string root;  // the scratch directory with links resolved, as the current directory reads

 private:
  fs::path saved_;
};

// --- The held destination ---------------------------------------------------------

// What happens to the destination's path while the run holds it: the destination is
// renamed away, its old name made a link to a decoy, and the current directory moved to
// the decoy, as a Browse would move it.
struct Swap {
  std::string dest, moved, decoy;
  bool cancel = false;
  bool done = false;
  void Now() {
    fs::rename(dest, moved);
    fs::create_symlink(decoy, dest);
    fs::current_path(decoy);
    done = true;
  }
};
Swap theSwap;

void SwapOnFirstAdvance(const ProgressStack&) {
  if (theSwap.done) return;
  theSwap.Now();
  if (theSwap.cancel) ++CancelRequested;
}

// The dialogs' extraction, with the swap made at the first advance of the copy.
StatusCode AdvanceAndSwap(std::uint32_t bytes) { return AdvanceProgressWatched(bytes, SwapOnFirstAdvance); }
ExtractionClient SwappingExtraction() {
  ExtractionClient client = kDialogExtraction;
  client.AdvanceProgress = AdvanceAndSwap;
  return client;
}
const ExtractionClient kSwappingExtraction = SwappingExtraction();

struct SwapCase {
  const char* what;
  bool duringCopy;  // else before the copy, while the password would be typed
  bool cancel;
  StatusCode expected;
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.what; }

class HeldDestinationTest : public RunDestinationTest, public ::testing::WithParamInterface<SwapCase> {};

// The file, its temporary file, their cleanup and the command's directory all stay in
// the directory held at Start; the decoy that its old path now leads to gets nothing.
TEST_P(HeldDestinationTest, EverythingStaysInTheDirectoryHeldAtStart) {
  const SwapCase& c = GetParam();
  fs::create_directory(At("dest"));
  fs::create_directory(At("decoy"));
  WriteFileBytes(At("archive.exe"), MakeArchive(FixtureOptions("setup.exe", "secret"), kContent));
  ModuleFileOverride module(At("archive.exe"));
  ASSERT_TRUE(ChangeToDirectory(At("dest").c_str()));
  ASSERT_TRUE(HoldDestination());

  theSwap = Swap{At("dest"), At("moved"), At("decoy"), c.cancel};
  if (c.duringCopy) {
    SetExtractionClient(&kSwappingExtraction);
  } else {
    theSwap.Now();
  }
  PushProgress(static_cast<std::uint32_t>(kContent.size()));
  EXPECT_EQ(WalkArchive(ExtractEntry, const_cast<char*>("secret")), c.expected);
  PopProgress();
  ASSERT_TRUE(theSwap.done);

  if (c.expected == Ok) {
    EXPECT_EQ(EntriesOf(At("moved")), std::vector<std::string>{"setup.exe"});
    EXPECT_TRUE(ReadFileBytes(At("moved/setup.exe")) == kContent);
  } else {
    EXPECT_TRUE(EntriesOf(At("moved")).empty()) << "the temporary file is taken back: "
                                                << ::testing::PrintToString(EntriesOf(At("moved")));
  }
  EXPECT_TRUE(EntriesOf(At("decoy")).empty());
  ASSERT_TRUE(EnterHeldDestination());
  EXPECT_EQ(fs::current_path(), fs::path(At("moved"))) << "where the command would start";
}

INSTANTIATE_TEST_SUITE_P(Destination, HeldDestinationTest,
                         ::testing::Values(SwapCase{"swapped before the copy", false, false, Ok},
                                           SwapCase{"swapped during the copy", true, false, Ok},
                                           SwapCase{"swapped during the copy then cancelled", true, true, Cancelled}),
                         [](const auto& info) { return CaseName(info.param.what); });

// --- Directories made for the run ---------------------------------------------------

struct MadeCase {
  const char* what;
  std::vector<std::string> existing;  // directories there before the run
  std::string path;                   // the destination as typed; {root} is the scratch directory
  const char* planted;                // a file someone puts there during the run, or null
  bool succeeded;
  std::vector<std::string> left;  // directories there afterwards
  std::vector<std::string> gone;  // directories not there afterwards
};

void PrintTo(const MadeCase& c, std::ostream* out) { *out << c.what; }

class MadeDirectoriesTest : public RunDestinationTest, public ::testing::WithParamInterface<MadeCase> {};

// The directories are taken back after the destination has been entered (the run's
// current directory is the newest of them), newest first, and only those that are
// empty; a successful run keeps them all.
TEST_P(MadeDirectoriesTest, AFailedRunTakesBackOnlyWhatItMadeAndOnlyIfEmpty) {
  const MadeCase& c = GetParam();
  for (const std::string& directory : c.existing) fs::create_directories(At(directory));
  fs::current_path(root);
  std::string path = c.path;
  if (path.starts_with("{root}")) path = root + path.substr(6);
  if (path.starts_with("C:{root}")) path = DriveForm(root) + path.substr(8);

  ASSERT_TRUE(MakeDestinationDirectories(path.c_str()));
  ASSERT_TRUE(ChangeToDirectory(path.c_str()));
  ASSERT_TRUE(HoldDestination());
  if (c.planted != nullptr) WriteFileBytes(At(c.planted), Bytes{1});
  EndDestinationRun(c.succeeded);

  for (const std::string& directory : c.left) EXPECT_TRUE(fs::is_directory(At(directory))) << directory;
  for (const std::string& directory : c.gone) EXPECT_FALSE(fs::exists(At(directory))) << directory;
}

INSTANTIATE_TEST_SUITE_P(
    Destination, MadeDirectoriesTest,
    ::testing::Values(MadeCase{"all made and taken back", {}, "{root}/a/b/c", nullptr, false, {}, {"a"}},
                      MadeCase{"below one that was there", {"a"}, "{root}/a/b/c", nullptr, false, {"a"}, {"a/b"}},
                      MadeCase{"kept after success", {}, "{root}/a/b/c", nullptr, true, {"a/b/c"}, {}},
                      MadeCase{"one that holds a file stays", {}, "{root}/a/b/c", "a/b/keep", false, {"a/b"},
                               {"a/b/c"}},
                      MadeCase{"in drive form", {}, "C:{root}\\a\\b", nullptr, false, {}, {"a"}},
                      MadeCase{"relative with a trailing separator", {}, "a/b/", nullptr, false, {}, {"a"}},
                      MadeCase{"through a parent reference", {"x"}, "x/../a/b", nullptr, false, {"x"}, {"a"}}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST_F(RunDestinationTest, AFileInTheWayStopsTheMaking) {
  WriteFileBytes(At("file"), Bytes{1});
  EXPECT_FALSE(MakeDestinationDirectories(At("file/a").c_str()));
  EXPECT_FALSE(MakeDestinationDirectories(""));
  EndDestinationRun(false);
  EXPECT_TRUE(fs::is_regular_file(At("file")));
}

}  // namespace

// One extraction as the stub's dialogs run it, with every platform call that can fail
// failing in turn, and Cancel arriving at every block. Each run ends with its status,
// leaves no file of the entry's name (or the existing one byte for byte as it was) and
// no temporary file, and holds no block and no file afterwards.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <map>
#include <set>

#include "destination/directory.h"
#include "destination/run_destination.h"
#include "platform/kernel/drives.h"
#include "shell/progress.h"
#include "platform/kernel/faults.h"
#include "platform/user/controls.h"
#include "platform/user/message_queue.h"
#include "platform/user/reset.h"
#include "platform/user/styles.h"
#include "platform/user/window.h"
#include "shell/shell_state.h"
#include "archive/archive_actions.h"
#include "tests/robustness/sweep.h"
#include "tests/support/failing_calls.h"
#include "resources/ids.h"

namespace {

using win::faults::Call;

// Four copy blocks and a bit, so that Cancel can arrive at each of them.
const Bytes kContent = SampleContent(4 * 32768 + 1000, 3);
const Bytes kOldContent = {'o', 'l', 'd', '\n'};

struct FaultCase {
  const char* what;
  Call call;
  std::set<StatusCode> statuses;  // what a failure of that call may end with; none: it never ends the run
  bool onlyOverAFile = false;     // made only when a file is replaced
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

// The archive in its place, extracted once so that what is kept for the program's
// life is made before the sweep counts what is held.
class SweepFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(place.File("archive.exe"), MakeArchive(FixtureOptions("setup.exe", "secret"), kContent));
    // The cipher's key block is made on first use and kept.
    ASSERT_EQ(ExtractAsTheStubDoes(place.File("archive.exe"), "secret"), Ok);
    place.ClearDest();
    heldForLife = win::faults::LiveLocalBlocks();
  }

  void ExpectNothingHeld() const {
    EXPECT_EQ(win::faults::OpenFiles(), 0);
    EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
    EXPECT_EQ(win::faults::LiveLocalBlocks(), heldForLife);
  }
  static bool Leaked() { return win::faults::OpenFiles() != 0 || win::faults::LiveGlobalBlocks() != 0; }

  DestinationPlace place;
  int heldForLife = 0;  // local blocks kept for the program's life: the key block, the test's windows
};

// A failure that the run rides out must never show; any other must end some runs.
void ExpectFailuresShown(unsigned failures, bool shown) {
  if (shown) {
    EXPECT_GT(failures, 0u);
  } else {
    EXPECT_EQ(failures, 0u);
  }
}

class FaultSweepTest : public SweepFixture, public ::testing::WithParamInterface<FaultCase> {
 protected:

  // The outcome of one run: the entry whole, or the old file (or nothing) as it was.
  void ExpectSoundEnd(StatusCode status, bool hadOldFile) {
    const std::vector<std::string> left = place.DestEntries();
    if (status == Ok) {
      EXPECT_EQ(left, std::vector<std::string>{"setup.exe"});
      EXPECT_TRUE(ReadFileBytes(place.Dest("setup.exe")) == kContent) << "status 0 without the whole content";
    } else if (hadOldFile) {
      EXPECT_EQ(left, std::vector<std::string>{"setup.exe"});
      EXPECT_TRUE(ReadFileBytes(place.Dest("setup.exe")) == kOldContent) << "the existing file changed";
    } else {
      EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    }
    ExpectNothingHeld();
  }

  // Counts a case that broke one of the promises.
  void Tally(SweepFigures& figures, StatusCode status, bool hadOldFile) {
    ++figures.cases;
    const std::vector<std::string> left = place.DestEntries();
    if (status == Ok && ReadFileBytes(place.Dest("setup.exe")) != kContent) ++figures.wrongSuccess;
    if (status != Ok && (hadOldFile ? ReadFileBytes(place.Dest("setup.exe")) != kOldContent || left.size() != 1
                                    : !left.empty())) {
      ++figures.filesLost;
    }
    if (Leaked()) ++figures.leaks;
  }
};

TEST_P(FaultSweepTest, EveryCallOfTheKindFailsInTurn) {
  const FaultCase& c = GetParam();
  SweepFigures figures;
  for (const bool hadOldFile : {false, true}) {
    SCOPED_TRACE(hadOldFile ? "over a file" : "over none");
    const auto prepare = [&] {
      place.ClearDest();
      if (hadOldFile) WriteFileBytes(place.Dest("setup.exe"), kOldContent);
    };
    const auto extract = [&] { return ExtractAsTheStubDoes(place.File("archive.exe"), "secret"); };
    const unsigned failures = FailEachCallInTurn(c.call, prepare, extract, [&](const InjectedRun& run) {
      if (run.reached) Tally(figures, run.status, hadOldFile);
      ExpectSoundEnd(run.status, hadOldFile);
      if (run.status != Ok) {
        EXPECT_TRUE(c.statuses.count(run.status)) << "unexpected status";
      }
    });
    ExpectFailuresShown(failures, !c.statuses.empty() && (hadOldFile || !c.onlyOverAFile));
  }
  place.ExpectNothingOutsideChanged();
  ReportFigures(std::string("fault sweep, ") + c.what, figures);
}

// Allocation: 8, or the inflater's own -4 when its state cannot be had. Reads of the
// archive: 126 or 38 in the walk's records, 39 from the file source during the copy.
// A short write is a full disk on the way (39); a close that fails is an unfinished
// output (39), or the archive's own close, which changes nothing. A look at the name
// that fails is 127: not knowing whether a file is there, nothing may be put there.
INSTANTIATE_TEST_SUITE_P(
    Robustness, FaultSweepTest,
    ::testing::Values(FaultCase{"allocation", Call::Allocation, {NoMemory, StatusFromInflater(Z_MEM_ERROR)}},
                      FaultCase{"read", Call::Read, {EndOfData, BadArchive, DiskFull}},
                      FaultCase{"short write", Call::Write, {DiskFull}},
                      FaultCase{"close", Call::Close, {DiskFull}},
                      FaultCase{"open", Call::Open, {BadArchive, CreateFailed}},
                      FaultCase{"create new", Call::CreateNew, {CreateFailed}},
                      FaultCase{"seek", Call::Seek, {EndOfData}},
                      FaultCase{"flush", Call::Flush, {DiskFull}},
                      FaultCase{"rename", Call::Rename, {CreateFailed}},
                      FaultCase{"attributes", Call::Attributes, {CreateFailed}},
                      FaultCase{"set mode", Call::SetMode, {CreateFailed}, true}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- Every failure of a run into a new destination ----------------------------------

// Start as the dialogs make it when the destination is missing: the destination made
// with its missing parents, entered and held, the extraction into it, the run ended.
StatusCode RunIntoNewDestination(const std::string& archive, const std::string& destination, const char* password) {
  StatusCode status = CreateFailed;
  if (MakeDestinationDirectories(destination.c_str()) && ChangeToDirectory(destination.c_str()) && HoldDestination()) {
    status = ExtractAsTheStubDoes(archive, password);
  }
  EndDestinationRun(status == Ok);
  return status;
}

struct RunFaultCase {
  const char* what;
  Call call;
  const char* password;  // the wrong one makes every run fail, and take back what it made
  StatusCode unharmed;   // how the run ends when nothing fails
  std::set<StatusCode> statuses;
};

void PrintTo(const RunFaultCase& c, std::ostream* out) { *out << c.what; }

class DestinationRunSweepTest : public SweepFixture, public ::testing::WithParamInterface<RunFaultCase> {
 protected:
  // Back in dest/, empty, as the dialogs start.
  void Prepare() {
    std::filesystem::current_path(place.Dest());
    win::drives::Reset();
    place.ClearDest();
  }

  // Only directories below dest/: no file of the entry's name, no temporary file.
  bool OnlyDirectoriesLeft() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(place.Dest())) {
      if (!entry.is_directory()) return false;
    }
    return true;
  }
};

// The whole entry in the new destination, or nothing left of the run; a directory whose
// removal itself failed is all that may stay of a failed one.
TEST_P(DestinationRunSweepTest, EveryCallOfTheKindFailsInTurn) {
  const RunFaultCase& c = GetParam();
  const std::string destination = place.Dest("new/a/b");
  SweepFigures figures;
  const auto run = [&] { return RunIntoNewDestination(place.File("archive.exe"), destination, c.password); };
  const unsigned failures = FailEachCallInTurn(
      c.call, [&] { Prepare(); }, run,
      [&](const InjectedRun& outcome) {
        const bool whole = outcome.status == Ok && ReadFileBytes(destination + "/setup.exe") == kContent;
        const bool clean =
            c.call == Call::Delete && outcome.reached ? OnlyDirectoriesLeft() : place.DestEntries().empty();
        if (outcome.reached) {
          ++figures.cases;
          if (outcome.status == Ok && !whole) ++figures.wrongSuccess;
          if (outcome.status != Ok && !clean) ++figures.filesLost;
          if (Leaked()) ++figures.leaks;
        }
        if (outcome.status == Ok) {
          EXPECT_TRUE(whole) << "status 0 without the whole content";
        } else {
          EXPECT_TRUE(clean) << "left behind in dest/";
          EXPECT_TRUE(outcome.status == c.unharmed || c.statuses.count(outcome.status)) << "unexpected status";
        }
        ExpectNothingHeld();
      },
      c.unharmed);
  ExpectFailuresShown(failures, !c.statuses.empty());
  place.ExpectNothingOutsideChanged();
  ReportFigures(std::string("fault sweep, run into a new destination, ") + c.what, figures);
}

// Making, entering or holding the destination: 127 before anything is extracted. A
// directory that cannot be taken back after a wrong password leaves the status as it
// was (nothing else can be done about it). A look at a directory that fails is taken
// for nothing there, and the making that follows finds the directory; a look at the
// output's name that fails is 127.
INSTANTIATE_TEST_SUITE_P(
    Robustness, DestinationRunSweepTest,
    ::testing::Values(RunFaultCase{"make directory", Call::MakeDirectory, "secret", Ok, {CreateFailed}},
                      RunFaultCase{"change directory", Call::ChangeDirectory, "secret", Ok, {CreateFailed}},
                      RunFaultCase{"open", Call::Open, "secret", Ok, {CreateFailed, BadArchive}},
                      RunFaultCase{"attributes", Call::Attributes, "secret", Ok, {CreateFailed}},
                      RunFaultCase{"delete after a wrong password", Call::Delete, "wrong", BadPassword, {}}),
    [](const auto& info) { return CaseName(info.param.what); });

// --- Cancel at every block ------------------------------------------------------------

int blocksReported = 0;
int cancelAtBlock = 0;

// Stands in for the main dialog's progress bar: the person confirms Cancel while the
// bar shows the chosen block.
win::LRESULT CancellingBarProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::PBM_SETPOS && ++blocksReported == cancelAtBlock) CancelRequested = 1;
  return win::DefWindowProc(window, message, wParam, lParam);
}

// The main dialog as far as the copy sees it: a window whose progress bar cancels.
void ShowCancellingMainDialog() {
  win::ResetWindowSystem();
  win::WNDCLASS bar;
  bar.lpfnWndProc = CancellingBarProc;
  bar.lpszClassName = "cancelling bar";
  ASSERT_NE(win::RegisterClass(&bar), 0);
  MainDialogWindow = win::CreateWindow("static", "main", win::WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                       nullptr, nullptr);
  win::CreateWindow("cancelling bar", "", win::WS_CHILD, 0, 0, 50, 10, MainDialogWindow,
                    win::ControlIdAsMenu(kProgressBar), nullptr, nullptr);
}

void HideCancellingMainDialog() {
  MainDialogWindow = nullptr;
  win::ResetWindowSystem();
}

class CancelSweepTest : public FaultSweepTest {
 protected:
  void SetUp() override {
    SweepFixture::SetUp();
    ShowCancellingMainDialog();
    heldForLife = win::faults::LiveLocalBlocks();
  }
  void TearDown() override { HideCancellingMainDialog(); }
};

TEST_F(CancelSweepTest, CancelAtEveryBlock) {
  SweepFigures figures;
  for (const bool hadOldFile : {false, true}) {
    for (cancelAtBlock = 1;; ++cancelAtBlock) {
      place.ClearDest();
      if (hadOldFile) WriteFileBytes(place.Dest("setup.exe"), kOldContent);
      blocksReported = 0;
      CancelRequested = 0;
      const StatusCode status = ExtractAsTheStubDoes(place.File("archive.exe"), "secret");
      CancelRequested = 0;
      SCOPED_TRACE("Cancel at block " + std::to_string(cancelAtBlock) + (hadOldFile ? ", over a file" : ""));
      ExpectSoundEnd(status, hadOldFile);
      if (blocksReported < cancelAtBlock) {
        EXPECT_EQ(status, Ok);
        break;
      }
      Tally(figures, status, hadOldFile);
      // The last report comes once the file is in place: too late to undo it.
      if (status != Ok) {
        EXPECT_EQ(status, Cancelled);
      }
    }
    EXPECT_GE(cancelAtBlock, 5);
  }
  place.ExpectNothingOutsideChanged();
  ReportFigures("fault sweep, cancel", figures);
}

}  // namespace

// --- An archive of many entries ---------------------------------------------------------

const std::vector<FixtureTreeEntry> kTree = SmallFixtureTree();
const char* const kReplaced = "setup.sh";  // the tree's last file, there before the run when a case says so

// The sizes pass and the extraction, as the dialogs' Start makes them, with the report.
StatusCode ExtractTreeAsTheStubDoes(const std::string& archivePath, TreeRunReport& report) {
  report = TreeRunReport{};
  ModuleFileOverride module(archivePath);
  ArchiveSummary summary;
  if (StatusCode status = SummarizeArchive(summary)) return status;
  PushProgress(summary.totalSize);
  const StatusCode status = ExtractArchive("secret", report);
  PopProgress();
  return status;
}

class TreeSweepFixture : public SweepFixture {
 protected:
  // The tree swept: DES-encrypted and deflated unless a fixture says otherwise.
  virtual Bytes TreeArchive() const { return MakeTreeArchive(kTree, FixtureOptions("", "secret")); }

  void SetUp() override {
    WriteFileBytes(place.File("archive.exe"), TreeArchive());
    TreeRunReport report;
    ASSERT_EQ(ExtractTreeAsTheStubDoes(place.File("archive.exe"), report), Ok);
    place.ClearDest();
    heldForLife = win::faults::LiveLocalBlocks();
  }

  void Prepare(bool hadOldFile) {
    place.ClearDest();
    if (hadOldFile) WriteFileBytes(place.Dest(kReplaced), kOldContent);
  }

  // Whatever the run ended with: the whole tree after success; otherwise only files of
  // the tree, each whole, the existing one as it was or replaced whole, no temporary
  // file, and as many files as the report counts. Nothing held either way.
  bool Sound(StatusCode status, const TreeRunReport& report, bool hadOldFile) {
    std::map<std::string, Bytes> kept;
    if (hadOldFile) kept[kReplaced] = kOldContent;
    const TreeLeft left = LookAtTreeLeft(place, kTree, kept);
    EXPECT_TRUE(left.strays.empty()) << "left behind: " << left.strays.front();
    EXPECT_TRUE(left.changed.empty()) << "not whole: " << left.changed.front();
    bool sound = left.strays.empty() && left.changed.empty();
    if (status == Ok) {
      EXPECT_TRUE(left.complete) << "status 0 without the whole tree";
      sound = sound && left.complete;
    } else {
      // The existing file kept as it was is no file of the tree's: only those replaced count.
      const bool oldThere = !hadOldFile || FileExists(place.Dest(kReplaced));
      EXPECT_TRUE(oldThere) << "the existing file is gone";
      EXPECT_EQ(left.wholeFiles, report.filesDone) << "the files in place are the ones counted";
      sound = sound && oldThere && left.wholeFiles == report.filesDone;
    }
    ExpectNothingHeld();
    return sound;
  }
};

class TreeFaultSweepTest : public TreeSweepFixture, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SweepEveryCall(const std::string& kind);
};

// The same tree compressed with zstd (not encrypted: a DES tree keeps zlib).
class ZstdTreeFaultSweepTest : public TreeFaultSweepTest {
 protected:
  Bytes TreeArchive() const override {
    EntryOptions options = FixtureOptions("", "");
    options.cipherKind = 0;
    options.zstd = true;
    return MakeTreeArchive(kTree, options);
  }
};

TEST_P(TreeFaultSweepTest, EveryCallOfTheKindFailsInTurn) { SweepEveryCall("tree"); }
TEST_P(ZstdTreeFaultSweepTest, EveryCallOfTheKindFailsInTurn) { SweepEveryCall("zstd tree"); }

void TreeFaultSweepTest::SweepEveryCall(const std::string& kind) {
  const FaultCase& c = GetParam();
  SweepFigures figures;
  for (const bool hadOldFile : {false, true}) {
    SCOPED_TRACE(hadOldFile ? "over a file" : "over none");
    TreeRunReport report;
    const auto extract = [&] { return ExtractTreeAsTheStubDoes(place.File("archive.exe"), report); };
    const unsigned failures = FailEachCallInTurn(c.call, [&] { Prepare(hadOldFile); }, extract, [&](const InjectedRun& run) {
      SCOPED_TRACE("call " + std::to_string(run.n) + " failed, status " + std::to_string(run.status));
      const bool sound = Sound(run.status, report, hadOldFile);
      if (run.reached) {
        ++figures.cases;
        if (!sound) ++(run.status == Ok ? figures.wrongSuccess : figures.filesLost);
        if (Leaked()) ++figures.leaks;
      }
      if (run.status != Ok) {
        EXPECT_TRUE(c.statuses.count(run.status)) << "unexpected status";
      }
    });
    ExpectFailuresShown(failures, !c.statuses.empty() && (hadOldFile || !c.onlyOverAFile));
  }
  place.ExpectNothingOutsideChanged();
  ReportFigures("fault sweep, " + kind + ", " + c.what, figures);
}

// As for one entry; the walk of a tree reads at positions ("read at"), and the tree's
// directories are made, held and given their modes through calls of their own.
const auto kTreeFaultCases =
    ::testing::Values(FaultCase{"allocation", Call::Allocation, {NoMemory, StatusFromInflater(Z_MEM_ERROR)}},
                      FaultCase{"read at", Call::ReadAt, {EndOfData, BadArchive, DiskFull}},
                      FaultCase{"short write", Call::Write, {DiskFull}},
                      FaultCase{"close", Call::Close, {DiskFull}},
                      FaultCase{"open", Call::Open, {BadArchive, CreateFailed}},
                      FaultCase{"create new", Call::CreateNew, {CreateFailed}},
                      FaultCase{"flush", Call::Flush, {DiskFull}},
                      FaultCase{"rename", Call::Rename, {CreateFailed}},
                      FaultCase{"attributes", Call::Attributes, {CreateFailed}},
                      FaultCase{"set mode", Call::SetMode, {CreateFailed}},
                      FaultCase{"make directory", Call::MakeDirectory, {CreateFailed}});
INSTANTIATE_TEST_SUITE_P(Robustness, TreeFaultSweepTest, kTreeFaultCases,
                         [](const auto& info) { return CaseName(info.param.what); });
INSTANTIATE_TEST_SUITE_P(Robustness, ZstdTreeFaultSweepTest, kTreeFaultCases,
                         [](const auto& info) { return CaseName(info.param.what); });

class TreeCancelSweepTest : public TreeSweepFixture {
 protected:
  void SetUp() override {
    TreeSweepFixture::SetUp();
    ShowCancellingMainDialog();
    heldForLife = win::faults::LiveLocalBlocks();
  }
  void TearDown() override { HideCancellingMainDialog(); }
};

// Cancel at each block of each file: the files completed stay whole and counted, the
// one being written is removed (the existing one of its name left as it was), and the
// report names it. The third file, setup.sh, is three blocks long, so Cancel comes in
// its middle too.
TEST_F(TreeCancelSweepTest, CancelAtEveryBlockOfEveryFile) {
  SweepFigures figures;
  for (const bool hadOldFile : {false, true}) {
    unsigned inTheThirdFile = 0;
    for (cancelAtBlock = 1;; ++cancelAtBlock) {
      Prepare(hadOldFile);
      blocksReported = 0;
      CancelRequested = 0;
      TreeRunReport report;
      const StatusCode status = ExtractTreeAsTheStubDoes(place.File("archive.exe"), report);
      CancelRequested = 0;
      SCOPED_TRACE("Cancel at block " + std::to_string(cancelAtBlock) + (hadOldFile ? ", over a file" : ""));
      const bool sound = Sound(status, report, hadOldFile);
      if (blocksReported < cancelAtBlock) {
        EXPECT_EQ(status, Ok);
        break;
      }
      ++figures.cases;
      if (!sound) ++(status == Ok ? figures.wrongSuccess : figures.filesLost);
      if (Leaked()) ++figures.leaks;
      if (status == Ok) continue;  // the last report of a file comes once it is in place
      EXPECT_EQ(status, Cancelled);
      if (report.entry != kReplaced) continue;
      ++inTheThirdFile;
      EXPECT_EQ(report.filesDone, 2u) << "the two files before it stay";
      if (hadOldFile) {
        EXPECT_EQ(ReadFileBytes(place.Dest(kReplaced)), kOldContent);
      } else {
        EXPECT_FALSE(FileExists(place.Dest(kReplaced))) << "the file being written is removed";
      }
    }
    EXPECT_GE(inTheThirdFile, 2u) << "Cancel came in the middle of the third file";
  }
  place.ExpectNothingOutsideChanged();
  ReportFigures("fault sweep, tree, cancel", figures);
}

// An extraction read in pieces on several workers, as the stub's dialogs run it, with every
// platform call that can fail failing in turn and Cancel arriving at every block: each run
// ends with its status, leaves nothing behind (an existing file byte for byte as it was)
// and holds no block and no file afterwards, exactly as the serial reading promises.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <zlib.h>

#include <set>

#include "archive/piece_reading.h"
#include "platform/kernel/faults.h"
#include "platform/user/controls.h"
#include "platform/user/reset.h"
#include "platform/user/styles.h"
#include "platform/user/window.h"
#include "resources/ids.h"
#include "shell/shell_state.h"
#include "tests/robustness/sweep.h"
#include "tests/support/strong_archive.h"
#include "tools/parallel_deflate.h"

namespace {

using win::faults::Call;

// Three pieces and a bit, for three workers.
const Bytes kContent = SampleContent(3 * kPieceSize + 5000, 9);
const Bytes kOldContent = {'o', 'l', 'd', '\n'};

// Whether a run kept its promises: the entry whole on success, else the old file (or
// nothing) as it was, and nothing held.
void ExpectSoundEnd(const DestinationPlace& place, StatusCode status, bool hadOldFile, int heldForLife) {
  const std::vector<std::string> left = place.DestEntries();
  if (status == Ok || hadOldFile) {
    EXPECT_EQ(left, std::vector<std::string>{"setup.exe"});
    EXPECT_TRUE(ReadFileBytes(place.Dest("setup.exe")) == (status == Ok ? kContent : kOldContent));
  } else {
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
  }
  EXPECT_EQ(win::faults::OpenFiles(), 0);
  EXPECT_EQ(win::faults::LiveGlobalBlocks(), 0);
  EXPECT_EQ(win::faults::LiveLocalBlocks(), heldForLife);
}

class PieceSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VARKSTONE_THREADS", "3", 1);
    WriteFileBytes(place.File("archive.exe"), MakeArchive(FixtureOptions("setup.exe", "secret"), kContent));
    const unsigned long before = EntriesReadInPieces();
    ASSERT_EQ(Run(false), Ok);
    ASSERT_EQ(EntriesReadInPieces(), before + 1) << "not read in pieces";
    heldForLife = win::faults::LiveLocalBlocks();
  }
  void TearDown() override { unsetenv("VARKSTONE_THREADS"); }

  StatusCode Run(bool overOldFile) {
    place.ClearDest();
    if (overOldFile) WriteFileBytes(place.Dest("setup.exe"), kOldContent);
    return ExtractAsTheStubDoes(place.File("archive.exe"), "secret");
  }

  DestinationPlace place;
  int heldForLife = 0;
};

struct FaultCase {
  const char* what;
  Call call;
  std::set<StatusCode> statuses;
};

// Fails every call of each kind in turn, over an old file and over none.
void SweepFaults(const DestinationPlace& place, const char* password, const std::vector<FaultCase>& cases,
                 int heldForLife) {
  for (const FaultCase& c : cases) {
    for (const bool hadOldFile : {false, true}) {
      unsigned failures = 0;
      for (unsigned n = 1;; ++n) {
        win::faults::Reset();
        win::faults::FailNthCall(c.call, n);
        place.ClearDest();
        if (hadOldFile) WriteFileBytes(place.Dest("setup.exe"), kOldContent);
        const StatusCode status = ExtractAsTheStubDoes(place.File("archive.exe"), password);
        const bool reached = win::faults::CallCount(c.call) >= n;
        win::faults::Reset();
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(n) + (hadOldFile ? ", over a file" : "") +
                     ": status " + std::to_string(status));
        ExpectSoundEnd(place, status, hadOldFile, heldForLife);
        if (!reached) {
          EXPECT_EQ(status, Ok);
          break;
        }
        if (status != Ok) {
          ++failures;
          EXPECT_TRUE(c.statuses.count(status)) << "unexpected status";
        }
      }
      EXPECT_GT(failures, 0u) << c.what;
    }
  }
  place.ExpectNothingOutsideChanged();
}

// The statuses of the serial sweep: 8 (or the inflater's -4), 39 or 38 for reads (the
// pieces are read at their positions), 39 for a short write or a failed close.
TEST_F(PieceSweepTest, EveryCallOfEachKindFailsInTurn) {
  SweepFaults(place, "secret",
              {{"allocation", Call::Allocation, {NoMemory, StatusFromInflater(Z_MEM_ERROR)}},
               {"read", Call::Read, {EndOfData, BadArchive, DiskFull}},
               {"positioned read", Call::ReadAt, {EndOfData, BadArchive, DiskFull}},
               {"short write", Call::Write, {DiskFull}},
               {"close", Call::Close, {DiskFull}}},
              heldForLife);
}

// The same over a strong archive of that one file, whose pieces are sealed and whose index
// follows its payload: a tree, read only at positions.
class StrongPieceSweepTest : public PieceSweepTest {
 protected:
  void SetUp() override {
    setenv("VARKSTONE_THREADS", "3", 1);
    WriteFileBytes(place.File("archive.exe"),
                   MakeStrongArchive({{"setup.exe", false, true, kContent}}, "pw", FixtureStub(64)));
    const unsigned long before = EntriesReadInPieces();
    ASSERT_EQ(ExtractAsTheStubDoes(place.File("archive.exe"), "pw"), Ok);
    ASSERT_EQ(EntriesReadInPieces(), before + 1) << "not read in pieces";
    heldForLife = win::faults::LiveLocalBlocks();
  }
};

TEST_F(StrongPieceSweepTest, EveryCallOfEachKindFailsInTurn) {
  SweepFaults(place, "pw",
              {{"allocation", Call::Allocation, {NoMemory, StatusFromInflater(Z_MEM_ERROR)}},
               {"positioned read", Call::ReadAt, {EndOfData, BadArchive, DiskFull}},
               {"short write", Call::Write, {DiskFull}}},
              heldForLife);
}

// --- Cancel at every block ------------------------------------------------------------

int blocksReported = 0;
int cancelAtBlock = 0;

win::LRESULT CancellingBarProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::PBM_SETPOS && ++blocksReported == cancelAtBlock) CancelRequested = 1;
  return win::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(PieceSweepTest, CancelAtEveryBlock) {
  win::ResetWindowSystem();
  win::WNDCLASS bar;
  bar.lpfnWndProc = CancellingBarProc;
  bar.lpszClassName = "cancelling bar";
  ASSERT_NE(win::RegisterClass(&bar), 0);
  MainDialogWindow =
      win::CreateWindow("static", "main", win::WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  win::CreateWindow("cancelling bar", "", win::WS_CHILD, 0, 0, 50, 10, MainDialogWindow,
                    win::ControlIdAsMenu(kProgressBar), nullptr, nullptr);
  heldForLife = win::faults::LiveLocalBlocks();
  for (const bool hadOldFile : {false, true}) {
    for (cancelAtBlock = 1;; ++cancelAtBlock) {
      blocksReported = 0;
      CancelRequested = 0;
      const StatusCode status = Run(hadOldFile);
      CancelRequested = 0;
      SCOPED_TRACE("Cancel at block " + std::to_string(cancelAtBlock) + (hadOldFile ? ", over a file" : ""));
      ExpectSoundEnd(place, status, hadOldFile, heldForLife);
      if (blocksReported < cancelAtBlock) {
        EXPECT_EQ(status, Ok);
        break;
      }
      // The last report comes once the file is in place: too late to undo it.
      if (status != Ok) {
        EXPECT_EQ(status, Cancelled);
      }
    }
    EXPECT_GE(cancelAtBlock, 90);
  }
  MainDialogWindow = nullptr;
  win::ResetWindowSystem();
  place.ExpectNothingOutsideChanged();
}

}  // namespace

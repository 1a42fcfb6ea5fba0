// The table of injectable calls: each armed call fails as the host's call reports that
// failure, with a reason in errno, and leaves things as they were.
#include "platform/kernel/faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/dos/services.h"
#include "platform/kernel/directories.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/exec.h"
#include "platform/kernel/files.h"
#include "platform/kernel/memory.h"
#include "tests/support/scratch.h"

namespace {

using win::faults::Call;

// A directory holding the file "a" ("abc"), with that file open at position 1.
struct Place {
  ScratchDirectory scratch;
  // Both handles start at their error values, so TearDown can tell from file whether there is
  // still something to close.
  win::HDIR directory = win::HDIR_ERROR;
  win::HFILE file = win::HFILE_ERROR;
  std::string A() const { return scratch.File("a"); }
};

// A row holds the kind to arm and a probe that makes one call of that kind. The probe checks the
// result and, where it can, that the directory, file or position is unchanged.
struct FaultCall {
  Call call;
  // Makes one call of the kind; true when it reported a failure and changed nothing.
  std::function<bool(Place&)> failsCleanly;
};

void PrintTo(const FaultCall& c, std::ostream* out) { *out << win::faults::CallName(c.call); }

// Rows must stand in the order of win::faults::kEveryCall, because EveryKindHasItsCase compares
// the two by index. What counts as failure differs by row: most look for an error value, but the
// write of 2 bytes must report 1.
const FaultCall kCalls[] = {
    {Call::Allocation, [](Place&) { return win::GlobalAlloc(0, 16) == nullptr; }},
    {Call::Open, [](Place& p) { return win::_lopen(p.A().c_str(), win::OF_READ) == win::HFILE_ERROR; }},
    {Call::CreateNew,
     [](Place& p) {
       char name[64];
       // The listing must still be just "a": a leftover temporary file would show up as a second
       // entry.
       return win::CreateTemporaryFileIn(p.directory, "~t", name, sizeof name) == win::HFILE_ERROR &&
              p.scratch.Entries() == std::vector<std::string>{"a"};
     }},
    {Call::Read,
     [](Place& p) {
       char byte = 0;
       // Seeking by 0 from the current position only reports it. The answer 1, where SetUp left
       // it, proves that the failed read consumed nothing.
       return win::_lread(p.file, &byte, 1) == win::HFILE_ERROR && win::_llseek(p.file, 0, win::FILE_CURRENT) == 1;
     }},
    {Call::Write,
     [](Place& p) { return win::_lwrite(p.file, "xy", 2) == 1; }},  // short: a full disk
    {Call::Seek,
     [](Place& p) {
       char byte = 0;  // still at 1: the next read gives the second byte
       return win::_llseek(p.file, 0, win::FILE_BEGIN) == win::HFILE_ERROR && win::_lread(p.file, &byte, 1) == 1 &&
              byte == 'b';
     }},
    {Call::Flush, [](Place& p) { return win::FlushFile(p.file) == win::HFILE_ERROR; }},
    {Call::Close,
     [](Place& p) {
       const bool failed = win::_lclose(p.file) == win::HFILE_ERROR;
       // Storing the error value keeps TearDown from closing the same handle a second time.
       p.file = win::HFILE_ERROR;  // closed all the same
       return failed;
     }},
    {Call::Rename,
     [](Place& p) {
       return win::RenameIn(p.directory, "a", "b") == win::HFILE_ERROR &&
              p.scratch.Entries() == std::vector<std::string>{"a"};
     }},
    {Call::Delete,
     [](Place& p) { return win::DeleteIn(p.directory, "a") == win::HFILE_ERROR && FileExists(p.A()); }},
    {Call::Attributes,
     [](Place& p) {
       win::WORD attributes = 0;
       return !win::GetFileAttributesIn(p.directory, "a", attributes);
     }},
    {Call::SetMode, [](Place& p) { return win::MarkExecutable(p.file) == win::HFILE_ERROR; }},
    {Call::MakeDirectory,
     [](Place& p) {
       return !win::dos::MakeDirectory(win::dos::Form::LongName, p.scratch.File("d").c_str()) &&
              !FileExists(p.scratch.File("d"));
     }},
    {Call::ChangeDirectory, [](Place& p) { return win::EnterDirectory(p.directory) == win::HFILE_ERROR; }},
    {Call::Start, [](Place&) { return win::WinExec("true", 0) == win::kExecOutOfMemory; }},
};

class FaultTableTest : public ::testing::TestWithParam<FaultCall> {
 protected:
  // Faults are cleared first so that nothing armed earlier can hit the setup's own calls. The file
  // is opened for both reading and writing because the read and write rows share this handle, and
  // position 1 lets a probe notice an unwanted move.
  void SetUp() override {
    win::faults::Reset();
    WriteFileBytes(place.A(), {'a', 'b', 'c'});
    place.directory = win::OpenDirectory(place.scratch.path().c_str());
    place.file = win::_lopen(place.A().c_str(), win::OF_READWRITE);
    ASSERT_NE(place.file, win::HFILE_ERROR);
    ASSERT_EQ(win::_llseek(place.file, 1, win::FILE_BEGIN), 1);
  }
  void TearDown() override {
    if (place.file != win::HFILE_ERROR) win::_lclose(place.file);
    win::CloseDirectory(place.directory);
    win::faults::Reset();
    win::drives::Reset();
    EXPECT_EQ(win::faults::OpenFiles(), 0);
  }
  Place place;
};

TEST_P(FaultTableTest, FailsOnceAsTheHostReportsIt) {
  const FaultCall& c = GetParam();
  win::faults::FailNthCall(c.call, 1);
  // Successful calls do not clear errno, so a value left by SetUp could otherwise pass for the
  // reason of the injected failure.
  errno = 0;
  // The count is compared as a difference because SetUp has already made calls of some kinds, such
  // as Open and Seek.
  const unsigned before = win::faults::CallCount(c.call);
  EXPECT_TRUE(c.failsCleanly(place));
  EXPECT_EQ(win::faults::CallCount(c.call), before + 1) << "one call of the kind";
  EXPECT_NE(errno, 0) << "a reason, as the host's call gives";
  // The search for a free temporary name treats a taken name as a cue to try the next one, so
  // EEXIST from an injected fault would hide the failure.
  EXPECT_NE(errno, EEXIST) << "never a reason that callers take for another outcome";
}

INSTANTIATE_TEST_SUITE_P(Kernel, FaultTableTest, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return CaseName(win::faults::CallName(info.param.call)); });

// A new kind of call needs a row in kCalls at the same index as in kEveryCall; a row out of place
// fails here with the name of the expected kind.
TEST(FaultTable, EveryKindHasItsCase) {
  for (int i = 0; i < win::faults::kCallKinds; ++i) {
    EXPECT_EQ(kCalls[i].call, win::faults::kEveryCall[i]) << win::faults::CallName(win::faults::kEveryCall[i]);
  }
}

}  // namespace

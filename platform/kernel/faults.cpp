// Test hooks of the kernel and DOS layers: the table of calls that can be made to fail.
#include "platform/kernel/faults.h"

#include <array>
#include <cerrno>

namespace win::faults {
namespace {

// What each kind of call is called, and the errno its injected failure leaves: one
// that the host's call really reports, and never one that a caller takes for another
// outcome (a create that fails with EEXIST would only be tried again under a new name).
struct CallEntry {
  Call call;
  const char* name;
  int error;
};

constexpr CallEntry kTable[kCallKinds] = {
    {Call::Allocation, "allocation", ENOMEM},
    {Call::Open, "open", EACCES},
    {Call::CreateNew, "create new", ENOSPC},
    {Call::Read, "read", EIO},
    {Call::Write, "short write", ENOSPC},
    {Call::Seek, "seek", EINVAL},
    {Call::Flush, "flush", EIO},
    {Call::Close, "close", EIO},
    {Call::Rename, "rename", EIO},
    {Call::Delete, "delete", EIO},
    {Call::Attributes, "attributes", EIO},
    {Call::SetMode, "set mode", EPERM},
    {Call::MakeDirectory, "make directory", ENOSPC},
    {Call::ChangeDirectory, "change directory", EACCES},
    {Call::Start, "start", EAGAIN},
};

constexpr bool TableInOrder() {
  for (int i = 0; i < kCallKinds; ++i) {
    if (static_cast<int>(kTable[i].call) != i || kEveryCall[i] != kTable[i].call) return false;
  }
  return true;
}
static_assert(TableInOrder(), "one row per kind of call, in the order of the enum");

struct Counter {
  unsigned calls = 0;
  unsigned failAt = 0;  // the call number that fails; 0 when disarmed
};

std::array<Counter, kCallKinds> counters;
int liveGlobalBlocks = 0;
int liveLocalBlocks = 0;
int openFiles = 0;
bool countedNames = false;
unsigned long long nextName = 0;

Counter& CounterOf(Call call) { return counters[static_cast<int>(call)]; }

}  // namespace

const char* CallName(Call call) { return kTable[static_cast<int>(call)].name; }

void FailNthCall(Call call, unsigned n) {
  Counter& counter = CounterOf(call);
  counter.failAt = n == 0 ? 0 : counter.calls + n;
}

void Reset() {
  counters = {};
  countedNames = false;
}

void CountTemporaryNames() {
  countedNames = true;
  nextName = 0;
}

bool NextCountedName(unsigned long long& number) {
  if (!countedNames) return false;
  number = nextName++;
  return true;
}

unsigned CallCount(Call call) { return CounterOf(call).calls; }

int LiveGlobalBlocks() { return liveGlobalBlocks; }
int LiveLocalBlocks() { return liveLocalBlocks; }
int OpenFiles() { return openFiles; }

bool ShouldFail(Call call) {
  Counter& counter = CounterOf(call);
  ++counter.calls;
  if (counter.failAt == 0 || counter.calls != counter.failAt) return false;
  counter.failAt = 0;
  errno = kTable[static_cast<int>(call)].error;
  return true;
}

void CountGlobalBlock(int delta) { liveGlobalBlocks += delta; }
void CountLocalBlock(int delta) { liveLocalBlocks += delta; }
void CountOpenFile(int delta) { openFiles += delta; }

}  // namespace win::faults

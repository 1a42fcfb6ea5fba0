// Test hooks of the kernel layer.
#include "platform/kernel/faults.h"

#include <array>

namespace win::faults {
namespace {

constexpr int kCallKinds = 4;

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
  return true;
}

void CountGlobalBlock(int delta) { liveGlobalBlocks += delta; }
void CountLocalBlock(int delta) { liveLocalBlocks += delta; }
void CountOpenFile(int delta) { openFiles += delta; }

}  // namespace win::faults

// Test hooks of the kernel layer: make a chosen call fail, and count what is still held.
//
// Only tests arm these. Each kind of call has its own counter; arming a fault makes
// the n-th call of that kind from now on fail once, as the real call fails when the
// heap is exhausted, the disk is full or the medium is gone.
#pragma once

namespace win::faults {

enum class Call {
  Allocation,  // GlobalAlloc or LocalAlloc returns null
  Read,        // _lread returns HFILE_ERROR
  Write,       // _lwrite writes only half of what it is given (a full disk)
  Close,       // _lclose closes the descriptor but returns HFILE_ERROR
};

// The n-th call of that kind from now (1 is the next one) fails; 0 disarms.
void FailNthCall(Call call, unsigned n);

// Disarms every fault and restarts the counters.
void Reset();

// Calls of that kind since the last Reset.
unsigned CallCount(Call call);

// From now until the next Reset, the random part of temporary names (files.h) counts
// up from 0 instead, so that a test can take the names that will be tried first.
void CountTemporaryNames();

// What the program holds at this moment: blocks of both heaps and open files.
int LiveGlobalBlocks();
int LiveLocalBlocks();
int OpenFiles();

// For the kernel's own calls: counts one call of that kind and tells whether it must fail.
bool ShouldFail(Call call);

// For the kernel's temporary names: true, with the next number, while they are counted.
bool NextCountedName(unsigned long long& number);

// For the kernel's own bookkeeping of what is held.
void CountGlobalBlock(int delta);
void CountLocalBlock(int delta);
void CountOpenFile(int delta);

}  // namespace win::faults

// Test hooks of the kernel and DOS layers: make a chosen call fail, and count what is still held.
//
// Only tests arm these. Every call of the two layers that can fail on a real system
// asks this table first, by the kind of call it is; arming a fault makes the n-th call
// of that kind from now on fail once, the way the real call fails when the heap is
// exhausted, the disk is full or the medium is gone: with the result that reports the
// failure and errno set to a reason the host's own call gives (faults.cpp names it),
// so the callers' paths are the ones a real failure takes.
#pragma once

namespace win::faults {

enum class Call {
  Allocation,       // GlobalAlloc, LocalAlloc: null
  Open,             // _lopen, _lcreat, OpenDirectory, OpenCurrentDirectory: HFILE_ERROR, HDIR_ERROR
  CreateNew,        // CreateNewFile, CreateTemporaryFileIn: HFILE_ERROR (no space, never "exists")
  Read,             // _lread: HFILE_ERROR
  Write,            // _lwrite: writes only half of what it is given (a full disk)
  Seek,             // _llseek: HFILE_ERROR, the position unchanged
  Flush,            // FlushFile: HFILE_ERROR
  Close,            // _lclose: closes the descriptor but returns HFILE_ERROR
  Rename,           // RenameIn: HFILE_ERROR, nothing renamed
  Delete,           // DeleteIn, DeletePathname, RemoveEmptyDirectory: HFILE_ERROR, nothing removed
  Attributes,       // LookUpFileIn, GetFileAttributesIn, DOS 4300h: the look fails (EIO)
  SetMode,          // TakeOwnerAndMode, MarkExecutable: HFILE_ERROR
  MakeDirectory,    // DOS 39h: false
  ChangeDirectory,  // EnterDirectory, DOS 3Bh (drives::ChangeDirectory): false or HFILE_ERROR, still where it was
  Start,            // WinExec: out of memory (no process to start it in)
};

inline constexpr int kCallKinds = static_cast<int>(Call::Start) + 1;

// Every kind, in the order above, for tests that sweep them all.
inline constexpr Call kEveryCall[kCallKinds] = {
    Call::Allocation, Call::Open,       Call::CreateNew, Call::Read,          Call::Write,
    Call::Seek,       Call::Flush,      Call::Close,     Call::Rename,        Call::Delete,
    Call::Attributes, Call::SetMode,    Call::MakeDirectory, Call::ChangeDirectory, Call::Start,
};

// A short lower-case name of the kind ("create new"), for test names and messages.
const char* CallName(Call call);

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

// For the layers' own calls: counts one call of that kind and tells whether it must
// fail; when it must, errno holds the reason the real call would give.
bool ShouldFail(Call call);

// For the kernel's temporary names: true, with the next number, while they are counted.
bool NextCountedName(unsigned long long& number);

// For the kernel's own bookkeeping of what is held.
void CountGlobalBlock(int delta);
void CountLocalBlock(int delta);
void CountOpenFile(int delta);

}  // namespace win::faults

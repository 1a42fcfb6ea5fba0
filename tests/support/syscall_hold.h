// Holding a running program at a system call of its own choosing, so that a test meets it at
// a known point of its work however the machine schedules the two.
//
// A program that is only stopped and continued in short steps runs as far as the machine
// lets it in each step: on a loaded machine one step can take it to its end. Traced here
// instead, every thread of the program stops at each system call it enters, and the test
// decides at each one whether to let it go on; the program never runs ahead of the test.
// Signals the program is sent while held reach it as they would untraced.
//
// Only one held program at a time per test process: the stops of its threads are taken
// with waitpid(-1), which would also take the ending of another child of the test.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <set>

// The system call a thread of a held program is about to make.
struct SystemCall {
  pid_t thread = 0;
  bool leader = false;  // the program's first thread (its main thread)
  long number = 0;      // as in <sys/syscall.h>
  unsigned long long arguments[6] = {};
};

class SyscallHold {
 public:
  // Takes hold of every thread of the running (or stopped) program pid; false when it cannot.
  bool Seize(pid_t pid);
  ~SyscallHold() { Release(); }
  SyscallHold() = default;
  SyscallHold(const SyscallHold&) = delete;
  SyscallHold& operator=(const SyscallHold&) = delete;

  // Lets the program run until one of its threads enters a system call for which held
  // says yes: that thread is left stopped before the call, the program's other threads
  // each at their next call. False when the program ended first, or nothing held it
  // within a minute.
  bool RunUntil(const std::function<bool(const SystemCall&)>& held);

  // Lets go of every thread: the held call is made, and the program runs on untraced.
  // False when a thread could not be let go within a minute (it may still be traced).
  bool Release();

  // The program's status as waitpid gave it, when it ended while held (it was then taken
  // here, so its parent's waitpid gets nothing more).
  std::optional<int> Ended() const { return ended_; }

 private:
  void Resume(pid_t thread, int signal);
  bool TakeStop(pid_t thread, int status, const std::function<bool(const SystemCall&)>& held);

  pid_t leader_ = -1;
  std::set<pid_t> threads_;  // every traced thread
  std::set<pid_t> stopped_;  // those in a stop that this side has not resumed
  std::optional<int> ended_;
};

// Whether call is the making of a file's content: write and its vectored and positioned kin.
bool IsWrite(const SystemCall& call);

// Whether call waits for, or looks for, input: poll, select and read of standard input.
bool LooksForInput(const SystemCall& call);

// Worker threads for the extraction's parallel paths: start and join, a lock and a signal,
// and how many workers to run.
//
// The original system ran one task at a time, so nothing of it stands behind these; the
// archive asks for threads here so that it never reaches the host's own calls. A worker
// touches only the data its starter gave it: the kernel's other calls (files, heaps and
// their fault counters) are made from the main thread alone.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/kernel/types.h"

namespace win {

// The setting that fixes the number of workers (tests and benchmarks): a count from 1 to
// kMaxWorkerThreads. Unset, empty or anything else: every processor this process may use.
inline constexpr const char* kThreadsVariable = "VARKSTONE_THREADS";
inline constexpr UINT kMaxWorkerThreads = 256;

// The workers a parallel path should run, read from the setting at every call: at least 1.
UINT WorkerThreadCount();

// The processors this process may use (a container or taskset may allow fewer than the
// machine has), at most kMaxWorkerThreads: the host's part of WorkerThreadCount, and
// what the builder and the recoverer run on when not told a number.
UINT UsableProcessors();

// Mutual exclusion over the state that threads share. Not copied, not moved.
class ThreadLock {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  friend class ThreadSignal;
  std::mutex mutex_;
};

// Holds a lock for its own lifetime.
class HeldLock {
 public:
  explicit HeldLock(ThreadLock& lock) : lock_(lock) { lock_.Enter(); }
  ~HeldLock() { lock_.Leave(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  friend class ThreadSignal;
  ThreadLock& lock_;
};

// Wakes the threads that wait for a change of shared state. A waiter holds the state's
// lock, checks its condition, and waits again when woken without it.
class ThreadSignal {
 public:
  // Leaves the held lock while asleep and holds it again before returning.
  void Wait(HeldLock& held);
  void WakeAll() { condition_.notify_all(); }
  // Wakes one waiter, if any: for a change that only one of them can take up, so that the
  // others are not woken to find nothing and sleep again.
  void WakeOne() { condition_.notify_one(); }

 private:
  std::condition_variable_any condition_;
};

// One worker thread: body(context) runs on it from Start until it returns.
class WorkerThread {
 public:
  using Body = void (*)(void* context);
  // One still running is let go, not waited for: the program may be ending from inside
  // the work it waits on (a lost display ends it during a copy), and then the host ends it.
  ~WorkerThread();

  // False when the host gives no thread (the body then never runs).
  bool Start(Body body, void* context);
  // Waits for the body to return; nothing when it was never started.
  void Join();

 private:
  std::thread thread_;
};

}  // namespace win

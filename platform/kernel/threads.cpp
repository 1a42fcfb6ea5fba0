// Worker threads, their lock and signal, and the processors this process may use.
#include "platform/kernel/threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>

namespace win {

// A container or taskset may give this process fewer processors than the machine has.
UINT UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count < static_cast<int>(kMaxWorkerThreads) ? static_cast<UINT>(count) : kMaxWorkerThreads;
  }
  const unsigned reported = std::thread::hardware_concurrency();
  return reported == 0 ? 1 : (reported < kMaxWorkerThreads ? reported : kMaxWorkerThreads);
}

void ThreadSignal::Wait(HeldLock& held) { condition_.wait(held.lock_.mutex_); }

// A worker is started with every signal blocked, which it keeps: signals go to the main
// thread alone, as before there were workers, where the handlers that delete unfinished
// files and restore the terminal expect them.
bool WorkerThread::Start(Body body, void* context) {
  if (thread_.joinable()) return false;
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    thread_ = std::thread(body, context);
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

WorkerThread::~WorkerThread() {
  if (thread_.joinable()) thread_.detach();
}

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace win

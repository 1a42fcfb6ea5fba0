// Worker threads, their lock and signal, and the processors, over the Win32 host.
#include "platform/kernel/threads.h"

#include <system_error>

namespace win {

UINT UsableProcessors() {
  const unsigned reported = std::thread::hardware_concurrency();
  return reported == 0 ? 1 : static_cast<UINT>(reported < kMaxWorkerThreads ? reported : kMaxWorkerThreads);
}

void ThreadSignal::Wait(HeldLock& held) { condition_.wait(held.lock_.mutex_); }

WorkerThread::~WorkerThread() {
  if (thread_.joinable()) thread_.detach();
}

// Win32 delivers no signals to threads: nothing to block.
bool WorkerThread::Start(Body body, void* context) {
  if (thread_.joinable()) return false;
  try {
    thread_ = std::thread(body, context);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace win

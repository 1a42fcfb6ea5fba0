// Worker threads, their lock and signal, and the number of workers, over the Win32 host.
#include "platform/kernel/threads.h"

#include <cstdlib>
#include <system_error>

namespace win {
namespace {

// A count from 1 to kMaxWorkerThreads in decimal digits alone; 0 for anything else.
UINT ParseThreadCount(const char* text) {
  UINT count = 0;
  if (text == nullptr || *text == '\0') return 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    count = static_cast<UINT>(count * 10 + (*text - '0'));
    if (count > kMaxWorkerThreads) return 0;
  }
  return count;
}

}  // namespace

UINT WorkerThreadCount() {
  const UINT setting = ParseThreadCount(std::getenv(kThreadsVariable));
  if (setting != 0) return setting;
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

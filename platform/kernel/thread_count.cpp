// How many workers the parallel paths start: the setting, else every usable processor.
#include <cstdlib>

#include "platform/kernel/threads.h"

namespace win {
namespace {

// A count from 1 to kMaxWorkerThreads in decimal digits alone; 0 for anything else.
UINT ParseThreadCount(const char* text) {
  UINT count = 0;
  if (text == nullptr || *text == '\0') return 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    count = count * 10 + static_cast<UINT>(*text - '0');
    if (count > kMaxWorkerThreads) return 0;
  }
  return count;
}

}  // namespace

UINT WorkerThreadCount() {
  const UINT setting = ParseThreadCount(std::getenv(kThreadsVariable));
  return setting != 0 ? setting : UsableProcessors();
}

}  // namespace win

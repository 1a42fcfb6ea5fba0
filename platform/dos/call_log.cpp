// The DOS functions called lately.
#include "platform/dos/call_log.h"

#include <deque>

namespace win::dos {
namespace {

std::deque<WORD> calls;

}  // namespace

std::vector<WORD> RecentCalls() { return {calls.begin(), calls.end()}; }

void ClearCallLog() { calls.clear(); }

void LogCall(WORD function) {
  if (calls.size() == kCallLogCapacity) calls.pop_front();
  calls.push_back(function);
}

}  // namespace win::dos

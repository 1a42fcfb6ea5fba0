// Nested progress ranges.
#include "destination/progress_stack.h"

namespace {

ProgressStack theProgressStack;

// done x 100 / total in 64 bits; an empty range has nothing left to do.
unsigned PercentOf(std::uint64_t done, std::uint64_t total) {
  if (total == 0 || done >= total) return 100;
  // done x 100 would wrap past 2^57 bytes: whole per cents of such a range are counted
  // in hundredths of it instead.
  if (done > UINT64_MAX / 100) return static_cast<unsigned>(done / (total / 100));
  return static_cast<unsigned>(done * 100 / total);
}

}  // namespace

ProgressStack& TheProgressStack() { return theProgressStack; }

void PushProgress(std::uint64_t total) {
  ProgressStack& stack = theProgressStack;
  if (stack.count == kProgressDepth) return;  // callers push in pairs; never past the two levels
  stack.ranges[stack.count++] = ProgressRange{total, 0};
}

void PopProgress() {
  if (theProgressStack.count > 0) --theProgressStack.count;
}

void AddProgress(ProgressStack& stack, std::uint32_t delta) {
  if (stack.count == 0) return;
  ProgressRange& top = stack.ranges[stack.count - 1];
  top.done = delta >= top.total - top.done ? top.total : top.done + delta;
}

unsigned OverallPercent(const ProgressStack& stack) {
  if (stack.count == 0) return 0;
  int level = stack.count - 1;
  unsigned percent = PercentOf(stack.ranges[level].done, stack.ranges[level].total);
  for (; level > 0; --level) {
    const std::uint64_t bytes = stack.ranges[level].total / 100 * percent + stack.ranges[level].total % 100 * percent / 100;
    const ProgressRange& below = stack.ranges[level - 1];
    percent = PercentOf(bytes > UINT64_MAX - below.done ? UINT64_MAX : bytes + below.done, below.total);
  }
  return percent > 100 ? 100 : percent;
}


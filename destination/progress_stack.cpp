// Nested progress ranges.
#include "destination/progress_stack.h"

namespace {

ProgressStack theProgressStack;

// done x 100 / total in 64 bits; an empty range has nothing left to do.
unsigned PercentOf(std::uint64_t done, std::uint32_t total) {
  if (total == 0) return 100;
  return static_cast<unsigned>(done * 100 / total);
}

}  // namespace

ProgressStack& TheProgressStack() { return theProgressStack; }

void PushProgress(std::uint32_t total) {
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
  const std::uint64_t done = std::uint64_t{top.done} + delta;
  top.done = done >= top.total ? top.total : static_cast<std::uint32_t>(done);
}

unsigned OverallPercent(const ProgressStack& stack) {
  if (stack.count == 0) return 0;
  int level = stack.count - 1;
  unsigned percent = PercentOf(stack.ranges[level].done, stack.ranges[level].total);
  for (; level > 0; --level) {
    const std::uint64_t bytes = std::uint64_t{percent} * stack.ranges[level].total / 100;
    const ProgressRange& below = stack.ranges[level - 1];
    percent = PercentOf(bytes + below.done, below.total);
  }
  return percent > 100 ? 100 : percent;
}

StatusCode AddEntrySize(win::HFILE, const EntryHeader& header, const char*, void* total) {
  *static_cast<std::uint32_t*>(total) += header.fileSize;
  return Ok;
}

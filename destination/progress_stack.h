// Nested progress ranges (the archive, and inside it the entry being written) as one per-cent value.
#pragma once

#include <cstdint>


inline constexpr int kProgressDepth = 2;  // the archive's range and one entry's

struct ProgressRange {
  std::uint64_t total = 0;  // bytes of the range: a tree's whole may pass 4 GiB
  std::uint64_t done = 0;   // bytes of it written so far, never more than total
};

struct ProgressStack {
  ProgressRange ranges[kProgressDepth];
  int count = 0;  // ranges in use; ranges[count - 1] is the top
};

// The program's one progress stack; empty at start.
ProgressStack& TheProgressStack();

// Opens a range of total bytes on top of the stack.
void PushProgress(std::uint64_t total);

// Closes the top range.
void PopProgress();

// Adds delta bytes to the top range, stopping at its total; nothing on an empty stack.
void AddProgress(ProgressStack& stack, std::uint32_t delta);

// The overall position, 0 to 100: the top range's per cent carried down through every
// range below it in whole per-cent steps. A range of total 0 counts as complete; an
// empty stack is at 0.
unsigned OverallPercent(const ProgressStack& stack);


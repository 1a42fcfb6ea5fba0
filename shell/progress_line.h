// The command line's progress on a terminal: one line with a bar, per cent, bytes, rate
// and time left, drawn over itself.
#pragma once

#include <cstdint>
#include <string>

struct ProgressFigures {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint64_t elapsedMs = 0;  // since the copy began
};

// The line for figures, at most columns - 1 characters wide so that the terminal never
// wraps it; without a line end. The bar takes what the text leaves, and is dropped
// when fewer than kNarrowestBar columns remain for it.
inline constexpr int kNarrowestBar = 10;
std::string FormatProgressLine(const ProgressFigures& figures, int columns);

// A byte count as the line shows it: "512 B", "48.8 KiB", "1.5 GiB".
std::string FormatByteCount(std::uint64_t count);

// Paces the drawing: at most 10 lines a second, but the first and the last always.
class ProgressPacer {
 public:
  static constexpr std::uint64_t kIntervalMs = 100;
  bool Due(std::uint64_t nowMs, bool finished);

 private:
  bool drawn_ = false;
  std::uint64_t lastMs_ = 0;
};

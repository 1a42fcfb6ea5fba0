// The builder's report of a build: a progress line on a terminal while it
// writes, and one summary line at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "shell/progress_line.h"

// The progress line on stderr, drawn over itself at most ten times a second,
// when shown at all (stderr is a terminal). Update is called from one thread at
// a time.
class BuildProgress {
 public:
  BuildProgress(std::uint64_t total, bool shown, int columns);
  void Update(std::uint64_t done);
  // Draws the last figures and ends the line, when shown.
  void Finish();
  std::uint64_t ElapsedMs() const;

 private:
  void Draw(std::uint64_t done, bool finished);

  const std::uint64_t total_;
  const bool shown_;
  const int columns_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  ProgressPacer pacer_;
};

struct BuildFigures {
  std::uint64_t fileSize = 0;     // the content archived
  std::uint64_t archiveSize = 0;  // the whole output, the stub included
  std::uint64_t elapsedMs = 0;
};

// "OUTPUT: 256.0 MiB in 81.2 MiB (31.7%), 1.9 s": the archive's size as a share
// of the file's ("-" for an empty file); OUTPUT shown as build_output.h says.
std::string FormatBuildSummary(const std::string& output, const BuildFigures& figures);

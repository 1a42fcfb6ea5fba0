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
  // Ends the line where it stands, when one was drawn: the build stopped, and what
  // stopped it is said on the next line.
  void Stop();
  std::uint64_t ElapsedMs() const;

 private:
  void Draw(std::uint64_t done, bool finished);

  const std::uint64_t total_;
  const bool shown_;
  const int columns_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  ProgressPacer pacer_;
  bool drawn_ = false;
};

struct BuildFigures {
  std::uint64_t contentSize = 0;  // the bytes of the files archived
  std::uint64_t stubSize = 0;     // the stub, and the room of a signature record
  std::uint64_t archiveSize = 0;  // the whole output, the stub included
  std::uint64_t elapsedMs = 0;
};

// "OUTPUT: 256.0 MiB of content in 81.2 MiB after the stub (31.7%), 83.1 MiB in all, 1.9 s":
// the content's size, then what the archive adds to the stub for it and its share of the
// content ("-" for no content), the whole archive's size and the time taken; OUTPUT shown
// as build_output.h says.
std::string FormatBuildSummary(const std::string& output, const BuildFigures& figures);

// The builder's progress line and summary.
#include "tools/build_progress.h"

#include <cstdio>

#include "tools/build_output.h"

// Draws the progress line on stderr and words the summary that follows a build. Update and Finish
// both lead to Draw, which asks the pacer whether a drawing is due before it prints. The clock
// starts when the object is made, shown or not, so a hidden one still serves as a stopwatch
// through ElapsedMs.
BuildProgress::BuildProgress(std::uint64_t total, bool shown, int columns)
    : total_(total), shown_(shown), columns_(columns) {}

std::uint64_t BuildProgress::ElapsedMs() const {
  // The steady clock does not jump when the system's time is set, so the difference cannot turn
  // negative.
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void BuildProgress::Update(std::uint64_t done) {
  if (shown_) Draw(done, false);
}

void BuildProgress::Finish() {
  if (!shown_) return;
  Draw(total_, true);
  std::fputc('\n', stderr);
}

void BuildProgress::Stop() {
  if (drawn_) std::fputc('\n', stderr);
}

void BuildProgress::Draw(std::uint64_t done, bool finished) {
  const std::uint64_t elapsed = ElapsedMs();
  if (!pacer_.Due(elapsed, finished)) return;
  const ProgressFigures figures{done < total_ ? done : total_, total_, elapsed};
  std::fprintf(stderr, "\r%s\x1b[K", FormatProgressLine(figures, columns_).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

std::string FormatBuildSummary(const std::string& output, const BuildFigures& figures) {
  const std::uint64_t payload = figures.archiveSize > figures.stubSize ? figures.archiveSize - figures.stubSize : 0;
  char ratio[32] = "-";
  if (figures.contentSize > 0) {
    std::snprintf(ratio, sizeof ratio, "%.1f%%",
                  100.0 * static_cast<double>(payload) / static_cast<double>(figures.contentSize));
  }
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(figures.elapsedMs) / 1000);
  return build::Shown(output) + ": " + FormatByteCount(figures.contentSize) + " of content in " +
         FormatByteCount(payload) + " after the stub (" + ratio + "), " + FormatByteCount(figures.archiveSize) +
         " in all, " + seconds;
}

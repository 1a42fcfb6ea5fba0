// The copy as the stub's command line watches it.
#include "entry/stub_progress.h"

#include <chrono>
#include <cstdio>

#include "destination/progress_stack.h"
#include "platform/host/console.h"
#include "platform/host/interrupt.h"
#include "resources/ids.h"
#include "resources/string_table.h"
#include "shell/progress.h"
#include "shell/progress_line.h"
#include "shell/shell_state.h"

namespace command_line {
namespace {

// What the watch has shown of the copy so far, and how it shows it.
struct CopyWatch {
  bool showProgress = false;
  int columns = host::kDefaultColumns;
  bool started = false;
  std::chrono::steady_clock::time_point start;
  ProgressPacer pacer;
  bool lineShown = false;
  bool finishShown = false;
};
CopyWatch theCopyWatch;

// The archive's range is the bottom one; the entry being written adds its own done.
ProgressFigures FiguresOf(const ProgressStack& stack, std::uint64_t elapsedMs) {
  ProgressFigures figures;
  figures.total = stack.ranges[0].total;
  for (int level = 0; level < stack.count; ++level) figures.done += stack.ranges[level].done;
  if (figures.done > figures.total) figures.done = figures.total;
  figures.elapsedMs = elapsedMs;
  return figures;
}

void ShowProgress(const ProgressStack& stack) {
  CopyWatch& watch = theCopyWatch;
  const auto now = std::chrono::steady_clock::now();
  if (!watch.started) {
    watch.started = true;
    watch.start = now;
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - watch.start).count();
  const ProgressFigures figures = FiguresOf(stack, static_cast<std::uint64_t>(elapsed));
  const bool finished = figures.done == figures.total;
  if (watch.finishShown || !watch.pacer.Due(static_cast<std::uint64_t>(elapsed), finished)) return;
  std::fprintf(stderr, "\r%s\x1b[K", FormatProgressLine(figures, watch.columns).c_str());
  std::fflush(stderr);
  watch.lineShown = true;
  watch.finishShown = finished;
}

void WatchCopy(const ProgressStack& stack) {
  if (host::InterruptArrived() && CancelRequested == 0) ++CancelRequested;
  if (theCopyWatch.showProgress && stack.count > 0) ShowProgress(stack);
}

}  // namespace

void WatchCopies(bool showProgress, int columns) {
  theCopyWatch.showProgress = showProgress;
  theCopyWatch.columns = columns;
}

StatusCode AdvanceWatched(std::uint32_t bytes) { return AdvanceProgressWatched(bytes, WatchCopy); }

void ShowCheckingPasswordWatched() {
  if (!theCopyWatch.showProgress) return;
  const char* text = resources::StringTableEntry(kCheckingPasswordString);
  // The progress line takes its place once the copy starts.
  std::fprintf(stderr, "\r%s\x1b[K", text);
  std::fflush(stderr);
  theCopyWatch.lineShown = true;
}

void ClearProgressLine() {
  if (!theCopyWatch.lineShown) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  theCopyWatch.lineShown = false;
}

void EndProgressLine() {
  if (theCopyWatch.lineShown) std::fputc('\n', stderr);
  theCopyWatch.lineShown = false;
}

}  // namespace command_line

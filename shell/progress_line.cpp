// The command line's progress line.
#include "shell/progress_line.h"

#include <cstdio>

namespace {

// Below a second the rate says more of the start-up than of the copy.
constexpr std::uint64_t kSteadyAfterMs = 1000;
// A bar across a wide terminal shows nothing more than one of this width.
constexpr int kWidestBar = 50;
// The text is padded to this width, so that the bar keeps its length while the figures
// change theirs ("100%  1023.9 MiB of 1023.9 MiB  1023.9 MiB/s  59:59 left" fits).
constexpr std::size_t kTextWidth = 56;

std::string Duration(std::uint64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  }
  return text;
}

unsigned Percent(const ProgressFigures& figures) {
  if (figures.total == 0 || figures.done >= figures.total) return 100;
  return static_cast<unsigned>(figures.done * 100 / figures.total);
}

// Per cent, bytes, rate and time left; the rate and time are dashes until they mean something.
std::string Text(const ProgressFigures& figures) {
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3u%%", Percent(figures));
  std::string text =
      std::string(percent) + "  " + FormatByteCount(figures.done) + " of " + FormatByteCount(figures.total) + "  ";
  const bool finished = figures.done >= figures.total;
  if (figures.elapsedMs < kSteadyAfterMs || figures.done == 0) {
    return text + (finished ? "done" : "--/s  --:-- left");
  }
  const double perSecond = static_cast<double>(figures.done) * 1000 / static_cast<double>(figures.elapsedMs);
  text += FormatByteCount(static_cast<std::uint64_t>(perSecond)) + "/s  ";
  if (finished) return text + "done in " + Duration(figures.elapsedMs / 1000);
  const auto secondsLeft = static_cast<std::uint64_t>(static_cast<double>(figures.total - figures.done) / perSecond + 0.5);
  return text + Duration(secondsLeft) + " left";
}

std::string Bar(const ProgressFigures& figures, int width) {
  const auto filled = static_cast<std::size_t>(Percent(figures) * static_cast<unsigned>(width) / 100);
  std::string bar(static_cast<std::size_t>(width) + 2, '-');
  bar.front() = '[';
  bar.replace(1, filled, filled, '#');
  bar.back() = ']';
  return bar;
}

std::string Trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace

std::string FormatByteCount(std::uint64_t count) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB"};
  char text[32];
  if (count < 1024) {
    std::snprintf(text, sizeof text, "%u B", static_cast<unsigned>(count));
    return text;
  }
  double scaled = static_cast<double>(count) / 1024;
  int unit = 0;
  for (; scaled >= 1024 && unit < 2; ++unit) scaled /= 1024;
  std::snprintf(text, sizeof text, "%.1f %s", scaled, kUnits[unit]);
  return text;
}

std::string FormatProgressLine(const ProgressFigures& figures, int columns) {
  std::string text = Text(figures);
  if (text.size() < kTextWidth) text.resize(kTextWidth, ' ');
  const int room = columns - 1;
  const int barWidth = room - static_cast<int>(text.size()) - 3;  // the brackets and a space
  if (barWidth < kNarrowestBar) return Trimmed(text.substr(0, room > 0 ? static_cast<std::size_t>(room) : 0));
  return Trimmed(Bar(figures, barWidth < kWidestBar ? barWidth : kWidestBar) + " " + text);
}

bool ProgressPacer::Due(std::uint64_t nowMs, bool finished) {
  if (drawn_ && !finished && nowMs - lastMs_ < kIntervalMs) return false;
  drawn_ = true;
  lastMs_ = nowMs;
  return true;
}

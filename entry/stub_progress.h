// The copy as the stub's command line watches it: Ctrl-C becomes a confirmed Cancel, and
// a terminal on stderr sees the progress line.
#pragma once

#include <cstdint>

#include "common/status.h"

namespace command_line {

// How the copies that follow are watched: with the progress line, at most columns wide,
// or without.
void WatchCopies(bool showProgress, int columns);

// The extraction's progress advance (extraction_client.h): the progress stack moves on
// and the copy is watched.
StatusCode AdvanceWatched(std::uint32_t bytes);

// Ends a progress line that was shown, so that the messages that follow start on a
// line of their own.
void EndProgressLine();

// Takes a progress line that was shown off the screen, so that a question asked on the
// terminal starts at the line's beginning; the next advance shows it again.
void ClearProgressLine();

// On a terminal that shows progress, says on the progress line's place that the password
// is being checked (a strong archive's key is derived before anything is copied).
void ShowCheckingPasswordWatched();

}  // namespace command_line

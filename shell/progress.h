// Reporting progress to the bar and letting the user interface run: the extraction's pump.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "destination/progress_stack.h"

// Adds bytes to the top progress range, sends the overall per cent to the main dialog's
// progress bar, then dispatches every pending message of the task (the main dialog's
// handlers run inside this call). 0 to go on; 125 once the user has confirmed Cancel,
// tested before every message.
StatusCode AdvanceProgress(std::uint32_t bytes);

// AdvanceProgress with an observer told of the advance before the messages are pumped,
// with the stack as it now stands: a front end without the dialog shows progress its
// own way there, and may set CancelRequested to stop the copy as a confirmed Cancel
// does. A null observer is AdvanceProgress itself.
using ProgressObserver = void (*)(const ProgressStack& stack);
StatusCode AdvanceProgressWatched(std::uint32_t bytes, ProgressObserver observer);

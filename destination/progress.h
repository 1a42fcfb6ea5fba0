// Reporting progress to the bar and letting the user interface run: the extraction's pump.
#pragma once

#include <cstdint>

#include "shell/status.h"

inline constexpr int kProgressBarControl = 70;

// Adds bytes to the top progress range, sends the overall per cent to the main dialog's
// progress bar, then dispatches every pending message of the task (the main dialog's
// handlers run inside this call). 0 to go on; 125 once the user has confirmed Cancel,
// tested before every message.
StatusCode AdvanceProgress(std::uint32_t bytes);

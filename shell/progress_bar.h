// The program's own progress bar class, for Windows versions that have none: blocks in the highlight colour.
#pragma once

#include "platform/user/types.h"

inline constexpr const char* kProgressBarClass = "msctls_progress";

// Registers the class "msctls_progress"; nonzero on success.
win::ATOM RegisterProgressBarClass();

// The number of blocks that a position (0 to 100) fills in the bar's inner width:
// MulDiv(position, inner width, 1000), so that 100 fills it with 10-pixel blocks.
int BlockCount(win::HWND bar, int position);

// Stores the position in window word 0; repaints only when the block count changes.
void SetProgressPosition(win::HWND bar, int position);

// A black frame, a ring of background, then the blocks from the left.
void PaintProgressBar(win::HWND bar, win::HDC context);

// The program's state as the dialogs leave it just before Start, for tests that extract
// inside their own process.
#pragma once

// Drives and injected faults reset, Windows 3.95, an existing file replaced without a
// question, no Cancel pending, no progress range open, and extraction asking the dialogs.
void ResetExtractionState();

// Standard output and error held back while the dialogs own the terminal.
//
// Whatever this process or a program it starts writes to them goes into a pipe
// instead of over the screen. Releasing puts the terminal back on both, copies what
// the pipe holds to it and, when a started program still has the pipe open, leaves a
// small relay process that goes on copying until that program closes it.
#pragma once

namespace win::terminal {

// From now on, output and error go to the pipe. False, with nothing changed, when no
// pipe can be had.
bool HoldOutput();

// The terminal back on output and error, and the held output on it. Only
// async-signal-safe calls, so a signal handler may release too. Does nothing when
// nothing is held.
void ReleaseOutput();

}  // namespace win::terminal

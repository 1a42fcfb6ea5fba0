// Giving the terminal back on every way out of the process.
#pragma once

namespace win::terminal {

// From now on, the normal end (std::exit, a return from main) and every signal whose
// default action ends the process (platform/kernel/unfinished_files.h) first close the
// screen and release the held output. A signal then ends the process as it would have
// without us.
void RestoreOnEveryExit();

// Closes the screen and releases the held output now.
void RestoreTerminal();

}  // namespace win::terminal

// The terminal driver: the dialogs drawn with curses for a person at a terminal.
//
// The program selects it when it has no script and both standard input and standard
// output are a terminal. The driver draws what the window system says (every
// visible window, with its states) and turns the person's keys and clicks into input
// events; everything they mean happens in the window system.
//
// While the dialogs are shown, the process's standard output and error are held back
// in a pipe, so that a program started from the dialogs (it inherits them) cannot
// scribble over the screen. When the process ends, by any way out, the terminal is
// restored first and what was held back follows on it; a started program that is
// still writing goes on writing there.
#pragma once

#include <string>

namespace win::terminal {

// Standard input and output are both a terminal.
bool StandardStreamsAreTerminal();

// Takes over the terminal and installs the driver; false, with the reason and nothing
// changed, when the standard streams are not a terminal, TERM names none that can show
// the dialogs, or curses cannot work with it.
bool Install(std::string& error);

}  // namespace win::terminal

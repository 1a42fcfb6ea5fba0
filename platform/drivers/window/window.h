// The window driver: each top-level window of the window system as an X window (libxcb).
//
// The driver shows each visible top-level window's pixels, its controls drawn over
// them (query::Composed), in a borderless X window of its size at its place; the frame
// and caption are the window system's own. The caption bar drags the window (the driver
// follows the pointer itself, so this works with and without a window manager) and the
// box at its left closes it. The topmost visible window of the window system is kept
// above the others, so a modal dialog stays above its owner; only it takes input. Keys
// (through the server's keyboard mapping, so that any layout works) and clicks become
// the same input events as in the other drivers.
//
// The dialog font is the TrueType face (platform/gdi/text.h), so dialog units follow
// from its measures, and GetSystemMetrics reports the size of the screen.
//
// Losing the display ends the program as a confirmed Cancel would: the half-written
// file deleted, one line on standard error, the exit status of a cancelled run.
#pragma once

#include <string>

namespace win::window {

// An X display is named in the environment (DISPLAY).
bool DisplayNamed();

// Connects to the display, loads the dialog font and installs the driver; false, with
// the reason and nothing installed, when any of that fails.
bool Install(std::string& error);

}  // namespace win::window

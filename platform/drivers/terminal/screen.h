// The curses session: opening the terminal, its size, the looks of what we draw, and restoring it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/types.h"

namespace win::terminal {

// The terminal named in TERM can show the dialogs: it is set, has a terminfo entry and
// can move the cursor (TERM=dumb cannot). False with the reason otherwise.
bool TerminalTypeUsable(int terminalOutput, std::string& reason);

// Opens curses on a private copy of the terminal's output (fd), with keys, mouse and
// colours when the terminal has them. False when curses cannot use the terminal.
bool OpenScreen(int terminalOutput);
// Leaves curses: the terminal as it was before OpenScreen. Does nothing when closed.
void CloseScreen();
// Leaves curses for a while, as CloseScreen does, and comes back to it with everything
// to be drawn again. Each does nothing when the screen is closed.
void SuspendScreen();
void ResumeScreen();
// From a signal handler: the same, with only async-signal-safe calls.
void CloseScreenFromSignal();
bool ScreenOpen();

// The terminal's size in character cells.
int ScreenColumns();
int ScreenRows();

// What a cell shows, whatever the terminal can do: colours when it has them (with 256,
// a grey for what is disabled, since many terminals draw dim and bold black alike),
// else reverse video, bold, underline and dim.
enum class Look : std::uint8_t {
  Desktop,          // behind every window
  Window,           // a dialog's body and frame, labels
  Caption,          // the active window's caption bar
  InactiveCaption,  // a caption of a window below the active one
  DisabledText,     // a label or button that is disabled
  Button,
  DefaultButton,    // the default push button's label, when it has not the focus
  DefaultMarks,     // the default push button's "[>" and "<]"
  FocusedButton,
  DisabledButton,
  Field,            // edit controls, lists and combo boxes
  ReadOnlyField,
  Selection,        // selected text, the selected item of a list with the focus
  SelectedItem,     // the selected item of a list without the focus
  ScrollBar,
  ProgressEmpty,
  ProgressFilled,
  QuestionSign,     // the signs of message boxes
  ExclamationSign,
  InformationSign,
  Notice,           // the line asking for a larger terminal
};

// The curses attributes (colour pair included) for a look, and for the letter after &
// on a background of that look.
unsigned long AttributesOf(Look look);
unsigned long MnemonicAttributes(Look look);
// The attributes for a cell that shows a pixel colour (a background colour, or reverse
// video for a dark colour on a terminal without colours).
unsigned long AttributesOfColour(COLORREF colour);

// Whether the locale's characters are UTF-8, so that cells can show the block glyphs.
bool BlockGlyphsShown();

// A cell that shows two pixel colours, one above the other: the upper half block in
// the upper colour on the lower one; without colours, dark halves as ink (upper, lower
// or full block) on the terminal's paper.
struct HalfBlocks {
  wchar_t glyph = L' ';
  unsigned long attributes = 0;
};
HalfBlocks HalfBlocksOf(COLORREF upper, COLORREF lower);

}  // namespace win::terminal

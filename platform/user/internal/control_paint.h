// Inside the window system: the drawing the built-in controls share, in the look of a Windows 3.1 dialog.
#pragma once

#include <string>

#include "platform/user/types.h"

namespace win::user {

// Paints the rectangle (client coordinates of the context) in a system colour.
void FillSystemColour(HDC context, const RECT& area, int colourIndex);

// A one-pixel outline just inside the rectangle, in a system colour.
void OutlineSystemColour(HDC context, RECT area, int colourIndex);

// A line in a system colour from one point up to, not including, the other.
void LineInSystemColour(HDC context, POINT from, POINT to, int colourIndex);

// Writes text (DrawText's format) transparently in a system colour.
void WriteText(HDC context, const std::string& text, RECT area, UINT format, int colourIndex);

// A 3-D push button filling the rectangle: a black outline with its corners left
// out, doubled for the default button; a white top and left and a grey bottom and
// right edge, or, pushed, a grey top and left; the text centred (shifted while pushed,
// grey when disabled) with its mnemonic underlined, and the dotted focus frame around it.
struct ButtonLook {
  bool isDefault = false;
  bool pushed = false;
  bool focused = false;
  bool enabled = true;
};
void DrawPushButton(HDC context, RECT area, const std::string& text, const ButtonLook& look);

// A small black triangle pointing down, or up, centred in the rectangle (a drop-down
// button, the arrows of a scroll bar).
void DrawDownArrow(HDC context, const RECT& area);
void DrawUpArrow(HDC context, const RECT& area);

// A raised button face without text filling the rectangle: a black outline, a white
// top and left and a grey bottom and right edge (a scroll bar's arrow boxes and thumb).
void DrawRaisedBox(HDC context, RECT area);

}  // namespace win::user

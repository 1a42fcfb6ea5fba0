// Pens and lines: the one-pixel lines of frames, bevels and signs, and the dotted focus frame.
#pragma once

#include "platform/gdi/types.h"

namespace win {

inline constexpr int PS_SOLID = 0;
inline constexpr int BLACK_PEN = 7;  // GetStockObject

// A new solid pen one pixel wide (wider ones draw one pixel too) in colour; null for
// another style or when none can be made. The caller deletes it with DeleteObject.
HPEN CreatePen(int style, int width, COLORREF colour);

// Selects a pen into the context and returns the one that was there (the stock black
// pen at first); null for a bad context or an object that is not a pen.
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);

// Moves the current position; the old one goes to previous if given.
BOOL MoveToEx(HDC context, int x, int y, POINT* previous);

// A line in the selected pen from the current position up to, not including, x, y,
// which becomes the current position.
BOOL LineTo(HDC context, int x, int y);

// A dotted frame just inside the rectangle, every other pixel inverted, as around
// the text of the control that has the focus. Drawn twice, it is gone.
void DrawFocusRect(HDC context, const RECT* area);

}  // namespace win

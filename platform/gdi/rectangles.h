// Rectangles: filling and framing them with a brush, and growing or shrinking them.
#pragma once

#include "platform/gdi/types.h"

namespace win {

// Paints the rectangle (right and bottom excluded) with the brush. Nonzero on success;
// zero for a context or brush that is not valid, or a null rectangle.
int FillRect(HDC context, const RECT* area, HBRUSH brush);

// Paints a border one pixel wide just inside the rectangle with the brush. An empty
// rectangle gets nothing. Nonzero on success, as FillRect.
int FrameRect(HDC context, const RECT* area, HBRUSH brush);

// Moves the left and right edges dx outwards and the top and bottom edges dy outwards
// (inwards for negative values). Nonzero unless the rectangle is null.
BOOL InflateRect(RECT* area, int dx, int dy);

// Moves the rectangle dx across and dy down. Nonzero unless the rectangle is null.
BOOL OffsetRect(RECT* area, int dx, int dy);

}  // namespace win

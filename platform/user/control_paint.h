// Inside the window system: small drawing helpers that the built-in controls share.
#pragma once

#include "platform/user/types.h"

namespace win::user {

// Paints the rectangle (client coordinates of the context) in a system colour.
void FillSystemColour(HDC context, const RECT& area, int colourIndex);

// A one-pixel outline just inside the rectangle, in a system colour.
void OutlineSystemColour(HDC context, RECT area, int colourIndex);

}  // namespace win::user

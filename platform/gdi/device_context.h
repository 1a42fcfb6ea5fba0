// Device contexts: how USER hands a window's surface to the drawing calls.
//
// A device context draws in logical coordinates: (0, 0) is the origin it was opened
// with (the top left of a window's client area, say) and nothing is drawn outside
// its clip rectangle, given in surface coordinates.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/gdi/types.h"

namespace win::gdi {

// A context drawing on surface; the surface must outlive it. Null when none can be made.
HDC OpenDeviceContext(Surface& surface, POINT origin, RECT clip);

// Ends a context from OpenDeviceContext; a handle that is not open is ignored.
void CloseDeviceContext(HDC context);

// Fills the logical rectangle with colour, inside the clip rectangle. False for a
// handle that is not an open context.
bool FillLogical(HDC context, const RECT& area, COLORREF colour);

}  // namespace win::gdi

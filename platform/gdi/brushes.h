// Brushes: the stock black brush and solid brushes of any colour.
#pragma once

#include "platform/gdi/types.h"

namespace win {

inline constexpr int BLACK_BRUSH = 4;

// The stock object of that number: BLACK_BRUSH, or BLACK_PEN (pens.h); any other
// number gives null. Stock objects are never deleted.
HGDIOBJ GetStockObject(int object);

// A new brush that paints in colour; null when no brush can be made. The caller
// deletes it with DeleteObject.
HBRUSH CreateSolidBrush(COLORREF colour);

// Deletes a brush made by CreateSolidBrush or a pen made by CreatePen: nonzero when
// it was deleted, and also for a stock object, which stays. Zero for anything else.
BOOL DeleteObject(HGDIOBJ object);

namespace gdi {

// The colour a brush paints in: a live brush, a stock brush, or a system colour index
// plus 1. False for anything else, which paints nothing.
bool BrushColour(HBRUSH brush, COLORREF& colour);

// For tests: how many brushes made by CreateSolidBrush are not yet deleted.
int LiveBrushes();

}  // namespace gdi
}  // namespace win

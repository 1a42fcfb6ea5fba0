// Inside GDI: what a brush or pen is, and the table of the live ones.
#pragma once

#include "platform/gdi/types.h"

namespace win {

struct GdiObject {
  enum class Kind { Brush, Pen };
  Kind kind = Kind::Brush;
  COLORREF colour = 0;
};

namespace gdi {

// A new object entered in the table; null when no memory.
GdiObject* MakeObject(GdiObject::Kind kind, COLORREF colour);

// A live object of that kind: made and not deleted, or a stock object.
bool IsObject(HGDIOBJ object, GdiObject::Kind kind);

// The stock black pen, selected into every new context.
HPEN StockBlackPen();

}  // namespace gdi
}  // namespace win

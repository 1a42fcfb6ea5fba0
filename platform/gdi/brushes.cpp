// Brushes: the stock objects, solid brushes and pens, and deleting them.
#include "platform/gdi/brushes.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <set>

#include "platform/gdi/objects.h"
#include "platform/gdi/pens.h"
#include "platform/gdi/system_colours.h"

namespace win {
namespace {

// Creates, checks and deletes the brushes and pens behind GDI handles. The two stock objects are
// static and stay out of the live set; MakeObject puts each object it allocates into that set, and
// DeleteObject takes it out before freeing it. Handles are looked up by address before anything is
// read through them, since a brush handle may be a small colour number instead of a pointer.
GdiObject blackBrush{GdiObject::Kind::Brush, RGB(0, 0, 0)};
GdiObject blackPen{GdiObject::Kind::Pen, RGB(0, 0, 0)};

std::set<const GdiObject*>& LiveObjects() {
  static std::set<const GdiObject*> objects;
  return objects;
}

bool IsStock(HGDIOBJ object) { return object == &blackBrush || object == &blackPen; }

// A brush handle below this value is a system colour index plus 1, never an object.
constexpr std::uintptr_t kSystemColourBrushLimit = COLOR_BTNHIGHLIGHT + 2;

// Value 1 means index 0, and the highest accepted value, COLOR_BTNHIGHLIGHT + 1, means index
// COLOR_BTNHIGHLIGHT. Zero is a null brush, not a colour.
bool IsSystemColourBrush(HBRUSH brush, int& index) {
  const auto value = reinterpret_cast<std::uintptr_t>(brush);
  if (value == 0 || value >= kSystemColourBrushLimit) return false;
  index = static_cast<int>(value) - 1;
  return true;
}

}  // namespace

HGDIOBJ GetStockObject(int object) {
  switch (object) {
    case BLACK_BRUSH: return &blackBrush;
    case BLACK_PEN: return &blackPen;
    default: return nullptr;
  }
}

HBRUSH CreateSolidBrush(COLORREF colour) { return gdi::MakeObject(GdiObject::Kind::Brush, colour); }

BOOL DeleteObject(HGDIOBJ object) {
  if (IsStock(object)) return 1;
  // Nothing is erased for null, a colour number or an object already deleted, so delete runs only
  // on an object that was in the set.
  if (LiveObjects().erase(object) == 0) return 0;
  delete object;
  return 1;
}

namespace gdi {

GdiObject* MakeObject(GdiObject::Kind kind, COLORREF colour) {
  // Only the low 24 bits are kept: 0x02112233 is stored as 0x00112233.
  auto* object = new (std::nothrow) GdiObject{kind, colour & 0x00FFFFFF};
  if (object != nullptr) LiveObjects().insert(object);
  return object;
}

bool IsObject(HGDIOBJ object, GdiObject::Kind kind) {
  // The kind is read last, once the address is known to be a stock or live object.
  return (IsStock(object) || LiveObjects().count(object) != 0) && object->kind == kind;
}

HPEN StockBlackPen() { return &blackPen; }

bool BrushColour(HBRUSH brush, COLORREF& colour) {
  int index = 0;
  // This test goes first because such a handle is a number that must not be dereferenced.
  if (IsSystemColourBrush(brush, index)) {
    colour = GetSysColor(index);
    return true;
  }
  if (!IsObject(brush, GdiObject::Kind::Brush)) return false;
  colour = brush->colour;
  return true;
}

int LiveBrushes() {
  // Live pens share the set and are filtered out by kind; the stock brush is never in it.
  return static_cast<int>(std::count_if(LiveObjects().begin(), LiveObjects().end(),
                                        [](const GdiObject* object) { return object->kind == GdiObject::Kind::Brush; }));
}

}  // namespace gdi
}  // namespace win

// Brushes: the stock black brush and solid brushes.
#include "platform/gdi/brushes.h"

#include <cstdint>
#include <new>
#include <set>

#include "platform/gdi/system_colours.h"

namespace win {

struct GdiObject {
  COLORREF colour = 0;
};

namespace {

GdiObject blackBrush{RGB(0, 0, 0)};

std::set<const GdiObject*>& LiveSolidBrushes() {
  static std::set<const GdiObject*> brushes;
  return brushes;
}

// A brush handle below this value is a system colour index plus 1, never an object.
constexpr std::uintptr_t kSystemColourBrushLimit = COLOR_BTNTEXT + 2;

bool IsSystemColourBrush(HBRUSH brush, int& index) {
  const auto value = reinterpret_cast<std::uintptr_t>(brush);
  if (value == 0 || value >= kSystemColourBrushLimit) return false;
  index = static_cast<int>(value) - 1;
  return true;
}

}  // namespace

HGDIOBJ GetStockObject(int object) { return object == BLACK_BRUSH ? &blackBrush : nullptr; }

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* brush = new (std::nothrow) GdiObject{colour & 0x00FFFFFF};
  if (brush != nullptr) LiveSolidBrushes().insert(brush);
  return brush;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == &blackBrush) return 1;
  if (LiveSolidBrushes().erase(object) == 0) return 0;
  delete object;
  return 1;
}

namespace gdi {

bool BrushColour(HBRUSH brush, COLORREF& colour) {
  int index = 0;
  if (IsSystemColourBrush(brush, index)) {
    colour = GetSysColor(index);
    return true;
  }
  if (brush != &blackBrush && LiveSolidBrushes().count(brush) == 0) return false;
  colour = brush->colour;
  return true;
}

int LiveBrushes() { return static_cast<int>(LiveSolidBrushes().size()); }

}  // namespace gdi
}  // namespace win

// The drawing types that GDI and USER share: colours, points, rectangles and the handles of GDI objects.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

namespace win {

// A colour as 0x00BBGGRR, the byte order in which the system keeps its colours.
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<COLORREF>(red) | static_cast<COLORREF>(green) << 8 | static_cast<COLORREF>(blue) << 16;
}
constexpr BYTE GetRValue(COLORREF colour) { return static_cast<BYTE>(colour); }
constexpr BYTE GetGValue(COLORREF colour) { return static_cast<BYTE>(colour >> 8); }
constexpr BYTE GetBValue(COLORREF colour) { return static_cast<BYTE>(colour >> 16); }

struct POINT {
  int x = 0;
  int y = 0;
};

// Right and bottom are exclusive: a rectangle covers left <= x < right, top <= y < bottom.
struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// GDI objects: brushes and pens, one handle type for both, so no casts are needed
// between an object handle and a brush or pen. As in the system, a brush handle may
// also be a system colour index plus 1 ((HBRUSH)(COLOR_WINDOW + 1)), which paints in
// that system colour.
struct GdiObject;
using HGDIOBJ = GdiObject*;
using HBRUSH = GdiObject*;
using HPEN = GdiObject*;

// A device context: a window's pixel surface seen through an origin and a clip rectangle.
struct DeviceContext;
using HDC = DeviceContext*;

}  // namespace win

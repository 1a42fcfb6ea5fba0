// Drawing helpers of the built-in controls.
#include "platform/user/control_paint.h"

#include "platform/gdi/rectangles.h"

namespace win::user {
namespace {

HBRUSH SystemBrush(int colourIndex) {
  return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(colourIndex + 1));
}

}  // namespace

void FillSystemColour(HDC context, const RECT& area, int colourIndex) {
  FillRect(context, &area, SystemBrush(colourIndex));
}

void OutlineSystemColour(HDC context, RECT area, int colourIndex) {
  FrameRect(context, &area, SystemBrush(colourIndex));
}

}  // namespace win::user

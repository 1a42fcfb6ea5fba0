// Filling, framing and inflating rectangles.
#include "platform/gdi/rectangles.h"

#include "platform/gdi/brushes.h"
#include "platform/gdi/device_context.h"

namespace win {

// Painting resolves the brush to a colour first, then hands rectangles to FillLogical, whose false
// for a context that is not open becomes the zero returned. InflateRect and OffsetRect only change
// the caller's coordinates and draw nothing.
int FillRect(HDC context, const RECT* area, HBRUSH brush) {
  COLORREF colour = 0;
  if (area == nullptr || !gdi::BrushColour(brush, colour)) return 0;
  return gdi::FillLogical(context, *area, colour) ? 1 : 0;
}

int FrameRect(HDC context, const RECT* area, HBRUSH brush) {
  COLORREF colour = 0;
  if (area == nullptr || !gdi::BrushColour(brush, colour)) return 0;
  const RECT& r = *area;
  // An empty rectangle draws nothing, but a bad context is still reported.
  if (r.right <= r.left || r.bottom <= r.top) return gdi::FillLogical(context, RECT{}, colour) ? 1 : 0;
  // For {0, 0, 4, 3} the strips are row 0, row 2, column 0 and column 3; corners are painted twice
  // in the same colour.
  const bool drawn = gdi::FillLogical(context, {r.left, r.top, r.right, r.top + 1}, colour) &&
                     gdi::FillLogical(context, {r.left, r.bottom - 1, r.right, r.bottom}, colour) &&
                     gdi::FillLogical(context, {r.left, r.top, r.left + 1, r.bottom}, colour) &&
                     gdi::FillLogical(context, {r.right - 1, r.top, r.right, r.bottom}, colour);
  return drawn ? 1 : 0;
}

// Edges may cross: 0 to 10 shrunk by 6 becomes 6 to 4, which FrameRect takes as empty.
BOOL InflateRect(RECT* area, int dx, int dy) {
  if (area == nullptr) return 0;
  area->left -= dx;
  area->right += dx;
  area->top -= dy;
  area->bottom += dy;
  return 1;
}

BOOL OffsetRect(RECT* area, int dx, int dy) {
  if (area == nullptr) return 0;
  *area = {area->left + dx, area->top + dy, area->right + dx, area->bottom + dy};
  return 1;
}

}  // namespace win

// Pens, lines and the focus frame.
#include "platform/gdi/pens.h"

#include <cstdlib>
#include <utility>

#include "platform/gdi/context_state.h"
#include "platform/gdi/objects.h"

namespace win {

// Lines are drawn from state kept in the context: SelectObject stores the pen and its colour,
// MoveToEx sets the position, and LineTo plots from there and leaves the position at its end, so
// calls chain into a polyline. DrawFocusRect uses neither pen nor position and inverts surface
// pixels directly.
HPEN CreatePen(int style, int width, COLORREF colour) {
  (void)width;
  if (style != PS_SOLID) return nullptr;
  return gdi::MakeObject(GdiObject::Kind::Pen, colour);
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ object) {
  if (!gdi::IsOpen(context) || !gdi::IsObject(object, GdiObject::Kind::Pen)) return nullptr;
  // A null pen field stands for the stock black pen, so the caller gets a handle to select back.
  HGDIOBJ previous = context->pen != nullptr ? context->pen : gdi::StockBlackPen();
  context->pen = object;
  context->penColour = object->colour;
  return previous;
}

BOOL MoveToEx(HDC context, int x, int y, POINT* previous) {
  if (!gdi::IsOpen(context)) return 0;
  if (previous != nullptr) *previous = context->position;
  context->position = {x, y};
  return 1;
}

// Bresenham's walk: every pixel from the start, the end excluded.
BOOL LineTo(HDC context, int x, int y) {
  if (!gdi::IsOpen(context)) return 0;
  POINT at = std::exchange(context->position, POINT{x, y});
  const int dx = std::abs(x - at.x);
  const int dy = -std::abs(y - at.y);
  const int stepX = at.x < x ? 1 : -1;
  const int stepY = at.y < y ? 1 : -1;
  // From 0,0 to 3,1 error starts at 2; doubled runs 4, 2, 6 and only the 2 is within dx, so y
  // steps once and the pixels are 0,0 then 1,0 then 2,1.
  int error = dx + dy;
  while (at.x != x || at.y != y) {
    gdi::PutLogicalPixel(context, at.x, at.y, context->penColour);
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      at.x += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      at.y += stepY;
    }
  }
  return 1;
}

void DrawFocusRect(HDC context, const RECT* area) {
  if (!gdi::IsOpen(context) || area == nullptr) return;
  const auto invert = [context](int x, int y) {
    const int sx = x + context->origin.x;
    const int sy = y + context->origin.y;
    const RECT& clip = context->clip;
    if (sx < clip.left || sy < clip.top || sx >= clip.right || sy >= clip.bottom) return;
    context->surface->Fill({sx, sy, sx + 1, sy + 1}, ~context->surface->Pixel(sx, sy) & 0x00FFFFFF);
  };
  for (int x = area->left; x < area->right; x += 2) {
    invert(x, area->top);
    // In a rectangle one pixel high both edges are the same row; inverting it twice would erase
    // the dots.
    if (area->bottom - 1 > area->top) invert(x, area->bottom - 1);
  }
  for (int y = area->top + 2; y < area->bottom - 1; y += 2) {
    invert(area->left, y);
    if (area->right - 1 > area->left) invert(area->right - 1, y);
  }
}

}  // namespace win

// Device contexts over pixel surfaces.
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <new>
#include <set>

#include "platform/gdi/context_state.h"

namespace win::gdi {
namespace {

// Drawing calls receive a bare HDC, so a set of the addresses opened and not yet closed decides
// which are valid. OpenDeviceContext enters a context there, CloseDeviceContext takes it out, and
// FillLogical asks IsOpen before reading it. Both drawing paths add the origin, cut to the clip
// and write through Surface.
std::set<const DeviceContext*>& OpenContexts() {
  static std::set<const DeviceContext*> contexts;
  return contexts;
}

}  // namespace

bool IsOpen(HDC context) { return OpenContexts().count(context) != 0; }

HDC OpenDeviceContext(Surface& surface, POINT origin, RECT clip) {
  auto* context = new (std::nothrow) DeviceContext();
  if (context == nullptr) return nullptr;
  context->surface = &surface;
  context->origin = origin;
  context->clip = clip;
  OpenContexts().insert(context);
  return context;
}

void CloseDeviceContext(HDC context) {
  if (OpenContexts().erase(context) != 0) delete context;
}

bool FillLogical(HDC context, const RECT& area, COLORREF colour) {
  if (!IsOpen(context)) return false;
  // The clip is in surface coordinates, so the origin is added before comparing. With no overlap
  // the edges cross, Fill paints nothing and the call still returns true.
  const RECT onSurface = {
      std::max(area.left + context->origin.x, context->clip.left),
      std::max(area.top + context->origin.y, context->clip.top),
      std::min(area.right + context->origin.x, context->clip.right),
      std::min(area.bottom + context->origin.y, context->clip.bottom),
  };
  context->surface->Fill(onSurface, colour);
  return true;
}

// Does not check the handle, so callers must have passed IsOpen first, as LineTo does.
void PutLogicalPixel(HDC context, int x, int y, COLORREF colour, int coverage) {
  if (coverage <= 0) return;
  x += context->origin.x;
  y += context->origin.y;
  const RECT& clip = context->clip;
  if (x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
  if (coverage >= 255) {
    context->surface->Fill({x, y, x + 1, y + 1}, colour);
    return;
  }
  const COLORREF under = context->surface->Pixel(x, y);
  const auto mix = [coverage](BYTE over, BYTE below) {
    // Adding 127 rounds to nearest: 200 over 100 at coverage 51 gives 30727 / 255 = 120.
    return static_cast<BYTE>((over * coverage + below * (255 - coverage) + 127) / 255);
  };
  context->surface->Fill({x, y, x + 1, y + 1}, RGB(mix(GetRValue(colour), GetRValue(under)),
                                                   mix(GetGValue(colour), GetGValue(under)),
                                                   mix(GetBValue(colour), GetBValue(under))));
}

}  // namespace win::gdi

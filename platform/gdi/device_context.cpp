// Device contexts over pixel surfaces.
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <new>
#include <set>

namespace win {

struct DeviceContext {
  gdi::Surface* surface = nullptr;
  POINT origin;
  RECT clip;
};

namespace gdi {
namespace {

std::set<const DeviceContext*>& OpenContexts() {
  static std::set<const DeviceContext*> contexts;
  return contexts;
}

bool IsOpen(HDC context) { return OpenContexts().count(context) != 0; }

}  // namespace

HDC OpenDeviceContext(Surface& surface, POINT origin, RECT clip) {
  auto* context = new (std::nothrow) DeviceContext{&surface, origin, clip};
  if (context != nullptr) OpenContexts().insert(context);
  return context;
}

void CloseDeviceContext(HDC context) {
  if (OpenContexts().erase(context) != 0) delete context;
}

bool FillLogical(HDC context, const RECT& area, COLORREF colour) {
  if (!IsOpen(context)) return false;
  const RECT onSurface = {
      std::max(area.left + context->origin.x, context->clip.left),
      std::max(area.top + context->origin.y, context->clip.top),
      std::min(area.right + context->origin.x, context->clip.right),
      std::min(area.bottom + context->origin.y, context->clip.bottom),
  };
  context->surface->Fill(onSurface, colour);
  return true;
}

}  // namespace gdi
}  // namespace win

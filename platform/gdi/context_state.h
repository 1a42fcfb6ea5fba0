// Inside GDI: what a device context holds, for the drawing calls of every gdi module.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/gdi/types.h"

namespace win {

struct DeviceContext {
  gdi::Surface* surface = nullptr;
  POINT origin;
  RECT clip;
  COLORREF textColour = 0;            // black
  COLORREF backColour = 0x00FFFFFF;   // white
  int backMode = 2;                   // OPAQUE
  COLORREF penColour = 0;             // the selected pen's; the stock black pen at first
  GdiObject* pen = nullptr;           // null: the stock black pen
  POINT position;                     // where LineTo starts
};

namespace gdi {

// The context is one that OpenDeviceContext made and CloseDeviceContext has not ended.
bool IsOpen(HDC context);

// Paints one logical pixel, inside the clip; coverage 0 to 255 blends colour over what is there.
void PutLogicalPixel(HDC context, int x, int y, COLORREF colour, int coverage = 255);

}  // namespace gdi
}  // namespace win

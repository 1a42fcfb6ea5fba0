// Painting: invalidating a window's client area, and the device context that repaints it.
#pragma once

#include "platform/user/types.h"

namespace win {

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;  // nonzero when the background was not erased (WM_ERASEBKGND returned 0)
  RECT rcPaint;     // the part of the client area to paint
};

// Adds the rectangle (null: the whole client area) to the part of the client area to
// be repainted; with erase, the background is erased first. The window gets WM_PAINT
// once no other message is waiting.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// Paints at once what is waiting to be painted of the window and the windows in it (each
// gets WM_PAINT now), and has it shown: for a change that must be seen before a long
// computation that fetches no message.
BOOL UpdateWindow(HWND window);

// Starts repainting: erases the background if asked (WM_ERASEBKGND), fills paint and
// returns a context on the window's surface whose origin is the client area's top
// left and whose clip is the part to paint. The window is valid again afterwards.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

}  // namespace win

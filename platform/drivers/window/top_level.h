// One X top-level window: made borderless with its title, placed, raised, and given pixels.
#pragma once

#include <string>

#include "platform/drivers/window/server.h"
#include "platform/gdi/surface.h"
#include "platform/user/types.h"

namespace win::window {

// A mapped top-level window at rect (screen coordinates) that the window manager, if
// any, leaves undecorated, places where asked and closes with WM_DELETE_WINDOW; it
// reports exposure, keys, left-button presses, releases and drags.
xcb_window_t CreateTopLevel(const Server& server, const RECT& rect, const std::string& title);

// The title as WM_NAME (Latin-1) and _NET_WM_NAME (UTF-8).
void SetTitle(const Server& server, xcb_window_t window, const std::string& utf8);

void Place(const Server& server, xcb_window_t window, const RECT& rect);

// Above its siblings; the keyboard focus, when the window can take it (an error
// event, ignored, when it is not viewable yet).
void Raise(const Server& server, xcb_window_t window);
void Focus(const Server& server, xcb_window_t window);

// The pixels at the window's top left, in strips that fit the server's longest request.
void PutPixels(const Server& server, xcb_window_t window, const gdi::Surface& pixels);

}  // namespace win::window

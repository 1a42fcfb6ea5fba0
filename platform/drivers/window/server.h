// The X server of the display: the connection, the screen the windows go on, the atoms
// they name and the format their pixels take.
#pragma once

#include <xcb/xcb.h>

#include <string>

#include "platform/drivers/window/image_format.h"

namespace win::window {

struct Atoms {
  xcb_atom_t protocols = XCB_ATOM_NONE;     // WM_PROTOCOLS
  xcb_atom_t deleteWindow = XCB_ATOM_NONE;  // WM_DELETE_WINDOW: the window manager's close box
  xcb_atom_t motifHints = XCB_ATOM_NONE;    // _MOTIF_WM_HINTS: no decorations
  xcb_atom_t netName = XCB_ATOM_NONE;       // _NET_WM_NAME, in UTF8_STRING
  xcb_atom_t utf8String = XCB_ATOM_NONE;
};

struct Server {
  std::string displayName;  // as DISPLAY gave it
  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  ImageFormat format;
  xcb_gcontext_t context = 0;  // for putting images on any window of the screen
  Atoms atoms;
};

// Connects to the display, finds its screen, format and atoms; false with the reason,
// and nothing left open, when any of that fails.
bool OpenServer(const std::string& displayName, Server& server, std::string& error);

void CloseServer(Server& server);

// The connection broke (the server went away): every request from now on does nothing.
bool ConnectionLost(const Server& server);

}  // namespace win::window

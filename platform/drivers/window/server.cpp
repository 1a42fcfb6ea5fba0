// Opening the X server.
#include "platform/drivers/window/server.h"

#include <cstdlib>
#include <cstring>

#include "platform/drivers/window/display_connection.h"

namespace win::window {
namespace {

// Connects to an X display and fills a Server step by step: the screen comes from the connection's
// setup data, the pixel format from that screen, then the atoms and a graphics context are
// requested. The connection is stored before anything else is tried, so each later failure can end
// in CloseServer, which disconnects and clears the pointers. A screen number past the last root
// yields null here, which OpenServer reports as an error.
const xcb_screen_t* ScreenNumbered(xcb_connection_t* connection, int number) {
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < number && screens.rem != 0; ++i) xcb_screen_next(&screens);
  return screens.rem != 0 ? screens.data : nullptr;
}

// The atoms, asked for all at once and then awaited.
Atoms InternAtoms(xcb_connection_t* connection) {
  // The order is that of the fields in Atoms, because the return below fills them by position.
  const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_WM_NAME", "UTF8_STRING"};
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The 0 asks the server to create an atom that does not exist yet, rather than answer with
    // none.
    cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
  }
  xcb_atom_t atoms[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
    // A failed request gives a null reply and leaves the atom at XCB_ATOM_NONE.
    atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
  }
  return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

}  // namespace

bool OpenServer(const std::string& displayName, Server& server, std::string& error) {
  int screenNumber = 0;
  server.displayName = displayName;
  server.connection = ConnectToDisplay(displayName, screenNumber, error);
  if (server.connection == nullptr) return false;
  server.screen = ScreenNumbered(server.connection, screenNumber);
  if (server.screen == nullptr) {
    error = "the display " + displayName + " has no screen " + std::to_string(screenNumber);
  } else if (ImageFormatOf(xcb_get_setup(server.connection), server.screen, server.format, error)) {
    server.atoms = InternAtoms(server.connection);
    server.context = xcb_generate_id(server.connection);
    xcb_create_gc(server.connection, server.context, server.screen->root, 0, nullptr);
    // The requests above report no failure of their own here, so a connection that broke during
    // them shows up only in this check.
    if (!ConnectionLost(server)) return true;
    error = "the display " + displayName + " closed the connection";
  }
  CloseServer(server);
  return false;
}

void CloseServer(Server& server) {
  if (server.connection != nullptr) xcb_disconnect(server.connection);
  server.connection = nullptr;
  // The screen lies in the setup data that the connection owns, so it must not outlive the
  // disconnect.
  server.screen = nullptr;
}

bool ConnectionLost(const Server& server) {
  return server.connection == nullptr || xcb_connection_has_error(server.connection) != 0;
}

}  // namespace win::window

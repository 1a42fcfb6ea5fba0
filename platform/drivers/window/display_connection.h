// The connection to the X server that DISPLAY names, made without the name service.
//
// The stub is a static program, which cannot load the C library's name-service modules
// safely, so it never asks them anything: it reads DISPLAY itself, opens the socket
// itself (a unix socket, or TCP to a numeric address, localhost, or a name found in
// /etc/hosts) and hands it to libxcb with the cookie of the X authority file.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace win::window {

// A display name: [host]:display[.screen], unix:display[.screen] or the path of a socket.
struct DisplayName {
  std::string host;        // empty: a unix socket on this machine
  std::string socketPath;  // the path form: that socket (display 0)
  int display = 0;
  int screen = 0;
};

// False when the text is not a display name.
bool ParseDisplayName(const std::string& text, DisplayName& name);

// The addresses that a hosts file's text gives the host name, in the file's order.
std::vector<std::string> AddressesInHosts(const std::string& hostsText, const std::string& host);

// The server's end of a connection, as the X authority file knows it.
struct Peer {
  enum class Kind : std::uint8_t { Unix, Internet, Internet6 };
  Kind kind = Kind::Unix;
  std::string address;  // the address bytes (4 or 16) for the Internet kinds
};

// One socket address to try, and the peer it reaches.
struct SocketAddress {
  sockaddr_storage socket{};
  socklen_t length = 0;
  Peer peer;
};

// The addresses to try for the display, in order (a unix socket: its abstract name first,
// then its path; localhost: 127.0.0.1, then ::1); false with the reason when the host
// name is neither an address nor in the hosts file's text.
bool SocketAddressesFor(const DisplayName& name, const std::string& hostsText, std::vector<SocketAddress>& addresses,
                        std::string& error);

// Where the cookie of a connection is kept in the authority file: as X clients choose it,
// this machine (FamilyLocal with its host name) for a unix socket and for a loopback TCP
// display (ssh forwarding's localhost:10 has its cookie there), else the peer's address.
struct AuthAddress {
  std::uint16_t family = 0;
  std::string address;
  std::string number;  // the display number, in decimal
};
AuthAddress AuthAddressFor(const Peer& peer, int display, const std::string& localHostName);

// Connects to the display named by text and returns the connection and the screen
// number it names; null with the reason when it cannot.
xcb_connection_t* ConnectToDisplay(const std::string& text, int& screen, std::string& error);

}  // namespace win::window

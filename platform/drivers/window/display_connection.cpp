// DISPLAY, the socket and the X authority, without the name service.
#include "platform/drivers/window/display_connection.h"

#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace win::window {
namespace {

// Opening a display runs in stages: the text is parsed into a DisplayName, that becomes a list of
// socket addresses, and the first address that connects gives the socket and its Peer. The Peer
// then selects the authority cookie, so it is filled in when the address is built and travels with
// it. The helpers share no mutable state; they report failure as false, -1, null or an empty
// result, and ConnectToDisplay turns a failed stage into one message. A missing cookie is no
// failure: the server is then asked without one.
constexpr int kFirstTcpPort = 6000;
constexpr int kConnectTimeoutMilliseconds = 5000;
constexpr std::uint16_t kFamilyInternet = 0;  // the X protocol's numbers of address families
constexpr std::uint16_t kFamilyInternet6 = 6;
constexpr const char* kCookieName = "MIT-MAGIC-COOKIE-1";
constexpr const char* kHostsFile = "/etc/hosts";

// A decimal number of at most 5 digits, the whole text.
bool Number(const std::string& text, int& value) {
  // The digit check comes first because std::stoi throws on text without a number and ignores
  // trailing letters. Five digits reach at most 99999, which fits an int. On failure value keeps
  // what it had.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  value = std::stoi(text);
  return true;
}

// Host names compare without regard to case. The sizes are compared first, since std::equal reads
// as many characters of b as a has.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

SocketAddress UnixAddress(const std::string& path, bool abstract) {
  SocketAddress address;
  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;  // an abstract name starts with a zero byte
  // Leaves room for a leading zero byte (abstract) and for a closing one; a longer path is cut to
  // fit.
  const std::size_t length = std::min(path.size(), sizeof(local.sun_path) - 1 - offset);
  std::memcpy(local.sun_path + offset, path.data(), length);
  std::memcpy(&address.socket, &local, sizeof(local));
  // Every counted byte belongs to an abstract name, so no closing zero is counted there, while a
  // path counts its own. For the 17 characters of /tmp/.X11-unix/X0 both forms add 18 to the
  // offset: 1 + 17 and 17 + 1.
  address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + length + (abstract ? 0 : 1));
  return address;
}

// The socket address, and the peer it reaches with the address bytes that it holds.
template <typename Socket>
void Store(const Socket& socket, Peer::Kind kind, const void* bytes, std::size_t length, SocketAddress& address) {
  std::memcpy(&address.socket, &socket, sizeof(socket));
  address.length = sizeof(socket);
  address.peer = {kind, std::string(static_cast<const char*>(bytes), length)};
}

// A numeric IPv4 or IPv6 address, at the display's port; false when text is not one.
bool NumericAddress(const std::string& text, int display, SocketAddress& address) {
  // Display N listens on port 6000 + N, so display 10 is port 6010, stored in network byte order.
  const auto port = htons(static_cast<std::uint16_t>(kFirstTcpPort + display));
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  // inet_pton takes numeric text only and asks no name service. A successful test has already
  // written the address bytes, so just the family and port remain to be set.
  if (::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = port;
    Store(v4, Peer::Kind::Internet, &v4.sin_addr, 4, address);
    return true;
  }
  if (::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = port;
    Store(v6, Peer::Kind::Internet6, &v6.sin6_addr, 16, address);
    return true;
  }
  return false;
}

// An IPv4 address written as an IPv6 one: ::ffff:a.b.c.d.
bool Mapped(const Peer& peer) {
  // Searching backwards from position 0 tests the prefix alone. The literal needs its length of
  // 12, as it begins with zero bytes.
  return peer.kind == Peer::Kind::Internet6 &&
         peer.address.rfind(std::string("\0\0\0\0\0\0\0\0\0\0\xff\xff", 12), 0) == 0;
}

bool Loopback(const Peer& peer) {
  static const std::string kIpv6Loopback("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\1", 16);
  switch (peer.kind) {
    case Peer::Kind::Unix: return false;
    // All of 127.x.x.x is loopback, not just 127.0.0.1. In a mapped address the same first byte
    // sits at index 12, behind the prefix.
    case Peer::Kind::Internet: return peer.address.size() == 4 && peer.address[0] == 127;
    case Peer::Kind::Internet6: return peer.address == kIpv6Loopback || (Mapped(peer) && peer.address[12] == 127);
  }
  return false;
}

// Without streams, which would add a fifth to the stub's size. A hosts file larger than
// any real one is read no further.
std::string ReadHostsFile() {
  // The limit is tested before each block, so the text can exceed it by less than one block.
  constexpr std::size_t kMostRead = 1 << 20;
  std::string text;
  std::FILE* file = std::fopen(kHostsFile, "rb");
  // A hosts file that cannot be opened counts as an empty one: names are then not found, but
  // numeric addresses and localhost still work.
  if (file == nullptr) return text;
  char block[4096];
  std::size_t got = 0;
  while (text.size() < kMostRead && (got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  std::fclose(file);
  return text;
}

// The blank-separated words of a line, up to a comment.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  // Without a '#' find gives npos, and substr keeps the whole line.
  line = line.substr(0, line.find('#'));
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string LocalHostName() {
  // gethostname need not terminate a name that it cuts short; the last byte, zeroed here and
  // withheld from the call, does.
  char name[256] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0) return "";
  return name;
}

// Connects within kConnectTimeoutMilliseconds, so that a host that never answers is
// given up on like one that refuses; the socket blocks again afterwards.
bool Connect(int fd, const SocketAddress& address) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.socket), address.length) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd writable{fd, POLLOUT, 0};
    int failure = 0;
    socklen_t length = sizeof(failure);
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded. A
    // timeout (0) or an error of poll (-1) counts as not connected.
    connected = ::poll(&writable, 1, kConnectTimeoutMilliseconds) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0;
  }
  return connected && ::fcntl(fd, F_SETFL, flags) == 0;
}

// A connected socket for the first address that answers; -1 for none.
int ConnectedSocket(const std::vector<SocketAddress>& addresses, Peer& peer) {
  for (const SocketAddress& address : addresses) {
    const int fd = ::socket(address.socket.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A family that the system does not support, such as IPv6 switched off, just passes the turn
    // to the next address.
    if (fd < 0) continue;
    if (Connect(fd, address)) {
      // Small requests should leave at once instead of waiting to be gathered; a unix socket has
      // no such option. The result is ignored because the connection works without it.
      if (address.socket.ss_family != AF_UNIX) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      }
      peer = address.peer;
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

// The cookie for the peer from the authority file that libXau finds (XAUTHORITY, else
// $HOME/.Xauthority, both from the environment); null for none.
Xauth* CookieFor(const Peer& peer, int display) {
  const AuthAddress where = AuthAddressFor(peer, display, LocalHostName());
  char* names[] = {const_cast<char*>(kCookieName)};
  int nameLengths[] = {static_cast<int>(std::strlen(kCookieName))};
  // Only one cookie name is offered, so no other kind of authorization comes back. The caller owns
  // the entry and releases it with XauDisposeAuth.
  return ::XauGetBestAuthByAddr(where.family, static_cast<unsigned short>(where.address.size()), where.address.data(),
                                static_cast<unsigned short>(where.number.size()), where.number.data(), 1, names,
                                nameLengths);
}

}  // namespace

bool ParseDisplayName(const std::string& text, DisplayName& name) {
  // Clears what an earlier parse left. After a failure name may be partly filled.
  name = DisplayName{};
  if (text.empty()) return false;
  if (text[0] == '/') {
    name.socketPath = text;
    return true;
  }
  // The last colon separates the numbers, so those of an IPv6 host stay in the host: [::1]:10.2
  // gives host ::1, display 10 and screen 2.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  const std::string numbers = text.substr(colon + 1);
  const std::size_t dot = numbers.find('.');
  if (!Number(numbers.substr(0, dot), name.display)) return false;
  if (dot != std::string::npos && !Number(numbers.substr(dot + 1), name.screen)) return false;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // node::0 leaves the host "node:", whose only colon is its last character; an IPv6 "::" has an
  // earlier one and passes.
  if (!host.empty() && host.back() == ':' && host.find(':') == host.size() - 1) return false;  // DECnet's host::N
  name.host = host == "unix" ? "" : host;
  return true;
}

std::vector<std::string> AddressesInHosts(const std::string& hostsText, const std::string& host) {
  std::vector<std::string> addresses;
  std::size_t start = 0;
  while (start < hostsText.size()) {
    const std::size_t end = std::min(hostsText.find('\n', start), hostsText.size());
    const std::vector<std::string> words = Words(std::string_view(hostsText).substr(start, end - start));
    start = end + 1;
    // Word 0 is the address and the rest are its names. Stopping at the first match adds a line's
    // address once even if the line repeats the name.
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (SameName(words[i], host)) {
        addresses.push_back(words[0]);
        break;
      }
    }
  }
  return addresses;
}

bool SocketAddressesFor(const DisplayName& name, const std::string& hostsText, std::vector<SocketAddress>& addresses,
                        std::string& error) {
  addresses.clear();
  if (!name.socketPath.empty()) {
    addresses.push_back(UnixAddress(name.socketPath, false));
    return true;
  }
  if (name.host.empty()) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(name.display);
    addresses.push_back(UnixAddress(path, true));
    addresses.push_back(UnixAddress(path, false));
    return true;
  }
  // A numeric host is used as it stands, localhost gets both loopback addresses whatever the hosts
  // file says, and other names are looked up.
  std::vector<std::string> numeric = {name.host};
  if (SameName(name.host, "localhost")) {
    numeric = {"127.0.0.1", "::1"};
  } else if (SocketAddress address; !NumericAddress(name.host, name.display, address)) {
    numeric = AddressesInHosts(hostsText, name.host);
  }
  // Looked-up words that are not numeric addresses are dropped here; if none is left, the lookup
  // has failed.
  for (const std::string& text : numeric) {
    if (SocketAddress address; NumericAddress(text, name.display, address)) addresses.push_back(address);
  }
  if (addresses.empty()) error = "cannot look up host " + name.host;
  return !addresses.empty();
}

AuthAddress AuthAddressFor(const Peer& peer, int display, const std::string& localHostName) {
  AuthAddress where;
  where.number = std::to_string(display);
  if (peer.kind == Peer::Kind::Unix || Loopback(peer)) {
    where.family = FamilyLocal;
    where.address = localHostName;
  } else if (Mapped(peer)) {
    where.family = kFamilyInternet;  // an IPv4 server reached over IPv6 keeps its IPv4 cookie
    where.address = peer.address.substr(12);
  } else {
    where.family = peer.kind == Peer::Kind::Internet ? kFamilyInternet : kFamilyInternet6;
    where.address = peer.address;
  }
  return where;
}

xcb_connection_t* ConnectToDisplay(const std::string& text, int& screen, std::string& error) {
  const auto failed = [&](const std::string& reason) -> xcb_connection_t* {
    error = "the display " + text + " cannot be opened (" + reason + ")";
    return nullptr;
  };
  DisplayName name;
  if (!ParseDisplayName(text, name)) return failed("not a display name");
  screen = name.screen;
  std::vector<SocketAddress> addresses;
  std::string reason;
  // The hosts file is read only when a host is named; unix sockets do not need it.
  if (!SocketAddressesFor(name, name.host.empty() ? "" : ReadHostsFile(), addresses, reason)) return failed(reason);
  Peer peer;
  const int fd = ConnectedSocket(addresses, peer);
  if (fd < 0) return failed("no X server answers there");
  Xauth* cookie = CookieFor(peer, name.display);
  xcb_auth_info_t auth{};
  if (cookie != nullptr) {
    // These pointers lead into the cookie's own memory, so it is released only after the connect
    // call has used them.
    auth = {cookie->name_length, cookie->name, cookie->data_length, cookie->data};
  }
  // libxcb owns the socket from here, and closes it on failure too.
  xcb_connection_t* connection = ::xcb_connect_to_fd(fd, cookie != nullptr ? &auth : nullptr);
  if (cookie != nullptr) ::XauDisposeAuth(cookie);
  // xcb returns a connection object even on failure, never null, so the error has to be asked for
  // and the object still released.
  if (::xcb_connection_has_error(connection) != 0) {
    ::xcb_disconnect(connection);
    return failed("the X server refused the connection");
  }
  return connection;
}

}  // namespace win::window

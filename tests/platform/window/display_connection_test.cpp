// Display names, the socket addresses they stand for and where their cookies are kept: no server needed.
#include "platform/drivers/window/display_connection.h"

#include <gtest/gtest.h>

#include <X11/Xauth.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using win::window::AuthAddress;
using win::window::DisplayName;
using win::window::Peer;
using win::window::SocketAddress;

// "host|path display.screen", or "invalid".
std::string Parsed(const std::string& text) {
  DisplayName name;
  if (!win::window::ParseDisplayName(text, name)) return "invalid";
  // A socket path wins over the host. An empty host prints as "host= ", which is how the table
  // shows a local display.
  const std::string where = name.socketPath.empty() ? "host=" + name.host : "path=" + name.socketPath;
  return where + " " + std::to_string(name.display) + "." + std::to_string(name.screen);
}

TEST(DisplayNameTest, TheFormsOfDisplayNamesAreParsedAndOthersRefused) {
  // The display number follows the last colon, so "::1:2" is host ::1 with display 2. Brackets are
  // dropped, "unix" becomes the empty host, a missing screen is 0, and a socket path keeps its
  // ":0" because that is part of the file's name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {":0", "host= 0.0"},
      {":12.1", "host= 12.1"},
      {"unix:3", "host= 3.0"},
      {"localhost:10.0", "host=localhost 10.0"},
      {"127.0.0.1:5", "host=127.0.0.1 5.0"},
      {"::1:2", "host=::1 2.0"},
      {"[fe80::1]:2.3", "host=fe80::1 2.3"},
      {"builder.lan:1", "host=builder.lan 1.0"},
      {"/tmp/launch-x/org.x:0", "path=/tmp/launch-x/org.x:0 0.0"},
      {"", "invalid"},
      {"0", "invalid"},
      {"host", "invalid"},
      {":", "invalid"},
      {":x", "invalid"},
      {":1.", "invalid"},
      {":1.x", "invalid"},
      {":-1", "invalid"},
      {":123456", "invalid"},
      {"host::0", "invalid"},  // DECnet
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Parsed(text), expected) << text;
}

// Names match whole and without regard to case, aliases count as much as the first name, and text
// after # is ignored.
TEST(DisplayNameTest, AHostsFileGivesTheAddressesOfANameInItsOrder) {
  const std::string hosts =
      "127.0.0.1\tlocalhost\n"
      "# 10.0.0.1 builder (a comment)\n"
      "10.0.0.7   builder builder.lan   # the build machine\n"
      "\n"
      "fd00::7 Builder\n"
      "10.0.0.8 notbuilder\n";
  EXPECT_EQ(win::window::AddressesInHosts(hosts, "builder"), (std::vector<std::string>{"10.0.0.7", "fd00::7"}));
  EXPECT_EQ(win::window::AddressesInHosts(hosts, "BUILDER.LAN"), std::vector<std::string>{"10.0.0.7"});
  EXPECT_TRUE(win::window::AddressesInHosts(hosts, "build").empty());
  EXPECT_TRUE(win::window::AddressesInHosts("", "builder").empty());
}

// A socket address as "unix:PATH" (@ for an abstract name) or "tcp:ADDRESS:PORT".
std::string Described(const SocketAddress& address) {
  // The IPv6 length is the larger one, so the buffer holds either family's text.
  char text[INET6_ADDRSTRLEN] = {};
  switch (address.socket.ss_family) {
    case AF_UNIX: {
      const auto& local = reinterpret_cast<const sockaddr_un&>(address.socket);
      // The length comes from the address and not from a terminator, because an abstract name
      // starts with a zero byte and would otherwise read as empty. For @/tmp/.X11-unix/X3 that is
      // 18 bytes, the leading zero included.
      const std::size_t length = address.length - offsetof(sockaddr_un, sun_path);
      std::string path(local.sun_path, length);
      if (!path.empty() && path[0] == '\0') path[0] = '@';
      // A file system path may count its terminating zero in the length; dropping it lets both
      // forms compare equal to the table.
      if (!path.empty() && path.back() == '\0') path.pop_back();
      return "unix:" + path;
    }
    case AF_INET: {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(address.socket);
      ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
      // The port is stored in network byte order, so it must be swapped before printing.
      return "tcp:" + std::string(text) + ":" + std::to_string(ntohs(v4.sin_port));
    }
    case AF_INET6: {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address.socket);
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
      return "tcp:[" + std::string(text) + "]:" + std::to_string(ntohs(v6.sin6_port));
    }
    default: return "?";
  }
}

// Each display name goes through the parser and then the address lookup, so a case covers both
// steps together.
TEST(DisplayNameTest, ADisplayStandsForTheSocketsToTryInOrder) {
  const std::string hosts = "10.0.0.7 builder\nfd00::7 builder\n";
  struct Case {
    const char* display;
    std::vector<std::string> expected;  // or the error
  };
  // The TCP port is 6000 plus the display, so display 10 gives 6010; the screen plays no part. A
  // local display tries the abstract socket before the file. The hosts text has no localhost line,
  // so that name must resolve without one, in any case of letters.
  const std::vector<Case> cases = {
      {":3", {"unix:@/tmp/.X11-unix/X3", "unix:/tmp/.X11-unix/X3"}},
      {"unix:0.1", {"unix:@/tmp/.X11-unix/X0", "unix:/tmp/.X11-unix/X0"}},
      {"/tmp/launch-x/org.x:0", {"unix:/tmp/launch-x/org.x:0"}},
      {"localhost:10.0", {"tcp:127.0.0.1:6010", "tcp:[::1]:6010"}},
      {"LocalHost:1", {"tcp:127.0.0.1:6001", "tcp:[::1]:6001"}},
      {"192.168.1.20:0", {"tcp:192.168.1.20:6000"}},
      {"::1:2", {"tcp:[::1]:6002"}},
      {"[fe80::1]:2", {"tcp:[fe80::1]:6002"}},
      {"builder:2", {"tcp:10.0.0.7:6002", "tcp:[fd00::7]:6002"}},
      {"nowhere:0", {"cannot look up host nowhere"}},
  };
  for (const Case& c : cases) {
    DisplayName name;
    // A failed parse ends the test here, since the lookup needs a filled name.
    ASSERT_TRUE(win::window::ParseDisplayName(c.display, name)) << c.display;
    std::vector<SocketAddress> addresses;
    std::string error;
    std::vector<std::string> described;
    if (win::window::SocketAddressesFor(name, hosts, addresses, error)) {
      for (const SocketAddress& address : addresses) described.push_back(Described(address));
    } else {
      // The error takes the place of the addresses, so one comparison covers success and failure.
      described.push_back(error);
    }
    EXPECT_EQ(described, c.expected) << c.display;
  }
}

// The address is held as raw bytes in network order, 4 for IPv4 and 16 for IPv6, not as text.
Peer PeerAt(const char* address) {
  if (address == nullptr) return {};
  unsigned char bytes[16] = {};
  if (::inet_pton(AF_INET, address, bytes) == 1)
    return {Peer::Kind::Internet, std::string(reinterpret_cast<char*>(bytes), 4)};
  EXPECT_EQ(::inet_pton(AF_INET6, address, bytes), 1) << address;
  return {Peer::Kind::Internet6, std::string(reinterpret_cast<char*>(bytes), 16)};
}

TEST(DisplayNameTest, TheCookieIsLookedUpWhereXClientsFileIt) {
  constexpr std::uint16_t kInternet = 0, kInternet6 = 6;
  struct Case {
    const char* peer;  // null: a unix socket
    std::uint16_t family;
    const char* address;  // null: the local host's name, else as the peer gives it
  };
  // Loopback peers are filed under the local host's name, like unix sockets. A mapped address that
  // is not loopback is filed as plain IPv4, with 4 bytes.
  const std::vector<Case> cases = {
      {nullptr, FamilyLocal, nullptr},
      {"127.0.0.1", FamilyLocal, nullptr},  // ssh forwarding's localhost:10
      {"127.0.1.1", FamilyLocal, nullptr},
      {"::1", FamilyLocal, nullptr},
      {"::ffff:127.0.0.1", FamilyLocal, nullptr},
      {"192.168.1.20", kInternet, "192.168.1.20"},
      {"::ffff:192.168.1.20", kInternet, "192.168.1.20"},
      {"fe80::1", kInternet6, "fe80::1"},
  };
  for (const Case& c : cases) {
    const AuthAddress where = win::window::AuthAddressFor(PeerAt(c.peer), 10, "ann-laptop");
    const std::string peer = c.peer != nullptr ? c.peer : "unix";
    EXPECT_EQ(where.family, c.family) << peer;
    EXPECT_EQ(where.number, "10") << peer;
    const std::string address = c.address == nullptr ? "ann-laptop" : PeerAt(c.address).address;
    EXPECT_EQ(where.address, address) << peer;
  }
}

}  // namespace

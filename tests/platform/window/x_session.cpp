// Xvfb, xwd and xdotool for the window driver's tests.
#include "tests/platform/window/x_session.h"

#include <fcntl.h>
#include <xcb/xcb.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/scratch.h"

namespace {

// The X server's answer to "how long may the start take": a fresh 2-core machine is slow.
constexpr int kStartTimeoutMilliseconds = 30000;

std::uint32_t BigEndian32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

int LowestBit(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// An XWD file of a ZPixmap of 3 or 4 bytes a pixel: a header of 25 big-endian words (then the
// window's name), the colour map, and the pixels row by row.
bool DecodeXwd(const Bytes& file, win::gdi::Surface& shot, std::string& error) {
  if (file.size() < 100) {
    error = "the screenshot is too short";
    return false;
  }
  const auto word = [&](int index) { return BigEndian32(file, static_cast<std::size_t>(index) * 4); };
  const std::uint32_t headerSize = word(0), format = word(2), width = word(4), height = word(5);
  const std::uint32_t byteOrder = word(7), bitsPerPixel = word(11), bytesPerLine = word(12);
  const std::uint32_t redMask = word(14), greenMask = word(15), blueMask = word(16), colours = word(19);
  const std::size_t pixelsAt = headerSize + static_cast<std::size_t>(colours) * 12;
  const std::uint32_t bytesPerPixel = bitsPerPixel / 8;
  if (format != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32) || bytesPerLine < width * bytesPerPixel ||
      pixelsAt + static_cast<std::size_t>(bytesPerLine) * height > file.size()) {
    error = "the screenshot is not a ZPixmap of 3 or 4 bytes a pixel";
    return false;
  }
  shot.Resize(static_cast<int>(width), static_cast<int>(height));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = pixelsAt + static_cast<std::size_t>(y) * bytesPerLine + x * bytesPerPixel;
      std::uint32_t value = 0;
      for (std::uint32_t i = 0; i < bytesPerPixel; ++i) {
        const std::uint32_t byte = file[at + i];
        value |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytesPerPixel - 1 - i));
      }
      const auto channel = [value](std::uint32_t mask) {
        return static_cast<win::BYTE>((value & mask) >> LowestBit(mask));
      };
      const int ix = static_cast<int>(x);
      const int iy = static_cast<int>(y);
      shot.Fill({ix, iy, ix + 1, iy + 1}, win::RGB(channel(redMask), channel(greenMask), channel(blueMask)));
    }
  }
  return true;
}

// Reads the display number that Xvfb writes when it is ready.
bool ReadDisplayNumber(int pipe, std::string& number) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMilliseconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{pipe, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char c = 0;
    if (::read(pipe, &c, 1) != 1) return false;
    if (c == '\n') return !number.empty();
    number += c;
  }
  return false;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

EnvironmentSetting::EnvironmentSetting(const char* name, const char* value) : name_(name) {
  if (const char* previous = std::getenv(name)) previous_ = previous;
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

EnvironmentSetting::~EnvironmentSetting() {
  if (previous_) {
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

XSession::~XSession() { Stop(); }

void XSession::Stop() {
  if (server_ <= 0) return;
  ::kill(server_, SIGTERM);
  ::waitpid(server_, nullptr, 0);
  server_ = -1;
}

namespace {

// The characters the tests type that a plain keyboard map lacks. Given keys of their
// own, xdotool types them as a person's layout would, instead of remapping a key for a
// moment: a program that reads the map after xdotool has put it back (a slow one, under
// the sanitizers) would take the key for another.
constexpr std::uint32_t kExtraCharacters[] = {0xE4, 0xF6, 0xFC, 0xDF, 0xE9, 0xE8, 0xE0, 0xE7, 0xEA, 0x153, 0x2013, 0x20AC};

// The keysym of a character: Latin-1 as itself, others in the Unicode range.
std::uint32_t KeysymOf(std::uint32_t character) { return character < 0x100 ? character : 0x01000000 | character; }

// Puts the extra characters on keycodes that the server's map leaves empty.
void GiveKeysToExtraCharacters(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection) == 0) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
    if (map != nullptr) {
      const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(map);
      const int perKey = map->keysyms_per_keycode;
      std::size_t next = 0;
      for (int key = count - 1; key >= 0 && next < std::size(kExtraCharacters); --key) {
        bool empty = true;
        for (int level = 0; level < perKey; ++level) empty = empty && keysyms[key * perKey + level] == 0;
        if (!empty) continue;
        const xcb_keysym_t both[2] = {KeysymOf(kExtraCharacters[next]), KeysymOf(kExtraCharacters[next])};
        xcb_change_keyboard_mapping(connection, 1, static_cast<xcb_keycode_t>(setup->min_keycode + key), 2, both);
        ++next;
      }
      std::free(map);
      std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));  // a round trip
    }
  }
  xcb_disconnect(connection);
}

}  // namespace

bool XSession::Start(int width, int height, std::string& error, const XAccess& access) {
  const std::string xvfb = FindOnPath("Xvfb");
  xdotool_ = FindOnPath("xdotool");
  xwd_ = FindOnPath("xwd");
  for (const auto& [program, package] : {std::pair{xvfb, "Xvfb (package xvfb)"}, std::pair{xdotool_, "xdotool"},
                                         std::pair{xwd_, "xwd (package x11-apps)"}}) {
    if (program.empty()) {
      error = std::string(package) + " is not installed; scripts/setup.sh installs it";
      return false;
    }
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    error = "no pipe for Xvfb";
    return false;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = ::fork();
  if (server_ == 0) {
    ::close(pipeEnds[0]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    const std::string fd = std::to_string(pipeEnds[1]);
    std::vector<const char*> args = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-noreset"};
    args.insert(args.end(), {access.tcp ? "-listen" : "-nolisten", "tcp"});
    if (!access.authorityFile.empty()) args.insert(args.end(), {"-auth", access.authorityFile.c_str()});
    args.push_back(nullptr);
    ::execv(xvfb.c_str(), const_cast<char* const*>(args.data()));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  std::string number;
  const bool started = server_ > 0 && ReadDisplayNumber(pipeEnds[0], number);
  ::close(pipeEnds[0]);
  if (!started) {
    error = "Xvfb did not start within " + std::to_string(kStartTimeoutMilliseconds / 1000) + " seconds";
    return false;
  }
  display_ = ":" + number;
  if (access.authorityFile.empty()) GiveKeysToExtraCharacters(display_);
  return true;
}

bool XSession::Screenshot(win::gdi::Surface& shot, std::string& error) const {
  const ProgramRun run = RunProgram(xwd_, {"-root", "-silent", "-display", display_});
  if (run.exitCode != 0) {
    error = "xwd failed: " + run.err;
    return false;
  }
  return DecodeXwd(Bytes(run.out.begin(), run.out.end()), shot, error);
}

ProgramRun XSession::Xdotool(const std::vector<std::string>& args) const {
  return RunProgram(xdotool_, args, {"DISPLAY=" + display_});
}

std::optional<XSession::Geometry> XSession::WaitForWindow(const std::string& namePattern,
                                                         std::chrono::seconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const ProgramRun found = Xdotool({"search", "--onlyvisible", "--name", namePattern});
    std::stringstream ids(found.out);
    std::string id;
    if (found.exitCode == 0 && ids >> id) {
      const ProgramRun geometry = Xdotool({"getwindowgeometry", "--shell", id});
      Geometry place;
      std::stringstream lines(geometry.out);
      std::string line;
      int seen = 0;
      while (std::getline(lines, line)) {
        const auto value = [&](const char* key, int& into) {
          if (line.rfind(key, 0) == 0) {
            into = std::atoi(line.c_str() + std::strlen(key));
            ++seen;
          }
        };
        value("X=", place.x);
        value("Y=", place.y);
        value("WIDTH=", place.width);
        value("HEIGHT=", place.height);
      }
      if (seen == 4) return place;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

namespace {

void AppendCounted(Bytes& file, const std::string& bytes) {
  file.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
  file.push_back(static_cast<std::uint8_t>(bytes.size()));
  file.insert(file.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The family (big-endian), then address, display number, the protocol's name and the
// cookie, each with its big-endian length.
Bytes AuthorityFile(std::uint16_t family, const std::string& address, const std::string& number,
                    const std::string& cookie) {
  Bytes file = {static_cast<std::uint8_t>(family >> 8), static_cast<std::uint8_t>(family)};
  for (const std::string& field : {address, number, std::string("MIT-MAGIC-COOKIE-1"), cookie}) {
    AppendCounted(file, field);
  }
  return file;
}

std::string RandomCookie() {
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 16; ++i) cookie += static_cast<char>(random());
  return cookie;
}

std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof(name) - 1);
  return name;
}

// Xvfb and xdotool for the window driver's tests, and screenshots read from the server.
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

int LowestBit(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// The root window's visual, whose masks say where each channel is in a pixel.
const xcb_visualtype_t* RootVisual(const xcb_screen_t* screen) {
  for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem != 0; xcb_depth_next(&depths)) {
    for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem != 0; xcb_visualtype_next(&visuals)) {
      if (visuals.data->visual_id == screen->root_visual) return visuals.data;
    }
  }
  return nullptr;
}

// The bits a pixel of the root's depth takes in a ZPixmap image.
int BitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem != 0; xcb_format_next(&formats)) {
    if (formats.data->depth == depth) return formats.data->bits_per_pixel;
  }
  return 0;
}

// The root window's pixels as the server holds them, in its image format: 3 or 4 bytes a
// pixel, rows padded to 32 bits. (xwd -root is no help here: when a window has a colour
// map of its own, as Wine's have, it puts the screen together window by window, as
// packed 24-bit pixels, and leaves a window that lies wholly inside another black.)
bool ReadRoot(xcb_connection_t* connection, win::gdi::Surface& shot, std::string& error) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  const xcb_visualtype_t* visual = RootVisual(screen);
  const int bytesPerPixel = BitsPerPixel(setup, screen->root_depth) / 8;
  if (visual == nullptr || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
    error = "the screen's pixels are not of 3 or 4 bytes";
    return false;
  }
  const int width = screen->width_in_pixels;
  const int height = screen->height_in_pixels;
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), ~0u),
      nullptr);
  const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
  if (image == nullptr || static_cast<std::size_t>(xcb_get_image_data_length(image)) < stride * height) {
    std::free(image);
    error = "the server gave no image of the screen";
    return false;
  }
  const std::uint8_t* data = xcb_get_image_data(image);
  const bool mostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  shot.Resize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel = data + y * stride + static_cast<std::size_t>(x) * bytesPerPixel;
      std::uint32_t value = 0;
      for (int i = 0; i < bytesPerPixel; ++i) {
        value |= static_cast<std::uint32_t>(pixel[i]) << (8 * (mostSignificantFirst ? bytesPerPixel - 1 - i : i));
      }
      const auto channel = [value](std::uint32_t mask) {
        return static_cast<win::BYTE>((value & mask) >> LowestBit(mask));
      };
      shot.Fill({x, y, x + 1, y + 1},
                win::RGB(channel(visual->red_mask), channel(visual->green_mask), channel(visual->blue_mask)));
    }
  }
  std::free(image);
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
  for (const auto& [program, package] : {std::pair{xvfb, "Xvfb (package xvfb)"}, std::pair{xdotool_, "xdotool"}}) {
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
  xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
  const bool taken = xcb_connection_has_error(connection) == 0 && ReadRoot(connection, shot, error);
  if (xcb_connection_has_error(connection) != 0) error = "cannot connect to " + display_ + " for a screenshot";
  xcb_disconnect(connection);
  return taken;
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

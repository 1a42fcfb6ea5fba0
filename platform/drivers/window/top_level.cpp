// Top-level windows and their properties for the window manager.
#include "platform/drivers/window/top_level.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace win::window {
namespace {

// Creates borderless X windows, describes them to the window manager through properties, and
// copies surfaces into them. Nearly everything is a one-way request queued on the server's
// connection: nothing here waits for an answer or flushes, so the caller must flush for the
// changes to appear. Size hints and real geometry are derived from the same RECT through Width and
// Height, which keeps them in agreement.
constexpr std::uint32_t kEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_1_MOTION;
constexpr std::uint32_t kMotifDecorationsFlag = 2;         // the hints set the decorations: none
constexpr std::uint32_t kSizeHintFlags = 1 | 2 | 16 | 32;  // the position and size are the program's, fixed
constexpr std::uint32_t kInputAndStateHints = 1 | 2;
constexpr std::uint32_t kNormalState = 1;
constexpr char kClass[] = "varkstone-stub\0Varkstone";  // WM_CLASS: instance and class
constexpr int kPutImageHeader = 24;                     // bytes of a PutImage request before its data

// X rejects a window of zero width or height, so an empty or inverted rectangle counts as 1 pixel.
int Width(const RECT& r) { return std::max<int>(r.right - r.left, 1); }
int Height(const RECT& r) { return std::max<int>(r.bottom - r.top, 1); }

// The count is in units of format bits, not in bytes: 32-bit properties pass the number of array
// elements, text passes its bytes. Replacing the old value lets titles and hints be set again at
// any time.
void SetProperty(const Server& server, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format,
                 const void* data, std::size_t count) {
  xcb_change_property(server.connection, XCB_PROP_MODE_REPLACE, window, property, type,
                      static_cast<std::uint8_t>(format), static_cast<std::uint32_t>(count), data);
}

void SetSizeHints(const Server& server, xcb_window_t window, const RECT& rect) {
  const auto w = static_cast<std::uint32_t>(Width(rect)), h = static_cast<std::uint32_t>(Height(rect));
  // After the flags and position, the size appears three times: as the size itself, the minimum
  // and the maximum. Equal limits are what make the window fixed in size; the remaining fields
  // stay zero.
  std::uint32_t hints[18] = {
      kSizeHintFlags, static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.top), w, h, w, h, w, h};
  SetProperty(server, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints, std::size(hints));
}

// The UTF-8 text in Latin-1: what lies outside it becomes '?', a byte that is no
// sequence stays as it is.
std::string Latin1(const std::string& utf8) {
  std::string latin1;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // At the last byte there is no next one; 0 fails the continuation test below, so a lone lead
    // byte is copied unchanged.
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (lead < 0xC0 || lead > 0xF4 || (next & 0xC0) != 0x80) {
      latin1 += utf8[i++];
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Only the leads up to 0xC3 reach code points up to 0xFF. For example, C3 A9 gives 3 << 6 |
    // 0x29 = 0xE9, while the three bytes E2 82 AC become a single '?'.
    latin1 += length == 2 && lead <= 0xC3 ? static_cast<char>((lead & 0x1F) << 6 | (next & 0x3F)) : '?';
    i += std::min(length, utf8.size() - i);
  }
  return latin1;
}

}  // namespace

xcb_window_t CreateTopLevel(const Server& server, const RECT& rect, const std::string& title) {
  xcb_connection_t* connection = server.connection;
  // The id is chosen on the client's side, so the requests below can name the window without
  // waiting for the server.
  const xcb_window_t window = xcb_generate_id(connection);
  const std::uint32_t values[] = {kEvents};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, server.screen->root, static_cast<std::int16_t>(rect.left),
                    static_cast<std::int16_t>(rect.top), static_cast<std::uint16_t>(Width(rect)),
                    static_cast<std::uint16_t>(Height(rect)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    server.screen->root_visual, XCB_CW_EVENT_MASK, values);
  const std::uint32_t motif[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
  SetProperty(server, window, server.atoms.motifHints, server.atoms.motifHints, 32, motif, std::size(motif));
  // Without this entry a window manager's close box would typically cut the client's connection
  // instead of sending a message.
  SetProperty(server, window, server.atoms.protocols, XCB_ATOM_ATOM, 32, &server.atoms.deleteWindow, 1);
  const std::uint32_t hints[9] = {kInputAndStateHints, 1, kNormalState};
  SetProperty(server, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints, std::size(hints));
  // sizeof takes in both terminating nulls, 14 + 1 + 9 + 1 = 25 bytes, as WM_CLASS is two
  // null-terminated strings in a row.
  SetProperty(server, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, kClass, sizeof(kClass));
  SetSizeHints(server, window, rect);
  SetTitle(server, window, title);
  // Mapping comes last because a window manager reads the properties when the window asks to be
  // mapped.
  xcb_map_window(connection, window);
  return window;
}

void SetTitle(const Server& server, xcb_window_t window, const std::string& utf8) {
  const std::string latin1 = Latin1(utf8);
  SetProperty(server, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, latin1.data(), latin1.size());
  SetProperty(server, window, server.atoms.netName, server.atoms.utf8String, 8, utf8.data(), utf8.size());
}

void Place(const Server& server, xcb_window_t window, const RECT& rect) {
  // The limits change before the size does; otherwise a window manager could hold the window to
  // its old fixed size.
  SetSizeHints(server, window, rect);
  // The values must follow the order of the mask bits: x, y, width, height. A negative coordinate
  // keeps its two's complement bits, which the server reads as signed.
  const std::uint32_t values[] = {static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.top),
                                  static_cast<std::uint32_t>(Width(rect)), static_cast<std::uint32_t>(Height(rect))};
  xcb_configure_window(server.connection, window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

void Raise(const Server& server, xcb_window_t window) {
  const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(server.connection, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
}

void Focus(const Server& server, xcb_window_t window) {
  // If the window stops being viewable while focused, the focus reverts to the pointer root.
  xcb_set_input_focus(server.connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
}

void PutPixels(const Server& server, xcb_window_t window, const gdi::Surface& pixels) {
  // An empty surface must leave here: a zero width could make the stride below zero and so the
  // divisor, and a zero height would give clamp an upper bound below its lower one.
  if (pixels.Width() == 0 || pixels.Height() == 0) return;
  // xcb gives the limit in units of four bytes.
  const std::size_t longest = static_cast<std::size_t>(xcb_get_maximum_request_length(server.connection)) * 4;
  const auto stride = static_cast<std::size_t>(BytesPerRow(server.format, pixels.Width()));
  const std::size_t room = longest > kPutImageHeader ? longest - kPutImageHeader : 0;
  // With a limit of 262140 bytes and a stride of 2560, the room is 262116 and a strip holds 102
  // rows, so 480 rows go out as four full strips and one of 72. The lower bound of 1 keeps the
  // loop advancing.
  const int rowsPerStrip = static_cast<int>(std::clamp<std::size_t>(room / stride, 1, pixels.Height()));
  for (int top = 0; top < pixels.Height(); top += rowsPerStrip) {
    const int bottom = std::min(top + rowsPerStrip, pixels.Height());
    const std::vector<std::uint8_t> strip = ImageRows(pixels, top, bottom, server.format);
    xcb_put_image(server.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, server.context,
                  static_cast<std::uint16_t>(pixels.Width()), static_cast<std::uint16_t>(bottom - top), 0,
                  static_cast<std::int16_t>(top), 0, server.format.depth, static_cast<std::uint32_t>(strip.size()),
                  strip.data());
  }
}

}  // namespace win::window

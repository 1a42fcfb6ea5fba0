// Dialog templates as the window system builds dialogs from them: the dialog, then its controls in order.
//
// Places and sizes are in dialog units. The order of the items is the creation order
// and so the tab order. Styles are the 32-bit window styles of the 16-bit API.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

struct DialogItemTemplate {
  std::int16_t id = 0;               // -1 for controls that are never addressed
  const char* className = nullptr;   // "button", "edit", "static", "listbox", "combobox", "msctls_progress"
  const char* text = nullptr;        // the control's text; null for none
  std::uint16_t iconResource = 0;    // a static icon control: the icon resource it shows
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
};

struct DialogTemplate {
  std::uint16_t id = 0;  // the resource number
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  const char* caption = nullptr;  // null for none
  const char* fontName = nullptr;
  std::uint16_t pointSize = 0;
  const DialogItemTemplate* items = nullptr;
  std::size_t itemCount = 0;
};

}  // namespace win

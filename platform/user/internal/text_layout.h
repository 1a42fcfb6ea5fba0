// Inside the window system: laying a text out in character cells, as the drivers show it.
#pragma once

#include <string>
#include <vector>

namespace win::user {

// One character cell is 8 x 16 pixels.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// Characters are UTF-8 (platform/kernel/utf8.h), one cell each.

// The text in lines of at most columns characters: cut at line breaks and at blanks,
// a word longer than a line cut where the line ends.
std::vector<std::string> WrapText(const std::string& text, int columns);

// Tabs expanded with blanks to the next multiple of tabColumns.
std::string ExpandTabs(const std::string& text, int tabColumns);

}  // namespace win::user

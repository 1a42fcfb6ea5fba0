// Putting characters in cells: texts, fills, boxes and the line-drawing glyphs, clipped to the screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/drivers/terminal/cells.h"
#include "platform/drivers/terminal/screen.h"

namespace win::terminal {

enum class Glyph : std::uint8_t { Horizontal, Vertical, TopLeft, TopRight, BottomLeft, BottomRight, UpArrow, DownArrow, Board };

void FillCells(const CellRect& cells, Look look);
// The text from column on, at most width cells of it, in attributes.
void PutText(int column, int row, std::string_view text, unsigned long attributes, int width);
void PutCharacter(int column, int row, char character, unsigned long attributes);
void PutGlyph(int column, int row, Glyph glyph, unsigned long attributes);
// A character of the wide-character curses (the block glyphs), in attributes.
void PutWide(int column, int row, wchar_t character, unsigned long attributes);
// A line box on the cells' edges.
void DrawBox(const CellRect& cells, unsigned long attributes);

}  // namespace win::terminal

// Putting characters in cells: texts, fills, boxes and the line-drawing glyphs, clipped to the screen.
//
// Texts are UTF-8, bytes outside valid sequences Windows-1252 (platform/kernel/utf8.h).
// Where the locale's characters are UTF-8 they are drawn as wide characters, each taking
// the columns wcwidth gives it (a wide character two, a combining mark none, which is
// left out); elsewhere each character takes one column and one outside ASCII shows as ?.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/drivers/terminal/cells.h"
#include "platform/drivers/terminal/screen.h"

namespace win::terminal {

enum class Glyph : std::uint8_t { Horizontal, Vertical, TopLeft, TopRight, BottomLeft, BottomRight, UpArrow, DownArrow, Board };

// Takes the person's locale for the characters, unless the program chose one already,
// and picks the wide or the narrow form by it. Before curses starts, which reads it too.
void ChooseCharacterForm();

void FillCells(const CellRect& cells, Look look);
// The text from column on, as many whole characters of it as fit in width columns, in
// attributes; the columns it took.
int PutText(int column, int row, std::string_view text, unsigned long attributes, int width);
// One ASCII character.
void PutCharacter(int column, int row, char character, unsigned long attributes);
// The columns the text takes, and the bytes of its longest start that fits in columns.
int TextColumns(std::string_view text);
std::size_t FittingPrefix(std::string_view text, int columns);
void PutGlyph(int column, int row, Glyph glyph, unsigned long attributes);
// A character of the wide-character curses (the block glyphs), in attributes.
void PutWide(int column, int row, wchar_t character, unsigned long attributes);
// A line box on the cells' edges.
void DrawBox(const CellRect& cells, unsigned long attributes);

}  // namespace win::terminal

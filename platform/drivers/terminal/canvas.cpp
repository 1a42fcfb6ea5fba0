// Characters in cells: everything outside the screen is left out, so callers need not clip.
// The wide-character half of curses' interface (cchar_t, add_wch) is declared on request.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/drivers/terminal/canvas.h"

#include <curses.h>

namespace win::terminal {
namespace {

bool OnScreen(int column, int row) { return column >= 0 && row >= 0 && column < COLS && row < LINES; }

chtype GlyphCharacter(Glyph glyph) {
  switch (glyph) {
    case Glyph::Horizontal: return ACS_HLINE;
    case Glyph::Vertical: return ACS_VLINE;
    case Glyph::TopLeft: return ACS_ULCORNER;
    case Glyph::TopRight: return ACS_URCORNER;
    case Glyph::BottomLeft: return ACS_LLCORNER;
    case Glyph::BottomRight: return ACS_LRCORNER;
    case Glyph::UpArrow: return ACS_UARROW;
    case Glyph::DownArrow: return ACS_DARROW;
    case Glyph::Board: return ACS_CKBOARD;
  }
  return ' ';
}

void Put(int column, int row, chtype character) {
  if (OnScreen(column, row)) mvaddch(row, column, character);
}

}  // namespace

void FillCells(const CellRect& cells, Look look) {
  const chtype blank = ' ' | static_cast<chtype>(AttributesOf(look));
  for (int row = cells.top; row < cells.bottom; ++row) {
    for (int column = cells.left; column < cells.right; ++column) Put(column, row, blank);
  }
}

void PutText(int column, int row, std::string_view text, unsigned long attributes, int width) {
  for (std::size_t i = 0; i < text.size() && static_cast<int>(i) < width; ++i) {
    PutCharacter(column + static_cast<int>(i), row, text[i], attributes);
  }
}

void PutCharacter(int column, int row, char character, unsigned long attributes) {
  auto byte = static_cast<unsigned char>(character);
  // Control characters would move the cursor; they show as blanks.
  if (byte < 0x20 || byte == 0x7F) byte = ' ';
  Put(column, row, byte | static_cast<chtype>(attributes));
}

void PutGlyph(int column, int row, Glyph glyph, unsigned long attributes) {
  Put(column, row, GlyphCharacter(glyph) | static_cast<chtype>(attributes));
}

void PutWide(int column, int row, wchar_t character, unsigned long attributes) {
  if (!OnScreen(column, row)) return;
  const wchar_t text[] = {character, L'\0'};
  cchar_t cell;
  if (setcchar(&cell, text, static_cast<attr_t>(attributes & ~A_COLOR), static_cast<short>(PAIR_NUMBER(attributes)),
               nullptr) == OK) {
    mvadd_wch(row, column, &cell);
  }
}

void DrawBox(const CellRect& cells, unsigned long attributes) {
  const int right = cells.right - 1;
  const int bottom = cells.bottom - 1;
  for (int column = cells.left + 1; column < right; ++column) {
    PutGlyph(column, cells.top, Glyph::Horizontal, attributes);
    PutGlyph(column, bottom, Glyph::Horizontal, attributes);
  }
  for (int row = cells.top + 1; row < bottom; ++row) {
    PutGlyph(cells.left, row, Glyph::Vertical, attributes);
    PutGlyph(right, row, Glyph::Vertical, attributes);
  }
  PutGlyph(cells.left, cells.top, Glyph::TopLeft, attributes);
  PutGlyph(right, cells.top, Glyph::TopRight, attributes);
  PutGlyph(cells.left, bottom, Glyph::BottomLeft, attributes);
  PutGlyph(right, bottom, Glyph::BottomRight, attributes);
}

}  // namespace win::terminal

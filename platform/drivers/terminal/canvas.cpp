// Characters in cells: everything outside the screen is left out, so callers need not clip.
// The wide-character half of curses' interface (cchar_t, add_wch) is declared on request.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/drivers/terminal/canvas.h"

#include <curses.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/kernel/utf8.h"

namespace win::terminal {
namespace {

// Draws UTF-8 text, fills, glyphs and boxes into curses cells. ChooseCharacterForm sets the flag
// kept here, which is false until then, and the text functions read it to choose wide or narrow
// output, so it has to run before text is measured or drawn. Texts reach the screen through
// PutPoint, fills and glyphs through Put, and both test the cell first. TextColumns and
// FittingPrefix count with the same ColumnsOf as PutText, so measured and drawn widths agree.
bool& WideForm() {
  static bool wide = false;
  return wide;
}

// COLS and LINES are curses' own variables and hold the screen's size only once curses has
// started.
bool OnScreen(int column, int row) { return column >= 0 && row >= 0 && column < COLS && row < LINES; }

bool Control(char32_t point) { return point < 0x20 || (point >= 0x7F && point < 0xA0); }

// The columns a character takes: what wcwidth says in the wide form (one for a
// character it does not know, which shows as the replacement character), else one.
int ColumnsOf(char32_t point) {
  if (!WideForm() || Control(point)) return 1;
  const int columns = ::wcwidth(static_cast<wchar_t>(point));
  return columns < 0 ? 1 : columns;
}

// One character in its columns. Control characters would move the cursor: they show
// as blanks.
void PutPoint(int column, int row, char32_t point, int columns, unsigned long attributes) {
  // The first and the last column must both be on screen: a two-column character at column 79 of
  // 80 would also need column 80, so it is left out whole.
  if (!OnScreen(column, row) || !OnScreen(column + columns - 1, row)) return;
  if (Control(point)) point = ' ';
  // A control character is a blank by now, so it takes this path in the wide form too.
  if (!WideForm() || point < 0x80) {
    mvaddch(row, column, (point < 0x80 ? point : '?') | static_cast<chtype>(attributes));
    return;
  }
  if (::wcwidth(static_cast<wchar_t>(point)) < 0) point = 0xFFFD;
  const wchar_t text[2] = {static_cast<wchar_t>(point), L'\0'};
  cchar_t cell;
  const auto chosen = static_cast<attr_t>(attributes);
  // setcchar takes the colour pair as an argument of its own, so the colour bits are removed from
  // the attributes and passed as a pair number.
  setcchar(&cell, text, chosen & ~A_COLOR, static_cast<short>(PAIR_NUMBER(chosen)), nullptr);
  mvadd_wch(row, column, &cell);
}

// The ACS_ names read a table that curses fills when it starts, so they are looked up at each
// call; values stored before that would be wrong.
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

void ChooseCharacterForm() {
  // A null locale only asks for the current one. C programs start in "C", so that name counts as
  // no choice made yet.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current == nullptr || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "");
  }
  // nl_langinfo answers for the locale in force, so it has to come after setlocale.
  const char* codeset = nl_langinfo(CODESET);
  WideForm() = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

int PutText(int column, int row, std::string_view text, unsigned long attributes, int width) {
  int used = 0;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Character character = utf8::Decode(text, at);
    at += character.length;
    const int columns = ColumnsOf(character.point);
    if (columns == 0) continue;
    // Stops before a character that would cross the limit: two two-column characters in a width of
    // 3 draw only the first and return 2.
    if (used + columns > width) break;
    PutPoint(column + used, row, character.point, columns, attributes);
    // Counted even when PutPoint drew nothing, so a text that starts left of the screen keeps its
    // later characters in their places.
    used += columns;
  }
  return used;
}

int TextColumns(std::string_view text) {
  int columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Character character = utf8::Decode(text, at);
    columns += ColumnsOf(character.point);
    at += character.length;
  }
  return columns;
}

std::size_t FittingPrefix(std::string_view text, int columns) {
  std::size_t at = 0;
  for (int used = 0; at < text.size();) {
    const utf8::Character character = utf8::Decode(text, at);
    used += ColumnsOf(character.point);
    if (used > columns) break;
    // Moves on only once the character is known to fit, so the prefix never ends inside a UTF-8
    // sequence. Marks of no width after the last fitting character are still included.
    at += character.length;
  }
  return at;
}

void PutCharacter(int column, int row, char character, unsigned long attributes) {
  // Where char is signed, a byte from 0x80 up would otherwise become negative and then a huge code
  // point.
  PutPoint(column, row, static_cast<unsigned char>(character), 1, attributes);
}

void PutGlyph(int column, int row, Glyph glyph, unsigned long attributes) {
  Put(column, row, GlyphCharacter(glyph) | static_cast<chtype>(attributes));
}

void PutWide(int column, int row, wchar_t character, unsigned long attributes) {
  if (!OnScreen(column, row)) return;
  const wchar_t text[] = {character, L'\0'};
  cchar_t cell;
  // A character that setcchar refuses is left out, and the cell keeps what it showed.
  if (setcchar(&cell, text, static_cast<attr_t>(attributes & ~A_COLOR), static_cast<short>(PAIR_NUMBER(attributes)),
               nullptr) == OK) {
    mvadd_wch(row, column, &cell);
  }
}

// The edges leave the corners out and the corners come last. In a box one cell wide or high
// corners share cells, and the one drawn later stays.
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

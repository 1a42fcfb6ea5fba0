// Drawing a message box's sign: its letter on a coloured square where the icon lies.
#include <curses.h>

#include "platform/drivers/terminal/canvas.h"
#include "platform/drivers/terminal/draw.h"

namespace win::terminal {
namespace {

struct SignShape {
  Look look;
  char letter;
};

// None leaves the switch and gets a blank on the window's look; DrawSign returns before it could
// ask for that.
SignShape ShapeOf(query::Sign sign) {
  switch (sign) {
    case query::Sign::Question: return {Look::QuestionSign, '?'};
    case query::Sign::Exclamation: return {Look::ExclamationSign, '!'};
    case query::Sign::Information: return {Look::InformationSign, 'i'};
    case query::Sign::None: break;
  }
  return {Look::Window, ' '};
}

}  // namespace

void DrawSign(const CellRect& cells, query::Sign sign) {
  if (sign == query::Sign::None) return;
  const SignShape shape = ShapeOf(sign);
  FillCells(cells, shape.look);
  // Width less one puts the letter in the exact middle of an odd width and left of the middle in
  // an even one: 4 cells give left + 1, 5 give left + 2. Rows round up the same way.
  const int column = cells.left + (cells.Width() - 1) / 2;
  const int row = cells.top + (cells.Height() - 1) / 2;
  PutCharacter(column, row, shape.letter, AttributesOf(shape.look));
}

}  // namespace win::terminal

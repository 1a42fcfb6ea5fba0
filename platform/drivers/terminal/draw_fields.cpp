// Drawing edit controls, list boxes and drop-down combo boxes from what the window system says of them.
#include "platform/drivers/terminal/draw_fields.h"

#include <curses.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/drivers/terminal/canvas.h"
#include "platform/kernel/utf8.h"
#include "platform/user/styles.h"

namespace win::terminal {
namespace {

// Draws edit controls, list boxes and combo boxes into canvas cells, reading their state afresh
// from the query functions at each call. Each drawing fills its background first and puts the text
// over it, so the order of those calls matters. Nothing is kept between calls; DrawEdit alone
// reports back, setting the caller's caret when its control has the focus. DrawList adds the
// scroll bar when the window's style has one.
Look FieldLook(const query::WindowView& view, bool readOnly) {
  if (!view.enabled) return Look::ReadOnlyField;
  return readOnly ? Look::ReadOnlyField : Look::Field;
}

// The end is exclusive: a selection from 2 to 5 marks 2, 3 and 4, and equal ends mark nothing. The
// index is a byte offset into the shown text, as DrawEdit passes it.
bool Selected(const query::EditView& edit, int index) {
  return edit.selectionStart < edit.selectionEnd && index >= edit.selectionStart && index < edit.selectionEnd;
}

// The scroll bar in the column right of the client area: arrows at the ends, the
// thumb where the first item in view lies among all of them.
void DrawScrollBar(const CellRect& bar, const query::ListView& list, int rowsInView) {
  if (bar.Height() < 2) return;
  const unsigned long attributes = AttributesOf(Look::ScrollBar);
  for (int row = bar.top + 1; row < bar.bottom - 1; ++row) PutGlyph(bar.left, row, Glyph::Board, attributes);
  PutGlyph(bar.left, bar.top, Glyph::UpArrow, attributes);
  PutGlyph(bar.left, bar.bottom - 1, Glyph::DownArrow, attributes);
  const int track = bar.Height() - 2;
  const int hidden = static_cast<int>(list.shownItems.size()) - rowsInView;
  // Without a track, or with all items in view, the bar stays without a thumb; this also keeps the
  // division below from dividing by zero.
  if (track <= 0 || hidden <= 0) return;
  // A bar of 10 rows has a track of 8. With 20 items, 10 of them in view and topIndex 5, the thumb
  // lies 5 * 7 / 10 = 3 rows below the track's start; topIndex 10 gives 7, the last track row. The
  // minimum keeps it off the down arrow.
  const int thumb = bar.top + 1 + std::min(track - 1, list.topIndex * (track - 1) / hidden);
  PutCharacter(bar.left, thumb, ' ', attributes | A_REVERSE);
}

}  // namespace

void DrawEdit(const DrawnWindow& edit, Caret& caret) {
  const query::EditView view = query::DescribeEdit(edit.window);
  const Look look = FieldLook(edit.view, view.readOnly);
  const int row = MiddleRow(edit);
  const CellRect& cells = edit.cells;
  FillCells({cells.left, row, cells.right, row + 1}, look);
  const int columns = std::min(view.visibleColumns > 0 ? view.visibleColumns : cells.Width(), cells.Width());
  const std::string_view shown = view.shownText;
  // Clamped because substr throws when its start lies past the end of the text.
  const auto first = static_cast<std::size_t>(std::clamp(view.firstVisible, 0, static_cast<int>(shown.size())));
  // Character by character, each in the selection's look or the field's.
  int used = 0;
  for (std::size_t at = first; at < shown.size();) {
    const std::size_t next = utf8::Next(shown, at);
    // The selection shows only while the control has the focus.
    const bool marked = edit.view.focused && Selected(view, static_cast<int>(at));
    const std::string_view character = shown.substr(at, next - at);
    if (used + TextColumns(character) > columns) break;
    used += PutText(cells.left + used, row, character, AttributesOf(marked ? Look::Selection : look), columns - used);
    // Advances by bytes, not columns, so a combining mark that took no column is passed as well.
    at = next;
  }
  if (edit.view.focused) {
    // Never before first, since the unsigned subtraction below would wrap round.
    const auto caretAt = static_cast<std::size_t>(std::clamp(view.caret, static_cast<int>(first), static_cast<int>(shown.size())));
    const int caretColumn = TextColumns(shown.substr(first, caretAt - first));
    // A caret behind the last character of a full field would fall outside it: in a field 10 wide,
    // column 10 becomes 9.
    caret = {true, cells.left + std::clamp(caretColumn, 0, cells.Width() - 1), row};
  }
}

void DrawList(const DrawnWindow& list) {
  const query::ListView view = query::DescribeList(list.window);
  const CellRect client = ToCells(list.view.clientRect, list.offset);
  FillCells(client, Look::Field);
  const Look selectedLook = list.view.focused ? Look::Selection : Look::SelectedItem;
  const int rows = client.Height();
  for (int line = 0; line < rows; ++line) {
    const int index = view.topIndex + line;
    if (index < 0 || index >= static_cast<int>(view.shownItems.size())) break;
    const bool selected = index == view.selected;
    // Fills the whole row, so the selection's colour reaches the right edge behind a short text.
    if (selected) FillCells({client.left, client.top + line, client.right, client.top + line + 1}, selectedLook);
    PutText(client.left, client.top + line, view.shownItems[static_cast<std::size_t>(index)],
            AttributesOf(selected ? selectedLook : Look::Field), client.Width());
  }
  if ((list.view.style & WS_VSCROLL) != 0) {
    DrawScrollBar({client.right, client.top, client.right + 1, client.bottom}, view, rows);
  }
}

void DrawCombo(const DrawnWindow& combo) {
  const query::ListView view = query::DescribeList(combo.window);
  const int row = combo.cells.top;
  // The last column is left for the arrow: with cells from 10 to 30 the text gets columns 10 to 28
  // and the arrow stands in 29.
  const CellRect field = {combo.cells.left, row, combo.cells.right - 1, row + 1};
  FillCells(field, Look::Field);
  // With nothing selected the field stays blank.
  if (view.selected >= 0 && view.selected < static_cast<int>(view.shownItems.size())) {
    const Look look = combo.view.focused ? Look::Selection : Look::Field;
    PutText(field.left, row, view.shownItems[static_cast<std::size_t>(view.selected)], AttributesOf(look),
            field.Width());
  }
  PutGlyph(field.right, row, Glyph::DownArrow, AttributesOf(Look::ScrollBar));
}

}  // namespace win::terminal

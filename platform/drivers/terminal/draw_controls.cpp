// Drawing a dialog's controls: which drawing each class gets, and the labels and push buttons.
#include <curses.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/terminal/canvas.h"
#include "platform/drivers/terminal/draw.h"
#include "platform/drivers/terminal/draw_fields.h"
#include "platform/drivers/terminal/label.h"
#include "platform/kernel/utf8.h"
#include "platform/user/styles.h"

namespace win::terminal {
namespace {

bool IsClass(const DrawnWindow& drawn, const char* name) {
  const std::string& actual = drawn.view.className;
  std::string lower;
  for (const char c : actual) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == name;
}

// The column where a line of that length starts in the cells, as the label aligns it.
int AlignedColumn(const CellRect& cells, DWORD style, int length) {
  const DWORD alignment = style & SS_TYPEMASK;
  if (alignment == SS_CENTER) return cells.left + (cells.Width() - length) / 2;
  if (alignment == SS_RIGHT) return cells.right - length;
  return cells.left;
}

// The marked character of a line that starts at column, over its plain drawing.
void PutMnemonic(int column, int row, std::string_view text, int at, unsigned long attributes) {
  const auto start = static_cast<std::size_t>(at);
  const std::string_view letter = text.substr(start, utf8::Next(text, start) - start);
  PutText(column + TextColumns(text.substr(0, start)), row, letter, attributes, TextColumns(letter));
}

void DrawLabel(const DrawnWindow& label) {
  const std::vector<std::string> lines = query::TextLines(label.window);
  const bool prefixes = (label.view.style & SS_NOPREFIX) == 0 && label.view.enabled;
  const CellPlace mnemonic = prefixes ? PlaceMnemonic(ShowLabel(label.view.text), lines) : CellPlace{};
  const Look look = label.view.enabled ? Look::Window : Look::DisabledText;
  const int width = label.cells.Width();
  for (int line = 0; line < static_cast<int>(lines.size()) && line < label.cells.Height(); ++line) {
    const std::string& text = lines[static_cast<std::size_t>(line)];
    const int row = label.cells.top + line;
    const int column = AlignedColumn(label.cells, label.view.style, TextColumns(text));
    PutText(column, row, text, AttributesOf(look), width);
    if (mnemonic.line == line) PutMnemonic(column, row, text, mnemonic.column, MnemonicAttributes(look));
  }
}

Look ButtonLook(const query::WindowView& view) {
  if (!view.enabled) return Look::DisabledButton;
  if (view.focused) return Look::FocusedButton;
  return view.looksDefault ? Look::DefaultButton : Look::Button;
}

// "[ Start ]"; the default button "[>Start<]", so it stands out without colours too.
void DrawPushButton(const DrawnWindow& button) {
  const ShownLabel label = ShowLabel(button.view.text);
  const Look look = ButtonLook(button.view);
  const int row = MiddleRow(button);
  const CellRect& cells = button.cells;
  FillCells({cells.left, row, cells.right, row + 1}, look);
  const bool marked = button.view.looksDefault;
  const int room = std::max(cells.Width() - 4, 0);
  const std::string text = label.text.substr(0, FittingPrefix(label.text, room));
  const int width = TextColumns(text);
  const int column = cells.left + (cells.Width() - width - 4) / 2;
  const unsigned long marks = AttributesOf(look == Look::DefaultButton ? Look::DefaultMarks : look);
  PutText(column, row, marked ? "[>" : "[ ", marks, 2);
  PutText(column + 2, row, text, AttributesOf(look), width);
  PutText(column + 2 + width, row, marked ? "<]" : " ]", marks, 2);
  if (button.view.enabled && label.mnemonic >= 0 && label.mnemonic < static_cast<int>(text.size())) {
    PutMnemonic(column + 2, row, text, label.mnemonic, MnemonicAttributes(look));
  }
}

// A check box shows its box and label; the window system tells no check state.
void DrawCheckBox(const DrawnWindow& box) {
  const ShownLabel label = ShowLabel(box.view.text);
  const Look look = box.view.enabled ? (box.view.focused ? Look::FocusedButton : Look::Window) : Look::DisabledText;
  const int row = MiddleRow(box);
  PutText(box.cells.left, row, "[ ] " + label.text, AttributesOf(look), box.cells.Width());
}

void DrawButton(const DrawnWindow& button) {
  const DWORD type = button.view.style & BS_TYPEMASK;
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
    DrawCheckBox(button);
  } else {
    DrawPushButton(button);
  }
}

// An icon of 32 x 32 pixels covers only 4 x 2 cells, too few for its shapes; it is
// drawn over twice as many each way, half blocks making its pixels square, centred
// where it lies and kept within the dialog's body.
CellRect IconCells(const DrawnWindow& icon, const DrawnWindow& top) {
  const CellRect& own = icon.cells;
  const CellRect& frame = top.cells;
  const CellRect body = {frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  const int width = own.Width() * 2;
  const int height = own.Height() * 2;
  const int left = std::max(body.left, std::min(own.left - own.Width() / 2, body.right - width));
  const int upper = std::max(body.top, std::min(own.top - own.Height() / 2, body.bottom - height));
  return {left, upper, left + width, upper + height};
}

void DrawStatic(const DrawnWindow& control, const DrawnWindow& top) {
  if ((control.view.style & SS_TYPEMASK) != SS_ICON) {
    DrawLabel(control);
  } else if (top.view.kind == query::WindowKind::MessageBox) {
    DrawSign(control.cells, query::DescribeMessageBox(top.window).sign);
  } else {
    DrawPicture(control, IconCells(control, top));
  }
}

}  // namespace

void DrawControl(const DrawnWindow& control, const DrawnWindow& top, Caret& caret) {
  if (IsClass(control, "static")) {
    DrawStatic(control, top);
  } else if (IsClass(control, "button")) {
    DrawButton(control);
  } else if (IsClass(control, "edit")) {
    DrawEdit(control, caret);
  } else if (IsClass(control, "listbox")) {
    DrawList(control);
  } else if (IsClass(control, "combobox")) {
    DrawCombo(control);
  } else if (IsClass(control, "msctls_progress")) {
    DrawProgress(control);
  } else {
    DrawPixels(control);
  }
}

}  // namespace win::terminal

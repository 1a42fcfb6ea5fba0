// What drivers and tests may read of the window system: the windows, their controls, states and pixels.
//
// Nothing here changes anything; every call takes a handle and answers for a handle
// that is not a window with an empty answer.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/user/types.h"

namespace win::query {

// The top-level window that input goes to: the topmost one that is visible and
// enabled; null when there is none.
HWND ActiveWindow();

// Top-level windows that are visible, bottom to top, as a driver draws them.
std::vector<HWND> VisibleTopLevelWindows();

// A window's children in creation order (a dialog's controls in tab order).
std::vector<HWND> Children(HWND window);

enum class WindowKind { Other, Dialog, MessageBox };
enum class Sign { None, Question, Exclamation, Information };

struct WindowView {
  WindowKind kind = WindowKind::Other;
  unsigned templateId = 0;  // a dialog's template number (0 for one made from a template without one)
  std::string className;
  std::string text;  // the window text: a caption, a control's text
  int id = 0;        // a child's id, as the program gave it (so -1 stays -1)
  DWORD style = 0;
  RECT rect;        // on the screen, frame included
  RECT clientRect;  // on the screen
  bool visible = false;  // the window and its parents are shown
  bool enabled = false;
  bool focused = false;
  bool looksDefault = false;  // a push button drawn as the default one
};
WindowView Describe(HWND window);

struct MessageBoxView {
  std::string caption;
  std::string text;
  Sign sign = Sign::None;
  std::vector<int> buttons;  // results, left to right
};
// For a window that is not a message box, an empty view.
MessageBoxView DescribeMessageBox(HWND window);

// What an edit control shows: the text as it appears (masked for ES_PASSWORD), the
// caret and selection as indices into the text (selection start <= end), the first
// character in view and how many fit.
struct EditView {
  std::string shownText;
  int caret = 0;
  int selectionStart = 0;
  int selectionEnd = 0;
  int firstVisible = 0;
  int visibleColumns = 0;
  bool readOnly = false;
};
EditView DescribeEdit(HWND edit);

// A list box's or combo box's items in their order, and the selected index (-1: none).
struct ListView {
  std::vector<std::string> items;
  std::vector<std::string> shownItems;  // tabs expanded to the tab stops (every 8 character cells)
  int selected = -1;
  int topIndex = 0;  // the first item in view
};
ListView DescribeList(HWND listOrCombo);

// A progress bar's position (built-in class only).
int ProgressPosition(HWND bar);

// A static text as a driver lays it out in its rectangle: lines cut at blanks to fit
// the width in character cells (8 pixels each), & prefixes removed.
std::vector<std::string> TextLines(HWND staticText);

// The window's pixels, frame included (null for no window).
const gdi::Surface* Pixels(HWND window);
// The colour of a pixel of the client area (x, y relative to its top left).
COLORREF ClientPixel(HWND window, int x, int y);

// The window as a person sees it: its pixels with those of its visible children
// (and theirs) over them, each clipped to its parent's client area. Empty for no window.
gdi::Surface Composed(HWND window);

}  // namespace win::query

// The list box class: items added (sorted with LBS_SORT), one selected, moved by keys and clicks.
//
// With WS_VSCROLL the list has a scroll bar right of its rows, which it draws and
// answers itself: an arrow box at each end moves the rows by one, a click on the track
// above or below the thumb by a page, and the thumb follows a drag. The wheel moves the
// rows by three a notch; a double click on an item tells the parent (LBN_DBLCLK).
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/device_context.h"
#include "platform/gdi/pens.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"
#include "platform/user/internal/builtin_procedures.h"
#include "platform/user/internal/changes.h"
#include "platform/user/internal/control_notify.h"
#include "platform/user/internal/control_paint.h"
#include "platform/user/internal/control_views.h"
#include "platform/user/controls.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/internal/item_list.h"
#include "platform/user/messages.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint.h"
#include "platform/user/internal/text_layout.h"
#include "platform/user/window.h"

namespace win::user {
namespace {

// Tab stops in character cells, for what drivers of the cell font show (ReadListBox).
constexpr int kTabColumns = 8;
// A wheel notch, as the window system sends it (input.cpp).
constexpr int kWheelDelta = 120;
constexpr int kRowsPerNotch = 3;
// The thumb never shrinks below this, so that it can still be taken hold of.
constexpr int kLeastThumb = 8;

// The items and, for the mouse, what a press in the scroll bar holds.
struct ListBoxState : ItemList {
  bool held = false;  // the button is held in the list: a drag goes on
  int grip = -1;      // during a drag of the thumb: where in the thumb it was taken; -1: none
};

struct ListBox {
  Window* record = nullptr;
  ListBoxState* list = nullptr;
  explicit operator bool() const { return record != nullptr && list != nullptr; }
  bool Notifies() const { return (record->style & LBS_NOTIFY) != 0; }
};

ListBox ListBoxOf(HWND window) {
  Window* record = Find(window);
  if (record == nullptr || record->windowClass->procedure != ListBoxProc) return {};
  return {record, static_cast<ListBoxState*>(record->control.get())};
}

int RowsShown(const Window& record) { return std::max(Height(ClientArea(record)) / LineHeight(), 1); }

int Count(const ItemList& list) { return static_cast<int>(list.items.size()); }

// The first item in view furthest down: the last page shows whole.
int LastTop(const ListBox& box) { return std::max(Count(*box.list) - RowsShown(*box.record), 0); }

std::int16_t LowSigned(LPARAM value) { return static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(value))); }
std::int16_t HighSigned(LPARAM value) { return static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(value))); }

void Redraw(HWND window) {
  InvalidateRect(window, nullptr, 1);
  Changed(window);
}

// ---- The scroll bar -----------------------------------------------------------------

// The scroll bar's parts in client coordinates: it lies right of the client area.
struct ScrollBarParts {
  RECT up, down, track, thumb;
  bool thumbShown = false;
};

ScrollBarParts PartsOf(const ListBox& box) {
  const RECT client = ClientArea(*box.record);
  const int left = Width(client);
  const int right = left + ScrollBarWidth();
  const int height = Height(client);
  const int arrow = std::min(ScrollBarWidth(), height / 2);
  ScrollBarParts parts;
  parts.up = {left, 0, right, arrow};
  parts.down = {left, height - arrow, right, height};
  parts.track = {left, arrow, right, height - arrow};
  const int track = Height(parts.track);
  const int last = LastTop(box);
  if (last == 0 || track < kLeastThumb) return parts;
  const int length = std::clamp(track * RowsShown(*box.record) / Count(*box.list), kLeastThumb, track);
  const int top = parts.track.top + (track - length) * std::clamp(box.list->topIndex, 0, last) / last;
  parts.thumb = {left, top, right, top + length};
  parts.thumbShown = true;
  return parts;
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The arrow boxes, the track in the scroll bar colour, and the thumb when some items
// are out of view.
void PaintScrollBar(const ListBox& box) {
  const RECT client = ClientArea(*box.record);
  gdi::Surface& surface = box.record->surface;
  const RECT whole = {0, 0, surface.Width(), surface.Height()};
  const HDC context = gdi::OpenDeviceContext(surface, {client.left, client.top}, whole);
  if (context == nullptr) return;
  const ScrollBarParts parts = PartsOf(box);
  FillSystemColour(context, parts.track, COLOR_SCROLLBAR);
  DrawRaisedBox(context, parts.up);
  DrawUpArrow(context, parts.up);
  DrawRaisedBox(context, parts.down);
  DrawDownArrow(context, parts.down);
  if (parts.thumbShown) DrawRaisedBox(context, parts.thumb);
  gdi::CloseDeviceContext(context);
}

// The rows move; the selection stays on its item.
void ScrollTo(HWND window, int top) {
  ListBox box = ListBoxOf(window);
  if (!box) return;
  top = std::clamp(top, 0, LastTop(box));
  if (top == box.list->topIndex) return;
  box.list->topIndex = top;
  Redraw(window);
}

void ScrollBy(HWND window, int rows) {
  if (ListBox box = ListBoxOf(window)) ScrollTo(window, box.list->topIndex + rows);
}

void ClickScrollBar(HWND window, int y) {
  ListBox box = ListBoxOf(window);
  if (!box) return;
  const ScrollBarParts parts = PartsOf(box);
  const int page = RowsShown(*box.record);
  if (y < parts.up.bottom) {
    ScrollBy(window, -1);
  } else if (y >= parts.down.top) {
    ScrollBy(window, 1);
  } else if (parts.thumbShown && y < parts.thumb.top) {
    ScrollBy(window, -page);
  } else if (parts.thumbShown && y >= parts.thumb.bottom) {
    ScrollBy(window, page);
  }
}

// With the button held the thumb, if the drag began on it, keeps its grip under the
// pointer; the drag's first point says where it began.
void MouseMove(HWND window, WPARAM buttons, LPARAM where) {
  ListBox box = ListBoxOf(window);
  if (!box) return;
  const int x = LowSigned(where);
  const int y = HighSigned(where);
  if ((buttons & MK_LBUTTON) == 0) {
    box.list->held = false;
    box.list->grip = -1;
    return;
  }
  const ScrollBarParts parts = PartsOf(box);
  if (!box.list->held) {
    box.list->held = true;
    box.list->grip = parts.thumbShown && Inside(parts.thumb, x, y) ? y - parts.thumb.top : -1;
    return;
  }
  if (box.list->grip < 0) return;
  const int travel = Height(parts.track) - Height(parts.thumb);
  if (travel <= 0) return;
  const int moved = y - box.list->grip - parts.track.top;
  ScrollTo(window, (moved * LastTop(box) + travel / 2) / travel);
}

void TurnWheel(HWND window, WPARAM wParam) {
  const int notches = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(wParam))) / kWheelDelta;
  ScrollBy(window, -notches * kRowsPerNotch);
}

// Without LBS_NOINTEGRALHEIGHT the box is cut to show whole items only.
void FitWholeRows(HWND window) {
  ListBox box = ListBoxOf(window);
  if (!box || (box.record->style & LBS_NOINTEGRALHEIGHT) != 0) return;
  const RECT client = ClientArea(*box.record);
  const int frame = Height(box.record->rect) - Height(client);
  const int rows = std::max(Height(client) / LineHeight(), 1);
  SetWindowPos(window, nullptr, 0, 0, Width(box.record->rect), frame + rows * LineHeight(),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT AddString(HWND window, const char* text) {
  ListBox box = ListBoxOf(window);
  if (!box) return LB_ERR;
  const int index = box.list->Add(text, (box.record->style & LBS_SORT) != 0);
  Redraw(window);
  return index;
}

LRESULT SetSelection(HWND window, WPARAM index) {
  ListBox box = ListBoxOf(window);
  if (!box) return LB_ERR;
  const int wanted = static_cast<std::int16_t>(index & 0xFFFF);
  if (!box.list->Select(wanted)) return LB_ERR;
  box.list->ScrollToSelection(RowsShown(*box.record));
  Redraw(window);
  return wanted < 0 ? LB_ERR : wanted;
}

// The person moved the selection: the parent hears of it with LBS_NOTIFY.
void SelectByPerson(HWND window, int index) {
  ListBox box = ListBoxOf(window);
  if (!box || index < 0 || index == box.list->selected) return;
  box.list->Select(index);
  box.list->ScrollToSelection(RowsShown(*box.record));
  Redraw(window);
  if (box.Notifies()) NotifyParent(window, LBN_SELCHANGE);
}

// The item under a point of the client area; -1 for none (the scroll bar, below the items).
int ItemAt(const ListBox& box, LPARAM where) {
  const int x = LowSigned(where);
  const int y = HighSigned(where);
  const RECT client = ClientArea(*box.record);
  if (x < 0 || x >= Width(client) || y < 0 || y >= Height(client)) return -1;
  const int index = box.list->topIndex + y / LineHeight();
  return index < Count(*box.list) ? index : -1;
}

// A press on the scroll bar moves the rows, not the focus or the selection.
void MouseDown(HWND window, LPARAM where) {
  ListBox box = ListBoxOf(window);
  if (!box) return;
  if ((box.record->style & WS_VSCROLL) != 0 && LowSigned(where) >= Width(ClientArea(*box.record))) {
    ClickScrollBar(window, HighSigned(where));
    return;
  }
  SetFocus(window);
  const int index = ItemAt(box, where);
  if (index >= 0) SelectByPerson(window, index);
}

void DoubleClick(HWND window, LPARAM where) {
  ListBox box = ListBoxOf(window);
  if (box && box.Notifies() && ItemAt(box, where) >= 0) NotifyParent(window, LBN_DBLCLK);
}

// With LBS_USETABSTOPS a tab reaches the next stop of every 32 dialog units, which is
// every 8 average characters: DrawText's own tab stops.
UINT ItemFormat(const Window& record) {
  const UINT tabs = (record.style & LBS_USETABSTOPS) != 0 ? DT_EXPANDTABS : 0;
  return DT_SINGLELINE | DT_NOPREFIX | tabs;
}

// Rows of items on the background, a pixel in from the left; the selected one in the
// highlight colours, with the dotted focus frame when the list has the focus.
void Paint(HWND window) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(window, &paint);
  const ListBox box = ListBoxOf(window);
  if (box) {
    RECT client;
    GetClientRect(window, &client);
    const int rowHeight = LineHeight();
    const int rows = RowsShown(*box.record);
    for (int row = 0; row < rows; ++row) {
      const int index = box.list->topIndex + row;
      if (index >= static_cast<int>(box.list->items.size())) break;
      const RECT line = {0, row * rowHeight, client.right, (row + 1) * rowHeight};
      const bool selected = index == box.list->selected;
      if (selected) FillSystemColour(context, line, COLOR_HIGHLIGHT);
      WriteText(context, box.list->items[static_cast<std::size_t>(index)], {line.left + 1, line.top, line.right, line.bottom},
                ItemFormat(*box.record), selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
      if (selected && GetFocus() == window && gdi::TrueTypeFontInUse()) DrawFocusRect(context, &line);
    }
    if ((box.record->style & WS_VSCROLL) != 0) PaintScrollBar(box);
  }
  EndPaint(window, &paint);
}

LRESULT ListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBox box = ListBoxOf(window);
  if (!box) return LB_ERR;
  switch (message) {
    case LB_RESETCONTENT: box.list->Clear(); Redraw(window); return 0;
    case LB_GETCOUNT: return static_cast<LRESULT>(box.list->items.size());
    case LB_GETCURSEL: return box.list->selected >= 0 ? box.list->selected : LB_ERR;
    case LB_GETTEXT: return box.list->CopyItem(wParam, lParam);
    case LB_GETTEXTLEN: return box.list->ItemLength(wParam);
    default: return LB_ERR;
  }
}

}  // namespace

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (Window* record = Find(window)) record->control = std::make_unique<ListBoxState>();
      FitWholeRows(window);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return AddString(window, reinterpret_cast<const char*>(lParam));
    case LB_SETCURSEL: return SetSelection(window, wParam);
    case LB_RESETCONTENT:
    case LB_GETCOUNT:
    case LB_GETCURSEL:
    case LB_GETTEXT:
    case LB_GETTEXTLEN: return ListMessage(window, message, wParam, lParam);
    case WM_KEYDOWN:
      if (ListBox box = ListBoxOf(window)) SelectByPerson(window, box.list->IndexAfterKey(wParam));
      return 0;
    case WM_CHAR:
      if (ListBox box = ListBoxOf(window)) SelectByPerson(window, box.list->IndexForLetter(static_cast<char>(wParam)));
      return 0;
    case WM_LBUTTONDOWN: MouseDown(window, lParam); return 0;
    case WM_LBUTTONDBLCLK: DoubleClick(window, lParam); return 0;
    case WM_MOUSEMOVE: MouseMove(window, wParam, lParam); return 0;
    case WM_MOUSEWHEEL: TurnWheel(window, wParam); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: Redraw(window); return 0;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

bool ReadListBox(HWND window, query::ListView& view) {
  const ListBox box = ListBoxOf(window);
  if (!box) return false;
  const bool tabStops = (box.record->style & LBS_USETABSTOPS) != 0;
  view.items = box.list->items;
  view.shownItems.clear();
  for (const std::string& item : box.list->items) {
    std::string shown = tabStops ? ExpandTabs(item, kTabColumns) : item;
    std::replace(shown.begin(), shown.end(), '\t', ' ');
    view.shownItems.push_back(shown);
  }
  view.selected = box.list->selected;
  view.topIndex = box.list->topIndex;
  return true;
}

}  // namespace win::user

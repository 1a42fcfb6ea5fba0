// The list box class: items added (sorted with LBS_SORT), one selected, moved by keys and clicks.
#include <algorithm>

#include "platform/gdi/pens.h"
#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"
#include "platform/user/builtin_procedures.h"
#include "platform/user/changes.h"
#include "platform/user/control_notify.h"
#include "platform/user/control_paint.h"
#include "platform/user/control_views.h"
#include "platform/user/controls.h"
#include "platform/user/geometry.h"
#include "platform/user/item_list.h"
#include "platform/user/messages.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint.h"
#include "platform/user/text_layout.h"
#include "platform/user/window.h"

namespace win::user {
namespace {

// Tab stops in character cells, for what drivers of the cell font show (ReadListBox).
constexpr int kTabColumns = 8;


struct ListBox {
  Window* record = nullptr;
  ItemList* list = nullptr;
  explicit operator bool() const { return record != nullptr && list != nullptr; }
  bool Notifies() const { return (record->style & LBS_NOTIFY) != 0; }
};

ListBox ListBoxOf(HWND window) {
  Window* record = Find(window);
  if (record == nullptr || record->windowClass->procedure != ListBoxProc) return {};
  return {record, static_cast<ItemList*>(record->control.get())};
}

int RowsShown(const Window& record) { return std::max(Height(ClientArea(record)) / LineHeight(), 1); }

void Redraw(HWND window) {
  InvalidateRect(window, nullptr, 1);
  Changed(window);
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

void MouseDown(HWND window, LPARAM where) {
  SetFocus(window);
  ListBox box = ListBoxOf(window);
  if (!box) return;
  const int row = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(where))) / LineHeight();
  const int index = box.list->topIndex + row;
  if (index < static_cast<int>(box.list->items.size())) SelectByPerson(window, index);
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
      if (Window* record = Find(window)) record->control = std::make_unique<ItemList>();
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

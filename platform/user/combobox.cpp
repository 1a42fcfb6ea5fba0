// The combo box class, drop-down list kind: one line showing the selected item, changed by keys.
//
// The combo box's window text is the selected item. The window is one line high: the
// height the template gives is the height of the list when it drops down, and the
// border and scroll bar of the template's style belong to that list.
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

// The field: a line of text and a pixel of frame above and below it.
int FieldHeight() { return LineHeight() + 2; }

struct ComboBox {
  Window* record = nullptr;
  ItemList* list = nullptr;
  explicit operator bool() const { return record != nullptr && list != nullptr; }
};

ComboBox ComboBoxOf(HWND window) {
  Window* record = Find(window);
  if (record == nullptr || record->windowClass->procedure != ComboBoxProc) return {};
  return {record, static_cast<ItemList*>(record->control.get())};
}

void ShowSelection(HWND window) {
  ComboBox box = ComboBoxOf(window);
  if (!box) return;
  const int selected = box.list->selected;
  box.record->text = selected >= 0 ? box.list->items[static_cast<std::size_t>(selected)] : "";
  InvalidateRect(window, nullptr, 1);
  Changed(window);
}

void Create(HWND window) {
  Window* record = Find(window);
  if (record == nullptr) return;
  record->control = std::make_unique<ItemList>();
  record->style &= ~(WS_BORDER | WS_VSCROLL);
  SetWindowPos(window, nullptr, 0, 0, Width(record->rect), FieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT SetSelection(HWND window, WPARAM index) {
  ComboBox box = ComboBoxOf(window);
  if (!box) return CB_ERR;
  const int wanted = static_cast<std::int16_t>(index & 0xFFFF);
  if (!box.list->Select(wanted)) return CB_ERR;
  ShowSelection(window);
  return wanted < 0 ? CB_ERR : wanted;
}

void SelectByPerson(HWND window, int index) {
  ComboBox box = ComboBoxOf(window);
  if (!box || index < 0 || index == box.list->selected) return;
  box.list->Select(index);
  ShowSelection(window);
  NotifyParent(window, CBN_SELCHANGE);
}

// A white field with a black outline and the selected item, in the highlight colours
// while the box has the focus; the drop button with its arrow at the right end (a
// cell wide with the cell font, square with the TrueType one).
void Paint(HWND window) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(window, &paint);
  const ComboBox box = ComboBoxOf(window);
  RECT client;
  GetClientRect(window, &client);
  OutlineSystemColour(context, client, COLOR_WINDOWFRAME);
  const int buttonWidth = gdi::TrueTypeFontInUse() ? client.bottom - 2 : kCellWidth;
  const RECT button = {client.right - buttonWidth - 1, 1, client.right - 1, client.bottom - 1};
  FillSystemColour(context, button, COLOR_BTNFACE);
  if (gdi::TrueTypeFontInUse()) {
    DrawPushButton(context, button, "", ButtonLook{});
    DrawDownArrow(context, button);
  }
  if (box) {
    const bool focused = GetFocus() == window;
    const RECT field = {2, 2, button.left - 1, client.bottom - 2};
    if (focused && gdi::TrueTypeFontInUse()) FillSystemColour(context, field, COLOR_HIGHLIGHT);
    WriteText(context, box.record->text, {field.left + 1, field.top, field.right, field.bottom},
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  }
  EndPaint(window, &paint);
}

LRESULT ListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboBox box = ComboBoxOf(window);
  if (!box) return CB_ERR;
  switch (message) {
    case CB_ADDSTRING: {
      const int index = box.list->Add(reinterpret_cast<const char*>(lParam), (box.record->style & CBS_SORT) != 0);
      Changed(window);
      return index;
    }
    case CB_RESETCONTENT: box.list->Clear(); ShowSelection(window); return 0;
    case CB_GETCOUNT: return static_cast<LRESULT>(box.list->items.size());
    case CB_GETCURSEL: return box.list->selected >= 0 ? box.list->selected : CB_ERR;
    case CB_GETLBTEXT: return box.list->CopyItem(wParam, lParam);
    case CB_GETLBTEXTLEN: return box.list->ItemLength(wParam);
    default: return CB_ERR;
  }
}

}  // namespace

LRESULT ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: Create(window); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_SETCURSEL: return SetSelection(window, wParam);
    case CB_ADDSTRING:
    case CB_RESETCONTENT:
    case CB_GETCOUNT:
    case CB_GETCURSEL:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN: return ListMessage(window, message, wParam, lParam);
    case WM_KEYDOWN:
      if (ComboBox box = ComboBoxOf(window)) SelectByPerson(window, box.list->IndexAfterKey(wParam));
      return 0;
    case WM_CHAR:
      if (ComboBox box = ComboBoxOf(window)) SelectByPerson(window, box.list->IndexForLetter(static_cast<char>(wParam)));
      return 0;
    case WM_LBUTTONDOWN: SetFocus(window); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(window, nullptr, 1); Changed(window); return 0;
    case WM_PAINT: Paint(window); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

bool ReadComboBox(HWND window, query::ListView& view) {
  const ComboBox box = ComboBoxOf(window);
  if (!box) return false;
  view.items = box.list->items;
  view.shownItems = box.list->items;
  view.selected = box.list->selected;
  view.topIndex = 0;
  return true;
}

}  // namespace win::user

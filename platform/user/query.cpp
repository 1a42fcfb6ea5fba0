// The query side: windows, controls, states and pixels as drivers and tests read them.
#include "platform/user/query.h"

#include <algorithm>

#include "platform/user/internal/control_views.h"
#include "platform/user/controls.h"
#include "platform/user/internal/dialog_state.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/message_box.h"
#include "platform/user/internal/message_box_layout.h"
#include "platform/user/messages.h"
#include "platform/user/internal/mnemonic.h"
#include "platform/user/internal/static_control.h"
#include "platform/user/internal/text_layout.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_classes.h"

namespace win::query {
namespace {

using user::Find;
using user::Window;

// Builds snapshots of windows and controls from their records, so that a caller holds copies
// rather than live state; Pixels alone hands out a pointer into a record. Each call looks its
// handle up again and falls back to an empty or zero value. Controls are read through their own
// classes' Read functions or by class name and style. Rectangles start out relative to the window
// and are moved by its screen origin, while Composed works from the window's own top left and
// walks down the children.
RECT OnScreen(POINT origin, const RECT& area) {
  return {origin.x + area.left, origin.y + area.top, origin.x + area.right, origin.y + area.bottom};
}

using user::SameName;

// The button type is a number in the low bits, so it is masked and compared whole: a test of the
// BS_DEFPUSHBUTTON bit alone would also accept BS_AUTOCHECKBOX, which is 3.
bool LooksDefault(const Window& window) {
  return SameName(window.windowClass->name, "button") && (window.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

WindowKind KindOf(HWND window) {
  const user::DialogState* state = user::DialogOf(window);
  if (state == nullptr) return WindowKind::Other;
  return state->kind == user::DialogKind::MessageBox ? WindowKind::MessageBox : WindowKind::Dialog;
}

}  // namespace

HWND ActiveWindow() { return user::TopmostUsable(); }

// Keeps the order of TopLevelStack, so drawing the result from first to last puts the topmost
// window over the others.
std::vector<HWND> VisibleTopLevelWindows() {
  std::vector<HWND> windows;
  for (HWND window : user::TopLevelStack()) {
    const Window* record = Find(window);
    if (record != nullptr && record->Shown()) windows.push_back(window);
  }
  return windows;
}

// The list is a copy, so it stays usable while windows are created or destroyed, though handles in
// it may go stale.
std::vector<HWND> Children(HWND window) {
  const Window* record = Find(window);
  return record != nullptr ? record->children : std::vector<HWND>{};
}

WindowView Describe(HWND window) {
  const Window* record = Find(window);
  if (record == nullptr) return {};
  WindowView view;
  view.kind = KindOf(window);
  if (const user::DialogState* state = user::DialogOf(window)) view.templateId = state->templateId;
  view.className = record->windowClass->name;
  view.text = record->text;
  view.id = record->id;
  view.style = record->style;
  const POINT origin = user::ScreenOrigin(*record);
  // The record's rectangle is relative to the parent for a child, so only its size is used here;
  // the place comes from ScreenOrigin.
  view.rect = OnScreen(origin, {0, 0, user::Width(record->rect), user::Height(record->rect)});
  view.clientRect = OnScreen(origin, user::ClientArea(*record));
  view.visible = user::ShownWithParents(*record);
  view.enabled = record->Enabled();
  view.focused = user::CurrentFocus() == window;
  view.looksDefault = LooksDefault(*record);
  return view;
}

// Sorts the children by what they are: buttons give their ids, an icon control gives the sign, and
// whatever remains gives the text. The buttons come out in child order.
MessageBoxView DescribeMessageBox(HWND window) {
  if (KindOf(window) != WindowKind::MessageBox) return {};
  MessageBoxView view;
  view.caption = Find(window)->text;
  for (HWND child : Children(window)) {
    const Window* control = Find(child);
    if (control == nullptr) continue;
    if (SameName(control->windowClass->name, "button")) {
      view.buttons.push_back(control->id);
    } else if ((control->style & SS_TYPEMASK) == SS_ICON) {
      // An icon other than the three signs, or none assigned yet, reads as Sign::None.
      const unsigned icon = user::AssignedIcon(child);
      view.sign = icon == user::kQuestionSign      ? Sign::Question
                  : icon == user::kExclamationSign ? Sign::Exclamation
                  : icon == user::kInformationSign ? Sign::Information
                                                   : Sign::None;
    } else {
      view.text = control->text;
    }
  }
  return view;
}

EditView DescribeEdit(HWND edit) {
  EditView view;
  user::ReadEdit(edit, view);
  return view;
}

// The handle is tried as a list box first and as a combo box only when that reading fails.
ListView DescribeList(HWND listOrCombo) {
  ListView view;
  if (!user::ReadListBox(listOrCombo, view)) user::ReadComboBox(listOrCombo, view);
  return view;
}

int ProgressPosition(HWND bar) {
  // ReadProgress does not touch this on failure, so 0 is also the answer for a window that is not
  // a bar.
  int position = 0;
  user::ReadProgress(bar, position);
  return position;
}

std::vector<std::string> TextLines(HWND staticText) {
  const Window* record = Find(staticText);
  if (record == nullptr) return {};
  const bool prefixes = (record->style & SS_NOPREFIX) == 0;
  const std::string shown = prefixes ? user::WithoutPrefixes(record->text) : record->text;
  // The division drops a partial cell: a width of 100 pixels holds 12 columns. A width under one
  // cell gives 0, which WrapText raises to 1.
  return user::WrapText(shown, user::Width(user::ClientArea(*record)) / user::kCellWidth);
}

// The pointer leads into the window's record, so it must not be kept past the window's
// destruction.
const gdi::Surface* Pixels(HWND window) {
  const Window* record = Find(window);
  return record != nullptr ? &record->surface : nullptr;
}

COLORREF ClientPixel(HWND window, int x, int y) {
  const Window* record = Find(window);
  if (record == nullptr) return 0;
  const RECT client = user::ClientArea(*record);
  // The right and bottom edges are outside: a client area 100 wide has x from 0 to 99. The 0
  // returned outside is also the value of black, so it cannot serve as an error sign.
  if (x < 0 || y < 0 || x >= user::Width(client) || y >= user::Height(client)) return 0;
  return record->surface.Pixel(client.left + x, client.top + y);
}

namespace {

// Draws the visible children of window onto target, where window's top left is origin.
void DrawChildren(const Window& window, POINT origin, RECT clip, gdi::Surface& target) {
  const RECT client = user::ClientArea(window);
  const POINT clientOrigin = {origin.x + client.left, origin.y + client.top};
  // The clip only ever shrinks on the way down, so a grandchild cannot show outside any ancestor's
  // client area. It is passed by value, which leaves the caller's clip intact for the next
  // sibling.
  clip = {std::max(clip.left, clientOrigin.x), std::max(clip.top, clientOrigin.y),
          std::min(clip.right, clientOrigin.x + user::Width(client)), std::min(clip.bottom, clientOrigin.y + user::Height(client))};
  for (HWND handle : window.children) {
    const Window* child = Find(handle);
    if (child == nullptr || !child->Shown()) continue;
    // A child's rectangle counts from the client area, not the frame: with the client area at (3,
    // 22) and a child at (10, 5), the child lands at (13, 27).
    const POINT place = {clientOrigin.x + child->rect.left, clientOrigin.y + child->rect.top};
    target.Draw(child->surface, place, clip);
    // Drawn after the child itself so that its own children lie over it. A hidden child was
    // skipped above, and its whole subtree with it.
    DrawChildren(*child, place, clip, target);
  }
}

}  // namespace

gdi::Surface Composed(HWND window) {
  const Window* record = Find(window);
  if (record == nullptr) return {};
  // Drawing goes into a copy; the window's own surface keeps only its own pixels.
  gdi::Surface composed = record->surface;
  DrawChildren(*record, {0, 0}, {0, 0, composed.Width(), composed.Height()}, composed);
  return composed;
}

}  // namespace win::query

// Inside the window system: the items of a list box or combo box, their order and the selection.
#pragma once

#include <string>
#include <vector>

#include "platform/user/internal/window_object.h"

namespace win::user {

struct ItemList : Extension {
  std::vector<std::string> items;
  int selected = -1;
  int topIndex = 0;

  // Adds the item at the end, or sorted into place (ignoring case; after equal items).
  // The new item's index; the selection stays on its item.
  int Add(const char* text, bool sorted);
  void Clear();

  // Selects index (-1: nothing); false, with nothing changed, for an index out of range.
  bool Select(int index);

  // The index a navigation key leads to from the selection (none: the first item);
  // -1 for a key that does not navigate or an empty list.
  int IndexAfterKey(WPARAM key) const;
  // The next item after the selection, round the end, that starts with the letter; -1 for none.
  int IndexForLetter(char letter) const;

  // Keeps the selection within the rows shown.
  void ScrollToSelection(int rowsShown);

  // LB_GETTEXT and CB_GETLBTEXT: copies the item and a zero; its length, or -1.
  LRESULT CopyItem(WPARAM index, LPARAM buffer) const;
  LRESULT ItemLength(WPARAM index) const;
};

}  // namespace win::user

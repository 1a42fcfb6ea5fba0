// The items of list boxes and combo boxes.
#include "platform/user/internal/item_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/user/messages.h"

namespace win::user {
namespace {

// The casts to unsigned char matter because tolower is undefined for the negative values a plain
// char can hold.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// Gives -1 for an empty list, so Select then accepts only -1.
int LastIndex(const std::vector<std::string>& items) { return static_cast<int>(items.size()) - 1; }

}  // namespace

int ItemList::Add(const char* text, bool sorted) {
  const std::string item = text != nullptr ? text : "";
  auto place = items.end();
  // The binary search relies on the items already being in this order: "B" added to "a", "c" gets
  // index 1.
  if (sorted) place = std::upper_bound(items.begin(), items.end(), item, LessIgnoringCase);
  // Taken before the insertion, which invalidates the iterator.
  const int index = static_cast<int>(place - items.begin());
  items.insert(place, item);
  // With item 1 selected, an insertion at 1 moves the selection to 2; -1 is below every index and
  // stays.
  if (selected >= index) ++selected;
  return index;
}

void ItemList::Clear() {
  items.clear();
  selected = -1;
  topIndex = 0;
}

bool ItemList::Select(int index) {
  if (index < -1 || index > LastIndex(items)) return false;
  selected = index;
  return true;
}

int ItemList::IndexAfterKey(WPARAM key) const {
  if (items.empty()) return -1;
  if (selected < 0 && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)) return 0;
  switch (key) {
    case VK_UP:
    case VK_LEFT: return std::max(selected - 1, 0);
    case VK_DOWN:
    case VK_RIGHT: return std::min(selected + 1, LastIndex(items));
    case VK_HOME: return 0;
    case VK_END: return LastIndex(items);
    default: return -1;
  }
}

int ItemList::IndexForLetter(char letter) const {
  const int count = static_cast<int>(items.size());
  const int wanted = std::tolower(static_cast<unsigned char>(letter));
  for (int step = 1; step <= count; ++step) {
    // Starts after the selection and wraps: with 3 items and 2 selected it tries 0, 1, 2, so a
    // sole match finds itself again. From -1 it starts at 0.
    const int index = (selected + step + count) % count;
    const std::string& item = items[static_cast<std::size_t>(index)];
    if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) == wanted) return index;
  }
  return -1;
}

void ItemList::ScrollToSelection(int rowsShown) {
  // With zero rows the last step would put topIndex one past the selection.
  rowsShown = std::max(rowsShown, 1);
  if (selected < 0) return;
  if (selected < topIndex) topIndex = selected;
  // With 5 rows from 0, selecting 7 gives topIndex 3, showing 3 to 7.
  if (selected >= topIndex + rowsShown) topIndex = selected - rowsShown + 1;
}

LRESULT ItemList::CopyItem(WPARAM index, LPARAM buffer) const {
  if (index >= items.size() || buffer == 0) return -1;
  const std::string& item = items[index];
  // The buffer must have room for ItemLength plus one byte.
  std::memcpy(reinterpret_cast<char*>(buffer), item.c_str(), item.size() + 1);
  return static_cast<LRESULT>(item.size());
}

LRESULT ItemList::ItemLength(WPARAM index) const {
  return index < items.size() ? static_cast<LRESULT>(items[index].size()) : -1;
}

}  // namespace win::user

// The table of live windows by handle, and the records waiting to be freed.
#include "platform/user/internal/window_object.h"

#include <map>

#include "platform/kernel/secrets.h"

namespace win::user {
namespace {

// Window numbers start above the small values that could be mistaken for ids, and
// wrap without reaching 0, which is no window.
constexpr WORD kFirstNumber = 0x0010;

struct Table {
  std::map<WORD, std::unique_ptr<Window>> live;
  std::vector<std::unique_ptr<Window>> retired;
  WORD nextNumber = kFirstNumber;
  int deliveries = 0;
};

Table& TheTable() {
  static Table table;
  return table;
}

WORD FreeNumber(Table& table) {
  while (table.live.count(table.nextNumber) != 0 || table.nextNumber < kFirstNumber) ++table.nextNumber;
  return table.nextNumber++;
}

}  // namespace

Window* Find(HWND window) {
  if (window == nullptr) return nullptr;
  const auto value = reinterpret_cast<std::uintptr_t>(window);
  if (value > 0xFFFF) return nullptr;
  auto& live = TheTable().live;
  const auto found = live.find(static_cast<WORD>(value));
  return found == live.end() ? nullptr : found->second.get();
}

Window& Enter(std::unique_ptr<Window> record) {
  Table& table = TheTable();
  const WORD number = FreeNumber(table);
  record->handle = HandleFromWord(number);
  Window& entered = *record;
  table.live[number] = std::move(record);
  return entered;
}

void Retire(HWND window) {
  Table& table = TheTable();
  const auto found = table.live.find(HandleWord(window));
  if (found == table.live.end()) return;
  // A window's text may be a password typed into it: it does not outlive the window.
  WipeSecret(found->second->text);
  table.retired.push_back(std::move(found->second));
  table.live.erase(found);
  if (table.deliveries == 0) table.retired.clear();
}

std::vector<HWND> AllWindows() {
  std::vector<HWND> windows;
  for (const auto& [number, record] : TheTable().live) windows.push_back(record->handle);
  return windows;
}

DeliveryScope::DeliveryScope() { ++TheTable().deliveries; }

DeliveryScope::~DeliveryScope() {
  Table& table = TheTable();
  if (--table.deliveries == 0) table.retired.clear();
}

void ForgetAllWindows() {
  Table& table = TheTable();
  for (auto& [number, record] : table.live) table.retired.push_back(std::move(record));
  table.live.clear();
  table.nextNumber = kFirstNumber;
  if (table.deliveries == 0) table.retired.clear();
}

}  // namespace win::user

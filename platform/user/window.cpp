// Making and destroying windows.
#include "platform/user/window.h"

#include <algorithm>

#include "platform/gdi/system_colours.h"
#include "platform/user/internal/changes.h"
#include "platform/user/internal/focus.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/internal/paint_internal.h"
#include "platform/user/internal/window_classes.h"

namespace win {
namespace user {
namespace {

// Creates window records, links them to a parent or into the top-level stack, and takes them apart
// again in the reverse direction. Both paths send messages, and a handler may destroy any window
// meanwhile, so after each send the window is looked up again by handle instead of trusting an
// earlier pointer. Destruction takes owned windows first, then the window's children, then the
// record itself.
int ChildId(HMENU menu) { return static_cast<std::int16_t>(reinterpret_cast<std::uintptr_t>(menu) & 0xFFFF); }

std::unique_ptr<Window> NewRecord(const WindowClass& windowClass, const char* name, DWORD style, RECT rect) {
  auto record = std::make_unique<Window>();
  // The record points to the class rather than copying it, so the class must outlive its windows.
  record->windowClass = &windowClass;
  record->procedure = windowClass.procedure;
  record->text = name != nullptr ? name : "";
  record->style = style;
  record->rect = rect;
  record->words.assign(static_cast<std::size_t>(windowClass.windowExtra), 0);
  record->surface.Resize(Width(rect), Height(rect), GetSysColor(COLOR_WINDOW));
  return record;
}

void Unlink(const Window& window) {
  if (window.IsChild()) {
    if (Window* parent = Find(window.parent)) {
      auto& siblings = parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
    }
  } else {
    RemoveTopLevel(window.handle);
  }
}

// Collected into a separate list because destroying a window changes the stack being walked.
std::vector<HWND> OwnedBy(HWND owner) {
  std::vector<HWND> owned;
  for (HWND candidate : TopLevelStack()) {
    const Window* record = Find(candidate);
    if (record != nullptr && record->owner == owner) owned.push_back(candidate);
  }
  return owned;
}

}  // namespace
}  // namespace user

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  using namespace user;
  const WindowClass* windowClass = FindClass(className);
  Window* parentRecord = Find(parent);
  if (windowClass == nullptr || (parent != nullptr && parentRecord == nullptr)) return nullptr;
  if ((style & WS_CHILD) != 0 && parentRecord == nullptr) return nullptr;

  // The window is made hidden and shown once WM_CREATE has accepted it.
  Window& record = Enter(NewRecord(*windowClass, windowName, style & ~WS_VISIBLE,
                                   {x, y, x + std::max(width, 0), y + std::max(height, 0)}));
  const HWND window = record.handle;
  if ((style & WS_CHILD) != 0) {
    record.parent = parent;
    // For a child the menu argument carries the id. Its low 16 bits are read as signed, so 0xFFFF
    // becomes -1.
    record.id = ChildId(menu);
    parentRecord->children.push_back(window);
  } else {
    // A control given as parent is replaced by its top-level window, so an owner is never a child.
    record.owner = parentRecord != nullptr ? TopLevelOf(parentRecord)->handle : nullptr;
    AddTopLevel(window);
  }
  InvalidateWhole(record);

  // The handler sees the style as asked for, WS_VISIBLE included, although the record does not
  // have that bit yet.
  CREATESTRUCT create{param, instance, menu, parent, height, width, y, x, style, windowName, className};
  if (SendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  // WM_CREATE may have accepted the window and still destroyed it.
  if (Find(window) == nullptr) return nullptr;
  if ((style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  Changed(window);
  return window;
}

BOOL DestroyWindow(HWND window) {
  using namespace user;
  Window* record = Find(window);
  if (record == nullptr) return 0;
  for (HWND owned : OwnedBy(window)) DestroyWindow(owned);
  // Destroying an owned window can run code that destroys this one too; the goal is then reached,
  // hence 1.
  if (Find(window) == nullptr) return 1;

  record = Find(window);
  if (record->IsChild()) {
    FocusLeavingChild(*record);
  } else {
    // Done while the window is still linked and its owner can be read from the record.
    ActivateAfterLeaving(window, record->owner);
  }
  SendMessage(window, WM_DESTROY, 0, 0);
  if ((record = Find(window)) == nullptr) return 1;
  // A copy, because each child removes itself from the parent's list as it is destroyed.
  const std::vector<HWND> children = record->children;
  for (HWND child : children) DestroyWindow(child);
  if ((record = Find(window)) == nullptr) return 1;

  // Read before Retire, after which the record must not be used.
  const HWND parent = record->parent;
  Unlink(*record);
  Retire(window);
  Changed(parent != nullptr ? parent : window);
  return 1;
}

}  // namespace win

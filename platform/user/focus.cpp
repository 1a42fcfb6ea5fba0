// The keyboard focus and the stack of top-level windows.
#include "platform/user/internal/focus.h"

#include <algorithm>

#include "platform/user/internal/changes.h"
#include "platform/user/internal/dialog_manager.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"

namespace win {
namespace user {
namespace {

// Keeps one record of which window has the focus and how the top-level windows are stacked.
// SetFocus and Activate lift a top-level window to the end of the stack before they turn to
// MoveFocus, which sends WM_KILLFOCUS and WM_SETFOCUS. MoveFocus also notes the window in its top
// level's savedFocus, and Activate reads that to give the focus back later. Handles are looked up
// with Find when used, since a window may be gone by then.
struct FocusState {
  HWND focus = nullptr;
  std::vector<HWND> stack;  // top-level windows, bottom to top
};

FocusState& State() {
  static FocusState state;
  return state;
}

bool CanTakeInput(const Window& window) { return window.Shown() && window.Enabled(); }

// A focus to give back: still inside topLevel, enabled, and shown up to topLevel.
bool CanHoldFocus(Window* candidate, const Window& topLevel) {
  if (candidate == nullptr || TopLevelOf(candidate) != &topLevel) return false;
  // The walk reaches topLevel before it runs out of parents, because TopLevelOf has just found it
  // by the same chain. For topLevel itself only Enabled is asked, not Shown.
  for (const Window* w = candidate; w != &topLevel; w = Find(w->parent)) {
    if (!w->Shown() || !w->Enabled()) return false;
  }
  return topLevel.Enabled();
}

}  // namespace

HWND CurrentFocus() {
  FocusState& state = State();
  // A handle whose window is gone counts as no focus, so MoveFocus sends it no WM_KILLFOCUS.
  if (Find(state.focus) == nullptr) state.focus = nullptr;
  return state.focus;
}

HWND MoveFocus(HWND window) {
  FocusState& state = State();
  const HWND previous = CurrentFocus();
  if (previous == window) return previous;
  // Set before any message goes out, so that a handler asking for the focus gets the new window,
  // and a nested move shows as a changed state.focus.
  state.focus = window;
  // With a null window nothing is noted, so the top level that loses the focus still remembers
  // where it was.
  if (Window* record = Find(window)) TopLevelOf(record)->savedFocus = window;
  if (previous != nullptr) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // A handler of WM_KILLFOCUS may have moved the focus on; then that move has told everyone.
  if (state.focus != window) return previous;
  if (window != nullptr) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  ShowDefaultLookForFocus(window);
  Changed(previous);
  Changed(window);
  return previous;
}

void AddTopLevel(HWND window) { State().stack.push_back(window); }

void RemoveTopLevel(HWND window) {
  auto& stack = State().stack;
  stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
}

const std::vector<HWND>& TopLevelStack() { return State().stack; }

HWND TopmostUsable() {
  const auto& stack = State().stack;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    const Window* record = Find(*it);
    if (record != nullptr && CanTakeInput(*record)) return *it;
  }
  return nullptr;
}

void Activate(Window& topLevel) {
  // Taken out first so that the handle stands in the stack once: A, B, C becomes B, C, A when A is
  // activated.
  RemoveTopLevel(topLevel.handle);
  AddTopLevel(topLevel.handle);
  Window* focus = Find(CurrentFocus());
  if (focus != nullptr && TopLevelOf(focus) == &topLevel) return;
  Window* saved = Find(topLevel.savedFocus);
  MoveFocus(CanHoldFocus(saved, topLevel) ? saved->handle : topLevel.handle);
}

void ActivateAfterLeaving(HWND leaving, HWND owner) {
  // Called while the leaving window is still live. With the focus nowhere, whatever
  // can take input should have it.
  Window* focus = Find(CurrentFocus());
  if (focus != nullptr && TopLevelOf(focus) != Find(leaving)) return;
  Window* next = Find(owner);
  // The owner comes first, then the highest other window that can take input. TopmostUsable would
  // not do here, as it could return the leaving window, which is still in the stack.
  if (next == nullptr || next->handle == leaving || !CanTakeInput(*next)) {
    next = nullptr;
    const auto& stack = State().stack;
    for (auto it = stack.rbegin(); it != stack.rend() && next == nullptr; ++it) {
      Window* candidate = Find(*it);
      if (candidate != nullptr && *it != leaving && CanTakeInput(*candidate)) next = candidate;
    }
  }
  if (next != nullptr) {
    Activate(*next);
  } else {
    MoveFocus(nullptr);
  }
}

void FocusLeavingChild(const Window& child) {
  Window* focus = Find(CurrentFocus());
  // A focus on the child or anywhere inside it goes to the parent; a focus elsewhere stays.
  if (focus != nullptr && IsSelfOrAncestor(&child, focus)) MoveFocus(child.parent);
}

void ForgetFocus() {
  State().focus = nullptr;
  State().stack.clear();
}

}  // namespace user

HWND SetFocus(HWND window) {
  using namespace user;
  if (window == nullptr) return MoveFocus(nullptr);
  Window* record = Find(window);
  // Refused before the stack or the focus changes. The null returned is also what a successful
  // call gives when nothing had the focus.
  if (record == nullptr || !EnabledWithParents(*record)) return nullptr;
  Window* topLevel = TopLevelOf(record);
  RemoveTopLevel(topLevel->handle);
  AddTopLevel(topLevel->handle);
  return MoveFocus(window);
}

HWND GetFocus() { return user::CurrentFocus(); }

}  // namespace win

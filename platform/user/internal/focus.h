// Inside the window system: the keyboard focus, and which top-level window is on top.
//
// Top-level windows are kept in a stack, bottom to top; the active window (the one
// input goes to) is the topmost that is shown and enabled. Each top-level window
// remembers the last focus inside it, which it gets back when it is activated again.
#pragma once

#include "platform/user/internal/window_object.h"

namespace win::user {

// Gives the focus to window (null: to no window) without any check; the previous focus.
HWND MoveFocus(HWND window);
HWND CurrentFocus();

// Puts the top-level window on top and, unless the focus is inside it already, gives
// the focus back to the window it had last, or to the window itself.
void Activate(Window& topLevel);

// A top-level window is being hidden or destroyed: if the focus was in it, activate
// its owner when that can take input, else the topmost window that can, else none.
void ActivateAfterLeaving(HWND leaving, HWND owner);

// A child window is being hidden, disabled or destroyed: if the focus is in it, the
// focus goes to its parent.
void FocusLeavingChild(const Window& child);

void AddTopLevel(HWND window);
void RemoveTopLevel(HWND window);
// Bottom to top.
const std::vector<HWND>& TopLevelStack();
HWND TopmostUsable();

void ForgetFocus();

}  // namespace win::user

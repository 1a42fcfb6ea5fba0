// Inside the window system: the dialog manager, which gives keys their meaning in a dialog.
#pragma once

#include "platform/user/types.h"

namespace win::user {

// The modal loop's filter (the system's IsDialogMessage): true when the message was a
// key that moves the focus, presses a button or cancels, which is then done; false for
// a message to translate and dispatch as usual.
bool HandleDialogMessage(HWND dialog, const MSG& message);

// The first control that Tab would stop at, or null.
HWND FirstTabStop(HWND dialog);

// Gives the control the focus as Tab gives it: an edit control's whole text is
// selected (keeping its view).
void FocusAsTabWould(HWND control);

// The focus has moved to window: while a dialog's push button has the focus it looks
// like the default button; elsewhere the look belongs to the dialog's default id.
void ShowDefaultLookForFocus(HWND window);

}  // namespace win::user

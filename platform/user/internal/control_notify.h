// Inside the window system: a control telling its parent what happened (WM_COMMAND).
#pragma once

#include "platform/user/types.h"

namespace win::user {

// Sends the parent WM_COMMAND with the control's id and the notification code.
void NotifyParent(HWND control, WORD notification);

// Presses a button as a click does: the parent hears BN_CLICKED.
void PressButton(HWND button);

}  // namespace win::user

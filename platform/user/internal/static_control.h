// Inside the window system: what the dialog builder tells a static icon control.
#pragma once

#include "platform/user/types.h"

namespace win::user {

// The signs of message boxes, numbered as the system numbers its own icons; any other
// number is an icon of the program's resources.
inline constexpr unsigned kQuestionSign = 32514;
inline constexpr unsigned kExclamationSign = 32515;
inline constexpr unsigned kInformationSign = 32516;

// The icon an SS_ICON static shows.
void AssignIcon(HWND staticControl, unsigned iconResource);

// The icon resource of an SS_ICON static; 0 for none.
unsigned AssignedIcon(HWND staticControl);

}  // namespace win::user

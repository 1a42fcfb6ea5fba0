// MessageBox: a modal window with a text, a sign and one set of buttons.
#pragma once

#include "platform/user/dialog.h"
#include "platform/user/types.h"

namespace win {

inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;

// Shows text under caption with the buttons and sign of style, owned by owner (null:
// none; the owner's top-level window is disabled while the box is open), and waits
// for an answer. The result is the button pressed: IDOK, IDCANCEL, IDRETRY, IDYES or
// IDNO. The first button is the default. Escape and Close answer Cancel, else No,
// else OK when that is the only button. 0 when the box cannot be shown: an owner that
// is not a window, a style other than a combination of the values above, or input
// that ends before an answer.
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);

}  // namespace win

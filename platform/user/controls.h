// The standard controls' messages and notifications: buttons, edits, list boxes, combo boxes, the progress bar.
//
// Control messages are numbered from WM_USER, as in the 16-bit API; the same number
// means different things to different classes.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Buttons.
inline constexpr UINT BM_SETSTYLE = 0x0404;  // wParam: BS_PUSHBUTTON or BS_DEFPUSHBUTTON; lParam: redraw
inline constexpr WORD BN_CLICKED = 0;

// Edit controls.
inline constexpr UINT EM_SETSEL = 0x0401;  // wParam 1: keep the view; lParam: start, end (0xFFFF: the end)
inline constexpr UINT EM_SETREADONLY = 0x041F;  // wParam: nonzero for read-only
inline constexpr WORD EN_CHANGE = 0x0300;

// List boxes. Indices are 0-based; LB_ERR is the failure result.
inline constexpr UINT LB_ADDSTRING = 0x0401;  // lParam: the text; the new item's index
inline constexpr UINT LB_RESETCONTENT = 0x0405;
inline constexpr UINT LB_SETCURSEL = 0x0407;  // wParam: the index, or 0xFFFF for none
inline constexpr UINT LB_GETCURSEL = 0x0409;
inline constexpr UINT LB_GETTEXT = 0x040A;  // wParam: index; lParam: a buffer large enough for LB_GETTEXTLEN + 1
inline constexpr UINT LB_GETTEXTLEN = 0x040B;
inline constexpr UINT LB_GETCOUNT = 0x040C;
inline constexpr int LB_ERR = -1;
inline constexpr WORD LBN_SELCHANGE = 1;  // with LBS_NOTIFY: the user moved the selection
inline constexpr WORD LBN_DBLCLK = 2;     // with LBS_NOTIFY: the user double-clicked an item

// Combo boxes (the drop-down list kind).
inline constexpr UINT CB_ADDSTRING = 0x0403;
inline constexpr UINT CB_GETCOUNT = 0x0406;
inline constexpr UINT CB_GETCURSEL = 0x0407;
inline constexpr UINT CB_GETLBTEXT = 0x0408;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0409;
inline constexpr UINT CB_RESETCONTENT = 0x040B;
inline constexpr UINT CB_SETCURSEL = 0x040E;
inline constexpr int CB_ERR = -1;
inline constexpr WORD CBN_SELCHANGE = 1;  // the user moved the selection

// The system's progress bar, class "msctls_progress": positions 0 to 100.
inline constexpr UINT PBM_SETPOS = 0x0402;  // wParam: the position; the old position

}  // namespace win

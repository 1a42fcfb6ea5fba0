// Window, dialog and control styles: the 32-bit style values of the 16-bit API.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Style values are combined with | into one 32-bit word. The WS_ bits in the upper half mean the
// same for every window, while the lower half belongs to the window's class, so its values
// overlap: 0x0080 is DS_MODALFRAME, ES_AUTOHSCROLL, SS_NOPREFIX or LBS_USETABSTOPS. Check the
// class before reading a low bit.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
// Two bits, so a test for a caption must compare the masked value with WS_CAPTION; a window with
// WS_BORDER alone also gives a nonzero result.
inline constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

inline constexpr DWORD DS_ABSALIGN = 0x0001;  // place the dialog on the screen, not in its owner
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_CENTER = 0x0800;

inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
// Button types are numbers, not flags: mask with this, then compare.
inline constexpr DWORD BS_TYPEMASK = 0x000F;

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;

inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
// As with buttons, mask before comparing: SS_ICON is 3, which contains the bits of both SS_CENTER
// and SS_RIGHT.
inline constexpr DWORD SS_TYPEMASK = 0x000F;
inline constexpr DWORD SS_NOPREFIX = 0x0080;  // & is an ordinary character

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_SORT = 0x0002;
inline constexpr DWORD LBS_USETABSTOPS = 0x0080;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_SORT = 0x0100;

}  // namespace win

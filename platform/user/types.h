// The window system's host types: window handles, message parameters, procedures and the message record.
//
// A window handle is a 16-bit window number dressed as a pointer, so that null means
// "no window" and a handle still fits in one half of a 16-bit message parameter, as it
// does in WM_COMMAND (see CommandControl below). Handles of destroyed windows are
// recognised as such by every call; they are not reused until the numbers wrap.
#pragma once

#include <cstdint>

#include "platform/gdi/types.h"
#include "platform/kernel/types.h"

namespace win {

struct WindowHandle;
using HWND = WindowHandle*;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using DLGPROC = BOOL (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Resources a window class may name; the window system never looks into them.
struct IconResource;
using HICON = const IconResource*;
struct CursorResource;
using HCURSOR = const CursorResource*;
struct MenuResource;
using HMENU = const MenuResource*;

constexpr WORD LOWORD(DWORD value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(DWORD value) { return static_cast<WORD>(value >> 16); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16; }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(MAKELONG(low, high)); }

// The window number in a handle, and the handle of a window number.
inline WORD HandleWord(HWND window) { return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(window)); }
inline HWND HandleFromWord(WORD number) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number)); }

// WM_COMMAND carries what it carries in the 16-bit API: wParam is the control's id,
// lParam's high word the notification code and its low word the control's window,
// which is 0 for a command that comes from no control. These read the three back.
inline WORD CommandId(WPARAM wParam) { return static_cast<WORD>(wParam & 0xFFFF); }
inline WORD CommandNotification(LPARAM lParam) { return HIWORD(static_cast<DWORD>(lParam)); }
inline HWND CommandControl(LPARAM lParam) { return HandleFromWord(LOWORD(static_cast<DWORD>(lParam))); }
inline LPARAM CommandParameter(HWND control, WORD notification) {
  return MAKELPARAM(HandleWord(control), notification);
}

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // milliseconds since the window system started
  POINT pt;
};

}  // namespace win

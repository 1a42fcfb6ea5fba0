// Window classes and windows: registering a class, making windows, their styles, texts, words and places.
//
// Built-in classes: "button", "edit", "static", "listbox", "combobox", and, only when
// the reported Windows version is 3.95 or more, "msctls_progress". A class that the
// program registers is found before a built-in one of the same name; names are
// compared without regard to case.
//
// Places are in pixels: a child's relative to its parent's client area, a top-level
// window's on the screen. A window with a caption has a caption bar CaptionHeight()
// high above its client area; a frame of kDialogFrame pixels surrounds a dialog frame
// (WS_DLGFRAME or DS_MODALFRAME), and WS_BORDER alone draws one pixel around the window.
#pragma once

// Windows come with the calls that send them messages.
#include "platform/user/message_queue.h"
#include "platform/user/types.h"

namespace win {

inline constexpr int kCaptionHeight = 16;
inline constexpr int kDialogFrame = 4;

// The caption bar's height: kCaptionHeight with the cell font, room for a line of the
// TrueType dialog font with the TrueType one (platform/gdi/text.h).
int CaptionHeight();

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;  // bytes of window words, zeroed when a window is made
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  HBRUSH hbrBackground = nullptr;  // erases the client area; may be (HBRUSH)(COLOR_x + 1)
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

// A nonzero class atom, or 0 when the class cannot be registered: no name or
// procedure, negative extra bytes, or a class of that name registered already.
ATOM RegisterClass(const WNDCLASS* windowClass);

// What WM_CREATE receives in lParam.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  DWORD style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
};

// Makes a window. A WS_CHILD window needs its parent, and menu is then its id
// (ControlIdAsMenu); any other window is top-level and parent, if given, becomes its
// owner (the top-level window above it). Null when the class is unknown, the parent is
// not a window, or WM_CREATE returns -1. A WS_VISIBLE top-level window becomes active.
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param);
inline HMENU ControlIdAsMenu(int id) {
  return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}

// Destroys the window, its children and the windows it owns (WM_DESTROY to each).
BOOL DestroyWindow(HWND window);

BOOL IsWindow(HWND window);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND window);
// The id a child window was made with (the low 16 bits, so -1 reads as 0xFFFF).
int GetDlgCtrlID(HWND window);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// Shows or hides the window; nonzero when it was visible before. Hiding a child that
// has or holds the focus gives the focus to its parent; hiding a top-level window that
// holds it activates its owner, or else the topmost window that can take input.
BOOL ShowWindow(HWND window, int command);
// Visible: the window and all its parents are shown.
BOOL IsWindowVisible(HWND window);

// Enables or disables mouse and keyboard input; nonzero when the window was disabled
// before. Disabling a child that has or holds the focus gives the focus to its parent.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);

// The window that receives the keyboard; the previous one. SetFocus refuses (and
// returns null) a window that is not a window or is disabled, itself or a parent.
// Null takes the focus away from every window.
HWND SetFocus(HWND window);
HWND GetFocus();

// The window's text (its caption, a control's text). SetWindowText sends WM_SETTEXT,
// so a control hears of it (an edit control notifies EN_CHANGE).
BOOL SetWindowText(HWND window, const char* text);
// Copies at most size - 1 characters and a zero; the number copied.
int GetWindowText(HWND window, char* buffer, int size);

// The window words: offset counts bytes into the class's cbWndExtra. The previous word
// (SetWindowWord) or the word (GetWindowWord); 0 for an offset outside them.
WORD SetWindowWord(HWND window, int offset, WORD value);
WORD GetWindowWord(HWND window, int offset);

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Moves and sizes the window (x, y and size as CreateWindow takes them). The Z order
// argument is accepted and not used: only top-level windows overlap, and the active
// one is always on top. SWP_SHOWWINDOW and SWP_HIDEWINDOW show and hide it.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);

// The window's rectangle on the screen, frame and caption included.
BOOL GetWindowRect(HWND window, RECT* rect);
// The client area: left and top are 0, right and bottom its width and height.
BOOL GetClientRect(HWND window, RECT* rect);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// The screen's width and height in pixels as the driver reports them (640 x 480
// without a driver); 0 for any other index.
int GetSystemMetrics(int index);

}  // namespace win

// The task's message queue: sending, posting, fetching, translating and dispatching messages.
//
// The queue holds, in the order they are fetched: messages posted by the program
// (PostMessage, and the characters that TranslateMessage makes), then the person's
// input from the driver, then WM_PAINT for a window whose client area needs painting.
// Key input is addressed to the window that has the focus when it is fetched.
//
// When the queue is empty, GetMessage asks the driver to wait for input and
// PeekMessage asks it to post what is ready now (platform/user/driver.h).
#pragma once

#include "platform/user/types.h"

namespace win {

// Calls the window's procedure at once and returns its result; 0 for a handle that
// is not a window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Puts the message at the end of the posted messages. A null window posts a message
// to the task, which DispatchMessage ignores. Zero for a handle that is not a window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the next message for filter (null: any window; else that window and its
// children) with a number from first to last (0, 0: any), waiting for one. Zero (and
// WM_QUIT) when the driver says that no input will come any more.
BOOL GetMessage(MSG* message, HWND filter, UINT first, UINT last);

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// As GetMessage, but returns at once: nonzero with a message, 0 when none is pending.
// With PM_REMOVE the message is taken out of the queue.
BOOL PeekMessage(MSG* message, HWND filter, UINT first, UINT last, UINT remove);

// For a key that types a character (WM_KEYDOWN, or WM_SYSKEYDOWN with Alt), posts the
// character as WM_CHAR (WM_SYSCHAR). Nonzero when it posted one.
BOOL TranslateMessage(const MSG* message);

// Delivers the message to its window's procedure and returns the result.
LRESULT DispatchMessage(const MSG* message);

// What a window does with a message its procedure does not handle: texts (WM_SETTEXT,
// WM_GETTEXT, WM_GETTEXTLENGTH), WM_PAINT (validates), WM_ERASEBKGND (the class
// background brush), WM_CLOSE (destroys) and the system menu's Close.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win

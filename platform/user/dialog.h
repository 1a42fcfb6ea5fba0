// Dialogs: modal dialogs built from templates, their results, and the calls that address their controls.
//
// A dialog is made from a template (platform/user/dialog_template.h): a dialog unit is
// a quarter of the dialog font's average character width across and an eighth of its
// height down (GetDialogBaseUnits; 2 x 2 pixels with the cell font); the template's
// size is the client area's; the template's place is relative to the owner's client
// area (to the screen without an owner or with DS_ABSALIGN), and DS_CENTER centres the
// dialog on the screen. Controls are made in template order, which is the tab order.
//
// The dialog manager, in the modal loop, gives keys their meaning in a dialog: Tab and
// Shift-Tab move over the visible, enabled controls with WS_TABSTOP (into an edit with
// its whole text selected); Enter presses the focused push button or else the default
// one (DM_GETDEFID; IDOK when there is none), unless that button is disabled; Escape
// and the Close command send IDCANCEL; Alt with the letter after & in a control's text
// (or the letter alone while a button has the focus) activates that control: a push
// button is pressed, another control takes the focus, and a static text hands over to
// the next control that is not a static one. Hidden and disabled controls are passed
// over. While a push button has the focus it looks like the default button; when the
// focus leaves the push buttons, the look returns to the default button's id.
#pragma once

#include "resources/dialog_template.h"
#include "platform/user/types.h"

namespace win {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr UINT DM_GETDEFID = 0x0400;  // MAKELONG(id, DC_HASDEFID), or 0 when there is no default button
inline constexpr UINT DM_SETDEFID = 0x0401;  // wParam: the id; only the id is kept, the styles are the program's
inline constexpr WORD DC_HASDEFID = 0x534B;

// Runs a modal dialog made from the template, owned by owner (null: none). The dialog
// procedure gets WM_INITDIALOG with lParam = param; when it returns TRUE the first tab
// stop takes the focus. The owner's top-level window is disabled while the dialog
// runs and enabled and active again afterwards. Returns the value given to EndDialog,
// or -1 when the dialog cannot be made (no template, an unknown control class, an
// owner that is not a window) or input ends before it is closed.
int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC procedure,
                           LPARAM param);
int DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC procedure);
// The same with the program's template of that resource number.
int DialogBox(HINSTANCE instance, unsigned templateId, HWND owner, DLGPROC procedure);

// Ends the modal dialog with that result once control returns to its modal loop; the
// dialog is hidden at once. Called again before that, the later result wins. Zero for
// a window that is not a dialog.
BOOL EndDialog(HWND dialog, int result);

// For a message loop of the program's own: when message is a key that means something
// in dialog (Tab, Enter, Escape, an arrow between buttons, a mnemonic) and is meant for
// the dialog or one of its controls, does what the dialog manager does with it and
// returns nonzero; otherwise 0, and the message is the caller's to translate and dispatch.
BOOL IsDialogMessage(HWND dialog, MSG* message);

// The dialog's control with that id (the low 16 bits are compared), or null.
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
// Copies at most size - 1 characters of the control's text and a zero; the number copied.
UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// What the dialog class does with what a dialog procedure leaves (returns FALSE for).
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win

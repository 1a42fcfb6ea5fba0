// The main dialog (template 101) and the extraction it drives.
#pragma once

#include <cstdint>

#include "platform/user/types.h"

// The dialog procedure of template 101: WM_INITDIALOG and the commands of its controls.
win::BOOL MainDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Fills the dialog from the configuration: caption, message, destination, flags.
void InitMainDialog(win::HWND dialog);

// Places the window in the middle of the screen, at a negative edge when it is larger.
void CentreWindow(win::HWND window);

// One extraction from the password question to the final message: 0 when the password
// dialog was cancelled, the button that closed the final message, or 125 when cancelled.
// It ends the destination's run (run_destination.h): without a file extracted, the
// directories made for it are taken back.
std::uint16_t RunExtraction(win::HWND dialog);

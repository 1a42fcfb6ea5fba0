// The main dialog (template 101) and the extraction it drives.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "platform/user/types.h"

// The dialog procedure of template 101: WM_INITDIALOG and the commands of its controls.
win::BOOL MainDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Fills the dialog from the configuration: caption, message, destination, flags.
void InitMainDialog(win::HWND dialog);

// Places the window in the middle of the screen, at a negative edge when it is larger.
void CentreWindow(win::HWND window);

// One extraction from the password question to the final message; its status, which the
// program exits with as the command line does for the same outcome: Ok once the files are
// in place (and the command, when there is one, started), 125 when the person cancelled
// the password dialog or the copy or kept a single entry's file, otherwise what failed
// (86 for a wrong password the person did not try again). It ends the destination's run
// (run_destination.h): without a file extracted, the directories made for it are taken back.
StatusCode RunExtraction(win::HWND dialog);

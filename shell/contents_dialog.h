// The Contents dialog (template 103).
#pragma once

#include "platform/user/types.h"

// Lists the archive's entry with its size; ends with 0 on OK or Enter; Escape does nothing.
// Its text calls the files encrypted only when they are.
win::BOOL ContentsDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);


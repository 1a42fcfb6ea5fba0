// The Contents dialog (template 103, or 105 for a tree).
#pragma once

#include "platform/user/types.h"

// The template for the archive: 105 for a tree, with room for many entries, else 103.
unsigned ContentsTemplateFor();

// Lists the archive's entries with their sizes (a tree's with a line counting them);
// ends with 0 on OK, Enter, Escape or Close. Its text calls the files encrypted only
// when they are.
win::BOOL ContentsDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);


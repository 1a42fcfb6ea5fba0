// The password dialog (template 102).
#pragma once

#include "archive/walk.h"
#include "platform/user/types.h"

// Asks for the password and leaves it in PasswordBuffer (31 bytes at most, 255 for a strong archive); ends
// with 1 (OK) or 0 (Cancel). OK is enabled and the default only while the field holds text.
win::BOOL PasswordDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Whether an extraction needs a password: some entry is encrypted, or no archive can be
// found to tell (the extraction that follows says what is wrong with it). An archive
// that is found but refused (SummarizeArchive: a name, its catalogue) needs none: it is
// refused before any password.
bool ArchiveNeedsPassword();

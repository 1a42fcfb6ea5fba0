// Moving a dialog's default push button, with the heavy frame going along.
#pragma once

#include "platform/user/types.h"

// Makes push button id the dialog's default, taking the default style from the one before.
void SetDefaultButton(win::HWND dialog, int id);

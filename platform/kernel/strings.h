// Strings from the program's string table.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Copies string id into buffer, zero-terminated and cut to fit size bytes; returns
// the number of characters copied, 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, char* buffer, int size);

}  // namespace win

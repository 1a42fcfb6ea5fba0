// Inside the window system: telling the driver that something it shows has changed.
#pragma once

#include "platform/user/types.h"

namespace win::user {

void Changed(HWND window);

}  // namespace win::user

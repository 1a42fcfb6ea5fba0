// Inside the window system: each built-in control's answer to the query side.
#pragma once

#include "platform/user/query.h"

namespace win::user {

// False for a window that is not of that class.
bool ReadEdit(HWND edit, query::EditView& view);
bool ReadListBox(HWND list, query::ListView& view);
bool ReadComboBox(HWND combo, query::ListView& view);
bool ReadProgress(HWND bar, int& position);

}  // namespace win::user

// Inside the window system: the buttons and sign of a message box style, and the box's template.
#pragma once

#include <string>
#include <vector>

#include "resources/dialog_template.h"
#include "platform/user/query.h"
#include "platform/user/types.h"

namespace win::user {

struct MessageBoxKind {
  std::vector<int> buttons;  // results, left to right; the first is the default
  query::Sign sign = query::Sign::None;
};

// False for a style that is not one set of buttons and one sign of those offered.
bool KindFromStyle(UINT style, MessageBoxKind& kind);

// What Escape and Close answer; 0 when they answer nothing.
int EscapeAnswer(const MessageBoxKind& kind);

// A dialog template for the box, with its items in items (which it points into).
DialogTemplate LayOutMessageBox(const MessageBoxKind& kind, const char* text, const char* caption,
                                std::vector<DialogItemTemplate>& items);

}  // namespace win::user

// Inside the window system: the buttons and sign of a message box style, and the box's template.
#pragma once

#include <string>
#include <vector>

#include "resources/dialog_template.h"
#include "platform/user/query.h"
#include "platform/user/types.h"

namespace win::user {

struct MessageBoxSpec {
  std::vector<int> buttons;  // results, left to right; the first is the default
  query::Sign sign = query::Sign::None;
};

// False for a style that is not one set of buttons and one sign of those offered.
bool SpecFromStyle(UINT style, MessageBoxSpec& spec);

// What Escape and Close answer; 0 when they answer nothing.
int EscapeAnswer(const MessageBoxSpec& spec);

// A dialog template for the box, with its items in items (which it points into).
DialogTemplate LayOutMessageBox(const MessageBoxSpec& spec, const char* text, const char* caption,
                                std::vector<DialogItemTemplate>& items);

}  // namespace win::user

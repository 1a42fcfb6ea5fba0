// The overwrite question for one file among many: Yes, No, and either for every file
// still to come, so that a tree over an earlier extraction needs one answer, not one a file.
#pragma once

#include "archive/extraction_client.h"
#include "platform/user/types.h"

// Shows template 105 over owner with question as its text; the answer. Escape and
// Close answer No, as the message box's do.
OverwriteAnswer AskOverwriteForMany(win::HWND owner, const char* question);

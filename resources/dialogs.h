// The stub's dialog templates: 101 (main), 102 (password), 103 (contents), 1536 (directory chooser).
#pragma once

#include "resources/dialog_template.h"

namespace resources {

// The template with that resource number, or null.
const win::DialogTemplate* FindDialogTemplate(unsigned id);

}  // namespace resources

// Drawing the controls that hold a value: edit controls, lists, combo boxes, progress bars.
#pragma once

#include "platform/drivers/terminal/draw.h"

namespace win::terminal {

// A one-line field: the text in view, the selection and, with the focus, the caret.
void DrawEdit(const DrawnWindow& edit, Caret& caret);
// The items in view, the selected one marked, and a scroll bar when the list has one.
void DrawList(const DrawnWindow& list);
// The drop-down list's selected item and its arrow.
void DrawCombo(const DrawnWindow& combo);
// The bar's blocks, from its position or from its pixels.
void DrawProgress(const DrawnWindow& bar);

}  // namespace win::terminal

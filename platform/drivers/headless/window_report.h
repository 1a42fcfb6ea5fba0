// The active window as a failure message shows it: its kind, caption and every control with its state.
#pragma once

#include <string>

namespace win::headless {

// Every text in it (captions, messages, control texts, list items) is shown as Printable
// makes it.
std::string ReportActiveWindow();

// text with each byte of a control character shown as \xNN: C0 and DEL, a C1 control
// as a byte of its own (0x80 to 0x9F outside a UTF-8 sequence) and U+0080 to U+009F
// written in UTF-8. An archive's texts reach the report, and none of them may act on
// the terminal it is read on (clear the screen, set the title). Other well-formed
// UTF-8 stays as it is.
std::string Printable(const std::string& text);

}  // namespace win::headless

// Escaping the control characters of an archive's texts for the terminal.
#include "shell/terminal_text.h"

#include "platform/kernel/printable.h"

std::string TerminalText(std::string_view text, bool lineBreaks) { return win::EscapeControls(text, true, lineBreaks); }

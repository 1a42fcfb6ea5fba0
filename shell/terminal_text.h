// Texts from an archive made safe to write to a terminal: shown, never obeyed.
#pragma once

#include <string>
#include <string_view>

// The text with every character that would act on a terminal instead of showing
// written as \xNN, byte by byte: the C0 controls but the tab, DEL, and the C1 controls,
// whether as lone bytes 0x80 to 0x9F or as U+0080 to U+009F in UTF-8 (an escape
// sequence in a hostile archive's name or message could rewrite what the screen says,
// or set the terminal's title). Every other valid UTF-8 character is kept as it is.
// With lineBreaks, LF and the CR of a CR LF pair are kept too, so a message keeps its
// lines; without, they are escaped as well. A zero byte is a control character too: a
// hostile name that holds one is shown whole, with what follows it.
std::string TerminalText(std::string_view text, bool lineBreaks);

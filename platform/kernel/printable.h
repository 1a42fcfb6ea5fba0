// Texts made safe to write to a terminal: shown, never obeyed.
#pragma once

#include <string>
#include <string_view>

namespace win {

// The text with every character that would act on a terminal written as \xNN, byte by
// byte: the C0 controls, DEL, and the C1 controls, whether as lone bytes 0x80 to 0x9F
// or as U+0080 to U+009F in UTF-8. The tab, and line breaks (LF, and the CR of a CR LF
// pair), are kept when asked. Every other character (utf8.h) is kept as it is.
std::string EscapeControls(std::string_view text, bool keepTab, bool keepLineBreaks);

}  // namespace win

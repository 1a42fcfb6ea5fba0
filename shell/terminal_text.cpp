// Escaping the control characters of an archive's texts for the terminal.
#include "shell/terminal_text.h"

#include <cstdio>

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text (its bytes checked up to the zero
// byte, overlong forms and surrogates refused), or 0 when none starts there.
std::size_t SequenceLength(const unsigned char* text) {
  const unsigned char lead = text[0];
  // The second byte's range depends on the lead; the others are plain continuations.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text[1] < low || text[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(text[i])) return 0;
  }
  return length;
}

bool IsC0Control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }
bool IsC1Byte(unsigned char c) { return c >= 0x80 && c <= 0x9F; }
// U+0080 to U+009F: C2 followed by 80 to 9F.
bool IsC1Character(const unsigned char* at) { return at[0] == 0xC2 && IsC1Byte(at[1]); }

void AppendEscaped(std::string& out, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]);
    out += escaped;
  }
}

}  // namespace

std::string TerminalText(const char* text, bool lineBreaks) {
  std::string out;
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  while (*at != '\0') {
    const unsigned char c = *at;
    std::size_t length = c < 0x80 ? 1 : SequenceLength(at);
    bool escape = false;
    if (length == 1) {
      const bool lineBreak = lineBreaks && (c == '\n' || (c == '\r' && at[1] == '\n'));
      escape = IsC0Control(c) && !lineBreak;
    } else if (length == 0) {
      escape = IsC1Byte(c);  // a byte of no valid sequence stands alone
      length = 1;
    } else {
      escape = IsC1Character(at);
    }
    if (escape) {
      AppendEscaped(out, at, length);
    } else {
      out.append(reinterpret_cast<const char*>(at), length);
    }
    at += length;
  }
  return out;
}

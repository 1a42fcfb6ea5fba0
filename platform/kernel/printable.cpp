// Escaping the characters that act on a terminal.
#include "platform/kernel/printable.h"

#include "platform/kernel/utf8.h"

namespace win {
namespace {

// A character that a terminal obeys rather than shows, as the reader decodes it: a
// C0 control or DEL, a byte of no valid sequence in 0x80 to 0x9F, or U+0080 to U+009F.
bool IsControl(std::string_view text, std::size_t at, const utf8::Character& character) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (character.length == 1) return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
  return character.point >= 0x80 && character.point <= 0x9F;
}

bool IsKept(std::string_view text, std::size_t at, bool keepTab, bool keepLineBreaks) {
  const char c = text[at];
  if (c == '\t') return keepTab;
  return keepLineBreaks && (c == '\n' || (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n'));
}

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string EscapeControls(std::string_view text, bool keepTab, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Character character = utf8::Decode(text, at);
    const bool escaped = IsControl(text, at, character) && !IsKept(text, at, keepTab, keepLineBreaks);
    for (std::size_t i = at; i < at + character.length; ++i) {
      if (escaped) {
        AppendEscaped(out, static_cast<unsigned char>(text[i]));
      } else {
        out += text[i];
      }
    }
    at += character.length;
  }
  return out;
}

}  // namespace win

// Reading UTF-8 with Windows-1252 for what is not, and writing both.
#include "platform/kernel/utf8.h"

#include <cstdint>

namespace win::utf8 {
namespace {

// Windows-1252 for 0x80 to 0x9F; the five undefined bytes stand for the control
// characters of their value, as Windows reads them.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Windows1252(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte; }

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces and the smallest value of that length (which
// rules out overlong forms); 0 for a byte that leads no sequence.
struct Lead {
  std::size_t length;
  char32_t smallest;
  char32_t bits;
};

Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {1, 0, byte};
  if ((byte & 0xE0) == 0xC0) return {2, 0x80, byte & 0x1Fu};
  if ((byte & 0xF0) == 0xE0) return {3, 0x800, byte & 0x0Fu};
  if ((byte & 0xF8) == 0xF0) return {4, 0x10000, byte & 0x07u};
  return {0, 0, 0};
}

bool Scalar(char32_t point) { return point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF); }

}  // namespace

Character Decode(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const Lead lead = LeadOf(byte);
  const Character single = {Windows1252(byte), 1};
  if (lead.length <= 1 || at + lead.length > text.size()) return single;
  char32_t point = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!Continuation(next)) return single;
    point = point << 6 | (next & 0x3Fu);
  }
  if (point < lead.smallest || !Scalar(point)) return single;
  return {point, lead.length};
}

std::size_t Next(std::string_view text, std::size_t at) {
  return at >= text.size() ? text.size() : at + Decode(text, at).length;
}

// Only a valid sequence spans more than one byte, and its first byte is never a
// continuation byte, so a character ending at at begins at most three bytes before it.
std::size_t Previous(std::string_view text, std::size_t at) {
  if (at == 0) return 0;
  at = at > text.size() ? text.size() : at;
  for (std::size_t length = 4; length >= 2; --length) {
    if (at >= length && Decode(text, at - length).length == length) return at - length;
  }
  return at - 1;
}

std::size_t Floor(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    if (Decode(text, at - back).length > back) return at - back;
  }
  return at;
}

std::size_t SequenceLength(unsigned char byte) {
  if (byte == 0xC0 || byte == 0xC1 || byte > 0xF4) return 0;  // only overlong or too large
  return LeadOf(byte).length;
}

std::size_t Count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at = Next(text, at)) ++count;
  return count;
}

std::size_t Advance(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  while (count-- > 0 && at < text.size()) at = Next(text, at);
  return at;
}

void Append(std::string& text, char32_t point) {
  if (!Scalar(point)) point = 0xFFFD;
  const auto put = [&](std::uint32_t value) { text += static_cast<char>(value); };
  if (point < 0x80) {
    put(point);
  } else if (point < 0x800) {
    put(0xC0 | point >> 6);
    put(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    put(0xE0 | point >> 12);
    put(0x80 | (point >> 6 & 0x3F));
    put(0x80 | (point & 0x3F));
  } else {
    put(0xF0 | point >> 18);
    put(0x80 | (point >> 12 & 0x3F));
    put(0x80 | (point >> 6 & 0x3F));
    put(0x80 | (point & 0x3F));
  }
}

// The bytes never outgrow the text, so with room for it reserved at once no partial copy
// of a password is left in storage given up on the way.
bool ToWindows1252(std::string_view text, std::string& bytes) {
  bytes.clear();
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Character character = Decode(text, at);
    at += character.length;
    if (character.point < 0x80 || (character.point >= 0xA0 && character.point <= 0xFF)) {
      bytes += static_cast<char>(character.point);
      continue;
    }
    std::size_t high = 0;
    while (high < 32 && kHighControls[high] != character.point) ++high;
    if (high == 32) return false;
    bytes += static_cast<char>(0x80 + high);
  }
  return true;
}

}  // namespace win::utf8

// Texts as characters: UTF-8, with any byte that is not part of a valid sequence read as Windows-1252.
//
// Texts are bytes. What a person types on this host is UTF-8, and that is how texts are
// shown; names and passwords from archives made on Windows are single Windows-1252
// bytes, which are rarely valid UTF-8. Reading such a byte as its Windows-1252
// character keeps those texts readable, and makes every byte string a sequence of
// characters: each character is one valid sequence or one byte. Edit controls, text
// measuring and the drivers all cut texts at the boundaries this reader gives, so a
// character is never split.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win::utf8 {

struct Character {
  char32_t point = 0;      // the code point
  std::size_t length = 0;  // bytes it takes in the text: 1 to 4
};

// The character that begins at byte at (below text.size()): a shortest-form sequence
// of a scalar value (no surrogate, at most U+10FFFF) as that value, any other byte as
// its Windows-1252 character (one of the five bytes that set leaves undefined as the
// control character of its value).
Character Decode(std::string_view text, std::size_t at);

// The boundary after the character that begins at at, and the one before at (a
// boundary): 0 and text.size() are boundaries, and at or beyond them these stop.
std::size_t Next(std::string_view text, std::size_t at);
std::size_t Previous(std::string_view text, std::size_t at);
// The boundary at or before at: at itself, or the start of the character it falls in.
std::size_t Floor(std::string_view text, std::size_t at);

// The bytes a sequence that byte begins takes: 1 for ASCII, 2 to 4 for a byte that can
// lead a valid sequence, 0 for any other (a continuation byte, or one that leads none).
std::size_t SequenceLength(unsigned char byte);

// How many characters the text holds, and the boundary after the first count of them
// (text.size() when it holds fewer).
std::size_t Count(std::string_view text);
std::size_t Advance(std::string_view text, std::size_t count);

// Appends the UTF-8 bytes of a code point (U+FFFD for one that is no scalar value).
void Append(std::string& text, char32_t point);

// The text as Windows-1252 bytes, the form a password typed on Windows took; false
// when a character has none in that set. ASCII texts come out the same.
bool ToWindows1252(std::string_view text, std::string& bytes);

}  // namespace win::utf8

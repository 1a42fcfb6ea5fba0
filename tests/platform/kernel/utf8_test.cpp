// Texts as characters: UTF-8, and Windows-1252 for every byte outside a valid sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/utf8.h"

namespace {

using win::utf8::Character;

// The characters of a text as the reader cuts it: code point and length of each.
std::vector<std::pair<char32_t, std::size_t>> Characters(const std::string& text) {
  // Each step moves on by the length Decode reports, so the characters cover the text without gaps
  // or overlaps. The loop ends only because that length is at least 1, even for an invalid byte.
  std::vector<std::pair<char32_t, std::size_t>> read;
  for (std::size_t at = 0; at < text.size();) {
    const Character character = win::utf8::Decode(text, at);
    read.emplace_back(character.point, character.length);
    at += character.length;
  }
  return read;
}

TEST(Utf8Test, ValidSequencesAreTheirCharactersAndAnyOtherByteItsWindows1252One) {
  struct Case {
    const char* description;
    std::string text;
    std::vector<std::pair<char32_t, std::size_t>> expected;
  };
  // When a sequence is invalid, only its first byte becomes a character and reading resumes at the
  // very next byte. So "\xE2\x80" gives 0xE2 and then 0x80, which is the euro sign U+20AC in
  // Windows-1252. The overlong four-byte form would also have meant U+20AC, but is read as four
  // separate characters.
  const std::vector<Case> cases = {
      {"ASCII", "a~", {{'a', 1}, {'~', 1}}},
      {"two, three and four bytes", "é–😀", {{0xE9, 2}, {0x2013, 3}, {0x1F600, 4}}},
      {"the largest scalar value", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
      {"a Windows-1252 name", "caf\xE9", {{'c', 1}, {'a', 1}, {'f', 1}, {0xE9, 1}}},
      {"Windows-1252's own bytes 0x80 to 0x9F", "\x80\x96\x9F", {{0x20AC, 1}, {0x2013, 1}, {0x178, 1}}},
      {"a byte Windows-1252 leaves undefined", "\x81", {{0x81, 1}}},
      {"a stray continuation byte", "\xA9x", {{0xA9, 1}, {'x', 1}}},
      {"a sequence cut short by the end", "\xE2\x80", {{0xE2, 1}, {0x20AC, 1}}},
      {"a sequence cut short by ASCII", "\xC3z", {{0xC3, 1}, {'z', 1}}},
      {"an overlong two-byte form of /", "\xC0\xAF", {{0xC0, 1}, {0xAF, 1}}},
      {"an overlong three-byte form", "\xE0\x80\xAF", {{0xE0, 1}, {0x20AC, 1}, {0xAF, 1}}},
      {"an overlong four-byte form", "\xF0\x82\x82\xAC", {{0xF0, 1}, {0x201A, 1}, {0x201A, 1}, {0xAC, 1}}},
      {"a surrogate", "\xED\xA0\x80", {{0xED, 1}, {0xA0, 1}, {0x20AC, 1}}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {{0xF4, 1}, {0x0090, 1}, {0x20AC, 1}, {0x20AC, 1}}},
      {"a byte that leads nothing", "\xFF", {{0xFF, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Characters(c.text), c.expected) << c.description;
}

TEST(Utf8Test, BoundariesNeverFallInsideACharacter) {
  // "a", "é" (2), "\xE2\x80" cut short (two characters), "€" (3), "😀" (4).
  const std::string text = "a\xC3\xA9\xE2\x80" "\xE2\x82\xAC" "\xF0\x9F\x98\x80";
  // The characters start at 0, 1, 3, 4, 5 and 8, and the text ends at 12. The two bytes of the cut
  // sequence each count as a character, which puts a boundary between them at 4.
  const std::vector<std::size_t> boundaries = {0, 1, 3, 4, 5, 8, 12};
  std::vector<std::size_t> forwards = {0};
  for (std::size_t at = 0; at < text.size();) forwards.push_back(at = win::utf8::Next(text, at));
  EXPECT_EQ(forwards, boundaries);
  std::vector<std::size_t> backwards = {text.size()};
  // Each position goes in at the front, so the list ends up ascending and can be compared with the
  // same boundaries.
  for (std::size_t at = text.size(); at > 0;) backwards.insert(backwards.begin(), at = win::utf8::Previous(text, at));
  EXPECT_EQ(backwards, boundaries);
  for (std::size_t at = 0; at <= text.size(); ++at) {
    std::size_t expected = 0;
    // Keeps the last boundary not beyond the byte, which relies on their ascending order: bytes 5,
    // 6 and 7 all give 5.
    for (const std::size_t boundary : boundaries) expected = boundary <= at ? boundary : expected;
    EXPECT_EQ(win::utf8::Floor(text, at), expected) << "byte " << at;
  }
  EXPECT_EQ(win::utf8::Count(text), 6u);
  // Two characters are "a" with 1 byte and "é" with 2, hence 3. A count beyond the six characters
  // stops at the end of the text.
  EXPECT_EQ(win::utf8::Advance(text, 2), 3u);
  EXPECT_EQ(win::utf8::Advance(text, 99), text.size());
}

TEST(Utf8Test, CodePointsAreWrittenInUtf8) {
  // A surrogate (0xD800) and a value above 0x10FFFF have no UTF-8 form, so both are written as
  // U+FFFD, the bytes EF BF BD.
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {'A', "A"}, {0xFC, "ü"}, {0x2713, "✓"}, {0x1F600, "\xF0\x9F\x98\x80"}, {0xD800, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"}};
  for (const auto& [point, expected] : cases) {
    std::string text;
    win::utf8::Append(text, point);
    EXPECT_EQ(text, expected) << std::hex << static_cast<std::uint32_t>(point);
  }
}

TEST(Utf8Test, TextsTakeTheirWindows1252FormWhereEveryCharacterHasOne) {
  struct Case {
    std::string text;
    bool possible;
    std::string expected;
  };
  // One character without a Windows-1252 form refuses the whole text: "łódź" fails although its
  // "ó" has one.
  const std::vector<Case> cases = {
      {"secret", true, "secret"},
      {"päss", true, "p\xE4ss"},
      {"€–Ÿ", true, "\x80\x96\x9F"},
      {"caf\xE9", true, "caf\xE9"},  // already single bytes: they stay
      {"łódź", false, ""},
      {"✓", false, ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(win::utf8::ToWindows1252(c.text, bytes), c.possible) << c.text;
    // After a refusal the content of the output is left unchecked, so callers have only the return
    // value to go by.
    if (c.possible) {
      EXPECT_EQ(bytes, c.expected) << c.text;
    }
  }
}

}  // namespace

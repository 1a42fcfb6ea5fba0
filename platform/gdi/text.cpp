// Text in the dialog font: measures, line cutting, tabs, mnemonics and glyphs on the surface.
#include "platform/gdi/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/gdi/context_state.h"
#include "platform/gdi/font_face.h"
#include "platform/kernel/utf8.h"

namespace win {
namespace gdi {
namespace {

// While the TrueType face is off, DialogFontMetrics returns this whole and CharacterWidth returns
// its 8, so line heights and widths come from the same cell: a text of ten characters is 80 pixels
// wide, whatever they are.
constexpr FontMetrics kCellFont{8, 16, 12};
// Multiplied by the average width of the font in use, so stops lie every 64 pixels with the
// character cell.
constexpr int kTabStopCharacters = 8;

// One switch for the whole process, not one per context: turning it changes the measures of every
// later call, on any context.
bool& TrueTypeSelected() {
  static bool selected = false;
  return selected;
}

// Texts are UTF-8, bytes outside valid sequences Windows-1252 (platform/kernel/utf8.h);
// a character the face lacks takes the box's width.
int CharacterWidth(char32_t point) { return TrueTypeSelected() ? DialogGlyph(point).advance : kCellFont.averageWidth; }

// A line as it is shown: prefixes taken out, and the index of the underlined character.
struct ShownLine {
  std::string text;
  int underlined = -1;
};

// Works byte by byte, which is sound because & never occurs inside a longer UTF-8 sequence. "&Save
// && E&xit" becomes "Save & Exit" with underlined 0: the first mark wins, and later ones are only
// taken out.
ShownLine Shown(std::string_view line, bool prefixes) {
  ShownLine shown;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A & that ends the line has nothing to mark and stays as text.
    if (prefixes && line[i] == '&' && i + 1 < line.size()) {
      ++i;
      // Taken before the character is appended, so it is the byte index of its first byte, the
      // same index that PlacedCharacter::at holds.
      if (line[i] != '&' && shown.underlined < 0) shown.underlined = static_cast<int>(shown.text.size());
    }
    shown.text += line[i];
  }
  return shown;
}

// A character of a line where it lands: its first byte, its code point and the pen
// position after it.
struct PlacedCharacter {
  std::size_t at = 0;
  char32_t point = 0;
  int penAfter = 0;
};

// The line's characters with their pen positions, from 0; tabs reach the next stop.
std::vector<PlacedCharacter> PenPositions(const std::string& text, bool tabs) {
  const int stop = kTabStopCharacters * DialogFontMetrics().averageWidth;
  std::vector<PlacedCharacter> placed;
  int pen = 0;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Character character = utf8::Decode(text, at);
    if (character.point == '\t' && tabs) {
      // A tab moves on even from a stop: with stops every 64 pixels, a pen at 70 goes to 128, and
      // so does a pen at 64.
      pen = (pen / stop + 1) * stop;
    } else {
      pen += CharacterWidth(character.point);
    }
    placed.push_back({at, character.point, pen});
    at += character.length;
  }
  return placed;
}

// The last pen position is the width, so an expanded tab at the end of the line counts too.
int ShownWidth(const ShownLine& line, bool tabs) {
  const std::vector<PlacedCharacter> placed = PenPositions(line.text, tabs);
  return placed.empty() ? 0 : placed.back().penAfter;
}

// Coverage holds glyph.width bytes for each row, top row first. glyph.top counts upwards from the
// baseline: with a baseline at 12 and a top of 9, the first row lands at y 3.
void DrawGlyph(HDC context, int penX, int baseline, const Glyph& glyph, COLORREF colour) {
  const std::uint8_t* coverage = glyph.Coverage();
  for (int y = 0; y < glyph.rows; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      PutLogicalPixel(context, penX + glyph.left + x, baseline - glyph.top + y, colour, coverage[y * glyph.width + x]);
    }
  }
}

// One shown line with its top left at x, y: the background in OPAQUE mode, the glyphs,
// and the underline of the mnemonic a pixel below the baseline.
void WriteLine(HDC context, int x, int y, const ShownLine& line, bool tabs) {
  // The character cell has no glyphs, so nothing is painted, not even the background; callers
  // still return their usual results.
  if (!TrueTypeSelected()) return;
  const FontMetrics metrics = DialogFontMetrics();
  const std::vector<PlacedCharacter> placed = PenPositions(line.text, tabs);
  // Painted before the glyphs, which would otherwise be covered. It spans only the line's own
  // width, not the caller's rectangle, and an empty line gets none.
  if (context->backMode == OPAQUE && !placed.empty()) {
    for (int row = 0; row < metrics.height; ++row) {
      for (int column = 0; column < placed.back().penAfter; ++column) {
        PutLogicalPixel(context, x + column, y + row, context->backColour);
      }
    }
  }
  const int baseline = y + metrics.ascent;
  int pen = x;
  for (const PlacedCharacter& character : placed) {
    // An expanded tab only moves the pen; without expansion it is drawn like any other character.
    if (character.point != '\t' || !tabs) DrawGlyph(context, pen, baseline, DialogGlyph(character.point), context->textColour);
    // Both sides are byte indexes into the shown text; the -1 of a line without a mnemonic matches
    // none.
    if (static_cast<int>(character.at) == line.underlined) {
      for (int column = pen; column < x + character.penAfter; ++column) {
        PutLogicalPixel(context, column, baseline + 1, context->textColour);
      }
    }
    pen = x + character.penAfter;
  }
}

// DT_SINGLELINE takes precedence over DT_WORDBREAK. In one line, "one\r\ntwo" becomes "one two":
// the line feed turns into a blank and the carriage return goes.
std::vector<std::string> Lines(std::string_view text, const RECT& area, UINT format) {
  if ((format & DT_SINGLELINE) != 0) {
    std::string line(text);
    std::replace(line.begin(), line.end(), '\n', ' ');
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    return {line};
  }
  if ((format & DT_WORDBREAK) != 0) return WrapToWidth(text, area.right - area.left, (format & DT_NOPREFIX) == 0);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The piece after the last line break is kept even when empty, so "a\n" gives two lines and an
  // empty text gives one.
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// DT_CENTER wins over DT_RIGHT. A line wider than the area starts left of it when centred or
// right-aligned: a width of 140 in an area from 0 to 100 starts at -20 or -40.
int LineLeft(const RECT& area, int width, UINT format) {
  if ((format & DT_CENTER) != 0) return area.left + (area.right - area.left - width) / 2;
  if ((format & DT_RIGHT) != 0) return area.right - width;
  return area.left;
}

// Cuts a word too long for a line after as many whole characters as fit (one at least).
void CutWord(std::string word, int width, bool prefixes, std::vector<std::string>& lines, std::string& line) {
  // With the character cell and a width of 30, "abcdefgh" gives the lines "abc" and "def" and
  // leaves "gh". A single character that is too wide is left as it is, since it cannot be cut
  // further.
  while (utf8::Next(word, 0) < word.size() && ShownWidth(Shown(word, prefixes), false) > width) {
    // Starting from one whole character makes each round shorten the word, so the loop ends
    // however small the width is.
    std::size_t fits = utf8::Next(word, 0);
    while (fits < word.size() && ShownWidth(Shown(word.substr(0, utf8::Next(word, fits)), prefixes), false) <= width) {
      fits = utf8::Next(word, fits);
    }
    lines.push_back(word.substr(0, fits));
    word.erase(0, fits);
  }
  // The rest stays open instead of being added to lines, so that the next word can still join it.
  line = word;
}

// Fills each line with as many words as fit: with the character cell and a width of 64, "one two
// three" gives "one two" (56 pixels) and "three", since all three would take 104.
void WrapParagraph(std::string_view paragraph, int width, bool prefixes, std::vector<std::string>& lines) {
  std::string line;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    const std::size_t wordEnd = std::min(paragraph.find(' ', at), paragraph.size());
    const std::string word(paragraph.substr(at, wordEnd - at));
    // Steps over one blank only. Further blanks make empty words, which keeps double blanks inside
    // a line, while blanks at the start of a paragraph vanish because the line is still empty.
    at = wordEnd < paragraph.size() ? wordEnd + 1 : wordEnd;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (ShownWidth(Shown(joined, prefixes), false) <= width) {
      line = joined;
      continue;
    }
    // Without this test, a paragraph that begins with an overlong word would get an empty line
    // before it.
    if (!line.empty()) lines.push_back(line);
    CutWord(word, width, prefixes, lines, line);
  }
  // Added even when empty, so that an empty paragraph still takes up a line.
  lines.push_back(line);
}

}  // namespace

// The face is compiled in, so it is always there.
bool UseTrueTypeFont(std::string& error) {
  error.clear();
  TrueTypeSelected() = true;
  return true;
}

void UseCellFont() { TrueTypeSelected() = false; }

bool TrueTypeFontInUse() { return TrueTypeSelected(); }

// The average width as the system takes it for dialogs: the mean of the 52 letters, rounded.
FontMetrics DialogFontMetrics() {
  if (!TrueTypeSelected()) return kCellFont;
  // Computed once, at the first call with the TrueType face on, and kept across later switches.
  // The lambda relies on TextWidth measuring with the face at that moment, and TextWidth must not
  // call back here while the value is being initialised.
  static const FontMetrics metrics = [] {
    const FaceMetrics face = DialogFaceMetrics();
    const int letters = TextWidth("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // letters / 26 is twice the mean, so adding 1 before halving rounds it: a sum of 390 gives 15,
    // then 8 for a mean of 7.5.
    return FontMetrics{(letters / 26 + 1) / 2, face.height, face.ascent};
  }();
  return metrics;
}

// Line breaks, tabs and & marks count as ordinary characters here; ShownWidth is the measure for
// lines that treat them specially.
int TextWidth(std::string_view text) {
  int width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Character character = utf8::Decode(text, at);
    width += CharacterWidth(character.point);
    at += character.length;
  }
  return width;
}

std::vector<std::string> WrapToWidth(std::string_view text, int width, bool prefixes) {
  std::vector<std::string> lines;
  // An empty or inverted rectangle gives a width of 0 or less; at 1, words are still cut, down to
  // single characters where these are wider than that.
  width = std::max(width, 1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Takes off the carriage return of a CR LF pair, which would otherwise be measured as a
    // character.
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, width, prefixes, lines);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace gdi

// The mask keeps the three colour bytes of 0x00BBGGRR. A bad context returns 0, which is also the
// value of black, so the result alone does not show a failure.
COLORREF SetTextColor(HDC context, COLORREF colour) {
  if (!gdi::IsOpen(context)) return 0;
  return std::exchange(context->textColour, colour & 0x00FFFFFF);
}

COLORREF SetBkColor(HDC context, COLORREF colour) {
  if (!gdi::IsOpen(context)) return 0;
  return std::exchange(context->backColour, colour & 0x00FFFFFF);
}

// An unknown mode changes nothing. The 0 returned then is neither TRANSPARENT nor OPAQUE, so it
// can be told from an old mode.
int SetBkMode(HDC context, int mode) {
  if (!gdi::IsOpen(context) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(context->backMode, mode);
}

BOOL TextOut(HDC context, int x, int y, const char* text, int count) {
  if (!gdi::IsOpen(context) || text == nullptr) return 0;
  const std::string_view shown(text, count < 0 ? std::strlen(text) : static_cast<std::size_t>(count));
  // Builds the shown line directly instead of through Shown, so & marks are written as they stand
  // and nothing is underlined.
  gdi::WriteLine(context, x, y, gdi::ShownLine{std::string(shown), -1}, false);
  return 1;
}

int DrawText(HDC context, const char* text, int count, RECT* area, UINT format) {
  if (!gdi::IsOpen(context) || text == nullptr || area == nullptr) return 0;
  const std::string_view whole(text, count < 0 ? std::strlen(text) : static_cast<std::size_t>(count));
  const bool prefixes = (format & DT_NOPREFIX) == 0;
  const bool tabs = (format & DT_EXPANDTABS) != 0;
  const int lineHeight = gdi::DialogFontMetrics().height;
  const std::vector<std::string> lines = gdi::Lines(whole, *area, format);
  const int height = lineHeight * static_cast<int>(lines.size());
  // The top left corner stays put. With DT_WORDBREAK the rectangle's width on entry is the width
  // to wrap to, and the widest resulting line then replaces it.
  if ((format & DT_CALCRECT) != 0) {
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, gdi::ShownWidth(gdi::Shown(line, prefixes), tabs));
    area->right = area->left + widest;
    area->bottom = area->top + height;
    return height;
  }
  int y = area->top;
  // A 16 pixel line in a height of 30 starts 7 below the top; in an area lower than the line it
  // starts above the top.
  if ((format & DT_VCENTER) != 0 && (format & DT_SINGLELINE) != 0) y += (area->bottom - area->top - lineHeight) / 2;
  for (const std::string& line : lines) {
    // Prefixes come out before measuring, or a centred or right-aligned line would be shifted by
    // the width of its & marks.
    const gdi::ShownLine shown = gdi::Shown(line, prefixes);
    gdi::WriteLine(context, gdi::LineLeft(*area, gdi::ShownWidth(shown, tabs), format), y, shown, tabs);
    y += lineHeight;
  }
  return height;
}

// Measures the text as one line, whatever line breaks it holds, and counts & marks as characters,
// as TextOut writes them.
BOOL GetTextExtentPoint(HDC context, const char* text, int count, SIZE* size) {
  if (!gdi::IsOpen(context) || text == nullptr || size == nullptr) return 0;
  const std::string_view measured(text, count < 0 ? std::strlen(text) : static_cast<std::size_t>(count));
  *size = SIZE{gdi::TextWidth(measured), gdi::DialogFontMetrics().height};
  return 1;
}

// The character cell gives 8 | 16 << 16, that is 0x00100008. The value changes with the font, so
// it holds only until the next switch.
DWORD GetDialogBaseUnits() {
  const gdi::FontMetrics metrics = gdi::DialogFontMetrics();
  return static_cast<DWORD>(metrics.averageWidth) | static_cast<DWORD>(metrics.height) << 16;
}

}  // namespace win

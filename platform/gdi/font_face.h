// The dialog font's TrueType face, carried in the program as constant glyph tables.
//
// The face is Liberation Sans Bold (a sans-serif with Helvetica's metrics) at 13 pixels,
// as the dialogs of the system the program was made for show their text. Its glyphs were
// rendered once by FreeType into dialog_font_glyphs.h (see platform/gdi/generator), so
// the dialogs look the same on every machine and the program needs no font installed.
// It covers every character of Windows-1252 and Latin Extended-A; any other code point
// is drawn as the font's box.
#pragma once

#include <cstdint>

namespace win::gdi {

struct Glyph {
  std::int8_t left = 0;     // of the bitmap, from the pen position
  std::int8_t top = 0;      // of the bitmap, above the baseline
  std::uint8_t width = 0;
  std::uint8_t rows = 0;
  std::uint8_t advance = 0;  // to the next pen position
  std::uint16_t coverageStart = 0;  // of its bitmap in the face's coverage table

  // The bitmap: rows x width bytes, row after row from the top, 0 to 255.
  const std::uint8_t* Coverage() const;
};

struct FaceMetrics {
  int ascent = 0;
  int height = 0;  // ascent and descent
};

FaceMetrics DialogFaceMetrics();
// The glyph of a code point; the box for any the face does not cover.
const Glyph& DialogGlyph(char32_t codePoint);

}  // namespace win::gdi

// The dialog font's face: glyph lookup in the generated tables.
#include "platform/gdi/font_face.h"

#include <algorithm>
#include <iterator>

#include "platform/gdi/dialog_font_glyphs.h"

namespace win::gdi {
namespace {

namespace font = dialog_font;

// The lookup below relies on the tables' shape; a generator out of step fails here, not on screen.
static_assert(std::size(font::kGlyphs) == std::size(font::kCodePoints) + 1, "one glyph per code point, then the box");
static_assert(std::ranges::is_sorted(font::kCodePoints), "code points ascending for the binary search");
static_assert(std::ranges::all_of(font::kGlyphs, [](const Glyph& glyph) {
  return std::size_t{glyph.coverageStart} + std::size_t{glyph.width} * glyph.rows <= std::size(font::kCoverage);
}), "every bitmap inside the coverage table");

const Glyph& Box() { return font::kGlyphs[std::size(font::kCodePoints)]; }

}  // namespace

const std::uint8_t* Glyph::Coverage() const { return font::kCoverage + coverageStart; }

FaceMetrics DialogFaceMetrics() { return FaceMetrics{font::kAscent, font::kHeight}; }

const Glyph& DialogGlyph(char32_t codePoint) {
  if (codePoint > 0xFFFF) return Box();
  const auto at = std::ranges::lower_bound(font::kCodePoints, static_cast<std::uint16_t>(codePoint));
  if (at == std::end(font::kCodePoints) || *at != codePoint) return Box();
  return font::kGlyphs[at - std::begin(font::kCodePoints)];
}

}  // namespace win::gdi

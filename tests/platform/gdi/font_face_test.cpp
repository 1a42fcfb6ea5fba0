// The dialog font's compiled-in face: which code points have glyphs, the box for the rest, the metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi/font_face.h"

namespace {

using win::gdi::DialogFaceMetrics;
using win::gdi::DialogGlyph;
using win::gdi::Glyph;

const Glyph& Box() { return DialogGlyph(0x4E00); }

std::vector<std::uint8_t> Bitmap(const Glyph& glyph) {
  return {glyph.Coverage(), glyph.Coverage() + glyph.width * glyph.rows};
}

TEST(DialogFaceTest, MetricsAreLiberationSansBoldAt13Pixels) {
  EXPECT_EQ(DialogFaceMetrics().ascent, 12);
  EXPECT_EQ(DialogFaceMetrics().height, 15);
}

struct CoveredCase {
  char32_t codePoint;
  const char* what;
};

// U20AC for U+20AC.
std::string CaseName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(codePoint));
  return name;
}

class CoveredGlyphTest : public ::testing::TestWithParam<CoveredCase> {};

// Each has a glyph of its own, inked, that sits on the baseline inside the line.
TEST_P(CoveredGlyphTest, HasAnInkedGlyphInsideTheLine) {
  SCOPED_TRACE(GetParam().what);
  const Glyph& glyph = DialogGlyph(GetParam().codePoint);
  const win::gdi::FaceMetrics metrics = DialogFaceMetrics();
  EXPECT_NE(&glyph, &Box());
  EXPECT_GT(glyph.advance, 0);
  EXPECT_LE(glyph.left + glyph.width, glyph.advance + 1);
  EXPECT_LE(glyph.top, metrics.ascent);
  EXPECT_GE(glyph.top - glyph.rows, metrics.ascent - metrics.height);
  const std::vector<std::uint8_t> bitmap = Bitmap(glyph);
  EXPECT_EQ(*std::max_element(bitmap.begin(), bitmap.end()), 255) << "a bold glyph has fully covered pixels";
}

INSTANTIATE_TEST_SUITE_P(Characters, CoveredGlyphTest,
                         ::testing::Values(CoveredCase{U'A', "ASCII"}, CoveredCase{0x00E9, "Latin-1 e acute"},
                                           CoveredCase{0x20AC, "Windows-1252 euro sign at 0x80"},
                                           CoveredCase{0x0141, "Latin Extended-A L with stroke"},
                                           CoveredCase{0x017F, "the last of Latin Extended-A"}),
                         [](const auto& info) { return CaseName(info.param.codePoint); });

TEST(DialogFaceTest, AnAccentedLetterIsNotItsBaseLetter) {
  EXPECT_NE(Bitmap(DialogGlyph(0x0141)), Bitmap(DialogGlyph(U'L')));
  EXPECT_NE(Bitmap(DialogGlyph(0x00E9)), Bitmap(DialogGlyph(U'e')));
}

// Every character of Windows-1252 and of Latin Extended-A has its own glyph.
TEST(DialogFaceTest, CoversWindows1252AndLatinExtendedA) {
  std::vector<char32_t> covered = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                   0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                   0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (char32_t c = 0x20; c <= 0x7E; ++c) covered.push_back(c);
  for (char32_t c = 0xA0; c <= 0x17F; ++c) covered.push_back(c);
  for (const char32_t c : covered) EXPECT_NE(&DialogGlyph(c), &Box()) << "U+" << std::hex << static_cast<unsigned>(c);
}

// Controls, the C1 range (where 8-bit text taken as Latin-1 lands), the first code point
// past Latin Extended-A, an ideograph, an emoji and a value beyond Unicode all get the box.
TEST(DialogFaceTest, AnyOtherCodePointIsTheBox) {
  for (const char32_t c : {0x0000u, 0x0009u, 0x007Fu, 0x0080u, 0x009Fu, 0x0180u, 0x1F600u, 0x110000u}) {
    EXPECT_EQ(&DialogGlyph(c), &Box()) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

// The font's own missing-character glyph: a frame in half-covered pixels, hollow inside.
TEST(DialogFaceTest, TheBoxIsAVisibleFrame) {
  const Glyph& box = Box();
  ASSERT_GE(box.width, 3);
  ASSERT_GE(box.rows, 3);
  EXPECT_GT(box.advance, box.width);
  const auto inked = [&](int x, int y) { return box.Coverage()[y * box.width + x] >= 100; };
  for (int x = 0; x < box.width; ++x) EXPECT_TRUE(inked(x, 0) && inked(x, box.rows - 1)) << "column " << x;
  for (int y = 0; y < box.rows; ++y) EXPECT_TRUE(inked(0, y) && inked(box.width - 1, y)) << "row " << y;
  EXPECT_EQ(box.Coverage()[box.rows / 2 * box.width + box.width / 2], 0);
}

}  // namespace

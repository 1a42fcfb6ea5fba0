// Texts in the dialog face: UTF-8 characters measured and drawn as themselves, stray bytes as Windows-1252.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/font_face.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/text.h"

namespace {

using win::COLORREF;

constexpr COLORREF kWhite = win::RGB(255, 255, 255);

class FaceTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(win::gdi::UseTrueTypeFont(error)) << error;
  }
  void TearDown() override { win::gdi::UseCellFont(); }

  // The text written at the top left of a white surface, as its pixels.
  static std::vector<COLORREF> Drawn(const std::string& text) {
    win::gdi::Surface surface(120, 20, kWhite);
    const win::HDC context = win::gdi::OpenDeviceContext(surface, {0, 0}, {0, 0, 120, 20});
    win::RECT area = {0, 0, 120, 20};
    win::DrawText(context, text.c_str(), -1, &area, win::DT_SINGLELINE | win::DT_NOPREFIX);
    win::gdi::CloseDeviceContext(context);
    return surface.Pixels();
  }
};

// A title or message in UTF-8 looks as the same characters written as Windows-1252 bytes
// (the form of names from old archives), never as the glyphs of its bytes one by one.
TEST_F(FaceTextTest, Utf8CharactersAreDrawnAndMeasuredAsTheCharactersTheyEncode) {
  struct Case {
    const char* utf8;
    const char* windows1252;
    const char* bytesAsLatin1;  // what the UTF-8 bytes would look like read one by one
  };
  const std::vector<Case> cases = {
      {"Über-café", "\xDC" "ber-caf\xE9", "Ãœber-cafÃ©"},
      {"A – B", "A \x96 B", "A â€“ B"},
      {"€5", "\x80" "5", "â‚¬5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Drawn(c.utf8), Drawn(c.windows1252)) << c.utf8;
    EXPECT_NE(Drawn(c.utf8), Drawn(c.bytesAsLatin1)) << c.utf8;
    EXPECT_EQ(win::gdi::TextWidth(c.utf8), win::gdi::TextWidth(c.windows1252)) << c.utf8;
  }
}

// A character the face lacks is one box, whatever its length in bytes.
TEST_F(FaceTextTest, ACharacterTheFaceLacksIsOneBox) {
  const int box = win::gdi::DialogGlyph(0x2713).advance;
  EXPECT_EQ(win::gdi::TextWidth("✓"), box);
  EXPECT_EQ(win::gdi::TextWidth("\xF0\x9F\x98\x80"), box);
  EXPECT_EQ(Drawn("✓"), Drawn("☐"));
}

// Cut to a width, a word is cut between characters, never inside one.
TEST_F(FaceTextTest, WrappingCutsBetweenCharacters) {
  const std::string word = "ÄÄÄÄÄÄÄÄÄÄ";
  const int width = 3 * win::gdi::TextWidth("Ä") + 1;
  const std::vector<std::string> lines = win::gdi::WrapToWidth(word, width);
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], "ÄÄÄ");
  EXPECT_EQ(lines.back(), "Ä");
}

TEST(CellTextTest, TheCellFontGivesEveryCharacterOneCell) {
  EXPECT_EQ(win::gdi::TextWidth("Über–café"), 9 * 8);
  EXPECT_EQ(win::gdi::TextWidth("caf\xE9"), 4 * 8);
}

}  // namespace

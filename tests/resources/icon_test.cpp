// Icon 104: a 32 x 32 picture in the standard 16 colours with a mask that leaves its corners clear.
#include "resources/icon.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(IconTest, IsThirtyTwoSquareInTheStandardSixteenColours) {
  const resources::IconImage* icon = resources::FindIcon(104);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->width, 32);
  ASSERT_EQ(icon->height, 32);
  // Written as 0xRRGGBB, so entry 1 is dark red and entry 4 dark blue. The order matters because
  // pixels are indexes into this table.
  const std::uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(icon->palette[i], standard[i]) << "palette entry " << i;
}

TEST(IconTest, MaskClearsTheCornersAndKeepsAPictureWorthDrawing) {
  const resources::IconImage* icon = resources::FindIcon(104);
  ASSERT_NE(icon, nullptr);
  std::set<int> colours;
  int opaque = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    // Above 15 a pixel would index past the palette. ASSERT ends the loop at the first bad value.
    ASSERT_LE(icon->pixels[i], 15) << i;
    ASSERT_LE(icon->mask[i], 1) << i;
    if (icon->mask[i] == 1) {
      EXPECT_EQ(icon->pixels[i], 0) << "a transparent pixel carries no colour: " << i;
    } else {
      ++opaque;
      colours.insert(icon->pixels[i]);
    }
  }
  // Pixel (x, y) is at y * 32 + x, so the corners are 0, 31, 992 and 1023.
  for (int corner : {0, 31, 31 * 32, 32 * 32 - 1}) EXPECT_EQ(icon->mask[corner], 1) << corner;
  EXPECT_EQ(icon->mask[16 * 32 + 16], 0) << "the middle is drawn";
  // 1024 / 3 is 341 in integers, so at least 342 pixels must be drawn.
  EXPECT_GT(opaque, 32 * 32 / 3);
  EXPECT_GE(colours.size(), 5u);
}

TEST(IconTest, OnlyIcon104Exists) {
  // 101 and 103 are dialog ids, which must not find an icon.
  for (unsigned id : {0u, 1u, 101u, 103u, 105u}) EXPECT_EQ(resources::FindIcon(id), nullptr) << id;
}

}  // namespace

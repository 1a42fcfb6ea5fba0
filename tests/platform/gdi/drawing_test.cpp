// Brushes, rectangles and MulDiv, checked on the pixels of a surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/brushes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/mul_div.h"
#include "platform/gdi/rectangles.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/system_colours.h"

namespace {

using win::COLORREF;
using win::RECT;

constexpr COLORREF kWhite = win::RGB(255, 255, 255);
constexpr COLORREF kBlack = win::RGB(0, 0, 0);

// A surface with a context on it whose origin and clip the test chooses.
class SurfaceFixture : public ::testing::Test {
 protected:
  // The clip is given in surface coordinates and does not move with the origin.
  void Open(win::POINT origin, RECT clip) { context_ = win::gdi::OpenDeviceContext(surface_, origin, clip); }
  void TearDown() override { win::gdi::CloseDeviceContext(context_); }

  // The surface as rows of characters: '#' for black, '.' for white, '?' otherwise.
  std::vector<std::string> Picture() const {
    std::vector<std::string> rows;
    for (int y = 0; y < surface_.Height(); ++y) {
      std::string row;
      for (int x = 0; x < surface_.Width(); ++x) {
        const COLORREF pixel = surface_.Pixel(x, y);
        // A third character makes a pixel of an unexpected colour stand out in the compared rows.
        row += pixel == kBlack ? '#' : pixel == kWhite ? '.' : '?';
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The expected pictures in the tests are six rows of eight characters, so they depend on this
  // size.
  win::gdi::Surface surface_{8, 6, kWhite};
  win::HDC context_ = nullptr;
};

TEST_F(SurfaceFixture, FrameRectDrawsOnePixelInsideTheRectangle) {
  Open({0, 0}, {0, 0, 8, 6});
  const RECT area = {1, 1, 7, 5};
  EXPECT_NE(win::FrameRect(context_, &area, win::GetStockObject(win::BLACK_BRUSH)), 0);
  // Right and bottom are exclusive: {1, 1, 7, 5} covers columns 1 to 6 and rows 1 to 4, and the
  // frame takes the outermost pixels of those.
  EXPECT_EQ(Picture(), (std::vector<std::string>{"........", ".######.", ".#....#.", ".#....#.", ".######.",
                                                   "........"}));
}

TEST_F(SurfaceFixture, FillRectExcludesRightAndBottomAndHonoursOriginAndClip) {
  // The origin moves the drawing by (2, 1); the clip keeps it off the last column.
  Open({2, 1}, {0, 0, 7, 6});
  const RECT area = {0, 0, 6, 2};
  EXPECT_NE(win::FillRect(context_, &area, win::GetStockObject(win::BLACK_BRUSH)), 0);
  // Columns 0 to 5 move by 2 to columns 2 to 7, and the clip's right edge 7 drops the last,
  // leaving five. Rows 0 and 1 become 1 and 2. If the clip moved with the origin, its edge would
  // be at 9 and six columns would show.
  EXPECT_EQ(Picture(), (std::vector<std::string>{"........", "..#####.", "..#####.", "........", "........",
                                                   "........"}));
}

TEST_F(SurfaceFixture, SolidAndSystemColourBrushesPaintTheirColours) {
  Open({0, 0}, {0, 0, 8, 6});
  // The count covers the whole process, so the test compares with its starting value instead of
  // zero.
  const int before = win::gdi::LiveBrushes();
  win::HBRUSH red = win::CreateSolidBrush(win::RGB(255, 0, 0));
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(win::gdi::LiveBrushes(), before + 1);
  const RECT left = {0, 0, 4, 6};
  const RECT right = {4, 0, 8, 6};
  EXPECT_NE(win::FillRect(context_, &left, red), 0);
  // A system colour index plus one, cast to a handle, stands for a brush of that colour. Nothing
  // is created for it, so there is nothing to delete and the count at the end is back at its
  // start.
  EXPECT_NE(win::FillRect(context_, &right, reinterpret_cast<win::HBRUSH>(win::COLOR_HIGHLIGHT + 1)), 0);
  EXPECT_EQ(surface_.Pixel(0, 0), win::RGB(255, 0, 0));
  EXPECT_EQ(surface_.Pixel(7, 5), win::GetSysColor(win::COLOR_HIGHLIGHT));
  EXPECT_NE(win::DeleteObject(red), 0);
  EXPECT_EQ(win::gdi::LiveBrushes(), before);
}

TEST_F(SurfaceFixture, InvalidArgumentsPaintNothing) {
  Open({0, 0}, {0, 0, 8, 6});
  const RECT area = {0, 0, 8, 6};
  // The handle is kept after the deletion, so FillRect gets a value that was valid once and must
  // be refused now.
  win::HBRUSH deleted = win::CreateSolidBrush(kBlack);
  win::DeleteObject(deleted);
  EXPECT_EQ(win::FillRect(context_, &area, deleted), 0);
  EXPECT_EQ(win::FillRect(context_, &area, nullptr), 0);
  EXPECT_EQ(win::FillRect(context_, nullptr, win::GetStockObject(win::BLACK_BRUSH)), 0);
  EXPECT_EQ(win::FrameRect(nullptr, &area, win::GetStockObject(win::BLACK_BRUSH)), 0);
  // Left equals right, so the width is 0. This counts as success although no pixel changes, unlike
  // the bad handles and null pointers above.
  const RECT empty = {3, 3, 3, 5};
  EXPECT_NE(win::FrameRect(context_, &empty, win::GetStockObject(win::BLACK_BRUSH)), 0);
  EXPECT_EQ(Picture(), std::vector<std::string>(6, "........"));
}

TEST(BrushTest, StockObjectsAndDeleting) {
  EXPECT_NE(win::GetStockObject(win::BLACK_BRUSH), nullptr);
  EXPECT_EQ(win::GetStockObject(0), nullptr);
  // A stock object survives DeleteObject; a brush can be deleted once.
  EXPECT_NE(win::DeleteObject(win::GetStockObject(win::BLACK_BRUSH)), 0);
  // Starts with a value other than black, so the comparison below proves that BrushColour stored
  // something.
  COLORREF colour = 1;
  EXPECT_TRUE(win::gdi::BrushColour(win::GetStockObject(win::BLACK_BRUSH), colour));
  EXPECT_EQ(colour, kBlack);
  win::HBRUSH brush = win::CreateSolidBrush(win::RGB(1, 2, 3));
  EXPECT_NE(win::DeleteObject(brush), 0);
  EXPECT_EQ(win::DeleteObject(brush), 0);
  EXPECT_EQ(win::DeleteObject(nullptr), 0);
}

TEST(SystemColourTest, WindowAndHighlightDifferAndUnknownIndicesAreBlack) {
  EXPECT_EQ(win::GetSysColor(win::COLOR_WINDOW), kWhite);
  EXPECT_NE(win::GetSysColor(win::COLOR_HIGHLIGHT), win::GetSysColor(win::COLOR_WINDOW));
  // Indices outside the table, below and above, give black and not an error value.
  EXPECT_EQ(win::GetSysColor(-1), kBlack);
  EXPECT_EQ(win::GetSysColor(99), kBlack);
}

TEST(RectangleTest, InflateRectMovesEveryEdge) {
  RECT area = {10, 20, 110, 44};
  // Negative amounts shrink: left and top grow by 2, right and bottom drop by 2, so the width goes
  // from 100 to 96.
  EXPECT_NE(win::InflateRect(&area, -2, -2), 0);
  EXPECT_EQ(area.left, 12);
  EXPECT_EQ(area.top, 22);
  EXPECT_EQ(area.right, 108);
  EXPECT_EQ(area.bottom, 42);
  // With 0 for the height, left and right alone move: 12 - 3 is 9 and 108 + 3 is 111.
  EXPECT_NE(win::InflateRect(&area, 3, 0), 0);
  EXPECT_EQ(area.left, 9);
  EXPECT_EQ(area.right, 111);
  EXPECT_EQ(win::InflateRect(nullptr, 1, 1), 0);
}

struct MulDivCase {
  int number, numerator, denominator, expected;
};

class MulDivTest : public ::testing::TestWithParam<MulDivCase> {};

TEST_P(MulDivTest, RoundsHalvesAwayFromZero) {
  const MulDivCase c = GetParam();
  EXPECT_EQ(win::MulDiv(c.number, c.numerator, c.denominator), c.expected)
      << c.number << " * " << c.numerator << " / " << c.denominator;
}

// 3 * 200 / 1000 is 0.6 and gives 1; 5 * 1 / 10 is exactly a half and gives 1, and -5 gives -1. A
// zero denominator returns -1, which is also a proper result elsewhere in the list. 2000000000 * 3
// needs more than 32 bits, but divided by 4 it fits again; 2000000000 * 2 / 1 does not fit an int
// and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MulDivTest,
    ::testing::Values(MulDivCase{1, 200, 1000, 0}, MulDivCase{3, 200, 1000, 1}, MulDivCase{50, 200, 1000, 10},
                      MulDivCase{100, 200, 1000, 20}, MulDivCase{5, 1, 10, 1}, MulDivCase{4, 1, 10, 0},
                      MulDivCase{-5, 1, 10, -1}, MulDivCase{5, -1, 10, -1}, MulDivCase{5, 1, -10, -1},
                      MulDivCase{-5, -1, -10, -1}, MulDivCase{2, 1, 3, 1}, MulDivCase{1, 1, 0, -1},
                      // The 64-bit product does not overflow; a result beyond an int does.
                      MulDivCase{2000000000, 3, 4, 1500000000}, MulDivCase{2000000000, 2, 1, -1}));

}  // namespace

// The program's own progress bar class: blocks for a position, painted on the bar's surface, repainted only when they change.
#include "shell/progress_bar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gdi/system_colours.h"
#include "platform/kernel/module.h"
#include "platform/user/controls.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/query.h"
#include "platform/user/reset.h"
#include "platform/user/styles.h"
#include "platform/user/window.h"
#include "shell/shell_state.h"
#include "tests/support/scratch.h"

namespace {

// 204 pixels wide, so that the blocks have an inner width of 200.
constexpr int kBarWidth = 204;
constexpr int kBarHeight = 24;
// The new position travels in wParam with lParam 0. The last test sends the two neighbouring
// numbers, 0x0401 and 0x0403, which must leave the bar alone.
constexpr win::UINT kSetPosition = 0x0402;

// A half-open range, so a block 8 pixels wide starting at 2 is {2, 10}. EXPECT_EQ needs the
// defaulted comparison.
struct Span {
  int from, to;  // the pixels from..to-1
  bool operator==(const Span&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Span.
void PrintTo(const Span& span, std::ostream* out) { *out << "[" << span.from << ", " << span.to << ")"; }

// The runs of the highlight colour along the bar's middle row.
std::vector<Span> Blocks(win::HWND bar) {
  std::vector<Span> runs;
  const win::COLORREF highlight = win::GetSysColor(win::COLOR_HIGHLIGHT);
  for (int x = 0; x < kBarWidth; ++x) {
    if (win::query::ClientPixel(bar, x, kBarHeight / 2) != highlight) continue;
    // A highlighted pixel extends the last run when it touches it and opens a new one otherwise.
    // With pixels 2 to 9 lit, the run grows from {2, 2} to {2, 10}; the next lit pixel, 12,
    // differs from 10 and starts a second run. Blocks without a gap between them would therefore
    // count as one.
    if (runs.empty() || runs.back().to != x) runs.push_back({x, x});
    runs.back().to = x + 1;
  }
  return runs;
}

// On a system older than 3.95, where the bar is the program's: there is no other.
class ProgressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VARKSTONE_WINVER", "3.10", 1);
    // Every test registers "BarParent" anew and demands success, so the classes of the test before
    // must be gone by then.
    win::ResetWindowSystem();
    // RegisterProgressBarClass is given no instance, so the global is set before the call.
    InstanceHandle = win::ProgramInstance();
    ASSERT_NE(RegisterProgressBarClass(), 0);
    win::WNDCLASS parentClass;
    parentClass.lpfnWndProc = win::DefWindowProc;
    parentClass.hInstance = win::ProgramInstance();
    parentClass.lpszClassName = "BarParent";
    ASSERT_NE(win::RegisterClass(&parentClass), 0);
    parent = win::CreateWindow("BarParent", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                               win::ProgramInstance(), nullptr);
    ASSERT_NE(parent, nullptr);
    // For a child window the menu argument carries the control's identifier, here 70.
    bar = win::CreateWindow(kProgressBarClass, "", win::WS_CHILD | win::WS_VISIBLE, 10, 10, kBarWidth, kBarHeight,
                            parent, win::ControlIdAsMenu(70), win::ProgramInstance(), nullptr);
    ASSERT_NE(bar, nullptr);
    // The first painting is delivered here, so that a paint message seen later in a test comes
    // from what that test did.
    Repaint();
  }
  void TearDown() override {
    // GoogleTest runs this even when an ASSERT in SetUp stopped halfway, so it relies on neither
    // window having been created.
    win::ResetWindowSystem();
    ::unsetenv("VARKSTONE_WINVER");
  }

  // Whether the bar waits to be painted.
  bool PaintPending() {
    // The filter admits WM_PAINT for the bar alone, and PM_NOREMOVE leaves the message due, so
    // asking does not change the answer.
    win::MSG message;
    return win::PeekMessage(&message, bar, win::WM_PAINT, win::WM_PAINT, win::PM_NOREMOVE) != 0;
  }

  // Delivers whatever painting is due.
  void Repaint() {
    // WM_PAINT keeps coming until the window procedure validates its update region. The loop ends
    // because painting does so; a procedure that skipped it would keep the test here forever.
    win::MSG message;
    while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&message);
  }

  win::HWND parent = nullptr;
  win::HWND bar = nullptr;
};

struct BlockCase {
  int position;
  int blocks;
};

// WithParamInterface adds GetParam() to a fixture that already derives from Test; TestWithParam
// would bring in a second Test base.
class BlockCountTest : public ProgressBarTest, public ::testing::WithParamInterface<BlockCase> {};

// MulDiv(position, 200, 1000), rounded: 1 gives 0.2 blocks, 3 gives 0.6.
TEST_P(BlockCountTest, RoundsTheShareOfTheInnerWidth) {
  // Asked while the bar still stands at its starting position, so the count must follow from the
  // argument. The pixels are then compared with the same expectation.
  EXPECT_EQ(BlockCount(bar, GetParam().position), GetParam().blocks);
  win::SendMessage(bar, kSetPosition, static_cast<win::WPARAM>(GetParam().position), 0);
  Repaint();
  EXPECT_EQ(Blocks(bar).size(), static_cast<std::size_t>(GetParam().blocks));
}

INSTANTIATE_TEST_SUITE_P(Positions, BlockCountTest,
                         ::testing::Values(BlockCase{0, 0}, BlockCase{1, 0}, BlockCase{2, 0}, BlockCase{3, 1},
                                           BlockCase{50, 10}, BlockCase{74, 15}, BlockCase{100, 20}),
                         [](const auto& info) { return "position_" + std::to_string(info.param.position); });

TEST_F(ProgressBarTest, BlocksRunFromTheInnerLeftEdgeTenPixelsApart) {
  win::SendMessage(bar, kSetPosition, 100, 0);
  Repaint();
  const std::vector<Span> blocks = Blocks(bar);
  // An ASSERT, because the lines below index the vector and take its ends. Block i starts at 2 +
  // 10 * i and is 8 pixels wide, which puts the twentieth at 192.
  ASSERT_EQ(blocks.size(), 20u);
  EXPECT_EQ(blocks.front(), (Span{2, 10}));
  EXPECT_EQ(blocks[1], (Span{12, 20}));
  // The last block ends 2 pixels short of the inner right edge (202).
  EXPECT_EQ(blocks.back(), (Span{192, 200}));
  EXPECT_EQ(win::query::ClientPixel(bar, 0, 0), win::RGB(0, 0, 0)) << "the black frame";
  EXPECT_EQ(win::query::ClientPixel(bar, 1, 1), win::GetSysColor(win::COLOR_WINDOW)) << "a ring of background";
}

TEST_F(ProgressBarTest, RepaintsOnlyWhenTheNumberOfBlocksChanges) {
  win::SendMessage(bar, kSetPosition, 50, 0);
  EXPECT_TRUE(PaintPending());
  Repaint();
  win::SendMessage(bar, kSetPosition, 50, 0);
  EXPECT_FALSE(PaintPending()) << "the same position again";
  win::SendMessage(bar, kSetPosition, 52, 0);
  EXPECT_FALSE(PaintPending()) << "52 still fills 10 blocks";
  // The position is stored in the window's extra word even when no repaint follows. Otherwise the
  // next comparison would start from an outdated position.
  EXPECT_EQ(win::GetWindowWord(bar, 0), 52);
  // 53 gives 10.6 blocks and rounds to 11, whereas 52 gave 10.4 and stayed at 10.
  win::SendMessage(bar, kSetPosition, 53, 0);
  EXPECT_TRUE(PaintPending()) << "53 fills 11";
}

TEST_F(ProgressBarTest, OtherMessagesDoNotMoveTheBar) {
  win::SendMessage(bar, kSetPosition, 30, 0);
  Repaint();
  // If either message were taken for a position, 90 would show as 18 blocks instead of 6.
  win::SendMessage(bar, 0x0401, 90, 0);
  win::SendMessage(bar, 0x0403, 90, 0);
  EXPECT_EQ(win::GetWindowWord(bar, 0), 30);
  EXPECT_FALSE(PaintPending());
  EXPECT_EQ(Blocks(bar).size(), 6u);
}

}  // namespace

// Centring a window on the screen, also one that is larger than the screen.
#include <gtest/gtest.h>

#include "platform/kernel/module.h"
#include "platform/user/message_queue.h"
#include "platform/user/reset.h"
#include "platform/user/styles.h"
#include "platform/user/window.h"
#include "shell/main_dialog.h"
#include "tests/support/person_driver.h"
#include "tests/support/scratch.h"

namespace {

// Centres one window per case on a simulated screen and checks where its frame lands. Each case
// gives the screen and window sizes with the expected corner; the test registers a class, sets the
// screen size through a PersonDriver without steps, creates the window off centre and calls
// CentreWindow. The window system is reset around each case, as they all register the same class
// name.
struct CentreCase {
  const char* what;
  int screenWidth, screenHeight;
  int width, height;
  int left, top;  // where the window's frame lands
};

void PrintTo(const CentreCase& c, std::ostream* out) { *out << c.what; }

class CentreWindowTest : public ::testing::TestWithParam<CentreCase> {
 protected:
  void SetUp() override { win::ResetWindowSystem(); }
  void TearDown() override { win::ResetWindowSystem(); }
};

TEST_P(CentreWindowTest, PutsTheMiddleOfTheWindowOnTheMiddleOfTheScreen) {
  const CentreCase& c = GetParam();
  win::WNDCLASS windowClass;
  windowClass.lpfnWndProc = win::DefWindowProc;
  windowClass.hInstance = win::ProgramInstance();
  windowClass.lpszClassName = "CentreTest";
  ASSERT_NE(win::RegisterClass(&windowClass), 0);
  const PersonDriver screen({}, {c.screenWidth, c.screenHeight});
  // No case expects left 3 or top 5, so a CentreWindow that moved nothing would fail every one.
  const win::HWND window = win::CreateWindow("CentreTest", "", win::WS_POPUP | win::WS_CAPTION, 3, 5, c.width,
                                             c.height, nullptr, nullptr, win::ProgramInstance(), nullptr);
  ASSERT_NE(window, nullptr);

  CentreWindow(window);
  win::RECT rect;
  win::GetWindowRect(window, &rect);
  EXPECT_EQ(rect.left, c.left);
  EXPECT_EQ(rect.top, c.top);
  EXPECT_EQ(rect.right - rect.left, c.width) << "the size stays";
  EXPECT_EQ(rect.bottom - rect.top, c.height);
}

// Each corner is half of screen minus window: (640 - 300) / 2 = 170 and (480 - 200) / 2 = 140. For
// width 643 the difference is -3, which the shift turns into -2 where a division would give -1; 25
// - 10 = 15 gives 7.
INSTANTIATE_TEST_SUITE_P(
    Windows, CentreWindowTest,
    ::testing::Values(CentreCase{"smaller than the screen", 640, 480, 300, 200, 170, 140},
                      CentreCase{"as large as the screen", 640, 480, 640, 480, 0, 0},
                      CentreCase{"wider and taller than the screen", 640, 480, 800, 600, -80, -60},
                      // An odd difference is halved by an arithmetic shift: towards minus infinity.
                      CentreCase{"one pixel too wide", 640, 480, 641, 481, -1, -1},
                      CentreCase{"three pixels too wide", 640, 480, 643, 200, -2, 140},
                      CentreCase{"an odd difference on a small screen", 81, 25, 40, 10, 20, 7}),
    [](const auto& info) { return CaseName(info.param.what); });

}  // namespace

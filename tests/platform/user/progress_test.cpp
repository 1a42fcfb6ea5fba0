// Progress bars: the system's own only from version 3.95, and a class the program registers in its place.
#include <cstdlib>
#include <string>

#include "platform/gdi/brushes.h"
#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;
using win::DialogItemTemplate;

// 102 dialog units: 204 pixels, so the blocks have an inner width of 200.
constexpr DialogItemTemplate kBarItems[] = {
    {.id = 70, .className = "msctls_progress", .x = 4, .y = 4, .cx = 102, .cy = 12, .style = kChild},
};

const win::DialogTemplate kBarDialog = MakeTemplate(100, kBarItems, std::size(kBarItems));

// Sets VARKSTONE_WINVER for one test and starts the window system anew under it.
class VersionSetting {
 public:
  // The variable is set before the reset, so the window system starts under the new version. The
  // reset also means that classes and drivers for the test belong after this object.
  explicit VersionSetting(const char* version) {
    const char* old = std::getenv("VARKSTONE_WINVER");
    hadOld_ = old != nullptr;
    // Copied, because the pointer from getenv may no longer be valid after setenv.
    if (hadOld_) old_ = old;
    setenv("VARKSTONE_WINVER", version, 1);
    win::ResetWindowSystem();
  }
  // hadOld_ tells a variable that was unset from one that was set to an empty string, so either
  // state is restored exactly. The last reset makes later tests start under the restored value.
  ~VersionSetting() {
    if (hadOld_) {
      setenv("VARKSTONE_WINVER", old_.c_str(), 1);
    } else {
      unsetenv("VARKSTONE_WINVER");
    }
    win::ResetWindowSystem();
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

// Looks the bar up afresh on each call, so it is meant for driver steps, while the bar's dialog is
// the active window.
win::HWND ActiveBar() { return win::GetDlgItem(win::query::ActiveWindow(), 70); }

// The blocks along the middle row of a bar: where each run of the highlight colour starts and ends.
struct Span {
  // Half-open: {2, 10} covers the eight pixels 2 to 9.
  int from, to;
  bool operator==(const Span&) const = default;
};
std::vector<Span> HighlightRuns(win::HWND bar) {
  std::vector<Span> runs;
  win::RECT client;
  win::GetClientRect(bar, &client);
  const win::COLORREF highlight = win::GetSysColor(win::COLOR_HIGHLIGHT);
  for (int x = 0; x < client.right; ++x) {
    if (win::query::ClientPixel(bar, x, client.bottom / 2) != highlight) continue;
    // A run continues only if it ended exactly at x. With blocks at 2 to 9 and 12 to 19, pixel 12
    // finds the last run ending at 10 and opens a second one.
    if (runs.empty() || runs.back().to != x) runs.push_back({x, x});
    runs.back().to = x + 1;
  }
  return runs;
}

struct VersionCase {
  const char* version;
  bool systemBar;
};

class SystemProgressBarTest : public ScriptedTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SystemProgressBarTest, ExistsFromVersion395On) {
  VersionSetting setting(GetParam().version);
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) win::EndDialog(dialog, 1);
    return 0;
  };
  // Ending in WM_INITDIALOG gives 1 without any driver. Without a class for the bar the dialog
  // cannot be created, and the call gives -1.
  EXPECT_EQ(RunDialog(kBarDialog), GetParam().systemBar ? 1 : -1);
}

// 3.94 and 3.95 lie on either side of the boundary; 4.0 shows that a higher major number suffices
// although its minor number is smaller.
INSTANTIATE_TEST_SUITE_P(Versions, SystemProgressBarTest,
                         ::testing::Values(VersionCase{"3.95", true}, VersionCase{"4.0", true},
                                           VersionCase{"3.94", false}, VersionCase{"3.10", false},
                                           VersionCase{"3.1", false}));

class ProgressBarTest : public ScriptedTest {};

TEST_F(ProgressBarTest, TheSystemBarDrawsOneBlockForEveryTenthOfItsInnerWidthInPercent) {
  std::vector<Span> half, full;
  win::LRESULT previous = -1, clamped = -1;
  // Each act reads what the one before it caused: WM_PAINT comes only when the queue has nothing
  // more urgent, so the pixels are not read in the act that sets the position.
  PersonDriver driver(PersonDriver::Acts({
      [&] { previous = win::SendMessage(ActiveBar(), win::PBM_SETPOS, 50, 0); },
      [&] {
        half = HighlightRuns(ActiveBar());
        // The message returns the position before it, so this variable receives 50. That 150 was
        // limited to 100 shows in the next act, as 20 blocks.
        clamped = win::SendMessage(ActiveBar(), win::PBM_SETPOS, 150, 0);
      },
      [&] {
        full = HighlightRuns(ActiveBar());
        Press(win::driver::Key::Escape);
      },
  }));
  EXPECT_EQ(RunDialog(kBarDialog), win::IDCANCEL);
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(clamped, 50);
  // 50 percent of the inner 200 pixels is 100 pixels, at 10 for each block and its gap.
  ASSERT_EQ(half.size(), 10u);
  EXPECT_EQ(half.front(), (Span{2, 10}));
  EXPECT_EQ(half[1], (Span{12, 20}));
  ASSERT_EQ(full.size(), 20u);
  // The last block ends 2 pixels short of the inner right edge (202).
  EXPECT_EQ(full.back(), (Span{192, 200}));
}

// A bar class of the program's own, as a program brings one to a system without it:
// the position in window word 0, painted with a black frame and blocks of a solid
// brush of the highlight colour, repainted only when the number of blocks changes.
struct OwnBar {
  static int& Paints() {
    static int paints = 0;
    return paints;
  }
  static int Blocks(win::HWND bar, int position) {
    win::RECT inner;
    win::GetClientRect(bar, &inner);
    win::InflateRect(&inner, -2, -2);
    // Percent of the width divided by 10 pixels a block, in one step: position 50 gives 50 * 200 /
    // 1000 = 10. MulDiv rounds to the nearest whole number instead of cutting off.
    return win::MulDiv(position, inner.right - inner.left, 1000);
  }
  static void Paint(win::HWND bar, win::HDC context) {
    win::RECT rect;
    win::GetClientRect(bar, &rect);
    win::FrameRect(context, &rect, win::GetStockObject(win::BLACK_BRUSH));
    win::InflateRect(&rect, -2, -2);
    // Made anew for each paint and deleted at the end, which the test checks by counting live
    // brushes. The stock brush used for the frame belongs to the system and is not deleted.
    const win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
    // The rectangle is reused as a cursor: each block is 8 pixels wide and the next starts 10
    // further on, so the first two cover 2 to 10 and 12 to 20.
    for (int block = Blocks(bar, win::GetWindowWord(bar, 0)); block > 0; --block) {
      const int left = rect.left;
      rect.right = left + 8;
      win::FillRect(context, &rect, brush);
      rect.left = left + 10;
    }
    win::DeleteObject(brush);
  }
  static win::LRESULT Proc(win::HWND bar, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_PAINT) {
      ++Paints();
      win::PAINTSTRUCT paint;
      // BeginPaint also validates the window; without it WM_PAINT would keep coming back.
      Paint(bar, win::BeginPaint(bar, &paint));
      win::EndPaint(bar, &paint);
      return 0;
    }
    if (message == win::PBM_SETPOS) {
      const int blocks = Blocks(bar, static_cast<int>(wParam));
      const int old = win::SetWindowWord(bar, 0, static_cast<win::WORD>(wParam));
      // Compares blocks, not positions: from 1 to 3 the count goes from 0 to 1 and the bar is
      // repainted, while 3 after 3 changes nothing. The last argument asks for the background to
      // be erased, so blocks disappear when the position falls.
      if (Blocks(bar, old) != blocks) win::InvalidateRect(bar, nullptr, 1);
      return 0;
    }
    return win::DefWindowProc(bar, message, wParam, lParam);
  }
  static win::ATOM Register() {
    win::WNDCLASS barClass;
    barClass.lpfnWndProc = Proc;
    // Room for the one 16-bit word at offset 0 that holds the position.
    barClass.cbWndExtra = 2;
    barClass.hInstance = win::ProgramInstance();
    barClass.hbrBackground = reinterpret_cast<win::HBRUSH>(win::COLOR_WINDOW + 1);
    // The same name as in kBarItems, so the dialog template finds this class without being
    // changed.
    barClass.lpszClassName = "msctls_progress";
    return win::RegisterClass(&barClass);
  }
};

TEST_F(ProgressBarTest, AClassOfTheProgramsOwnPaintsThroughGdiOnItsSurface) {
  VersionSetting setting("3.10");
  ASSERT_NE(OwnBar::Register(), 0);
  OwnBar::Paints() = 0;
  // Taken before the dialog runs, so a brush left over from any paint shows as a difference at the
  // end.
  const int brushes = win::gdi::LiveBrushes();
  std::vector<Span> atStart, atOne, atThree;
  int paintsAtThree = 0;
  win::COLORREF frame = 0, background = 0;
  PersonDriver driver(PersonDriver::Acts({
      [&] {
        atStart = HighlightRuns(ActiveBar());
        EXPECT_EQ(win::GetWindowWord(ActiveBar(), 0), 0);
        win::SendMessage(ActiveBar(), 0x0402, 1, 0);
      },
      [&] {
        atOne = HighlightRuns(ActiveBar());
        win::SendMessage(ActiveBar(), 0x0402, 3, 0);
      },
      [&] {
        atThree = HighlightRuns(ActiveBar());
        paintsAtThree = OwnBar::Paints();
        frame = win::query::ClientPixel(ActiveBar(), 0, 0);
        // Pixel 1, 1 lies between the one-pixel frame and the blocks, which start at 2, so it
        // shows the erased background.
        background = win::query::ClientPixel(ActiveBar(), 1, 1);
        // The same position again changes no block: nothing is repainted.
        win::SendMessage(ActiveBar(), 0x0402, 3, 0);
      },
      [&] {
        EXPECT_EQ(OwnBar::Paints(), paintsAtThree);
        Press(win::driver::Key::Escape);
      },
  }));
  EXPECT_EQ(RunDialog(kBarDialog), win::IDCANCEL);
  EXPECT_TRUE(atStart.empty());
  EXPECT_TRUE(atOne.empty());  // MulDiv(1, 200, 1000) = 0
  EXPECT_EQ(atThree, (std::vector<Span>{{2, 10}}));  // 600 / 1000 rounds to 1
  EXPECT_EQ(frame, win::RGB(0, 0, 0));
  EXPECT_EQ(background, win::GetSysColor(win::COLOR_WINDOW));
  EXPECT_EQ(win::gdi::LiveBrushes(), brushes);
  EXPECT_EQ(OwnBar::Paints(), paintsAtThree);
}

TEST_F(ProgressBarTest, WithoutABackgroundBrushTheBackgroundIsLeftForThePainterToErase) {
  static int erasedBy = -1;
  // -1 means that no paint has happened, which keeps a missing WM_PAINT apart from fErase being 0.
  erasedBy = -1;
  win::WNDCLASS bare;
  // WM_ERASEBKGND goes to DefWindowProc, which has no class brush to erase with and reports that
  // it did not; BeginPaint passes this on in fErase.
  bare.lpfnWndProc = [](win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    if (message != win::WM_PAINT) return win::DefWindowProc(window, message, wParam, lParam);
    win::PAINTSTRUCT paint;
    win::BeginPaint(window, &paint);
    erasedBy = paint.fErase;
    win::EndPaint(window, &paint);
    return 0;
  };
  bare.lpszClassName = "bare";
  ASSERT_NE(win::RegisterClass(&bare), 0);
  const win::HWND window =
      win::CreateWindow("bare", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  // Draining the queue is what delivers WM_PAINT, since no modal loop runs in this test.
  win::MSG message;
  while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE) != 0) win::DispatchMessage(&message);
  EXPECT_EQ(erasedBy, 1);
  win::DestroyWindow(window);
}

}  // namespace

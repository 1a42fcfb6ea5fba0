// The program's own progress bar class.
#include "shell/progress_bar.h"

#include "shell/progress.h"
#include "platform/gdi/brushes.h"
#include "platform/gdi/mul_div.h"
#include "platform/gdi/rectangles.h"
#include "platform/gdi/system_colours.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "shell/shell_state.h"

namespace {

// Draws a bar of separate blocks from a per cent kept in the window's own extra word. PBM_SETPOS
// stores the new position and invalidates the window, and WM_PAINT later reads the word back and
// draws. Both paths take their number of blocks from BlockCount, so a repaint is requested just
// when that number differs.
constexpr int kPositionWord = 0;
constexpr int kBlockWidth = 8;
constexpr int kBlockPitch = 10;  // 8 pixels of block, 2 of gap
constexpr int kInset = 2;        // the black frame, then a pixel of background

win::RECT InnerRect(win::HWND bar) {
  win::RECT rect;
  win::GetClientRect(bar, &rect);
  win::InflateRect(&rect, -kInset, -kInset);
  return rect;
}

win::LRESULT ProgressBarProc(win::HWND bar, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_PAINT: {
      win::PAINTSTRUCT paint;
      const win::HDC context = win::BeginPaint(bar, &paint);
      PaintProgressBar(bar, context);
      win::EndPaint(bar, &paint);
      return 0;
    }
    case win::PBM_SETPOS:
      SetProgressPosition(bar, static_cast<int>(wParam));
      return 0;
    default:
      return win::DefWindowProc(bar, message, wParam, lParam);
  }
}

}  // namespace

win::ATOM RegisterProgressBarClass() {
  win::WNDCLASS barClass;
  barClass.style = 0;
  barClass.lpfnWndProc = ProgressBarProc;
  // Two extra bytes per window hold the position word at offset 0; without them SetWindowWord and
  // GetWindowWord would have no room for it.
  barClass.cbWndExtra = 2;
  barClass.hInstance = InstanceHandle;
  // A class background given as a system colour is the colour's index plus one.
  barClass.hbrBackground = reinterpret_cast<win::HBRUSH>(static_cast<std::uintptr_t>(win::COLOR_WINDOW + 1));
  barClass.lpszClassName = kProgressBarClass;
  return win::RegisterClass(&barClass);
}

int BlockCount(win::HWND bar, int position) {
  const win::RECT inner = InnerRect(bar);
  // The divisor is 100 per cent times the 10-pixel pitch. MulDiv rounds to the nearest whole
  // number: with an inner width of 200, position 52 gives 10.4 and so 10 blocks, while 53 gives
  // 10.6 and so 11.
  return win::MulDiv(position, inner.right - inner.left, 1000);
}

void SetProgressPosition(win::HWND bar, int position) {
  const int blocks = BlockCount(bar, position);
  // SetWindowWord returns the previous position, which lets the old and new counts be compared
  // after the new one is stored.
  const int old = win::SetWindowWord(bar, kPositionWord, static_cast<win::WORD>(position));
  // The last argument has the background erased, so blocks disappear when the position goes back.
  if (BlockCount(bar, old) != blocks) win::InvalidateRect(bar, nullptr, 1);
}

void PaintProgressBar(win::HWND bar, win::HDC context) {
  win::RECT rect;
  win::GetClientRect(bar, &rect);
  win::FrameRect(context, &rect, static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH)));
  win::InflateRect(&rect, -kInset, -kInset);
  const int blocks = BlockCount(bar, win::GetWindowWord(bar, kPositionWord));
  const win::HBRUSH highlight = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
  for (int block = 0; block < blocks; ++block) {
    const int left = rect.left;
    // Just the left and right edges move in this loop; top and bottom stay as the inset left them.
    // From a left edge of 2, the blocks span 2 to 10, then 12 to 20.
    rect.right = left + kBlockWidth;
    win::FillRect(context, &rect, highlight);
    rect.left = left + kBlockPitch;
  }
  // The brush is created anew for each painting and must be deleted here; the stock black brush
  // needs no such release.
  win::DeleteObject(highlight);
}

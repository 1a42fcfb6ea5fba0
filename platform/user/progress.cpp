// The system's progress bar, class "msctls_progress": a row of blocks for a position from 0 to 100.
//
// It looks as the program's own bar for older systems does: a one-pixel frame, a
// pixel of background, then blocks 8 pixels wide and 10 apart in the highlight
// colour, as many as MulDiv(position, inner width, 1000).
#include <algorithm>

#include "platform/gdi/mul_div.h"
#include "platform/gdi/rectangles.h"
#include "platform/gdi/system_colours.h"
#include "platform/user/internal/builtin_procedures.h"
#include "platform/user/internal/changes.h"
#include "platform/user/internal/control_paint.h"
#include "platform/user/internal/control_views.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_object.h"

namespace win::user {
namespace {

// Keeps one position per bar and turns it into a count of blocks, so the picture is computed
// afresh from the position at each painting. WM_CREATE attaches the state to the window record,
// PBM_SETPOS changes it and WM_PAINT draws from it. Setting and painting share one calculation of
// the count, which is how a new position that would look the same is kept from causing a repaint.
constexpr int kBlockWidth = 8;
// The 1000 in Blocks is 100 positions times this pitch, so the two must change together. At
// position 50 an inner width of 200 gives 50 * 200 / 1000 = 10 blocks, which span half of it.
constexpr int kBlockPitch = 10;

struct ProgressState : Extension {
  int position = 0;
};

// The cast is valid only because the class's procedure is compared first. The result is also null
// for a bar whose WM_CREATE has not yet stored a state.
ProgressState* StateOf(HWND bar) {
  Window* record = Find(bar);
  if (record == nullptr || record->windowClass->procedure != ProgressProc) return nullptr;
  return static_cast<ProgressState*>(record->control.get());
}

RECT Inner(HWND bar) {
  RECT inner;
  GetClientRect(bar, &inner);
  InflateRect(&inner, -2, -2);
  return inner;
}

int Blocks(HWND bar, int position) {
  const RECT inner = Inner(bar);
  // A bar narrower than 4 pixels has a negative inner width; the lower bound turns that into no
  // blocks.
  return std::max(MulDiv(position, inner.right - inner.left, 1000), 0);
}

LRESULT SetPosition(HWND bar, WPARAM wanted) {
  ProgressState* state = StateOf(bar);
  if (state == nullptr) return 0;
  const int previous = state->position;
  // Only the low 16 bits count, and they are unsigned: -1 arrives as 65535 and becomes 100.
  state->position = static_cast<int>(std::min<WPARAM>(wanted & 0xFFFF, 100));
  // Erasing matters when the position falls, since Paint draws blocks but never removes any.
  if (Blocks(bar, previous) != Blocks(bar, state->position)) InvalidateRect(bar, nullptr, 1);
  Changed(bar);
  return previous;
}

void Paint(HWND bar) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(bar, &paint);
  const ProgressState* state = StateOf(bar);
  RECT client;
  GetClientRect(bar, &client);
  OutlineSystemColour(context, client, COLOR_BTNSHADOW);
  RECT block = Inner(bar);
  const int blocks = Blocks(bar, state != nullptr ? state->position : 0);
  for (int i = 0; i < blocks; ++i) {
    const int left = block.left;
    block.right = left + kBlockWidth;
    FillSystemColour(context, block, COLOR_HIGHLIGHT);
    block.left = left + kBlockPitch;
  }
  EndPaint(bar, &paint);
}

}  // namespace

LRESULT ProgressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (Window* record = Find(bar)) record->control = std::make_unique<ProgressState>();
      return 0;
    case PBM_SETPOS: return SetPosition(bar, wParam);
    case WM_PAINT: Paint(bar); return 0;
    default: return DefWindowProc(bar, message, wParam, lParam);
  }
}

// On failure position is left as the caller set it.
bool ReadProgress(HWND bar, int& position) {
  const ProgressState* state = StateOf(bar);
  if (state == nullptr) return false;
  position = state->position;
  return true;
}

}  // namespace win::user

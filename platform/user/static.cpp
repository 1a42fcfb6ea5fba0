// The static class: labels, and icons drawn from the program's resources or the message box signs.
#include <algorithm>
#include <array>

#include "platform/gdi/device_context.h"
#include "platform/gdi/system_colours.h"
#include "platform/user/internal/builtin_procedures.h"
#include "platform/gdi/text.h"
#include "platform/user/internal/changes.h"
#include "platform/user/internal/control_paint.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/messages.h"
#include "platform/user/message_queue.h"
#include "platform/user/paint.h"
#include "platform/user/internal/static_control.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_object.h"
#include "resources/icon.h"

namespace win::user {
namespace {

constexpr int kIconSize = 32;

struct StaticState : Extension {
  unsigned icon = 0;
};

StaticState* StateOf(HWND control) {
  Window* record = Find(control);
  if (record == nullptr || record->windowClass->procedure != StaticProc) return nullptr;
  return static_cast<StaticState*>(record->control.get());
}

void FillPixel(HDC context, int x, int y, COLORREF colour) { gdi::FillLogical(context, {x, y, x + 1, y + 1}, colour); }

void DrawResourceIcon(HDC context, const resources::IconImage& icon) {
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x) {
      const int at = y * icon.width + x;
      if (icon.mask != nullptr && icon.mask[at] != 0) continue;
      const std::uint32_t rgb = icon.palette[icon.pixels[at] & 0x0F];
      FillPixel(context, x, y, RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb)));
    }
  }
}

// The signs are plain shapes: a blue disc with a white mark for a question (a question
// mark) or information (a dot over a bar), a yellow triangle with a black bar over a
// dot for an exclamation.
bool InDisc(int x, int y) {
  const int dx = 2 * x - (kIconSize - 1);
  const int dy = 2 * y - (kIconSize - 1);
  return dx * dx + dy * dy <= (kIconSize - 2) * (kIconSize - 2);
}

bool InTriangle(int x, int y) {
  const int halfWidth = y / 2;
  return y >= 2 && y < kIconSize - 1 && x >= kIconSize / 2 - halfWidth - 1 && x <= kIconSize / 2 + halfWidth;
}

// The question mark, one letter per pixel ('#' the mark), centred on the disc.
constexpr std::array<const char*, 16> kQuestionMark = {
    "...######...",
    "..########..",
    ".####..####.",
    ".###....###.",
    ".###....###.",
    "........###.",
    ".......####.",
    "......####..",
    ".....####...",
    ".....###....",
    ".....###....",
    "............",
    "............",
    ".....###....",
    ".....###....",
    ".....###....",
};
constexpr int kQuestionMarkWidth = 12;

bool InQuestionMark(int x, int y) {
  const int column = x - (kIconSize - kQuestionMarkWidth) / 2;
  const int row = y - (kIconSize - static_cast<int>(kQuestionMark.size())) / 2;
  if (column < 0 || column >= kQuestionMarkWidth || row < 0 || row >= static_cast<int>(kQuestionMark.size())) {
    return false;
  }
  return kQuestionMark[static_cast<std::size_t>(row)][column] == '#';
}

bool InMark(unsigned sign, int x, int y) {
  const bool centreColumns = x >= 14 && x < 18;
  if (sign == kQuestionSign) return InQuestionMark(x, y);
  if (sign == kInformationSign) return centreColumns && ((y >= 6 && y < 10) || (y >= 12 && y < 26));
  return centreColumns && ((y >= 10 && y < 22) || (y >= 24 && y < 28));
}

void DrawSign(HDC context, unsigned sign) {
  const bool triangle = sign == kExclamationSign;
  const COLORREF body = triangle ? RGB(255, 255, 0) : RGB(0, 0, 255);
  const COLORREF mark = triangle ? RGB(0, 0, 0) : RGB(255, 255, 255);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      if (!(triangle ? InTriangle(x, y) : InDisc(x, y))) continue;
      FillPixel(context, x, y, InMark(sign, x, y) ? mark : body);
    }
  }
}

void DrawIcon(HDC context, unsigned icon) {
  if (icon == kQuestionSign || icon == kExclamationSign || icon == kInformationSign) {
    DrawSign(context, icon);
  } else if (const resources::IconImage* image = resources::FindIcon(icon)) {
    DrawResourceIcon(context, *image);
  }
}

// Whether the text marks a mnemonic: a single & before a character.
bool MarksMnemonic(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return true;
    ++i;
  }
  return false;
}

// How far a one-line label with a mnemonic is drawn above its top. The underline lies
// a pixel below the baseline, and a label one line high in dialog units ("Password:",
// 7 units) can end above it in the dialog font; it is drawn that much higher, into the
// blank the font keeps above its capitals, but never more than kMostLift.
constexpr int kMostLift = 2;

int LiftForUnderline(const Window& record, bool prefixes) {
  const RECT client = ClientArea(record);
  if (!prefixes || !gdi::TrueTypeFontInUse() || !MarksMnemonic(record.text)) return 0;
  if (gdi::WrapToWidth(record.text, Width(client), true).size() != 1) return 0;
  const int needed = gdi::DialogFontMetrics().ascent + 2;
  return std::clamp(needed - Height(client), 0, kMostLift);
}

// A label's text, cut into lines at blanks to fit, in grey when disabled.
void DrawLabel(HDC context, const Window& record) {
  UINT format = DT_WORDBREAK | DT_EXPANDTABS;
  if ((record.style & SS_TYPEMASK) == SS_CENTER) format |= DT_CENTER;
  if ((record.style & SS_TYPEMASK) == SS_RIGHT) format |= DT_RIGHT;
  const bool prefixes = (record.style & SS_NOPREFIX) == 0;
  if (!prefixes) format |= DT_NOPREFIX;
  const RECT client = ClientArea(record);
  const int lift = LiftForUnderline(record, prefixes);
  WriteText(context, record.text, {0, -lift, Width(client), Height(client)}, format,
            record.Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
}

void Paint(HWND control) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(control, &paint);
  const Window* record = Find(control);
  const StaticState* state = StateOf(control);
  if (record != nullptr && state != nullptr) {
    if ((record->style & SS_TYPEMASK) == SS_ICON) {
      DrawIcon(context, state->icon);
    } else {
      DrawLabel(context, *record);
    }
  }
  EndPaint(control, &paint);
}

}  // namespace

void AssignIcon(HWND control, unsigned iconResource) {
  StaticState* state = StateOf(control);
  if (state == nullptr) return;
  state->icon = iconResource;
  // An icon control takes the icon's size, whatever size it was made with.
  SetWindowPos(control, nullptr, 0, 0, kIconSize, kIconSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(control, nullptr, 1);
}

unsigned AssignedIcon(HWND control) {
  const StaticState* state = StateOf(control);
  return state != nullptr ? state->icon : 0;
}

LRESULT StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (Window* record = Find(control)) record->control = std::make_unique<StaticState>();
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProc(control, message, wParam, lParam);
      InvalidateRect(control, nullptr, 1);
      return result;
    }
    case WM_ENABLE: InvalidateRect(control, nullptr, 1); return 0;
    case WM_PAINT: Paint(control); return 0;
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

}  // namespace win::user

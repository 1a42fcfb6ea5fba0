// The edit class: a single line of text with caret and selection, scrolled sideways to keep the caret in view.
//
// The text is the window text. The selection runs between the anchor and the caret;
// typing replaces it. Every change of the text, SetWindowText included, sends
// EN_CHANGE to the parent after the change is complete. A read-only edit takes the
// focus and moves its caret but does not change. Without ES_AUTOHSCROLL the text
// cannot grow past what the control shows.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"
#include "platform/kernel/secrets.h"
#include "platform/user/builtin_procedures.h"
#include "platform/user/changes.h"
#include "platform/user/control_notify.h"
#include "platform/user/control_paint.h"
#include "platform/user/control_views.h"
#include "platform/user/controls.h"
#include "platform/user/geometry.h"
#include "platform/user/input_queue.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/window_object.h"

namespace win::user {
namespace {

// The text starts this many pixels inside the client area.
constexpr int kMargin = 2;
// The system's default limit of an edit control's text.
constexpr std::size_t kTextLimit = 30000;
constexpr char kMaskCharacter = '*';

struct EditState : Extension {
  int caret = 0;
  int anchor = 0;
  int firstVisible = 0;
  bool focused = false;
};

struct Edit {
  Window* record = nullptr;
  EditState* state = nullptr;

  explicit operator bool() const { return record != nullptr && state != nullptr; }
  int Length() const { return static_cast<int>(record->text.size()); }
  int SelectionStart() const { return std::min(state->caret, state->anchor); }
  int SelectionEnd() const { return std::max(state->caret, state->anchor); }
  bool ReadOnly() const { return (record->style & ES_READONLY) != 0; }
  bool AutoScroll() const { return (record->style & ES_AUTOHSCROLL) != 0; }
};

Edit EditOf(HWND edit) {
  Window* record = Find(edit);
  if (record == nullptr || record->windowClass->procedure != EditProc) return {};
  return {record, static_cast<EditState*>(record->control.get())};
}

// The text as the control shows it: masked for a password.
std::string Shown(const Edit& e) {
  const bool masked = (e.record->style & ES_PASSWORD) != 0;
  return masked ? std::string(e.record->text.size(), kMaskCharacter) : e.record->text;
}

// The width in pixels that the text may take; the caret may stand at its right end.
int VisibleWidth(HWND edit) {
  RECT client;
  GetClientRect(edit, &client);
  return std::max(client.right - 2 * kMargin - 1, gdi::DialogFontMetrics().averageWidth);
}

// How many average characters the control shows (all of them, with the cell font).
int VisibleColumns(HWND edit) { return VisibleWidth(edit) / gdi::DialogFontMetrics().averageWidth; }

// The width of the shown characters from first up to end.
int WidthBetween(const std::string& shown, int first, int end) {
  if (end <= first) return 0;
  return gdi::TextWidth(std::string_view(shown).substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
}

void ScrollToCaret(HWND edit, Edit e) {
  const int width = VisibleWidth(edit);
  const std::string shown = Shown(e);
  EditState& s = *e.state;
  if (s.caret < s.firstVisible) s.firstVisible = s.caret;
  while (s.firstVisible < s.caret && WidthBetween(shown, s.firstVisible, s.caret) > width) ++s.firstVisible;
}

void Redraw(HWND edit) {
  InvalidateRect(edit, nullptr, 1);
  Changed(edit);
}

void PlaceCaret(HWND edit, int caret, bool extend) {
  Edit e = EditOf(edit);
  if (!e) return;
  e.state->caret = std::clamp(caret, 0, e.Length());
  if (!extend) e.state->anchor = e.state->caret;
  ScrollToCaret(edit, e);
  Redraw(edit);
}

// Whether the text may become the edit's: within the limit, and without ES_AUTOHSCROLL
// within what the control shows.
bool Fits(HWND edit, const Edit& e, const std::string& text) {
  if (e.AutoScroll()) return text.size() <= kTextLimit;
  const bool masked = (e.record->style & ES_PASSWORD) != 0;
  return gdi::TextWidth(masked ? std::string(text.size(), kMaskCharacter) : text) <= VisibleWidth(edit);
}

// Makes text the edit's. The text an edit held may be a password, typed a character at
// a time: the old text is wiped where it lies before its storage is reused or freed,
// so that no prefix of a password stays behind in freed memory. (Every edit does it;
// it costs no more than the copy.)
void StoreText(const Edit& e, std::string_view text) {
  WipeSecret(e.record->text);
  e.record->text.assign(text);
}

// Replaces the selection with inserted; false (and no change) when the edit is
// read-only or the text would not fit.
bool ReplaceSelection(HWND edit, const std::string& inserted) {
  Edit e = EditOf(edit);
  if (!e || e.ReadOnly()) return false;
  const auto start = static_cast<std::size_t>(e.SelectionStart());
  const auto end = static_cast<std::size_t>(e.SelectionEnd());
  if (start == end && inserted.empty()) return false;
  // Built in storage of its final size, so that no partial copy is left in a freed one.
  const std::string& old = e.record->text;
  std::string text;
  text.reserve(old.size() - (end - start) + inserted.size());
  text.append(old, 0, start).append(inserted).append(old, end, std::string::npos);
  const bool fits = inserted.empty() || Fits(edit, e, text);
  if (fits) StoreText(e, text);
  WipeSecret(text);
  if (!fits) return false;
  e.state->caret = e.state->anchor = static_cast<int>(start + inserted.size());
  ScrollToCaret(edit, e);
  Redraw(edit);
  NotifyParent(edit, EN_CHANGE);
  return true;
}

void DeleteBeside(HWND edit, int direction) {
  Edit e = EditOf(edit);
  if (!e || e.ReadOnly()) return;
  if (e.SelectionStart() == e.SelectionEnd()) {
    const int other = e.state->caret + direction;
    if (other < 0 || other > e.Length()) return;
    e.state->anchor = other;
  }
  ReplaceSelection(edit, "");
}

void TypeCharacter(HWND edit, char typed) {
  if (typed == '\b') {
    DeleteBeside(edit, -1);
  } else if (static_cast<unsigned char>(typed) >= 0x20) {
    ReplaceSelection(edit, std::string(1, typed));
  }
}

// Arrows, Home and End move the caret; with Shift they stretch the selection, without
// it a selection collapses to the side the key points at.
void PressKey(HWND edit, WPARAM key) {
  Edit e = EditOf(edit);
  if (!e) return;
  const bool extend = ShiftDown();
  const bool selection = e.SelectionStart() != e.SelectionEnd();
  switch (key) {
    case VK_LEFT:
    case VK_UP: PlaceCaret(edit, selection && !extend ? e.SelectionStart() : e.state->caret - 1, extend); break;
    case VK_RIGHT:
    case VK_DOWN: PlaceCaret(edit, selection && !extend ? e.SelectionEnd() : e.state->caret + 1, extend); break;
    case VK_HOME: PlaceCaret(edit, 0, extend); break;
    case VK_END: PlaceCaret(edit, e.Length(), extend); break;
    case VK_DELETE: DeleteBeside(edit, +1); break;
    default: break;
  }
}

LRESULT SetText(HWND edit, const char* text) {
  Edit e = EditOf(edit);
  if (!e) return 0;
  StoreText(e, text != nullptr ? text : "");
  e.state->caret = e.state->anchor = e.state->firstVisible = 0;
  Redraw(edit);
  NotifyParent(edit, EN_CHANGE);
  return 1;
}

// EM_SETSEL: wParam nonzero keeps the view where it is; a start of 0xFFFF removes the
// selection, an end of 0xFFFF is the end of the text. The caret goes to the end.
LRESULT SetSelection(HWND edit, WPARAM keepView, LPARAM range) {
  Edit e = EditOf(edit);
  if (!e) return 0;
  const WORD start = LOWORD(static_cast<DWORD>(range));
  const WORD end = HIWORD(static_cast<DWORD>(range));
  if (start == 0xFFFF) {
    e.state->anchor = e.state->caret;
  } else {
    e.state->anchor = std::min<int>(start, e.Length());
    e.state->caret = end == 0xFFFF ? e.Length() : std::min<int>(end, e.Length());
  }
  if (keepView == 0) ScrollToCaret(edit, e);
  Redraw(edit);
  return 1;
}

LRESULT SetReadOnly(HWND edit, WPARAM readOnly) {
  Edit e = EditOf(edit);
  if (!e) return 0;
  if (readOnly != 0) {
    e.record->style |= ES_READONLY;
  } else {
    e.record->style &= ~ES_READONLY;
  }
  Redraw(edit);
  return 1;
}

void SetFocused(HWND edit, bool focused) {
  Edit e = EditOf(edit);
  if (!e) return;
  e.state->focused = focused;
  Redraw(edit);
}

void MouseDown(HWND edit, LPARAM where) {
  SetFocus(edit);
  Edit e = EditOf(edit);
  if (!e) return;
  const int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(where))) - kMargin;
  // The caret goes to the character boundary nearest the click.
  const std::string shown = Shown(e);
  int caret = e.state->firstVisible;
  while (caret < e.Length()) {
    const int half = gdi::TextWidth(shown.substr(static_cast<std::size_t>(caret), 1)) / 2;
    if (x < WidthBetween(shown, e.state->firstVisible, caret) + half) break;
    ++caret;
  }
  PlaceCaret(edit, caret, false);
}

// The shown characters from the first in view that fit, up to end.
int LastInView(const std::string& shown, int first, int width) {
  int last = first;
  while (last < static_cast<int>(shown.size()) && WidthBetween(shown, first, last + 1) <= width) ++last;
  return last;
}

// The one line of text in the middle of the control, in grey when disabled; with the
// focus, the selection in the highlight colours and the caret as a black bar.
void Paint(HWND edit) {
  PAINTSTRUCT paint;
  const HDC context = BeginPaint(edit, &paint);
  const Edit e = EditOf(edit);
  if (e) {
    RECT client;
    GetClientRect(edit, &client);
    const int lineHeight = LineHeight();
    const int top = (client.bottom - lineHeight) / 2;
    const std::string shown = Shown(e);
    const int first = e.state->firstVisible;
    const int last = LastInView(shown, first, VisibleWidth(edit));
    const auto xOf = [&](int index) { return kMargin + WidthBetween(shown, first, index); };
    const std::string inView = shown.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
    // A control greys by its own state: a dialog disabled under a modal one keeps its look.
    const bool enabled = e.record->Enabled();
    WriteText(context, inView, {kMargin, top, client.right, top + lineHeight}, DT_NOPREFIX | DT_SINGLELINE,
              enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const int from = std::max(e.SelectionStart(), first);
    const int to = std::min(e.SelectionEnd(), last);
    if (e.state->focused && to > from) {
      const RECT selected = {xOf(from), top, xOf(to), top + lineHeight};
      FillSystemColour(context, selected, COLOR_HIGHLIGHT);
      const std::string part = shown.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
      WriteText(context, part, selected, DT_NOPREFIX | DT_SINGLELINE, COLOR_HIGHLIGHTTEXT);
    }
    if (e.state->focused) {
      const int caretX = xOf(e.state->caret);
      FillSystemColour(context, {caretX, top, caretX + 1, top + lineHeight}, COLOR_WINDOWTEXT);
    }
  }
  EndPaint(edit, &paint);
}

}  // namespace

LRESULT EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (Window* record = Find(edit)) record->control = std::make_unique<EditState>();
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: return SetText(edit, reinterpret_cast<const char*>(lParam));
    case WM_CHAR: TypeCharacter(edit, static_cast<char>(wParam)); return 0;
    case WM_KEYDOWN: PressKey(edit, wParam); return 0;
    case EM_SETSEL: return SetSelection(edit, wParam, lParam);
    case EM_SETREADONLY: return SetReadOnly(edit, wParam);
    case WM_SETFOCUS: SetFocused(edit, true); return 0;
    case WM_KILLFOCUS: SetFocused(edit, false); return 0;
    case WM_LBUTTONDOWN: MouseDown(edit, lParam); return 0;
    case WM_ENABLE: Redraw(edit); return 0;
    case WM_PAINT: Paint(edit); return 0;
    default: return DefWindowProc(edit, message, wParam, lParam);
  }
}

bool ReadEdit(HWND edit, query::EditView& view) {
  const Edit e = EditOf(edit);
  if (!e) return false;
  view.shownText = Shown(e);
  view.caret = e.state->caret;
  view.selectionStart = e.SelectionStart();
  view.selectionEnd = e.SelectionEnd();
  view.firstVisible = e.state->firstVisible;
  view.visibleColumns = VisibleColumns(edit);
  view.readOnly = e.ReadOnly();
  return true;
}

}  // namespace win::user

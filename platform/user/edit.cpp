// The edit class: a single line of text with caret and selection, scrolled sideways to keep the caret in view.
//
// The text is the window text. The selection runs between the anchor and the caret;
// typing replaces it. Every change of the text, SetWindowText included, sends
// EN_CHANGE to the parent after the change is complete. A read-only edit takes the
// focus and moves its caret but does not change. Without ES_AUTOHSCROLL the text
// cannot grow past what the control shows.
//
// Texts are UTF-8 (platform/kernel/utf8.h): the caret, the selection and the first
// character in view are byte offsets that always stand on character boundaries, and
// every move, deletion and cut goes by whole characters. A typed character outside
// ASCII arrives as WM_CHAR messages of its bytes, one after the other; they are held
// until the character is complete and then inserted at once, so the text never holds
// part of a typed character and a limit never cuts one.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/utf8.h"
#include "platform/user/internal/builtin_procedures.h"
#include "platform/user/internal/changes.h"
#include "platform/user/internal/control_notify.h"
#include "platform/user/internal/control_paint.h"
#include "platform/user/internal/control_views.h"
#include "platform/user/controls.h"
#include "platform/user/internal/geometry.h"
#include "platform/user/internal/input_queue.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_object.h"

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
  // The bytes of a typed character that are in so far, and how many it takes.
  char pending[4] = {};
  std::size_t pendingCount = 0;
  std::size_t pendingLength = 0;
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

bool Masked(const Edit& e) { return (e.record->style & ES_PASSWORD) != 0; }

// Text as the control shows it: one mask character per character of a password.
std::string ShownOf(const Edit& e, std::string_view text) {
  return Masked(e) ? std::string(utf8::Count(text), kMaskCharacter) : std::string(text);
}

// The part of the edit's text from first up to end as it is shown.
std::string ShownPart(const Edit& e, int first, int end) {
  if (end <= first) return {};
  return ShownOf(e, std::string_view(e.record->text).substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
}

// Where an offset of the text falls in the shown text.
int ShownIndex(const Edit& e, int index) { return Masked(e) ? static_cast<int>(ShownPart(e, 0, index).size()) : index; }

// The boundaries beside a character boundary of the text.
int NextBoundary(const Edit& e, int at) { return static_cast<int>(utf8::Next(e.record->text, static_cast<std::size_t>(at))); }
int PreviousBoundary(const Edit& e, int at) {
  return static_cast<int>(utf8::Previous(e.record->text, static_cast<std::size_t>(at)));
}
int BoundaryAtOrBefore(const Edit& e, int at) {
  return static_cast<int>(utf8::Floor(e.record->text, static_cast<std::size_t>(std::clamp(at, 0, e.Length()))));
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
int WidthBetween(const Edit& e, int first, int end) { return gdi::TextWidth(ShownPart(e, first, end)); }

void ScrollToCaret(HWND edit, Edit e) {
  const int width = VisibleWidth(edit);
  EditState& s = *e.state;
  if (s.caret < s.firstVisible) s.firstVisible = s.caret;
  while (s.firstVisible < s.caret && WidthBetween(e, s.firstVisible, s.caret) > width) {
    s.firstVisible = NextBoundary(e, s.firstVisible);
  }
}

void Redraw(HWND edit) {
  InvalidateRect(edit, nullptr, 1);
  Changed(edit);
}

void PlaceCaret(HWND edit, int caret, bool extend) {
  Edit e = EditOf(edit);
  if (!e) return;
  e.state->caret = BoundaryAtOrBefore(e, caret);
  if (!extend) e.state->anchor = e.state->caret;
  ScrollToCaret(edit, e);
  Redraw(edit);
}

// Whether the text may become the edit's: within the limit, and without ES_AUTOHSCROLL
// within what the control shows.
bool Fits(HWND edit, const Edit& e, const std::string& text) {
  if (e.AutoScroll()) return text.size() <= kTextLimit;
  return gdi::TextWidth(ShownOf(e, text)) <= VisibleWidth(edit);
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
    const int caret = e.state->caret;
    if ((direction < 0 && caret == 0) || (direction > 0 && caret == e.Length())) return;
    e.state->anchor = direction < 0 ? PreviousBoundary(e, caret) : NextBoundary(e, caret);
  }
  ReplaceSelection(edit, "");
}

// Forgets the bytes of a character cut short by anything but its next byte.
void DropPending(EditState& state) {
  WipeSecret(state.pending);
  state.pendingCount = state.pendingLength = 0;
}

// Inserts the pending bytes as they are: a sequence that did not decode stays its
// bytes, each shown as a character of its own.
void InsertPending(HWND edit, EditState& state) {
  std::string bytes(state.pending, state.pendingCount);
  DropPending(state);
  ReplaceSelection(edit, bytes);
  WipeSecret(bytes);
}

// A typed byte 0x20 and above: ASCII, or one byte of a character outside it.
void TypeByte(HWND edit, EditState& state, unsigned char byte) {
  const bool continuation = (byte & 0xC0) == 0x80;
  if (state.pendingCount > 0 && !continuation) InsertPending(edit, state);
  if (state.pendingCount == 0) {
    state.pendingLength = utf8::SequenceLength(byte);
    if (state.pendingLength <= 1) {
      state.pendingLength = 0;
      ReplaceSelection(edit, std::string(1, static_cast<char>(byte)));
      return;
    }
  }
  state.pending[state.pendingCount++] = static_cast<char>(byte);
  if (state.pendingCount == state.pendingLength) InsertPending(edit, state);
}

void TypeCharacter(HWND edit, char typed) {
  Edit e = EditOf(edit);
  if (!e) return;
  const auto byte = static_cast<unsigned char>(typed);
  if (byte >= 0x20) {
    TypeByte(edit, *e.state, byte);
    return;
  }
  DropPending(*e.state);
  if (typed == '\b') DeleteBeside(edit, -1);
}

bool MovesOrDeletes(WPARAM key) {
  return key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == VK_HOME || key == VK_END ||
         key == VK_DELETE;
}

// Arrows, Home and End move the caret; with Shift they stretch the selection, without
// it a selection collapses to the side the key points at.
void PressKey(HWND edit, WPARAM key) {
  Edit e = EditOf(edit);
  if (!e) return;
  const bool extend = ShiftDown();
  const bool selection = e.SelectionStart() != e.SelectionEnd();
  // Every typed byte comes after a key down of its own, which must not end the character.
  if (MovesOrDeletes(key)) DropPending(*e.state);
  switch (key) {
    case VK_LEFT:
    case VK_UP:
      PlaceCaret(edit, selection && !extend ? e.SelectionStart() : PreviousBoundary(e, e.state->caret), extend);
      break;
    case VK_RIGHT:
    case VK_DOWN:
      PlaceCaret(edit, selection && !extend ? e.SelectionEnd() : NextBoundary(e, e.state->caret), extend);
      break;
    case VK_HOME: PlaceCaret(edit, 0, extend); break;
    case VK_END: PlaceCaret(edit, e.Length(), extend); break;
    case VK_DELETE: DeleteBeside(edit, +1); break;
    default: break;
  }
}

LRESULT SetText(HWND edit, const char* text) {
  Edit e = EditOf(edit);
  if (!e) return 0;
  DropPending(*e.state);
  StoreText(e, text != nullptr ? text : "");
  e.state->caret = e.state->anchor = e.state->firstVisible = 0;
  Redraw(edit);
  NotifyParent(edit, EN_CHANGE);
  return 1;
}

// EM_SETSEL: wParam nonzero keeps the view where it is; a start of 0xFFFF removes the
// selection, an end of 0xFFFF is the end of the text. The caret goes to the end. An
// offset inside a character stands for the start of that character.
LRESULT SetSelection(HWND edit, WPARAM keepView, LPARAM range) {
  Edit e = EditOf(edit);
  if (!e) return 0;
  const WORD start = LOWORD(static_cast<DWORD>(range));
  const WORD end = HIWORD(static_cast<DWORD>(range));
  if (start == 0xFFFF) {
    e.state->anchor = e.state->caret;
  } else {
    e.state->anchor = BoundaryAtOrBefore(e, start);
    e.state->caret = end == 0xFFFF ? e.Length() : BoundaryAtOrBefore(e, end);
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
  DropPending(*e.state);
  Redraw(edit);
}

void MouseDown(HWND edit, LPARAM where) {
  SetFocus(edit);
  Edit e = EditOf(edit);
  if (!e) return;
  const int x = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(where))) - kMargin;
  // The caret goes to the character boundary nearest the click.
  int caret = e.state->firstVisible;
  while (caret < e.Length()) {
    const int next = NextBoundary(e, caret);
    const int half = WidthBetween(e, caret, next) / 2;
    if (x < WidthBetween(e, e.state->firstVisible, caret) + half) break;
    caret = next;
  }
  PlaceCaret(edit, caret, false);
}

// The end of the characters from the first in view that fit in width.
int LastInView(const Edit& e, int first, int width) {
  int last = first;
  while (last < e.Length() && WidthBetween(e, first, NextBoundary(e, last)) <= width) last = NextBoundary(e, last);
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
    const int first = e.state->firstVisible;
    const int last = LastInView(e, first, VisibleWidth(edit));
    const auto xOf = [&](int index) { return kMargin + WidthBetween(e, first, index); };
    const std::string inView = ShownPart(e, first, last);
    // A control greys by its own state: a dialog disabled under a modal one keeps its look.
    const bool enabled = e.record->Enabled();
    WriteText(context, inView, {kMargin, top, client.right, top + lineHeight}, DT_NOPREFIX | DT_SINGLELINE,
              enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const int from = std::max(e.SelectionStart(), first);
    const int to = std::min(e.SelectionEnd(), last);
    if (e.state->focused && to > from) {
      const RECT selected = {xOf(from), top, xOf(to), top + lineHeight};
      FillSystemColour(context, selected, COLOR_HIGHLIGHT);
      const std::string part = ShownPart(e, from, to);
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
  view.shownText = ShownPart(e, 0, e.Length());
  view.caret = ShownIndex(e, e.state->caret);
  view.selectionStart = ShownIndex(e, e.SelectionStart());
  view.selectionEnd = ShownIndex(e, e.SelectionEnd());
  view.firstVisible = ShownIndex(e, e.state->firstVisible);
  view.visibleColumns = VisibleColumns(edit);
  view.readOnly = e.ReadOnly();
  return true;
}

}  // namespace win::user

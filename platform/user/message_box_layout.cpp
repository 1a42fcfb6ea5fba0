// Laying out a message box: the sign at the left, the text beside it, the buttons centred below.
//
// Everything is measured in dialog units, so an average character is 4 x 8 units. The
// text is cut into lines of at most kTextColumns characters (with the TrueType font,
// of at most the width of that many average characters, as the label will cut it).
#include "platform/user/internal/message_box_layout.h"

#include <algorithm>

#include "platform/gdi/text.h"
#include "platform/kernel/utf8.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/internal/static_control.h"
#include "platform/user/styles.h"
#include "platform/user/internal/text_layout.h"

namespace win::user {
namespace {

// Turns a message box's style and text into a dialog template ready to run. SpecFromStyle decodes
// the style into buttons and a sign, and LayOutMessageBox measures the text with MeasureText, then
// derives every position from that size. EscapeAnswer reads the same spec later, while the box is
// open. The returned template points into the caller's item vector, so the vector must stay alive
// and unchanged as long as the template is in use.
constexpr int kMargin = 8;
constexpr int kSignSize = 16;
constexpr int kCharacterWidth = 4;
constexpr int kLineHeight = 8;
constexpr int kTextColumns = 50;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 6;
constexpr int kMinimumWidth = 100;

constexpr DWORD kBoxStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE;

const char* ButtonText(int result) {
  switch (result) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDRETRY: return "&Retry";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

unsigned SignIcon(query::Sign sign) {
  switch (sign) {
    case query::Sign::Question: return kQuestionSign;
    case query::Sign::Exclamation: return kExclamationSign;
    case query::Sign::Information: return kInformationSign;
    case query::Sign::None: return 0;
  }
  return 0;
}

// The template fields are filled inside braces, where narrowing a non-constant int does not
// compile; constants such as kMargin need no cast. The range is not checked, so values must fit 16
// bits.
std::int16_t Units(int value) { return static_cast<std::int16_t>(value); }

// The text's size in dialog units: its widest line and its lines.
struct TextBlock {
  int width = 0;
  int height = 0;
};

TextBlock MeasureText(const char* text) {
  if (!gdi::TrueTypeFontInUse()) {
    const std::vector<std::string> lines = WrapText(text, kTextColumns);
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, utf8::Count(line));
    // At least one character is assumed, so an empty text still gets a label 4 units wide. "Save
    // changes?" has 13 characters on one line and measures 52 x 8.
    return {std::max(static_cast<int>(longest), 1) * kCharacterWidth, static_cast<int>(lines.size()) * kLineHeight};
  }
  const int average = gdi::DialogFontMetrics().averageWidth;
  const std::vector<std::string> lines = gdi::WrapToWidth(text, kTextColumns * average);
  // Widths here are in pixels and are converted to units on return. With an average width of 7 and
  // a widest line of 100 pixels, (400 + 6) / 7 gives 58 units; 57 would cover only 99.75 pixels.
  int widest = average;
  for (const std::string& line : lines) widest = std::max(widest, gdi::TextWidth(line));
  // Rounded up, so that the label is never narrower than its widest line.
  return {(widest * kCharacterWidth + average - 1) / average, static_cast<int>(lines.size()) * kLineHeight};
}

}  // namespace

bool KindFromStyle(UINT style, MessageBoxKind& kind) {
  switch (style & 0x000F) {
    case MB_OK: kind.buttons = {IDOK}; break;
    case MB_YESNO: kind.buttons = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: kind.buttons = {IDRETRY, IDCANCEL}; break;
    default: return false;
  }
  switch (style & 0x00F0) {
    case 0: kind.sign = query::Sign::None; break;
    case MB_ICONQUESTION: kind.sign = query::Sign::Question; break;
    case MB_ICONEXCLAMATION: kind.sign = query::Sign::Exclamation; break;
    case MB_ICONINFORMATION: kind.sign = query::Sign::Information; break;
    default: return false;
  }
  return (style & ~0x00FF) == 0;
}

int EscapeAnswer(const MessageBoxKind& kind) {
  for (int answer : {IDCANCEL, IDNO}) {
    if (std::find(kind.buttons.begin(), kind.buttons.end(), answer) != kind.buttons.end()) return answer;
  }
  return kind.buttons.size() == 1 && kind.buttons[0] == IDOK ? IDOK : 0;
}

DialogTemplate LayOutMessageBox(const MessageBoxKind& kind, const char* text, const char* caption,
                                std::vector<DialogItemTemplate>& items) {
  const TextBlock block = MeasureText(text);
  const bool hasSign = kind.sign != query::Sign::None;
  const int textX = hasSign ? kMargin + kSignSize + kMargin : kMargin;
  const int textWidth = block.width;
  const int textHeight = block.height;
  const int count = static_cast<int>(kind.buttons.size());
  const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
  const int width = std::max({textX + textWidth + kMargin, rowWidth + 2 * kMargin, kMinimumWidth});
  const int buttonsY = kMargin + std::max(textHeight, hasSign ? kSignSize : 0) + kMargin;

  items.clear();
  if (hasSign) {
    items.push_back({.id = -1, .className = "static", .iconResource = static_cast<std::uint16_t>(SignIcon(kind.sign)),
                     .x = kMargin, .y = kMargin, .cx = kSignSize, .cy = kSignSize,
                     .style = kControlStyle | SS_ICON});
  }
  items.push_back({.id = -1, .className = "static", .text = text, .x = Units(textX), .y = kMargin,
                   .cx = Units(textWidth), .cy = Units(textHeight), .style = kControlStyle | SS_LEFT | SS_NOPREFIX});
  int x = (width - rowWidth) / 2;
  for (int i = 0; i < count; ++i) {
    const int result = kind.buttons[static_cast<std::size_t>(i)];
    items.push_back({.id = Units(result), .className = "button", .text = ButtonText(result), .x = Units(x),
                     .y = Units(buttonsY), .cx = kButtonWidth, .cy = kButtonHeight,
                     .style = kControlStyle | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)});
    x += kButtonWidth + kButtonGap;
  }
  return {.id = 0, .style = kBoxStyle, .x = 0, .y = 0, .cx = Units(width),
          .cy = Units(buttonsY + kButtonHeight + kMargin), .caption = caption, .items = items.data(),
          .itemCount = items.size()};
}

}  // namespace win::user

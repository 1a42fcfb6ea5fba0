// Describing the active window for failure messages.
#include "platform/drivers/headless/window_report.h"

#include "platform/user/dialog.h"
#include "platform/user/query.h"
#include "platform/user/styles.h"

namespace win::headless {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at text[at], 0 when none
// does (overlong forms, surrogates and values past U+10FFFF are not well-formed).
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0; };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the bounds of the second byte, narrower after some leads
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 0x0F];
}

std::string Quoted(const std::string& text) { return "\"" + Printable(text) + "\""; }

const char* ButtonName(int result) {
  switch (result) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDRETRY: return "Retry";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

std::string ReportMessageBox(HWND box) {
  const query::MessageBoxView view = query::DescribeMessageBox(box);
  std::string report = "active window: message box " + Quoted(view.caption) + "\n  text: " + Quoted(view.text) +
                       "\n  buttons:";
  for (int button : view.buttons) report += std::string(" [") + ButtonName(button) + "]";
  return report + "\n";
}

// A password field shows its mask here too.
std::string ShownText(HWND control, const query::WindowView& view) {
  if (view.className == "edit" && (view.style & ES_PASSWORD) != 0) return query::DescribeEdit(control).shownText;
  return view.text;
}

std::string ReportControl(HWND control) {
  const query::WindowView view = query::Describe(control);
  std::string line = "  control " + std::to_string(view.id) + " " + view.className + " " + Quoted(ShownText(control, view));
  line += view.visible ? " shown" : " hidden";
  line += view.enabled ? " enabled" : " disabled";
  if (view.looksDefault) line += " default";
  if (view.focused) line += " focused";
  const query::ListView list = query::DescribeList(control);
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    line += "\n    item " + std::to_string(i) + " " + Quoted(list.items[i]);
  }
  return line + "\n";
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    std::size_t length = c < 0x80 ? 1 : SequenceLength(text, at);
    bool control = c < 0x20 || c == 0x7F;
    if (length == 0) {
      length = 1;  // a byte of its own, drawn as Windows-1252
      control = c <= 0x9F;
    } else if (c == 0xC2) {
      control = static_cast<unsigned char>(text[at + 1]) <= 0x9F;  // U+0080 to U+009F
    }
    for (std::size_t i = at; i < at + length; ++i) {
      if (control) {
        AppendEscaped(out, static_cast<unsigned char>(text[i]));
      } else {
        out += text[i];
      }
    }
    at += length;
  }
  return out;
}

std::string ReportActiveWindow() {
  const HWND active = query::ActiveWindow();
  if (active == nullptr) return "active window: none\n";
  const query::WindowView view = query::Describe(active);
  if (view.kind == query::WindowKind::MessageBox) return ReportMessageBox(active);
  std::string report = "active window: ";
  if (view.kind == query::WindowKind::Dialog) {
    report += "dialog ";
    report += std::to_string(view.templateId);
  } else {
    report += view.className;
  }
  report += ' ';
  report += Quoted(view.text);
  report += '\n';
  for (HWND control : query::Children(active)) report += ReportControl(control);
  return report;
}

}  // namespace win::headless

// Describing the active window for failure messages.
#include "platform/drivers/headless/window_report.h"

#include "platform/kernel/printable.h"
#include "platform/user/dialog.h"
#include "platform/user/query.h"
#include "platform/user/styles.h"

namespace win::headless {
namespace {

// Turns the state that the query functions return into plain text for failure messages. A message
// box is reported by caption, text and button names; a dialog or other window gets a heading line
// and then an entry for each child control. Captions, texts and list items pass through Quoted,
// and so through Printable, before they join the report, while class names go in as they are.
std::string Quoted(const std::string& text) { return "\"" + Printable(text) + "\""; }

const char* ButtonName(int result) {
  switch (result) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDRETRY: return "Retry";
    case IDYES: return "Yes";
    case IDNO: return "No";
    // An id without a name here, such as IDABORT, shows as [?] and the report goes on.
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
  // The list is asked for whatever the control's class; one without items adds no item lines.
  const query::ListView list = query::DescribeList(control);
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    line += "\n    item " + std::to_string(i) + " " + Quoted(list.items[i]);
  }
  return line + "\n";
}

}  // namespace

std::string Printable(const std::string& text) { return EscapeControls(text, false, false); }

std::string ReportActiveWindow() {
  const HWND active = query::ActiveWindow();
  // Tested before Describe, so that no null window is described.
  if (active == nullptr) return "active window: none\n";
  const query::WindowView view = query::Describe(active);
  // A message box returns early: its child controls are not listed one by one.
  if (view.kind == query::WindowKind::MessageBox) return ReportMessageBox(active);
  std::string report = "active window: ";
  if (view.kind == query::WindowKind::Dialog) {
    // A dialog is identified by its template id, other windows by their class name.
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

// Waits, expectations and actions of script steps.
#include "platform/drivers/headless/steps.h"

#include "platform/kernel/module.h"
#include "platform/kernel/strings.h"
#include "platform/user/dialog.h"
#include "platform/user/driver.h"
#include "platform/user/message_queue.h"
#include "platform/user/query.h"
#include "platform/user/window.h"

namespace win::headless {
namespace {

using driver::InputEvent;

constexpr int kStringBufferSize = 1024;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Text matches a string of the table when it reads the same, each %s in the string
// standing for any text (also none).
bool MatchesFormat(std::string_view text, std::string_view format) {
  const std::size_t hole = format.find("%s");
  if (hole == std::string_view::npos) return text == format;
  // A text shorter than the part before the hole fails here too, so the hole is at most the text's
  // size in the loop below.
  if (text.substr(0, hole) != format.substr(0, hole)) return false;
  const std::string_view restOfFormat = format.substr(hole + 2);
  // Tries every length for the hole, from none up to the whole remainder. For "Cannot open %s."
  // and "Cannot open a.b." the hole is at 12; the rest of the format, ".", fails at 12, 13 and 14
  // and matches at 15. Stopping at the first full stop would reject this text.
  for (std::size_t at = hole; at <= text.size(); ++at) {
    if (MatchesFormat(text.substr(at), restOfFormat)) return true;
  }
  return false;
}

bool LoadTableString(int id, std::string& text) {
  char buffer[kStringBufferSize];
  // The script parser lets numbers from -32768 through, so the range is checked before the cast to
  // unsigned.
  if (id <= 0 || id > 0xFFFF) return false;
  const int length = LoadString(ProgramInstance(), static_cast<UINT>(id), buffer, sizeof buffer);
  text.assign(buffer, static_cast<std::size_t>(length));
  // An empty string counts as missing, so a wait for one is never met.
  return length > 0;
}

// The control of the active window for a step, or null with why.
HWND ControlOfActive(const Step& step, std::string& why) {
  // Looked up anew for every step, since the input of an earlier step may have changed the active
  // window.
  const HWND active = query::ActiveWindow();
  if (active == nullptr) {
    why = "no window is active";
    return nullptr;
  }
  const HWND control = GetDlgItem(active, step.number);
  if (control == nullptr) why = "the active window has no control " + std::to_string(step.number);
  return control;
}

std::string StateName(ControlState state) {
  switch (state) {
    case ControlState::Enabled: return "enabled";
    case ControlState::Disabled: return "disabled";
    case ControlState::Shown: return "shown";
    case ControlState::Hidden: return "hidden";
    case ControlState::Default: return "the default button";
    case ControlState::Focused: return "focused";
  }
  return "";
}

bool StateHolds(ControlState state, const query::WindowView& view) {
  switch (state) {
    case ControlState::Enabled: return view.enabled;
    case ControlState::Disabled: return !view.enabled;
    case ControlState::Shown: return view.visible;
    case ControlState::Hidden: return !view.visible;
    case ControlState::Default: return view.looksDefault;
    case ControlState::Focused: return view.focused;
  }
  return false;
}

bool CheckText(const Step& step, std::string& why) {
  const HWND control = ControlOfActive(step, why);
  if (control == nullptr) return false;
  const std::string text = query::Describe(control).text;
  if (text == step.text) return true;
  why = "control " + std::to_string(step.number) + " shows " + Quoted(text) + ", not " + Quoted(step.text);
  return false;
}

bool CheckCaption(const Step& step, std::string& why) {
  const HWND active = query::ActiveWindow();
  const std::string caption = query::Describe(active).text;
  // The null test keeps an expected empty caption from passing when no window is active.
  if (active != nullptr && caption == step.text) return true;
  why = active == nullptr ? "no window is active" : "the caption is " + Quoted(caption) + ", not " + Quoted(step.text);
  return false;
}

// A message box's text is its string, then after a blank line the reason, if any.
constexpr std::string_view kReasonBreak = "\n\n";

std::string_view StringPart(std::string_view text) { return text.substr(0, text.find(kReasonBreak)); }

std::string_view ReasonPart(std::string_view text) {
  const std::size_t at = text.find(kReasonBreak);
  return at == std::string_view::npos ? std::string_view() : text.substr(at + kReasonBreak.size());
}

bool CheckReason(const Step& step, std::string& why) {
  const HWND active = query::ActiveWindow();
  if (query::Describe(active).kind != query::WindowKind::MessageBox) {
    why = "the active window is not a message box";
    return false;
  }
  const std::string text = query::DescribeMessageBox(active).text;
  if (ReasonPart(text) == step.text) return true;
  why = "the reason is " + Quoted(std::string(ReasonPart(text))) + ", not " + Quoted(step.text);
  return false;
}

bool CheckState(const Step& step, std::string& why) {
  const HWND control = ControlOfActive(step, why);
  if (control == nullptr) return false;
  // The two flags must differ: for "expect not default 1", a button that does not look default
  // gives false against true and passes. A missing control has failed already, even for a negated
  // step.
  if (StateHolds(step.state, query::Describe(control)) != step.negated) return true;
  why = "control " + std::to_string(step.number) + (step.negated ? " is " : " is not ") + StateName(step.state);
  return false;
}

bool CheckItem(const Step& step, std::string& why) {
  const HWND control = ControlOfActive(step, why);
  if (control == nullptr) return false;
  const query::ListView list = query::DescribeList(control);
  // The negative test comes first, as the cast would turn -1 into a huge number. With 2 items, the
  // indexes 0 and 1 are valid.
  if (step.index < 0 || static_cast<std::size_t>(step.index) >= list.items.size()) {
    why = "control " + std::to_string(step.number) + " has " + std::to_string(list.items.size()) + " items";
    return false;
  }
  const std::string& item = list.items[static_cast<std::size_t>(step.index)];
  if (item == step.text) return true;
  why = "item " + std::to_string(step.index) + " is " + Quoted(item) + ", not " + Quoted(step.text);
  return false;
}

// A person can only type into, or click, what is there to see; typing also needs a
// control that takes the focus.
bool Reachable(HWND control, const Step& step, bool mustBeEnabled, std::string& why) {
  // The result is read from why, so it must be empty on entry. RunSteps passes a fresh string for
  // each step, and ControlOfActive writes to it only when it returns null. A control both hidden
  // and disabled is reported as hidden.
  const query::WindowView view = query::Describe(control);
  const std::string name = "control " + std::to_string(step.number);
  if (!view.visible) why = name + " is hidden";
  if (view.visible && mustBeEnabled && !view.enabled) why = name + " is disabled";
  return why.empty();
}

bool Type(const Step& step, std::string& why) {
  const HWND control = ControlOfActive(step, why);
  if (control == nullptr || !Reachable(control, step, true, why)) return false;
  // The focus event goes ahead of the characters so that they reach this control. With an empty
  // text, only the focus event is posted.
  driver::PostInput(InputEvent::FocusOn(control));
  for (char c : step.text) driver::PostInput(InputEvent::Type(c));
  return true;
}

bool Click(const Step& step, std::string& why) {
  const HWND control = ControlOfActive(step, why);
  // Being enabled is not required: a person can click a disabled control too, and the program's
  // reaction is part of what a script can look at.
  if (control == nullptr || !Reachable(control, step, false, why)) return false;
  driver::PostInput(InputEvent::ClickOn(control));
  return true;
}

bool Answer(const Step& step, std::string& why) {
  const HWND active = query::ActiveWindow();
  // Checked before the button is looked up, since an ordinary dialog may well have a control with
  // the id IDOK or IDCANCEL.
  if (query::Describe(active).kind != query::WindowKind::MessageBox) {
    why = "the active window is not a message box";
    return false;
  }
  // The answer's result value doubles as the button's control id: "answer yes" looks for control
  // IDYES.
  const HWND button = GetDlgItem(active, step.answer);
  if (button == nullptr) {
    why = "the message box has no such button";
    return false;
  }
  driver::PostInput(InputEvent::ClickOn(button));
  return true;
}

bool PressKey(const Step& step, std::string& why) {
  // The key is posted without naming a control, so an active window is the only condition.
  if (query::ActiveWindow() == nullptr) {
    why = "no window is active";
    return false;
  }
  driver::PostInput(step.input);
  return true;
}

bool Close(std::string& why) {
  const HWND active = query::ActiveWindow();
  if (active == nullptr) {
    why = "no window is active";
    return false;
  }
  driver::PostInput(InputEvent::CloseWindow(active));
  return true;
}

}  // namespace

bool WaitMet(const Step& step) {
  const query::WindowView view = query::Describe(query::ActiveWindow());
  if (step.kind == StepKind::WaitDialog) {
    return view.kind == query::WindowKind::Dialog && view.templateId == static_cast<unsigned>(step.number);
  }
  std::string format;
  if (view.kind != query::WindowKind::MessageBox || !LoadTableString(step.number, format)) return false;
  return MatchesFormat(StringPart(query::DescribeMessageBox(query::ActiveWindow()).text), format);
}

// The wording continues the driver's "expected ", as in "expected dialog 101 active within 10
// seconds".
std::string Awaited(const Step& step) {
  if (step.kind == StepKind::WaitDialog) return "dialog " + std::to_string(step.number) + " active";
  std::string format;
  if (!LoadTableString(step.number, format)) return "string " + std::to_string(step.number) + ", which does not exist";
  return "a message box showing string " + std::to_string(step.number) + " " + Quoted(format);
}

bool ExpectationHolds(const Step& step, std::string& why) {
  switch (step.kind) {
    case StepKind::ExpectText: return CheckText(step, why);
    case StepKind::ExpectCaption: return CheckCaption(step, why);
    case StepKind::ExpectReason: return CheckReason(step, why);
    case StepKind::ExpectState: return CheckState(step, why);
    case StepKind::ExpectItem: return CheckItem(step, why);
    default: return true;
  }
}

// True makes RunSteps stop and report that input was given. Each action does its checks before its
// first PostInput, so a failed step leaves no partial input behind.
bool PerformAction(const Step& step, std::string& why) {
  switch (step.kind) {
    case StepKind::Type: return Type(step, why);
    case StepKind::Key: return PressKey(step, why);
    case StepKind::Click: return Click(step, why);
    case StepKind::Answer: return Answer(step, why);
    case StepKind::Close: return Close(why);
    default: return true;
  }
}

}  // namespace win::headless

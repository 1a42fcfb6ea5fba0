// Reading scripts into steps.
#include "platform/drivers/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/user/dialog.h"

namespace win::headless {
namespace {

using driver::InputEvent;
using driver::Key;

// The words of a line, read from the front; Rest() is what remains after one blank.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  // Splits at a single space, never at a tab. Two spaces in a row give an empty word, so "click"
  // and "1" with two spaces between them fails in Number. When no space is left, the whole
  // remainder is the word and the rest becomes empty. The views point into the line handed to the
  // constructor, which must outlive them.
  std::string_view Word() {
    const std::size_t end = rest_.find(' ');
    const std::string_view word = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    return word;
  }

  // The whole word has to be the number: "12x" stops before the end and fails, and so do an empty
  // word and "+5", since from_chars takes no plus sign. The range spans both signed and unsigned
  // 16-bit values. The value may already be written when the range check fails, so callers drop
  // the step on false.
  bool Number(int& value) {
    const std::string_view word = Word();
    const char* end = word.data() + word.size();
    const auto [stop, failure] = std::from_chars(word.data(), end, value);
    return failure == std::errc{} && stop == end && value >= -32768 && value <= 65535;
  }

  std::string_view Rest() const { return rest_; }

  // Nothing but blanks left.
  bool AtEnd() const { return rest_.find_first_not_of(" \t") == std::string_view::npos; }

 private:
  std::string_view rest_;
};

bool ParseKey(std::string_view name, InputEvent& event) {
  struct Named {
    std::string_view name;
    Key key;
    bool shift;
  };
  static constexpr Named kKeys[] = {
      {"enter", Key::Enter, false},  {"escape", Key::Escape, false},   {"tab", Key::Tab, false},
      {"shift-tab", Key::Tab, true}, {"space", Key::Space, false},     {"backspace", Key::Backspace, false},
      {"delete", Key::Delete, false}, {"left", Key::Left, false},      {"right", Key::Right, false},
      {"up", Key::Up, false},        {"down", Key::Down, false},       {"home", Key::Home, false},
      {"end", Key::End, false},
  };
  for (const Named& named : kKeys) {
    if (named.name == name) {
      event = InputEvent::Press(named.key, named.shift);
      return true;
    }
  }
  // Exactly one letter or digit may follow "alt-", hence the length of 5. The cast keeps a byte of
  // 80h or above from reaching isalnum as a negative value, which is undefined.
  if (name.size() == 5 && name.substr(0, 4) == "alt-" && std::isalnum(static_cast<unsigned char>(name[4])) != 0) {
    event = InputEvent::Alt(name[4]);
    return true;
  }
  return false;
}

bool ParseAnswer(std::string_view word, int& answer) {
  struct Named {
    std::string_view name;
    int answer;
  };
  static constexpr Named kAnswers[] = {
      {"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}, {"retry", IDRETRY},
  };
  for (const Named& named : kAnswers) {
    if (named.name == word) {
      answer = named.answer;
      return true;
    }
  }
  return false;
}

bool ParseState(std::string_view word, ControlState& state) {
  struct Named {
    std::string_view name;
    ControlState state;
  };
  static constexpr Named kStates[] = {
      {"enabled", ControlState::Enabled}, {"disabled", ControlState::Disabled}, {"shown", ControlState::Shown},
      {"hidden", ControlState::Hidden},   {"default", ControlState::Default},   {"focused", ControlState::Focused},
  };
  for (const Named& named : kStates) {
    if (named.name == word) {
      state = named.state;
      return true;
    }
  }
  return false;
}

bool ParseWait(LineReader& reader, Step& step, std::string& error) {
  const std::string_view what = reader.Word();
  if (what == "dialog") {
    step.kind = StepKind::WaitDialog;
  } else if (what == "message") {
    step.kind = StepKind::WaitMessage;
  } else {
    error = "wait for what? (dialog or message)";
    return false;
  }
  // AtEnd makes "wait dialog 101 x" an error instead of silently ignoring the extra word.
  if (!reader.Number(step.number) || !reader.AtEnd()) {
    error = "wait needs one number";
    return false;
  }
  return true;
}

bool ParseExpect(LineReader& reader, Step& step, std::string& error) {
  const std::string_view what = reader.Word();
  if (what == "caption" || what == "reason") {
    step.kind = what == "caption" ? StepKind::ExpectCaption : StepKind::ExpectReason;
    step.text = reader.Rest();
    // A reason may run to more than one line; a script line holds one.
    if (step.kind == StepKind::ExpectReason) {
      for (std::size_t at = step.text.find("\\n"); at != std::string::npos; at = step.text.find("\\n", at + 1)) {
        step.text.replace(at, 2, "\n");
      }
    }
    return true;
  }
  if (what == "text" || what == "item") {
    step.kind = what == "text" ? StepKind::ExpectText : StepKind::ExpectItem;
    if (!reader.Number(step.number) || (step.kind == StepKind::ExpectItem && !reader.Number(step.index))) {
      error = what == "text" ? "expect text needs a control id" : "expect item needs a control id and an index";
      return false;
    }
    step.text = reader.Rest();
    return true;
  }
  step.kind = StepKind::ExpectState;
  std::string_view state = what;
  if (state == "not") {
    step.negated = true;
    state = reader.Word();
  }
  if (!ParseState(state, step.state)) {
    error = "expect what? (text, caption, reason, item, enabled, disabled, shown, hidden, default, focused)";
    return false;
  }
  if (!reader.Number(step.number) || !reader.AtEnd()) {
    error = "expect " + std::string(state) + " needs one control id";
    return false;
  }
  return true;
}

// Fills only the fields that the step's kind uses. On failure the error holds just the reason;
// ParseScript adds the line number and the source around it.
bool ParseStep(std::string_view line, Step& step, std::string& error) {
  LineReader reader(line);
  const std::string_view verb = reader.Word();
  if (verb == "wait") return ParseWait(reader, step, error);
  if (verb == "expect") return ParseExpect(reader, step, error);
  if (verb == "type") {
    step.kind = StepKind::Type;
    if (!reader.Number(step.number)) {
      error = "type needs a control id, then the text";
      return false;
    }
    step.text = reader.Rest();
    for (char c : step.text) {
      // Tab is let through because it is ordinary text here. The unsigned cast matters where char
      // is signed: bytes from 80h up would otherwise be negative and be refused as control
      // characters.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        error = "type cannot type control characters";
        return false;
      }
    }
    return true;
  }
  if (verb == "key") {
    step.kind = StepKind::Key;
    if (!ParseKey(reader.Word(), step.input) || !reader.AtEnd()) {
      error = "unknown key (enter, escape, tab, shift-tab, space, backspace, delete, left, right, up, down, "
              "home, end, alt-LETTER)";
      return false;
    }
    return true;
  }
  if (verb == "click") {
    step.kind = StepKind::Click;
    if (!reader.Number(step.number) || !reader.AtEnd()) {
      error = "click needs one control id";
      return false;
    }
    return true;
  }
  if (verb == "answer") {
    step.kind = StepKind::Answer;
    if (!ParseAnswer(reader.Word(), step.answer) || !reader.AtEnd()) {
      error = "answer with yes, no, ok, cancel or retry";
      return false;
    }
    return true;
  }
  if (verb == "close") {
    step.kind = StepKind::Close;
    if (!reader.AtEnd()) {
      error = "close takes nothing after it";
      return false;
    }
    return true;
  }
  error = "unknown step '" + std::string(verb) + "'";
  return false;
}

}  // namespace

// RunSteps takes a step that is neither a wait nor an expectation for an action. A new waiting or
// expecting kind must therefore be added to these two functions, or PerformAction's default would
// report it as input given.
bool IsWait(const Step& step) { return step.kind == StepKind::WaitDialog || step.kind == StepKind::WaitMessage; }

bool IsExpectation(const Step& step) {
  return step.kind == StepKind::ExpectText || step.kind == StepKind::ExpectCaption || step.kind == StepKind::ExpectReason ||
         step.kind == StepKind::ExpectState || step.kind == StepKind::ExpectItem;
}

// On failure the steps hold those read before the bad line, so the caller must not run them.
bool ParseScript(std::string_view script, std::vector<Step>& steps, std::string& error) {
  steps.clear();
  int lineNumber = 0;
  std::size_t at = 0;
  // The bound is inclusive so that text after the last newline is read as well. For "a\nb" (size
  // 3) the second round starts at 2, finds no newline, ends at 3 and sets the position to 4, which
  // stops the loop. An empty script passes once with an empty line and succeeds with no steps.
  while (at <= script.size()) {
    const std::size_t end = std::min(script.find('\n', at), script.size());
    std::string_view line = script.substr(at, end - at);
    at = end + 1;
    // Counted before blank and comment lines are skipped, so that messages name the line as an
    // editor shows it.
    ++lineNumber;
    // Files with CR LF line ends would otherwise carry the CR into the expected and typed texts.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    // A new step for each line, so that no field such as negated carries over from the line
    // before.
    Step step;
    step.line = lineNumber;
    step.source = std::string(line.substr(first));
    if (!ParseStep(line.substr(first), step, error)) {
      error = "script line " + std::to_string(lineNumber) + ": " + error + ": " + step.source;
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

}  // namespace win::headless

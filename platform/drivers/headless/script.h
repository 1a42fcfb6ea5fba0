// The headless driver's scripts: one step a line, as a person would act and look.
//
//   # a comment; blank lines are ignored
//   wait dialog 101          until the active window was made from dialog template 101
//   wait message 13          until the active window is a message box showing string 13
//                            (a %s in the string stands for any text), alone or with
//                            a reason below it after a blank line
//   expect reason C:\x: Permission denied   the active message box's reason line is
//                            the rest of the line (empty: it has none), \n for a line break
//   type 20 C:\tmp\out       move the focus to control 20 as Tab would, unless it is
//                            there already (an edit's text is then selected, so it is
//                            replaced), and type the rest of the line, key by key
//   key enter                also escape, tab, shift-tab, space, backspace, delete,
//                            left, right, up, down, home, end, and alt-b (any letter or digit)
//   click 1                  click control 1 of the active window (a button is pressed)
//   answer yes               press that button of the active message box: yes, no, ok,
//                            cancel, retry
//   close                    the Close command of the active window's system menu
//   expect text 41 Decrypting setup.exe...    control 41's text is the rest of the line
//   expect caption Varkstone                  the active window's caption
//   expect disabled 1        also enabled, hidden, shown, default, focused; "expect not
//                            default 1" and "expect not focused 20" for their opposites
//   expect item 60 0 setup.exe<TAB>959.5 Kb   item 0 of list 60 is the rest of the line
//
// Controls are those of the active window, by id. Texts are taken as they are: every
// character after the one blank that follows the number, to the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/user/driver.h"

namespace win::headless {

enum class StepKind {
  WaitDialog,
  WaitMessage,
  Type,
  Key,
  Click,
  Answer,
  Close,
  ExpectText,
  ExpectCaption,
  ExpectReason,
  ExpectState,
  ExpectItem,
};

enum class ControlState { Enabled, Disabled, Shown, Hidden, Default, Focused };

struct Step {
  int line = 0;
  std::string source;  // the line as written
  StepKind kind = StepKind::Close;
  int number = 0;    // template, string or control id
  int index = 0;     // expect item: the item's index
  int answer = 0;    // answer: the button's result
  ControlState state = ControlState::Enabled;
  bool negated = false;  // expect not STATE
  driver::InputEvent input;  // key: the key pressed
  std::string text;
};

bool IsWait(const Step& step);
bool IsExpectation(const Step& step);

// Reads the whole script. On a malformed line, false with error naming its line.
bool ParseScript(std::string_view script, std::vector<Step>& steps, std::string& error);

}  // namespace win::headless

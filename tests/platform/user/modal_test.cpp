// Modal loops: dialogs nested in dialogs, a handler that pumps messages from inside itself, EndDialog from anywhere.
#include <string>

#include "platform/kernel/strings.h"
#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;
using win::DialogItemTemplate;

constexpr win::DWORD kButton = kChild | win::WS_TABSTOP;

// The ids double as the WM_COMMAND values the handlers compare with: 30 opens the inner dialog and
// 31 starts the work. Cancel has the value of IDCANCEL, so a click on it and Escape arrive as the
// same command.
constexpr DialogItemTemplate kOuterItems[] = {
    {.id = 10, .className = "edit", .x = 4, .y = 4, .cx = 100, .cy = 12,
     .style = kChild | win::WS_TABSTOP | win::WS_BORDER | win::ES_AUTOHSCROLL},
    {.id = 30, .className = "button", .text = "&Inner", .x = 4, .y = 20, .cx = 40, .cy = 14, .style = kButton},
    {.id = 31, .className = "button", .text = "&Work", .x = 50, .y = 20, .cx = 40, .cy = 14, .style = kButton},
    {.id = 2, .className = "button", .text = "Cancel", .x = 100, .y = 20, .cx = 40, .cy = 14, .style = kButton},
};

// Cancel has id 2 here as well as in the outer dialog, so a handler has to look at the template
// before it looks at the id. OK is the default button, which is how Enter typed in field 20
// becomes IDOK.
constexpr DialogItemTemplate kInnerItems[] = {
    {.id = 20, .className = "edit", .x = 4, .y = 4, .cx = 100, .cy = 12,
     .style = kChild | win::WS_TABSTOP | win::WS_BORDER | win::ES_AUTOHSCROLL},
    {.id = 1, .className = "button", .text = "OK", .x = 4, .y = 20, .cx = 40, .cy = 14,
     .style = kButton | win::BS_DEFPUSHBUTTON},
    {.id = 2, .className = "button", .text = "Cancel", .x = 50, .y = 20, .cx = 40, .cy = 14, .style = kButton},
};

const win::DialogTemplate kOuter = MakeTemplate(100, kOuterItems, std::size(kOuterItems));
const win::DialogTemplate kInner = MakeTemplate(200, kInnerItems, std::size(kInnerItems), 120, 40);

// Both dialogs send their messages to the one DialogHandler(); the template id, 100 or 200, tells
// which of them is speaking.
unsigned TemplateOf(win::HWND dialog) { return win::query::Describe(dialog).templateId; }

std::string TableString(win::UINT id) {
  char text[1024];
  win::LoadString(win::ProgramInstance(), id, text, sizeof text);
  return text;
}

// What the tests watched happen while the dialogs ran.
struct Seen {
  // Starts as the opposite of what the test expects, as do the flags below, so a test whose
  // handler never reaches the recording step fails instead of passing by default.
  bool ownerEnabledInInner = true;
  int innerResult = 0;
  bool ownerEnabledAfter = false;
  bool ownerActiveAfter = false;
  bool hiddenAtOnce = false;
  int questions = 0;
};

class ModalTest : public ScriptedTest {
 protected:
  // Static storage, so that the handler lambdas reach it without capturing the fixture. It
  // outlives a single test, which is why SetUp assigns a fresh value.
  static Seen& seen() {
    static Seen value;
    return value;
  }
  void SetUp() override {
    ScriptedTest::SetUp();
    seen() = Seen{};
  }
};

// The inner dialog records whether its owner is disabled, then ends with 5 on OK.
win::BOOL InnerDialog(win::HWND dialog, win::UINT message, win::WPARAM wParam, Seen& seen) {
  // Returning 1 leaves the initial focus to the dialog manager, which picks the first tab stop,
  // edit 20; the script checks this before it types.
  if (message == win::WM_INITDIALOG) return 1;
  if (message != win::WM_COMMAND) return 0;
  if (wParam == win::IDOK) {
    // Read before EndDialog, while the inner dialog is still running modally; afterwards the owner
    // may already be enabled again.
    seen.ownerEnabledInInner = win::IsWindowEnabled(win::GetParent(dialog)) != 0;
    win::EndDialog(dialog, 5);
  }
  if (wParam == win::IDCANCEL) win::EndDialog(dialog, win::IDCANCEL);
  return 1;
}

TEST_F(ModalTest, ANestedDialogDisablesItsOwnerUntilItEndsAndThenGivesItBackItsFocus) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (TemplateOf(dialog) == 200) return InnerDialog(dialog, message, wParam, seen());
    if (message == win::WM_INITDIALOG) return 1;
    if (message == win::WM_COMMAND && wParam == 30) {
      // The owner given may be a control: its dialog is what is disabled.
      seen().innerResult = RunDialog(kInner, win::GetDlgItem(dialog, 30));
      seen().ownerEnabledAfter = win::IsWindowEnabled(dialog) != 0;
      seen().ownerActiveAfter = win::query::ActiveWindow() == dialog;
    }
    if (message == win::WM_COMMAND && wParam == win::IDCANCEL) win::EndDialog(dialog, win::IDCANCEL);
    return message == win::WM_COMMAND ? 1 : 0;
  };
  Script(R"(
    wait dialog 100
    type 10 kept
    click 30
    wait dialog 200
    expect focused 20
    type 20 inner
    key enter
    wait dialog 100
    expect focused 30
    expect text 10 kept
    key escape
  )");
  EXPECT_EQ(RunDialog(kOuter), win::IDCANCEL);
  ExpectScriptDone();
  EXPECT_FALSE(seen().ownerEnabledInInner);
  EXPECT_EQ(seen().innerResult, 5);
  EXPECT_TRUE(seen().ownerEnabledAfter);
  EXPECT_TRUE(seen().ownerActiveAfter);
}

// The stub's extraction in small: a handler that works in steps and, between them,
// delivers every pending message itself, so that the dialog's own handlers run
// nested inside it. Cancel asks first; confirmed, it ends the dialog at once (hidden)
// and the work stops at its next step, ending the dialog again with 125.
win::BOOL WorkingDialog(win::HWND dialog, win::UINT message, win::WPARAM wParam, Seen& seen) {
  // Both flags are static because the Cancel command is handled by a second, nested call of this
  // function while the first is still in its loop; locals could not carry the answer back.
  // WM_INITDIALOG resets them for each dialog run.
  static bool busy = false;
  static bool cancelled = false;
  if (message == win::WM_INITDIALOG) {
    busy = cancelled = false;
    return 1;
  }
  if (message != win::WM_COMMAND) return 0;
  // While the work runs, another click on Work matches no branch and is swallowed, so loops do not
  // pile up on the stack.
  if (wParam == 31 && !busy) {
    busy = true;
    // The step limit ends the work with result 0 if no confirmed Cancel arrives.
    for (int step = 0; step < 100000 && !cancelled; ++step) {
      win::MSG pending;
      // The flag is tested before PeekMessage, so once Cancel is confirmed no further message is
      // taken from the queue.
      while (!cancelled && win::PeekMessage(&pending, nullptr, 0, 0, win::PM_REMOVE) != 0) {
        win::TranslateMessage(&pending);
        win::DispatchMessage(&pending);
      }
    }
    busy = false;
    // The modal loop regains control only after this handler returns, so this result replaces the
    // IDYES set by the nested Cancel: RunDialog gives 125, not 6.
    win::EndDialog(dialog, cancelled ? 125 : 0);
  } else if (wParam == 30) {
    // Started from the pump above, this puts a third loop on the stack; the work stands still
    // until the inner dialog ends.
    RunDialog(kInner, dialog);
  } else if (wParam == win::IDCANCEL && busy) {
    ++seen.questions;
    const std::string question = TableString(14);
    // Any answer but No counts as confirmation.
    if (win::MessageBox(dialog, question.c_str(), "Varkstone", 0x24) != win::IDNO) {
      cancelled = true;
      win::EndDialog(dialog, win::IDYES);
      // Sampled before control goes back to the pump, to show that EndDialog hides the dialog
      // itself and does not wait for the modal loop to finish.
      seen.hiddenAtOnce = win::IsWindowVisible(dialog) == 0;
    }
  } else if (wParam == win::IDCANCEL) {
    win::EndDialog(dialog, 0);
  }
  return 1;
}

TEST_F(ModalTest, AHandlerThatPumpsMessagesLetsTheDialogWorkAndEndDialogFromInsideWinsLast) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (TemplateOf(dialog) == 200) return InnerDialog(dialog, message, wParam, seen());
    return WorkingDialog(dialog, message, wParam, seen());
  };
  Script(R"(
    wait dialog 100
    click 31
    # Everything below reaches the dialog through the handler's own pump.
    click 30
    wait dialog 200
    key escape
    wait dialog 100
    click 2
    wait message 14
    answer no
    wait dialog 100
    click 2
    wait message 14
    answer yes
  )");
  EXPECT_EQ(RunDialog(kOuter), 125);
  ExpectScriptDone();
  EXPECT_EQ(seen().questions, 2);
  EXPECT_TRUE(seen().hiddenAtOnce);
  // Work, Inner, the inner dialog's Escape, then the two Cancels.
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{31, 30, 2, 2, 2}));
}

TEST_F(ModalTest, EndDialogWhileInitialisingReturnsAtOnceWithoutShowingTheDialog) {
  static bool everShown = false;
  // The static keeps its value if the test is repeated in one process, hence the separate
  // assignment.
  everShown = false;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      win::EndDialog(dialog, 9);
      return 1;
    }
    if (message == win::WM_PAINT) everShown = true;
    return 0;
  };
  // No driver: a dialog that waited for input would get -1.
  EXPECT_EQ(RunDialog(kOuter), 9);
  EXPECT_FALSE(everShown);
  EXPECT_TRUE(win::query::VisibleTopLevelWindows().empty());
}

TEST_F(ModalTest, EndDialogAndTheDialogCallsRefuseWindowsThatAreNotDialogs) {
  EXPECT_EQ(win::EndDialog(nullptr, 1), 0);
  EXPECT_EQ(win::EndDialog(win::HandleFromWord(0x4321), 1), 0);
  EXPECT_EQ(win::GetDlgItem(nullptr, 1), nullptr);
  // The buffer starts non-empty, so the empty string checked below proves that the failed call
  // wrote a terminator.
  char text[8] = "x";
  EXPECT_EQ(win::GetDlgItemText(nullptr, 1, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(win::SendDlgItemMessage(nullptr, 1, win::WM_GETTEXTLENGTH, 0, 0), 0);
}

}  // namespace

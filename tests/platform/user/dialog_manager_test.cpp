// The dialog manager as a person meets it: Tab order, the default button, Enter, Escape, Close and mnemonics.
#include <string>

#include "shell/default_button.h"
#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;
using win::DialogItemTemplate;

constexpr win::DWORD kField = kChild | win::WS_TABSTOP | win::WS_BORDER | win::ES_AUTOHSCROLL;
constexpr win::DWORD kButton = kChild | win::WS_TABSTOP;

// Labels with mnemonics, three edits, push buttons, and a hidden and a disabled
// button that Tab and mnemonics must pass over.
constexpr DialogItemTemplate kFormItems[] = {
    {.id = -1, .className = "static", .text = "&Name:", .x = 4, .y = 4, .cx = 40, .cy = 8, .style = kChild},
    {.id = 10, .className = "edit", .x = 50, .y = 4, .cx = 100, .cy = 12, .style = kField},
    {.id = -1, .className = "static", .text = "&Secret:", .x = 4, .y = 20, .cx = 40, .cy = 8, .style = kChild},
    {.id = 11, .className = "edit", .x = 50, .y = 20, .cx = 100, .cy = 12, .style = kField | win::ES_PASSWORD},
    {.id = 12, .className = "edit", .x = 50, .y = 36, .cx = 100, .cy = 12, .style = kField},
    {.id = 30, .className = "button", .text = "&Browse", .x = 4, .y = 60, .cx = 40, .cy = 14, .style = kButton},
    {.id = 1, .className = "button", .text = "OK", .x = 50, .y = 60, .cx = 40, .cy = 14,
     .style = kButton | win::BS_DEFPUSHBUTTON},
    {.id = 2, .className = "button", .text = "Cancel", .x = 100, .y = 60, .cx = 40, .cy = 14, .style = kButton},
    {.id = 31, .className = "button", .text = "&Hidden", .x = 150, .y = 60, .cx = 40, .cy = 14,
     .style = win::WS_CHILD | win::WS_TABSTOP},
    {.id = 32, .className = "button", .text = "O&ff", .x = 150, .y = 80, .cx = 40, .cy = 14,
     .style = kButton | win::WS_DISABLED},
};

win::DialogTemplate Form() { return MakeTemplate(100, kFormItems, std::size(kFormItems)); }

// Labels placed as templates place them: one listed after the field it stands above,
// with a button below both; one beside a button; one whose & is an ordinary character.
constexpr DialogItemTemplate kLabelledItems[] = {
    {.id = 40, .className = "edit", .x = 4, .y = 20, .cx = 100, .cy = 12, .style = kField},
    {.id = -1, .className = "static", .text = "&Place:", .x = 4, .y = 10, .cx = 100, .cy = 8, .style = kChild},
    {.id = 41, .className = "button", .text = "Go", .x = 4, .y = 36, .cx = 40, .cy = 14, .style = kButton},
    {.id = -1, .className = "static", .text = "&Last:", .x = 4, .y = 60, .cx = 40, .cy = 8, .style = kChild},
    {.id = 42, .className = "button", .text = "Press", .x = 50, .y = 58, .cx = 40, .cy = 14, .style = kButton},
    {.id = -1, .className = "static", .text = "&Quiet", .x = 4, .y = 80, .cx = 40, .cy = 8,
     .style = kChild | win::SS_NOPREFIX},
    {.id = 43, .className = "button", .text = "Loud", .x = 50, .y = 80, .cx = 40, .cy = 14, .style = kButton},
};

win::DialogTemplate Labelled() { return MakeTemplate(100, kLabelledItems, std::size(kLabelledItems)); }

// Ends the dialog on OK and Cancel, ignores every other command.
win::BOOL EndOnOkOrCancel(win::HWND dialog, win::UINT message, win::WPARAM wParam) {
  if (message == win::WM_INITDIALOG) return 1;
  if (message == win::WM_COMMAND && (wParam == win::IDOK || wParam == win::IDCANCEL)) {
    win::EndDialog(dialog, static_cast<int>(wParam));
  }
  return message == win::WM_COMMAND ? 1 : 0;
}

class DialogManagerTest : public ScriptedTest {};

TEST_F(DialogManagerTest, TabAndShiftTabFollowTemplateOrderOverVisibleEnabledTabStops) {
  Script(R"(
    wait dialog 100
    # WM_INITDIALOG returned TRUE: the first tab stop has the focus.
    expect focused 10
    key tab
    expect focused 11
    key tab
    expect focused 12
    key tab
    expect focused 30
    key tab
    expect focused 1
    key tab
    expect focused 2
    # The hidden and the disabled button are passed over, and Tab goes round.
    key tab
    expect focused 10
    key shift-tab
    expect focused 2
    key shift-tab
    expect focused 1
    key escape
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDCANCEL);
  ExpectScriptDone();
}

TEST_F(DialogManagerTest, AFocusedPushButtonLooksDefaultAndTheLookReturnsWhenFocusLeavesTheButtons) {
  Script(R"(
    wait dialog 100
    expect default 1
    type 30
    expect default 30
    expect not default 1
    key tab
    expect default 1
    expect not default 30
    key tab
    expect default 2
    expect not default 1
    key tab
    expect focused 10
    expect default 1
    expect not default 2
    key escape
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDCANCEL);
  ExpectScriptDone();
}

TEST_F(DialogManagerTest, EnterPressesTheDefaultButtonEvenFromAnEditAndTheFocusedButtonOtherwise) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    return EndOnOkOrCancel(dialog, message, wParam);
  };
  Script(R"(
    wait dialog 100
    type 30
    key enter
    type 10 typed
    key enter
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDOK);
  ExpectScriptDone();
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{30, 1}));
}

TEST_F(DialogManagerTest, TheDefaultButtonMovesWithDmSetDefIdAndBmSetStyle) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_COMMAND && wParam == 10 && win::CommandNotification(lParam) == win::EN_CHANGE) {
      const bool empty = win::SendDlgItemMessage(dialog, 10, win::WM_GETTEXTLENGTH, 0, 0) == 0;
      SetDefaultButton(dialog, empty ? win::IDCANCEL : 30);
      return 1;
    }
    return EndOnOkOrCancel(dialog, message, wParam);
  };
  Script(R"(
    wait dialog 100
    type 10 x
    expect default 30
    expect not default 1
    key enter
    key backspace
    expect default 2
    expect not default 30
    key enter
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDCANCEL);
  ExpectScriptDone();
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{30, 2}));
}

TEST_F(DialogManagerTest, DmGetDefIdReportsTheTemplatesDefaultButtonAndDmSetDefIdReplacesIt) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) {
    if (message != win::WM_INITDIALOG) return 0;
    EXPECT_EQ(win::SendMessage(dialog, win::DM_GETDEFID, 0, 0), win::MAKELONG(1, win::DC_HASDEFID));
    win::SendMessage(dialog, win::DM_SETDEFID, 30, 0);
    EXPECT_EQ(win::SendMessage(dialog, win::DM_GETDEFID, 0, 0), win::MAKELONG(30, win::DC_HASDEFID));
    // Only the id changed: the styles are the program's to change.
    EXPECT_TRUE(win::query::Describe(win::GetDlgItem(dialog, 1)).looksDefault);
    win::EndDialog(dialog, 7);
    return 1;
  };
  EXPECT_EQ(RunDialog(Form()), 7);
}

struct EnterCase {
  const char* name;
  int defaultId;  // set with DM_SETDEFID at initialisation; 0 leaves the template's
  bool disableOk;
};

class EnterWithUnusableDefaultTest : public ScriptedTest, public ::testing::WithParamInterface<EnterCase> {};

// A default button that cannot be pressed makes Enter do nothing; without any default
// button Enter means IDOK, which is just as unusable when OK is disabled.
TEST_P(EnterWithUnusableDefaultTest, EnterDoesNothing) {
  static EnterCase current;
  current = GetParam();
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (message == win::WM_INITDIALOG) {
      if (current.defaultId != 0) win::SendMessage(dialog, win::DM_SETDEFID, static_cast<win::WPARAM>(current.defaultId), 0);
      if (current.disableOk) win::EnableWindow(win::GetDlgItem(dialog, win::IDOK), 0);
    }
    return EndOnOkOrCancel(dialog, message, wParam);
  };
  Script(R"(
    wait dialog 100
    key enter
    expect focused 10
    key escape
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDCANCEL);
  ExpectScriptDone();
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, EnterWithUnusableDefaultTest,
                         ::testing::Values(EnterCase{"DisabledDefault", 32, false},
                                           EnterCase{"HiddenDefault", 31, false},
                                           EnterCase{"DisabledOk", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogManagerTest, EscapeAndCloseSendCancelUnlessTheCancelButtonIsDisabled) {
  // Cancel is only counted here; button 30 disables it, OK ends the dialog.
  static int cancels = 0;
  cancels = 0;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) return 1;
    if (message != win::WM_COMMAND) return 0;
    if (wParam == win::IDCANCEL) ++cancels;
    if (wParam == 30) win::EnableWindow(win::GetDlgItem(dialog, win::IDCANCEL), 0);
    if (wParam == win::IDOK) win::EndDialog(dialog, win::IDOK);
    return 1;
  };
  Script(R"(
    wait dialog 100
    key escape
    close
    click 30
    key escape
    close
    click 1
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDOK);
  ExpectScriptDone();
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{2, 2, 30, 1}));
}

TEST_F(DialogManagerTest, AClickOnADisabledButtonIsLost) {
  Script(R"(
    wait dialog 100
    click 32
    expect focused 10
    click 2
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDCANCEL);
  ExpectScriptDone();
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{2}));
}

struct MnemonicCase {
  const char* name;
  const char* script;
  std::vector<int> pressed;  // buttons pressed, in order
  win::DialogTemplate (*form)() = Form;
};

class MnemonicTest : public ScriptedTest, public ::testing::WithParamInterface<MnemonicCase> {};

TEST_P(MnemonicTest, AltLetterActivatesTheControlNamedByTheLetterAfterItsAmpersand) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    return EndOnOkOrCancel(dialog, message, wParam);
  };
  Script(std::string("wait dialog 100\n") + GetParam().script + "\nkey escape\n");
  EXPECT_EQ(RunDialog(GetParam().form()), win::IDCANCEL);
  ExpectScriptDone();
  std::vector<int> pressed = GetParam().pressed;
  pressed.push_back(win::IDCANCEL);
  EXPECT_EQ(CommandIds(win::BN_CLICKED), pressed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MnemonicTest,
    ::testing::Values(
        // A button's mnemonic presses it and gives it the focus.
        MnemonicCase{"PushButton", "key alt-b\nexpect focused 30\nexpect default 30", {30}},
        MnemonicCase{"UpperCaseLetter", "key alt-B\nexpect focused 30", {30}},
        // A label's mnemonic gives the focus to the control after it, with its text selected.
        MnemonicCase{"LabelToEdit", "key tab\nkey alt-n\nexpect focused 10\ntype 12 \nkey alt-s\nexpect focused 11",
                     {}},
        // A label names the control it stands above or beside, though the template lists
        // it after that control; a button it names gets the focus and is not pressed.
        MnemonicCase{"LabelAfterItsField", "key tab\nexpect focused 41\nkey alt-p\nexpect focused 40", {}, Labelled},
        MnemonicCase{"LabelBesideAButton", "key alt-l\nexpect focused 42", {}, Labelled},
        // An & in a label drawn as it is marks no mnemonic.
        MnemonicCase{"LabelWithoutPrefix", "key alt-q\nexpect focused 40", {}, Labelled},
        // Hidden and disabled controls are passed over; an unknown letter does nothing.
        MnemonicCase{"HiddenButton", "key alt-h\nexpect focused 10", {}},
        MnemonicCase{"DisabledButton", "key alt-f\nexpect focused 10", {}},
        MnemonicCase{"NoSuchLetter", "key alt-z\nexpect focused 10", {}},
        // While a button has the focus, the letter alone is the mnemonic.
        MnemonicCase{"LetterOnAButton", "type 1 n\nexpect focused 10", {}},
        MnemonicCase{"LetterInAnEditIsText", "type 10 b\nexpect text 10 b\nexpect focused 10", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogManagerTest, TabIntoAnEditSelectsItsTextSoTypingReplacesIt) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (message == win::WM_INITDIALOG) win::SetDlgItemText(dialog, 12, "before");
    return EndOnOkOrCancel(dialog, message, wParam);
  };
  Script(R"(
    wait dialog 100
    key tab
    key tab
    expect focused 12
    expect text 12 before
    key right
    key left
    key tab
    key shift-tab
    type 12 after
    expect text 12 after
    key escape
  )");
  EXPECT_EQ(RunDialog(Form()), win::IDCANCEL);
  ExpectScriptDone();
}

TEST_F(DialogManagerTest, InitDialogReturningFalseKeepsTheFocusTheProcedureGave) {
  static bool giveFocus = false;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (message == win::WM_INITDIALOG) {
      win::SetFocus(win::GetDlgItem(dialog, 12));
      return giveFocus ? 1 : 0;
    }
    return EndOnOkOrCancel(dialog, message, wParam);
  };
  for (const bool value : {false, true}) {
    giveFocus = value;
    Script(value ? "wait dialog 100\nexpect focused 10\nkey escape\n" : "wait dialog 100\nexpect focused 12\nkey escape\n");
    EXPECT_EQ(RunDialog(Form()), win::IDCANCEL) << value;
    ExpectScriptDone();
  }
}

TEST_F(DialogManagerTest, ADialogThatCannotBeMadeOrRunGivesMinusOne) {
  constexpr DialogItemTemplate kUnknown[] = {
      {.id = 5, .className = "nosuchclass", .x = 0, .y = 0, .cx = 10, .cy = 10, .style = kChild},
  };
  EXPECT_EQ(RunDialog(MakeTemplate(100, kUnknown, 1)), -1);
  EXPECT_EQ(win::DialogBoxIndirect(win::ProgramInstance(), nullptr, nullptr, RecordingProc), -1);
  EXPECT_EQ(RunDialog(Form(), win::HandleFromWord(0x7777)), -1);
  // No window is left behind, and without any input the dialog cannot be run.
  EXPECT_EQ(win::query::ActiveWindow(), nullptr);
  EXPECT_EQ(RunDialog(Form()), -1);
  EXPECT_EQ(win::query::VisibleTopLevelWindows().size(), 0u);
}

TEST_F(DialogManagerTest, ControlsAreMadeInTemplateOrderWithTheirIdsTextsAndPlacesInPixels) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) {
    if (message != win::WM_INITDIALOG) return 0;
    const std::vector<win::HWND> controls = win::query::Children(dialog);
    EXPECT_EQ(controls.size(), std::size(kFormItems));
    for (std::size_t i = 0; i < controls.size() && i < std::size(kFormItems); ++i) {
      EXPECT_EQ(win::query::Describe(controls[i]).id, kFormItems[i].id) << i;
    }
    // A dialog unit is 2 x 2 pixels; the template's size is the client area's.
    win::RECT client;
    win::GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 200);
    win::RECT field;
    win::GetWindowRect(win::GetDlgItem(dialog, 10), &field);
    const win::RECT onScreen = win::query::Describe(dialog).clientRect;
    EXPECT_EQ(field.left - onScreen.left, 100);
    EXPECT_EQ(field.top - onScreen.top, 8);
    EXPECT_EQ(field.right - field.left, 200);
    EXPECT_EQ(field.bottom - field.top, 24);
    // The dialog lies at its template's place on the screen, frame outside the client area.
    win::RECT window;
    win::GetWindowRect(dialog, &window);
    EXPECT_EQ(window.left, 20);
    EXPECT_EQ(window.top, 20);
    EXPECT_EQ(onScreen.left - window.left, win::kDialogFrame);
    EXPECT_EQ(onScreen.top - window.top, win::kDialogFrame + win::kCaptionHeight);
    win::EndDialog(dialog, 3);
    return 1;
  };
  EXPECT_EQ(RunDialog(Form()), 3);
}

}  // namespace

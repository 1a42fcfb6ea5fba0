// Edit controls as a person types into them: EN_CHANGE, editing keys, masking, read-only fields and scrolling.
#include <string>
#include <string_view>

#include "platform/kernel/secrets.h"
#include "tests/platform/user/scripted_dialog.h"
#include "tests/support/freed_memory.h"

namespace {

using namespace scripted;
using win::DialogItemTemplate;

// Runs one dialog of four edit fields and three buttons, sends keys and messages into it, and
// compares the text, caret, selection, scroll position and notifications with fixed expectations.
// A test first queues a script and then starts the dialog, which blocks until it is ended. The
// script's click on button 30 runs the test's own action while the controls still exist, so that
// is where field state is read. The actions capture nothing and hand their findings out through
// static locals, which the test checks once the dialog has returned.
constexpr win::DWORD kField = kChild | win::WS_TABSTOP | win::WS_BORDER;

// Fields 100 dialog units (200 pixels) wide: 24 characters in view.
constexpr int kColumns = 24;

// The order of the entries matters: it is the tab order, and the read-only test counts on two Tabs
// leading from field 10 to field 12. Field 11 differs by its password style and field 13 by
// lacking ES_AUTOHSCROLL, so 13 stops taking text at its visible width. Buttons 1 and 2 carry the
// values of IDOK and IDCANCEL, which the handler compares with.
constexpr DialogItemTemplate kItems[] = {
    {.id = 10, .className = "edit", .x = 4, .y = 4, .cx = 100, .cy = 12, .style = kField | win::ES_AUTOHSCROLL},
    {.id = 11, .className = "edit", .x = 4, .y = 20, .cx = 100, .cy = 12,
     .style = kField | win::ES_AUTOHSCROLL | win::ES_PASSWORD},
    {.id = 12, .className = "edit", .x = 4, .y = 36, .cx = 100, .cy = 12, .style = kField | win::ES_AUTOHSCROLL},
    {.id = 13, .className = "edit", .x = 4, .y = 52, .cx = 100, .cy = 12, .style = kField},
    {.id = 30, .className = "button", .text = "&Act", .x = 120, .y = 4, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP},
    {.id = 1, .className = "button", .text = "OK", .x = 120, .y = 20, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON},
    {.id = 2, .className = "button", .text = "Cancel", .x = 120, .y = 36, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP},
};

win::DialogTemplate Fields() { return MakeTemplate(100, kItems, std::size(kItems)); }

// Runs the dialog with act as what button 30 does; OK and Cancel end it.
int RunWithAction(std::function<void(win::HWND)> act, std::function<void(win::HWND)> init = nullptr) {
  // Both functions are captured by value, so the stored handler owns its copies and does not
  // depend on the parameters of this call.
  DialogHandler() = [act, init](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      // The init function runs before the dialog waits for input, so a script's first step already
      // finds what it set up. An init that calls EndDialog makes a test that needs no script.
      if (init) init(dialog);
      return 1;
    }
    if (message != win::WM_COMMAND) return 0;
    if (wParam == 30 && act) act(dialog);
    // The button's id becomes the dialog's result, which lets a test tell a run ended by Escape
    // (IDCANCEL) from one ended by OK.
    if (wParam == win::IDOK || wParam == win::IDCANCEL) win::EndDialog(dialog, static_cast<int>(wParam));
    return 1;
  };
  return RunDialog(Fields());
}

int ChangesOf(int id) {
  int changes = 0;
  // Control id and notification code must both match, so other notifications of the same field and
  // EN_CHANGE from its neighbours add nothing.
  for (const Command& command : Commands()) changes += command == Command{id, win::EN_CHANGE} ? 1 : 0;
  return changes;
}

// Looks the control up by id at the time of the call, so it belongs in an action or init function,
// while the dialog is open.
win::query::EditView Edit(win::HWND dialog, int id) { return win::query::DescribeEdit(win::GetDlgItem(dialog, id)); }

class EditTest : public ScriptedTest {};

TEST_F(EditTest, EveryChangeOfTheTextNotifiesEnChangeAndNothingElseDoes) {
  // Traced: abc is typed, Left and Home bring the caret to 0, Backspace finds nothing before it,
  // Delete leaves bc, and End with Backspace leaves b. The click then sets the text from the
  // program, which makes the sixth change.
  Script(R"(
    wait dialog 100
    type 10 abc
    key left
    key home
    key backspace
    key delete
    key end
    key backspace
    expect text 10 b
    click 30
    expect text 10 set
    key escape
  )");
  // Three characters, Delete and Backspace changed the text; the moves and the
  // Backspace at the start did not; the program's SetWindowText did.
  EXPECT_EQ(RunWithAction([](win::HWND dialog) { win::SetDlgItemText(dialog, 10, "set"); }), win::IDCANCEL);
  ExpectScriptDone();
  EXPECT_EQ(ChangesOf(10), 6);
}

TEST_F(EditTest, SetWindowTextNotifiesEvenWhenTheTextStaysTheSame) {
  // Both calls set the same text, so the second one cannot alter anything, yet two notifications
  // are expected. The dialog ends inside its initialisation with result 0, so no script is needed.
  EXPECT_EQ(RunWithAction(nullptr, [](win::HWND dialog) {
              win::SetDlgItemText(dialog, 12, "");
              win::SetDlgItemText(dialog, 12, "");
              win::EndDialog(dialog, 0);
            }),
            0);
  EXPECT_EQ(ChangesOf(12), 2);
}

struct EditingCase {
  // Becomes the last part of the test's name, so it has to be unique within the suite and made of
  // characters that GoogleTest accepts in names.
  const char* name;
  const char* keys;  // script lines run in field 12, which starts with "hello", caret at its end
  const char* text;
  // Expected caret as an offset from the start of the text, where 0 is before the first character.
  int caret;
};

class EditingKeysTest : public ScriptedTest, public ::testing::WithParamInterface<EditingCase> {};

TEST_P(EditingKeysTest, KeysEditAtTheCaret) {
  static int caret = -1;
  // The static outlives a single case, so it is set back before each run. Since -1 is no valid
  // offset, an action that never ran cannot pass with the caret of the case before.
  caret = -1;
  // The text is checked before the click on 30, and the caret is read by that click, so both
  // describe the field right after the case's keys. With empty keys the script simply has a blank
  // line there.
  Script(std::string("wait dialog 100\ntype 12 hello\n") + GetParam().keys + "\nexpect text 12 " + GetParam().text +
         "\nclick 30\nkey escape\n");
  RunWithAction([](win::HWND dialog) { caret = Edit(dialog, 12).caret; });
  ExpectScriptDone();
  EXPECT_EQ(caret, GetParam().caret);
}

// Examples from caret 5: Left goes to 4, X lands between the l and the o, and the caret ends at 5.
// Up, Up, Down goes 4, 3, 4, so the dash gives hell-o. Home, Right, Right stands at 2, and
// Backspace takes the e, leaving hllo with the caret at 1. Leaving by Tab and coming back selects
// the whole text, so the next typing replaces it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditingKeysTest,
    ::testing::Values(EditingCase{"Typing", "", "hello", 5},
                      EditingCase{"InsertAfterLeft", "key left\ntype 12 X", "hellXo", 5},
                      EditingCase{"BackspaceAfterHome", "key home\nkey backspace", "hello", 0},
                      EditingCase{"DeleteAtHome", "key home\nkey delete", "ello", 0},
                      EditingCase{"DeleteAtEnd", "key delete", "hello", 5},
                      EditingCase{"RightStopsAtTheEnd", "key home\nkey right\nkey right\nkey backspace", "hllo", 1},
                      EditingCase{"UpAndDownMoveLikeLeftAndRight", "key up\nkey up\nkey down\ntype 12 -", "hell-o", 5},
                      EditingCase{"SpaceTypesABlank", "key home\nkey space", " hello", 1},
                      EditingCase{"TabReplacesAllOnReturn", "key tab\nkey shift-tab\ntype 12 new", "new", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Field 12 holds "aé€😀z" typed byte by byte (1, 2, 3, 4 and 1 bytes), caret at its end;
// every key moves, deletes or selects whole characters. Offsets are bytes.
struct CharacterCase {
  const char* name;
  const char* keys;
  const char* text;
  int caret;
  // Equal to the caret in cases without a selection; both ends are byte offsets, like the caret.
  int selectionStart;
  int selectionEnd;
};

class CharacterEditingTest : public ScriptedTest, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(CharacterEditingTest, KeysTakeWholeCharacters) {
  static win::query::EditView view;
  Script(std::string("wait dialog 100\ntype 12 aé€😀z\n") + GetParam().keys + "\nexpect text 12 " + GetParam().text +
         "\nclick 30\nkey escape\n");
  // The view is taken while field 12 still exists; the checks below then work on the stored result
  // after the dialog is gone.
  RunWithAction([](win::HWND dialog) { view = Edit(dialog, 12); });
  ExpectScriptDone();
  EXPECT_EQ(view.caret, GetParam().caret);
  EXPECT_EQ(view.selectionStart, GetParam().selectionStart);
  EXPECT_EQ(view.selectionEnd, GetParam().selectionEnd);
}

// The characters start at bytes 0, 1, 3, 6 and 10, and the text ends at 11. Left from 11 gives 10,
// and Backspace there removes four bytes, so the caret lands on 6; a second one removes the three
// of € and lands on 3. In the last case two Lefts reach 6, Backspace goes back to 3, and the two
// bytes of ü move the caret to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterEditingTest,
    ::testing::Values(
        CharacterCase{"Typed", "", "aé€😀z", 11, 11, 11},
        CharacterCase{"BackspaceTakesTheFourByteCharacter", "key left\nkey backspace", "aé€z", 6, 6, 6},
        CharacterCase{"BackspaceTwiceTakesTwoCharacters", "key left\nkey backspace\nkey backspace", "aéz", 3, 3, 3},
        CharacterCase{"DeleteTakesTheTwoByteCharacter", "key home\nkey right\nkey delete", "a€😀z", 1, 1, 1},
        CharacterCase{"LeftStepsOverACharacter", "key left\nkey left\ntype 12 -", "aé€-😀z", 7, 7, 7},
        CharacterCase{"RightStepsOverACharacter", "key home\nkey right\nkey right\ntype 12 -", "aé-€😀z", 4, 4, 4},
        CharacterCase{"TypingAfterBackspaceInTheMiddle", "key left\nkey left\nkey backspace\ntype 12 ü", "aéü😀z", 5, 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// What edits receive as WM_CHAR: the bytes of a character one after the other, complete
// or not. An incomplete one cut short by a key is dropped; one cut short by another
// character goes in as its bytes, each then a character of its own.
TEST_F(EditTest, BytesOfACharacterGoInTogetherAndAPasswordShowsOneMaskForEach) {
  static win::query::EditView password, cut, partly, selected;
  static std::string cutText, replaced;
  Script("wait dialog 100\nclick 30\nkey escape\n");
  RunWithAction([](win::HWND dialog) {
    const auto type = [](win::HWND field, std::string_view bytes) {
      // The cast keeps bytes of 0x80 and above from being sign-extended: E2 has to arrive as 0xE2,
      // not as a huge WPARAM.
      for (const char c : bytes) win::SendMessage(field, win::WM_CHAR, static_cast<unsigned char>(c), 0);
    };
    const win::HWND secret = win::GetDlgItem(dialog, 11);
    // Eight bytes but five characters (1, 2, 1, 1 and 3 bytes). The password field is expected to
    // show five masks and to count its caret in masks, so 5 and not 8.
    type(secret, "päss€");
    password = Edit(dialog, 11);
    const win::HWND field = win::GetDlgItem(dialog, 12);
    win::SetFocus(field);
    // E2 82 are the first two of the three bytes of €, so the field must hold them back and show
    // only the x.
    type(field, "x\xE2\x82");
    partly = Edit(dialog, 12);
    // The key drops the two waiting bytes and moves the caret from 1 to 0, so what follows is
    // inserted before the x.
    win::SendMessage(field, win::WM_KEYDOWN, win::VK_LEFT, 0);
    // C3 announces a two-byte character, but y cannot continue it. Both go in as single
    // characters, which puts the caret at 2. The literal relies on y not being a hexadecimal
    // digit; otherwise the escape would swallow it.
    type(field, "\xC3y");
    cut = Edit(dialog, 12);
    char text[32];
    win::GetWindowText(field, text, sizeof text);
    cutText = text;
    // Offsets inside a character stand for its start: 2 in é, 5 in €.
    win::SetWindowText(field, "aé€😀z");
    // Start and end travel packed in the low and high words of lParam, while wParam is the
    // scrolling flag. Rounded to the starts of their characters, 2 and 5 become 1 and 3, so
    // exactly é is selected and the ü typed next replaces it.
    win::SendMessage(field, win::EM_SETSEL, 0, win::MAKELPARAM(2, 5));
    selected = Edit(dialog, 12);
    type(field, "ü");
    win::GetWindowText(field, text, sizeof text);
    replaced = text;
  });
  ExpectScriptDone();
  EXPECT_EQ(password.shownText, "*****");
  EXPECT_EQ(password.caret, 5);
  EXPECT_EQ(partly.shownText, "x") << "the two bytes of three wait";
  EXPECT_EQ(cutText, "\xC3yx") << "the key dropped the waiting bytes; y cut C3 short";
  EXPECT_EQ(cut.caret, 2);
  EXPECT_EQ(selected.selectionStart, 1);
  EXPECT_EQ(selected.selectionEnd, 3);
  EXPECT_EQ(replaced, "aü€😀z");
}

// A field without ES_AUTOHSCROLL with room for one character more takes a whole one,
// however many bytes it has, and then none.
TEST_F(EditTest, AFullFieldNeverTakesPartOfACharacter) {
  static std::string text;
  // One column short of full: 23 of 24 characters are typed.
  Script("wait dialog 100\ntype 13 " + std::string(kColumns - 1, 'n') + "\nclick 30\nkey escape\n");
  RunWithAction([](win::HWND dialog) {
    const win::HWND field = win::GetDlgItem(dialog, 13);
    // The three bytes of € fill the last column, and both bytes of ü must then be refused. The
    // limit therefore counts characters: the field ends up with 26 bytes in 24 columns.
    for (const char c : std::string_view("€ü")) win::SendMessage(field, win::WM_CHAR, static_cast<unsigned char>(c), 0);
    char shown[64];
    win::GetWindowText(field, shown, sizeof shown);
    text = shown;
  });
  ExpectScriptDone();
  EXPECT_EQ(text, std::string(kColumns - 1, 'n') + "€");
}

TEST_F(EditTest, APasswordFieldShowsMasksButHoldsTheTypedText) {
  static win::query::EditView view;
  // The script's text check sees what was really typed, while the view read on the click gives
  // what is drawn: six masks for six letters.
  Script(R"(
    wait dialog 100
    type 11 secret
    expect text 11 secret
    click 30
    key escape
  )");
  RunWithAction([](win::HWND dialog) { view = Edit(dialog, 11); });
  ExpectScriptDone();
  EXPECT_EQ(view.shownText, "******");
  EXPECT_EQ(view.caret, 6);
}

// Typed a character at a time, edited and replaced, then gone with its dialog: no
// storage that held a password's text is freed with any of it still there.
TEST_F(EditTest, APasswordLeavesNoCopyInFreedMemory) {
  static constexpr char kSecret[] = "Q7#zX!9vK@2mW$4pL8&nR3^tY6*bD1%";
  static bool held = false;
  Script("wait dialog 100\nclick 30\nkey escape\n");
  // The watch is created before the dialog and questioned after it has ended, so storage freed
  // while typing, editing, replacing and closing falls within its span.
  FreedMemoryWatch watch(kSecret);
  RunWithAction([](win::HWND dialog) {
    const win::HWND field = win::GetDlgItem(dialog, 11);
    for (const char* c = kSecret; *c != '\0'; ++c) win::SendMessage(field, win::WM_CHAR, *c, 0);
    char text[64];
    win::GetWindowText(field, text, sizeof text);
    // Only the result of the comparison is kept. The test's own copy is wiped straight afterwards,
    // so this buffer does not carry the password further.
    held = std::string_view(text) == kSecret;
    win::WipeSecret(text);
    // Three different ways of rewriting the text follow: shortening it by one character, replacing
    // the six selected characters from 3 to 9 by one, and exchanging the whole text for a longer
    // one.
    win::SendMessage(field, win::WM_CHAR, '\b', 0);
    win::SendMessage(field, win::EM_SETSEL, 0, win::MAKELPARAM(3, 9));
    win::SendMessage(field, win::WM_CHAR, '-', 0);
    win::SetWindowText(field, "another text, long enough to need storage of its own");
  });
  ExpectScriptDone();
  // Without this check a field that had never taken the password would pass the next expectation
  // too.
  EXPECT_TRUE(held) << "the field held the password";
  EXPECT_EQ(watch.BlocksHoldingTheSecret(), 0);
}

TEST_F(EditTest, AReadOnlyFieldTakesTheFocusAndMovesItsCaretButDoesNotChange) {
  // Home and End put the caret where Delete and Backspace would have a character to take, the f
  // and the d, so the unchanged text shows that the keys were refused and not merely without a
  // target.
  Script(R"(
    wait dialog 100
    key tab
    key tab
    expect focused 12
    type 12 xyz
    key home
    key delete
    key end
    key backspace
    expect text 12 fixed
    click 30
    type 12 !
    expect text 12 !
    key escape
  )");
  // Button 30 lifts the read-only state in the middle of the script, so the same field is tried in
  // both states.
  RunWithAction([](win::HWND dialog) { win::SendDlgItemMessage(dialog, 12, win::EM_SETREADONLY, 0, 0); },
                [](win::HWND dialog) {
                  win::SetDlgItemText(dialog, 12, "fixed");
                  win::SendDlgItemMessage(dialog, 12, win::EM_SETREADONLY, 1, 0);
                });
  ExpectScriptDone();
  // SetWindowText, and the character that replaced the text once read-only was lifted.
  EXPECT_EQ(ChangesOf(12), 2);
}

TEST_F(EditTest, EmSetSelWithWparamOneSelectsWithoutScrollingTheCaretIntoView) {
  const std::string longText(40, 'x');
  static std::string text;
  text = longText;
  static win::query::EditView kept, scrolled;
  EXPECT_EQ(RunWithAction(nullptr, [](win::HWND dialog) {
              win::SetDlgItemText(dialog, 10, text.c_str());
              // An end of 0xFFFF lies beyond the text and is cut to its length, 40. This call has
              // to come before the scrolling one, because it must find the field still showing its
              // first column.
              win::SendDlgItemMessage(dialog, 10, win::EM_SETSEL, 1, win::MAKELPARAM(0, 0xFFFF));
              kept = Edit(dialog, 10);
              win::SendDlgItemMessage(dialog, 10, win::EM_SETSEL, 0, win::MAKELPARAM(0, 0xFFFF));
              scrolled = Edit(dialog, 10);
              win::EndDialog(dialog, 0);
            }),
            0);
  EXPECT_EQ(kept.selectionStart, 0);
  EXPECT_EQ(kept.selectionEnd, 40);
  EXPECT_EQ(kept.caret, 40);
  EXPECT_EQ(kept.firstVisible, 0);
  EXPECT_EQ(kept.visibleColumns, kColumns);
  // With the caret at 40 and 24 columns in view, the first visible one is 16.
  EXPECT_EQ(scrolled.firstVisible, 40 - kColumns);
}

TEST_F(EditTest, TypingScrollsTheTextSidewaysWithAutoScrollAndStopsAtTheEdgeWithout) {
  static win::query::EditView typed, home, narrow;
  const std::string thirty(30, 'y');
  Script("wait dialog 100\ntype 10 " + thirty + "\ntype 13 " + thirty + "\nclick 30\nkey escape\n");
  RunWithAction([](win::HWND dialog) {
    // Both fields are read before Home is sent, since that key scrolls field 10 back to its start.
    typed = Edit(dialog, 10);
    narrow = Edit(dialog, 13);
    win::SetFocus(win::GetDlgItem(dialog, 10));
    win::SendDlgItemMessage(dialog, 10, win::WM_KEYDOWN, win::VK_HOME, 0);
    home = Edit(dialog, 10);
  });
  ExpectScriptDone();
  EXPECT_EQ(typed.caret, 30);
  // Thirty characters in 24 columns leave the first six out of view. Field 13 got the same thirty
  // but kept only the 24 that fit, without scrolling.
  EXPECT_EQ(typed.firstVisible, 30 - kColumns);
  EXPECT_EQ(home.firstVisible, 0);
  EXPECT_EQ(narrow.shownText, std::string(kColumns, 'y'));
  EXPECT_EQ(narrow.firstVisible, 0);
}

}  // namespace

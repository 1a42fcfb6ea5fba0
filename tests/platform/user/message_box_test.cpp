// MessageBox: the buttons and sign of each style, the answers a person gives, and the boxes that cannot be shown.
#include <string>

#include "platform/kernel/strings.h"
#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;
using win::query::Sign;

// Opens message boxes and has a driver answer them, checking what each one shows and what the call
// returns. MessageBox blocks until it is answered, so the driver or script is always set up
// beforehand, and its acts run inside the call, where they inspect the box before closing it.
// Buttons are found in the box by the same ids that the call returns. Styles or owners that cannot
// be shown, and a box without a driver, are expected to give 0.
win::HWND ButtonOf(win::HWND box, int id) { return win::GetDlgItem(box, id); }

struct StyleCase {
  const char* name;
  win::UINT style;
  // In the order in which the box lists them. The first one is also expected to have the focus and
  // to look like the default button.
  std::vector<int> buttons;
  Sign sign;
  int escapeAnswer;
};

class MessageBoxStyleTest : public ScriptedTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(MessageBoxStyleTest, ShowsItsButtonsAndSignAndAnswersWithTheButtonPressed) {
  const StyleCase c = GetParam();
  // Each button answers with its own result.
  for (int pressed : c.buttons) {
    win::query::MessageBoxView seen;
    bool focusedFirst = false;
    // A new driver and a new box for every button, since a press closes the box. The references
    // captured by the act stay valid because MessageBox returns before this round of the loop
    // ends.
    PersonDriver driver(PersonDriver::Acts({[&] {
      const win::HWND box = win::query::ActiveWindow();
      seen = win::query::DescribeMessageBox(box);
      // Focus and default look are separate properties, and both are required: Enter on a fresh
      // box has to give the first button's answer.
      focusedFirst = win::GetFocus() == ButtonOf(box, c.buttons.front()) &&
                     win::query::Describe(ButtonOf(box, c.buttons.front())).looksDefault;
      Click(ButtonOf(box, pressed));
    }}));
    EXPECT_EQ(win::MessageBox(nullptr, "Text.", "Caption", c.style), pressed);
    EXPECT_EQ(seen.caption, "Caption");
    EXPECT_EQ(seen.text, "Text.");
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.sign, c.sign);
    EXPECT_TRUE(focusedFirst);
    EXPECT_TRUE(driver.Done());
  }
  // Escape and Close answer Cancel, else No, else OK when that is all there is.
  for (const auto& closing : {win::driver::InputEvent::Press(win::driver::Key::Escape),
                              win::driver::InputEvent::CloseWindow(nullptr)}) {
    // The same box is opened twice more, once for the key and once for closing the window.
    PersonDriver driver(PersonDriver::Acts({[&] {
      win::driver::InputEvent event = closing;
      // The close event was built with a null window, because the box did not exist yet. Its
      // handle is filled in here, on a copy, as the loop's element is const.
      if (event.kind == win::driver::InputEvent::Kind::Close) event.window = win::query::ActiveWindow();
      win::driver::PostInput(event);
    }}));
    EXPECT_EQ(win::MessageBox(nullptr, "Text.", "Caption", c.style), c.escapeAnswer);
  }
}

// The last hexadecimal digit of a style picks the buttons and the one before it the sign: 0x24 and
// 0x34 share Yes and No, while 0x30, 0x34 and 0x35 share the exclamation sign.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxStyleTest,
    ::testing::Values(StyleCase{"YesNoQuestion", 0x24, {win::IDYES, win::IDNO}, Sign::Question, win::IDNO},
                      StyleCase{"OkExclamation", 0x30, {win::IDOK}, Sign::Exclamation, win::IDOK},
                      StyleCase{"YesNoExclamation", 0x34, {win::IDYES, win::IDNO}, Sign::Exclamation, win::IDNO},
                      StyleCase{"RetryCancelExclamation", 0x35, {win::IDRETRY, win::IDCANCEL}, Sign::Exclamation,
                                win::IDCANCEL},
                      StyleCase{"OkInformation", 0x40, {win::IDOK}, Sign::Information, win::IDOK},
                      StyleCase{"OkWithoutSign", 0x00, {win::IDOK}, Sign::None, win::IDOK}),
    [](const auto& info) { return std::string(info.param.name); });

class MessageBoxTest : public ScriptedTest {};

TEST_F(MessageBoxTest, StylesAndOwnersItCannotShowGiveZero) {
  // The last two are styles that work elsewhere in these tests, 0x24 and 0x30, with one higher bit
  // added. That bit is enough for a refusal, so it is not silently ignored.
  for (const win::UINT style : {0x01u, 0x03u, 0x10u, 0x50u, 0x0124u, 0x1030u}) {
    EXPECT_EQ(win::MessageBox(nullptr, "Text.", "Caption", style), 0) << style;
  }
  EXPECT_EQ(win::MessageBox(win::HandleFromWord(0x5555), "Text.", "Caption", 0x30), 0);
  // Without a driver no answer can come.
  EXPECT_EQ(win::MessageBox(nullptr, "Text.", "Caption", 0x30), 0);
  // A refused call must not leave a window behind either.
  EXPECT_TRUE(win::query::VisibleTopLevelWindows().empty());
}

TEST_F(MessageBoxTest, APersonAnswersWithTheMouseTheKeyboardOrAMnemonic) {
  struct Answering {
    const char* script;
    int answer;
  };
  // Yes has the focus at first, so Enter alone gives Yes, and after one Tab both Enter and Space
  // give No. A mnemonic goes by its letter and not by the focus: Alt+Y answers Yes even after the
  // Tab to No.
  for (const Answering& a : {Answering{"answer no", win::IDNO}, Answering{"key enter", win::IDYES},
                             Answering{"key tab\nkey enter", win::IDNO}, Answering{"key alt-n", win::IDNO},
                             Answering{"key tab\nkey alt-y", win::IDYES}, Answering{"key tab\nkey space", win::IDNO}}) {
    // The script names the string by its number, and the box is given the text loaded under the
    // same number; the two have to stay in step or the wait finds no match.
    Script(std::string("wait message 14\n") + a.script + "\n");
    char question[1024];
    win::LoadString(win::ProgramInstance(), 14, question, sizeof question);
    EXPECT_EQ(win::MessageBox(nullptr, question, "Varkstone", 0x24), a.answer) << a.script;
    ExpectScriptDone();
  }
}

TEST_F(MessageBoxTest, AWaitForAStringWithPercentSMatchesTheTextFilledIn) {
  char format[1024];
  win::LoadString(win::ProgramInstance(), 13, format, sizeof format);
  std::string question = format;
  // The 2 is the length of the placeholder. The string must contain one, as replace throws
  // std::out_of_range when find comes back with npos.
  question.replace(question.find("%s"), 2, "setup.exe");
  Script("wait message 13\nanswer yes\n");
  EXPECT_EQ(win::MessageBox(nullptr, question.c_str(), "Varkstone", 0x34), win::IDYES);
  ExpectScriptDone();
}

TEST_F(MessageBoxTest, TheOwnerIsDisabledWhileTheBoxIsOpenAndActiveAgainAfterIt) {
  constexpr win::DialogItemTemplate kItems[] = {
      {.id = 30, .className = "button", .text = "&Ask", .x = 4, .y = 4, .cx = 40, .cy = 14,
       .style = kChild | win::WS_TABSTOP},
      {.id = 2, .className = "button", .text = "Cancel", .x = 50, .y = 4, .cx = 40, .cy = 14,
       .style = kChild | win::WS_TABSTOP},
  };
  static int answer = 0;
  static bool enabledAfter = false;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (message == win::WM_COMMAND && wParam == 30) {
      // The owner handed over is the button, a child control, yet it is the dialog around it that
      // must be disabled. The call runs within the handling of the button's command, so the
      // handler is entered again only after the box has been answered or for messages sent
      // meanwhile.
      answer = win::MessageBox(win::GetDlgItem(dialog, 30), "Sure?", "Varkstone", 0x24);
      enabledAfter = win::IsWindowEnabled(dialog) != 0;
    }
    if (message == win::WM_COMMAND && wParam == win::IDCANCEL) win::EndDialog(dialog, win::IDCANCEL);
    return message == win::WM_INITDIALOG || message == win::WM_COMMAND;
  };
  win::HWND dialog = nullptr;
  bool ownerDisabled = false;
  // The acts depend on their order: the first stores the dialog's handle, the second needs it to
  // tell box from owner, and the third finds the dialog active again with the focus back on button
  // 30.
  PersonDriver driver(PersonDriver::Acts({
      [&] {
        dialog = win::query::ActiveWindow();
        Click(win::GetDlgItem(dialog, 30));
      },
      [&] {
        const win::HWND box = win::query::ActiveWindow();
        // The comparison with the dialog makes sure that a second window has really opened before
        // its owner's state is judged.
        ownerDisabled = box != dialog && win::IsWindowEnabled(dialog) == 0;
        Click(ButtonOf(box, win::IDYES));
      },
      [&] {
        EXPECT_EQ(win::query::ActiveWindow(), dialog);
        EXPECT_EQ(win::GetFocus(), win::GetDlgItem(dialog, 30));
        Press(win::driver::Key::Escape);
      },
  }));
  EXPECT_EQ(RunDialog(MakeTemplate(100, kItems, std::size(kItems))), win::IDCANCEL);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(answer, win::IDYES);
  EXPECT_TRUE(enabledAfter);
}

TEST_F(MessageBoxTest, ALongTextIsCutIntoLinesThatFitTheBox) {
  char text[1024];
  win::LoadString(win::ProgramInstance(), 6, text, sizeof text);
  std::vector<std::string> lines;
  PersonDriver driver(PersonDriver::Acts({[&] {
    const win::HWND box = win::query::ActiveWindow();
    for (win::HWND control : win::query::Children(box)) {
      // The text control is recognised by its content, as no id is known for it. If none matched,
      // the lines would stay empty and the last check would fail.
      if (win::query::Describe(control).text == text) lines = win::query::TextLines(control);
    }
    Press(win::driver::Key::Enter);
  }}));
  // The first line has 45 characters, and the next word would bring it to 57; the second also has
  // 45 and would reach 52. The blank at a cut disappears, while the double blank within a line is
  // kept.
  EXPECT_EQ(win::MessageBox(nullptr, text, "Varkstone", 0x30), win::IDOK);
  // Lines of at most 50 characters, cut at blanks.
  EXPECT_EQ(lines, (std::vector<std::string>{"There are not enough resources to perform the",
                                             "decryption.  Close some applications, and try", "again."}));
}

}  // namespace

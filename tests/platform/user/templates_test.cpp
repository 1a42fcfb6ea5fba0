// The program's four dialog templates, made by DialogBox from their numbers and moved through by scripts.
//
// Each test gives the dialog a small procedure of its own that reacts as the program
// does (Start follows the field, OK follows the password, ...), so that the scripts
// show the window system carrying a person through the dialogs.
#include <string>

#include "resources/dialogs.h"
#include "resources/icon.h"
#include "shell/default_button.h"
#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;

// Enables button and makes it the default while the field has text; else the other one is the default.
void FollowLength(win::HWND dialog, int field, int button, int otherwise) {
  // The length is asked from the control itself, so the result is right whether a person typed or
  // the program set the text.
  const bool filled = win::SendDlgItemMessage(dialog, field, win::WM_GETTEXTLENGTH, 0, 0) != 0;
  win::EnableWindow(win::GetDlgItem(dialog, button), filled ? 1 : 0);
  // When the field empties, the default moves off the button just disabled, so that Enter has an
  // enabled button to press.
  SetDefaultButton(dialog, filled ? button : otherwise);
}

// The id comes from wParam and the notification from lParam. Checking both matters because an edit
// also reports focus changes and other events under the same id.
bool IsChange(win::WPARAM wParam, win::LPARAM lParam, int id) {
  return win::CommandId(wParam) == id && win::CommandNotification(lParam) == win::EN_CHANGE;
}

// Finds the template by number among the program's resources, while RunDialog takes one built by
// the test. Commands are recorded in the same way.
int RunTemplate(unsigned id) { return win::DialogBox(win::ProgramInstance(), id, nullptr, RecordingProc); }

class TemplatesTest : public ScriptedTest {};

TEST_F(TemplatesTest, TheMainDialogFollowsItsFieldAndShowsTheProgressBarInItsPlace) {
  static win::RECT placed;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      // Taken during initialisation, so these are the size and place the dialog was created with.
      win::GetWindowRect(dialog, &placed);
      win::SetWindowText(dialog, "Varkstone Setup");
      win::SetDlgItemText(dialog, 40, "Welcome.");
      const win::HWND field = win::GetDlgItem(dialog, 20);
      // Setting the text makes the edit send EN_CHANGE, so FollowLength runs from inside this call
      // and Start is enabled before the script looks.
      win::SetWindowText(field, "C:\\tmp");
      win::SetFocus(field);
      // In this message layout lParam carries the start in its low word and the end in its high
      // word; 0 to 0xFFFF selects the whole text.
      win::SendMessage(field, win::EM_SETSEL, 1, win::MAKELPARAM(0, 0xFFFF));
      return 1;
    }
    if (message != win::WM_COMMAND) return 0;
    if (IsChange(wParam, lParam, 20)) FollowLength(dialog, 20, 1, 2);
    if (wParam == 1) {
      win::ShowWindow(win::GetDlgItem(dialog, 20), win::SW_HIDE);
      win::EnableWindow(win::GetDlgItem(dialog, 1), 0);
      // Sent while the bar is still hidden, so it first appears at 40 and not at 0.
      win::SendDlgItemMessage(dialog, 70, win::PBM_SETPOS, 40, 0);
      win::ShowWindow(win::GetDlgItem(dialog, 70), win::SW_SHOW);
      win::SetDlgItemText(dialog, 41, "Decrypting setup.exe...");
    }
    if (wParam == 2) win::EndDialog(dialog, 0);
    return 1;
  };
  Script(R"(
    wait dialog 101
    expect caption Varkstone Setup
    expect text 40 Welcome.
    expect text 41 &Destination directory:
    expect focused 20
    expect text 20 C:\tmp
    expect enabled 1
    expect default 1
    expect hidden 70
    # Template order is the tab order: Cancel comes after Contents.
    key tab
    expect focused 30
    key tab
    key tab
    expect focused 31
    key tab
    expect focused 2
    key tab
    expect focused 20
    # Emptying the field disables Start and makes Cancel the default; text reverses both.
    key backspace
    expect text 20
    expect disabled 1
    expect default 2
    expect not default 1
    type 20 C:\tmp\out
    expect enabled 1
    expect default 1
    # The label's mnemonic gives the focus to the field it stands above, though the
    # template lists it after the field; Browse, which follows it, is not pressed.
    key tab
    expect focused 30
    key alt-d
    expect focused 20
    expect text 20 C:\tmp\out
    key enter
    expect hidden 20
    expect shown 70
    expect disabled 1
    expect text 41 Decrypting setup.exe...
    click 2
  )");
  EXPECT_EQ(RunTemplate(101), 0);
  ExpectScriptDone();
  // Centred on the 640 x 480 screen: 598 x 234 pixels of client area in its frame.
  EXPECT_EQ(placed.right - placed.left, 598 + 2 * win::kDialogFrame);
  EXPECT_EQ(placed.bottom - placed.top, 234 + 2 * win::kDialogFrame + win::kCaptionHeight);
  // With a frame of f pixels on each side this comes to (640 - 598 - 2f) / 2 = 21 - f.
  EXPECT_EQ(placed.left, (640 - (placed.right - placed.left)) / 2);
  EXPECT_EQ(placed.top, (480 - (placed.bottom - placed.top)) / 2);
  // The script does not click Start: the 1 comes from Enter pressing the default button, the 2
  // from the click on Cancel.
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{1, 2}));
}

TEST_F(TemplatesTest, TheMainDialogsIconControlShowsIcon104AtItsOwnSize) {
  static win::RECT iconRect;
  static std::vector<win::COLORREF> shown;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) return 1;
    // Any command ends the dialog, so the Escape sent by the driver is enough.
    if (message == win::WM_COMMAND) win::EndDialog(dialog, 0);
    return message == win::WM_COMMAND;
  };
  PersonDriver driver(PersonDriver::Acts({[] {
    // Relies on the icon being the first child of the dialog.
    const win::HWND icon = win::query::Children(win::query::ActiveWindow()).front();
    win::GetClientRect(icon, &iconRect);
    // Read row by row, so pixel x, y lands at y * 32 + x, the same order in which the icon's own
    // pixels are compared below.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) shown.push_back(win::query::ClientPixel(icon, x, y));
    }
    Press(win::driver::Key::Escape);
  }}));
  EXPECT_EQ(RunTemplate(101), 0);
  EXPECT_EQ(iconRect.right, 32);
  EXPECT_EQ(iconRect.bottom, 32);
  const resources::IconImage* icon = resources::FindIcon(104);
  ASSERT_NE(icon, nullptr);
  // An assertion and not an expectation, because the loop below indexes shown up to this size.
  ASSERT_EQ(shown.size(), 32u * 32u);
  for (int at = 0; at < 32 * 32; ++at) {
    const std::uint32_t rgb = icon->palette[icon->pixels[at]];
    // A non-zero mask marks a transparent pixel, where the dialog's background shows through.
    // Otherwise the palette entry holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7;
    // the casts drop the higher bits, so 0x112233 becomes RGB(0x11, 0x22, 0x33).
    const win::COLORREF expected =
        icon->mask[at] != 0 ? win::GetSysColor(win::COLOR_WINDOW)
                            : win::RGB(static_cast<win::BYTE>(rgb >> 16), static_cast<win::BYTE>(rgb >> 8),
                                       static_cast<win::BYTE>(rgb));
    ASSERT_EQ(shown[static_cast<std::size_t>(at)], expected) << "pixel " << at % 32 << ", " << at / 32;
  }
}

TEST_F(TemplatesTest, ThePasswordDialogKeepsOkDisabledUntilSomethingIsTypedAndKeeps31Characters) {
  static std::string password;
  // The string is static, so a password from an earlier run in the same process is removed first.
  password.clear();
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      win::SetFocus(win::GetDlgItem(dialog, 20));
      return 1;
    }
    if (message != win::WM_COMMAND) return 0;
    if (IsChange(wParam, lParam, 20)) FollowLength(dialog, 20, 1, 2);
    if (wParam == 1) {
      // Room for 31 characters and the terminator.
      char buffer[32];
      win::GetDlgItemText(dialog, 20, buffer, sizeof buffer);
      password = buffer;
      win::EndDialog(dialog, 1);
    }
    if (wParam == 2) win::EndDialog(dialog, 0);
    return 1;
  };
  // Ten digits, 26 small letters and four capitals. The first 31 end with u, so the expected
  // password is the digits followed by a to u.
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  Script(R"(
    wait dialog 102
    expect caption Decrypt Files
    expect focused 20
    expect disabled 1
    # No default button yet, and OK is disabled: Enter does nothing.
    key enter
    type 20 a
    expect enabled 1
    expect default 1
    key backspace
    expect disabled 1
    expect default 2
    key alt-p
    expect focused 20
    type 20 )" + forty + R"(
    key enter
  )");
  EXPECT_EQ(RunTemplate(102), 1);
  ExpectScriptDone();
  EXPECT_EQ(password, forty.substr(0, 31));
}

TEST_F(TemplatesTest, TheContentsDialogListsSortedLinesAndOnlyOkOrEnterClosesIt) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      // Added in reverse order on purpose: the script finds alpha.txt at index 0 only if the list
      // sorts.
      for (const char* line : {"setup.exe\t959.5 Kb", "alpha.txt\t0.0 Kb"}) {
        win::SendDlgItemMessage(dialog, 60, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(line));
      }
      return 1;
    }
    if (message != win::WM_COMMAND) return 0;
    // Escape and closing the window both arrive as 2, which matches neither value, so the dialog
    // stays open and the script can wait for it again.
    if (wParam == 0 || wParam == 1) win::EndDialog(dialog, 0);
    return 1;
  };
  Script(R"(
    wait dialog 103
    expect caption Contents
    expect focused 1
    expect default 1
    expect item 60 0 alpha.txt	0.0 Kb
    expect item 60 1 setup.exe	959.5 Kb
    key escape
    close
    wait dialog 103
    key tab
    expect focused 60
    expect default 1
    key enter
  )");
  EXPECT_EQ(RunTemplate(103), 0);
  ExpectScriptDone();
  // The two 2s are Escape and the close request, the 1 is Enter pressed in the list, where OK is
  // still the default button.
  EXPECT_EQ(CommandIds(win::BN_CLICKED), (std::vector<int>{2, 2, 1}));
}

TEST_F(TemplatesTest, TheDirectoryChooserShowsOnlyItsDirectoryListAndDriveBox) {
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      // What the open-file dialog does with the template.
      for (int removed : {1038, 1040}) win::ShowWindow(win::GetDlgItem(dialog, removed), win::SW_HIDE);
      // This control is not hidden here, yet the script expects it hidden, so that comes from the
      // template. A hidden control still keeps its text, which the script reads back.
      win::SetDlgItemText(dialog, 1152, "x");
      win::SetDlgItemText(dialog, 1088, "c:\\home");
      // Given out of order. Sorted, they are [..], [ann] and [tmp], which puts [ann] at index 1.
      for (const char* directory : {"[..]", "[tmp]", "[ann]"}) {
        win::SendDlgItemMessage(dialog, 1121, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(directory));
      }
      for (const char* drive : {"[-d-]", "[-c-]"}) {
        win::SendDlgItemMessage(dialog, 1137, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(drive));
      }
      // Has to follow the additions: index 0 is [-c-] only after both drives are in and sorted.
      // Selecting by message sends no notification, so it leaves no entry in the recorded
      // commands.
      win::SendDlgItemMessage(dialog, 1137, win::CB_SETCURSEL, 0, 0);
      return 1;
    }
    // OK gives 1 and Cancel 0, so the caller can tell a chosen directory from an abandoned dialog.
    if (message == win::WM_COMMAND && (wParam == 1 || wParam == 2)) win::EndDialog(dialog, wParam == 1 ? 1 : 0);
    return message == win::WM_COMMAND;
  };
  Script(R"(
    wait dialog 1536
    expect caption Select Directory
    expect focused 1121
    expect hidden 1152
    expect hidden 1120
    expect hidden 1136
    expect shown 1137
    expect text 1088 c:\home
    expect text 1152 x
    expect item 1121 1 [ann]
    key down
    key down
    key alt-v
    expect focused 1137
    expect text 1137 [-c-]
    key down
    expect text 1137 [-d-]
    key alt-d
    expect focused 1121
    key tab
    key tab
    expect focused 1
    key tab
    expect focused 2
    key tab
    expect focused 1121
    key enter
  )");
  EXPECT_EQ(RunTemplate(1536), 1);
  ExpectScriptDone();
  // List boxes and combo boxes use the same code for a changed selection, so one filter catches
  // both: two Down keys in the directory list, then one in the drive box.
  EXPECT_EQ(CommandIds(win::LBN_SELCHANGE), (std::vector<int>{1121, 1121, 1137}));
}

// No dialog is created, so no procedure runs and no script is needed.
TEST_F(TemplatesTest, ATemplateNumberThatIsNotThereGivesMinusOne) { EXPECT_EQ(RunTemplate(999), -1); }

}  // namespace

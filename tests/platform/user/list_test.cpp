// List boxes and combo boxes: sorted items with tab stops, and the selection a person moves.
#include <string>

#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;
using win::DialogItemTemplate;

// Fills two list boxes and a drop-down combo box, then checks order, returned indices, tab
// expansion and the notifications sent when keys move a selection. The lists get the same entries
// but differ in style, so one acts as the contrast for sorting, tab stops and notifying. Tests of
// messages alone do their work during initialisation and end the dialog there; tests of keys queue
// a script before running it. Selections heard by the handler are gathered in static vectors,
// which are cleared first because they outlive a run.
constexpr win::DWORD kList = kChild | win::WS_TABSTOP | win::WS_BORDER | win::WS_VSCROLL;

// List 60 comes first and so gets the initial focus, with list 61 one Tab later. Only 60 has
// sorting, tab stops and notification; the combo sorts as well.
constexpr DialogItemTemplate kItems[] = {
    {.id = 60, .className = "listbox", .x = 4, .y = 4, .cx = 117, .cy = 40,
     .style = kList | win::LBS_NOTIFY | win::LBS_SORT | win::LBS_USETABSTOPS | win::LBS_NOINTEGRALHEIGHT},
    {.id = 61, .className = "listbox", .x = 4, .y = 50, .cx = 117, .cy = 30, .style = kList},
    {.id = 62, .className = "combobox", .x = 130, .y = 4, .cx = 60, .cy = 68,
     .style = kList | win::CBS_DROPDOWNLIST | win::CBS_SORT},
    {.id = 1, .className = "button", .text = "OK", .x = 130, .y = 50, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON},
    {.id = 2, .className = "button", .text = "Cancel", .x = 130, .y = 66, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP},
};

win::DialogTemplate Lists() { return MakeTemplate(100, kItems, std::size(kItems)); }

// Fills the lists at initialisation; OK and Cancel end the dialog.
void RunFilled(const std::vector<const char*>& entries, const std::vector<const char*>& drives) {
  // The vectors are copied, but their elements are still the caller's pointers, so the strings
  // must live until the dialog has ended. String literals do.
  static std::vector<const char*> listEntries, comboEntries;
  listEntries = entries;
  comboEntries = drives;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      // Both lists receive the entries in the same order; any difference between them afterwards
      // comes from their styles.
      for (const char* entry : listEntries) {
        win::SendDlgItemMessage(dialog, 60, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(entry));
        win::SendDlgItemMessage(dialog, 61, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(entry));
      }
      for (const char* drive : comboEntries) {
        win::SendDlgItemMessage(dialog, 62, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(drive));
      }
      return 1;
    }
    if (message == win::WM_COMMAND && (wParam == win::IDOK || wParam == win::IDCANCEL)) {
      win::EndDialog(dialog, static_cast<int>(wParam));
    }
    // Commands the handler does nothing with, such as selection notifications, are reported as
    // handled too.
    return message == win::WM_COMMAND;
  };
  RunDialog(Lists());
}

class ListTest : public ScriptedTest {};

TEST_F(ListTest, LbAddStringSortsIgnoringCaseWhenAskedAndKeepsTheOrderOtherwise) {
  // Ignoring case, the two readme entries are equal up to the tab, and then 0.9 comes before 1.0.
  // The lower-case one therefore goes first although it was added last; comparing by character
  // code would put the capital R ahead of all the others.
  const std::vector<const char*> entries = {"setup.exe\t959.5 Kb", "Readme.txt\t1.0 Kb", "beta.dat\t0.0 Kb",
                                            "readme.txt\t0.9 Kb"};
  // The gaps inside the expected items are real tab characters, since the stored text is compared
  // and not the drawn one. Replacing them by blanks in an editor would break the test.
  Script(R"(
    wait dialog 100
    expect item 60 0 beta.dat	0.0 Kb
    expect item 60 1 readme.txt	0.9 Kb
    expect item 60 2 Readme.txt	1.0 Kb
    expect item 60 3 setup.exe	959.5 Kb
    expect item 61 0 setup.exe	959.5 Kb
    expect item 61 3 readme.txt	0.9 Kb
    key escape
  )");
  RunFilled(entries, {});
  ExpectScriptDone();
}

TEST_F(ListTest, LbAddStringReturnsTheIndexAndTheTextComesBack) {
  std::vector<win::LRESULT> indices;
  std::string text;
  win::LRESULT count = 0, missing = 0, length = 0;
  DialogHandler() = [&](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) -> win::BOOL {
    if (message != win::WM_INITDIALOG) return 0;
    const win::HWND list = win::GetDlgItem(dialog, 60);
    // Each index is the place at the moment of adding: m goes to 0, z to 1, a to 0 in front of
    // both, and M to 2, between m and z. Later additions may shift an item, so the numbers are no
    // final positions.
    for (const char* entry : {"m", "z", "a", "M"}) {
      indices.push_back(win::SendMessage(list, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(entry)));
    }
    count = win::SendMessage(list, win::LB_GETCOUNT, 0, 0);
    // LB_GETTEXT is given no buffer size, so the caller has to provide room for the text and its
    // terminating null; LB_GETTEXTLEN counts without the null.
    char buffer[16];
    length = win::SendMessage(list, win::LB_GETTEXTLEN, 2, 0);
    win::SendMessage(list, win::LB_GETTEXT, 2, reinterpret_cast<win::LPARAM>(buffer));
    text = buffer;
    // With four items, index 9 does not exist and must give LB_ERR. It is asked before the reset,
    // as is the count, because afterwards the list is empty.
    missing = win::SendMessage(list, win::LB_GETTEXT, 9, reinterpret_cast<win::LPARAM>(buffer));
    win::SendMessage(list, win::LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(win::SendMessage(list, win::LB_GETCOUNT, 0, 0), 0);
    win::EndDialog(dialog, 0);
    return 1;
  };
  RunDialog(Lists());
  // "M" sorts after the equal "m".
  EXPECT_EQ(indices, (std::vector<win::LRESULT>{0, 1, 0, 2}));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(text, "M");
  EXPECT_EQ(length, 1);
  EXPECT_EQ(missing, win::LB_ERR);
}

TEST_F(ListTest, TabsAreExpandedToTheTabStopsOnlyWithLbsUseTabStops) {
  static win::query::ListView withStops, without;
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM, win::LPARAM) -> win::BOOL {
    if (message != win::WM_INITDIALOG) return 0;
    for (int id : {60, 61}) {
      win::SendDlgItemMessage(dialog, id, win::LB_ADDSTRING, 0,
                              reinterpret_cast<win::LPARAM>("setup.exe\t959.5 Kb"));
    }
    withStops = win::query::DescribeList(win::GetDlgItem(dialog, 60));
    without = win::query::DescribeList(win::GetDlgItem(dialog, 61));
    win::EndDialog(dialog, 0);
    return 1;
  };
  RunDialog(Lists());
  EXPECT_EQ(withStops.items[0], "setup.exe\t959.5 Kb");
  // The name takes 9 columns, and seven blanks carry on to column 16, the next multiple of 8.
  // Without the style the tab is drawn as a single blank, and in both cases the stored item keeps
  // its tab.
  EXPECT_EQ(withStops.shownItems[0], "setup.exe       959.5 Kb");
  EXPECT_EQ(without.shownItems[0], "setup.exe 959.5 Kb");
}

TEST_F(ListTest, KeysMoveTheSelectionAndTheParentHearsOfItWithLbsNotify) {
  static std::vector<int> selections;
  selections.clear();
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::BOOL {
    if (message == win::WM_INITDIALOG) {
      // List 60 sorts blueberry to index 2, ahead of cherry; the expected indices count in that
      // order.
      for (const char* entry : {"apple", "banana", "cherry", "blueberry"}) {
        win::SendDlgItemMessage(dialog, 60, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(entry));
        win::SendDlgItemMessage(dialog, 61, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(entry));
      }
      return 1;
    }
    if (message != win::WM_COMMAND) return 0;
    // The sender's id is deliberately left unchecked here: a notification from list 61 would add
    // an entry and make the comparison fail.
    if (win::CommandNotification(lParam) == win::LBN_SELCHANGE) {
      // Asks the sending control for its selection, which has already moved when the notification
      // arrives.
      selections.push_back(static_cast<int>(win::SendMessage(win::CommandControl(lParam), win::LB_GETCURSEL, 0, 0)));
    }
    if (wParam == win::IDCANCEL) win::EndDialog(dialog, 0);
    return 1;
  };
  // Traced: Down gives 0, Down 1, End 3; Down at the end moves nothing and sends nothing. Home
  // gives 0, and Up is silent again. Then b finds banana at 1, the second b blueberry at 2, and c
  // cherry at 3.
  Script(R"(
    wait dialog 100
    expect focused 60
    key down
    key down
    key end
    key down
    key home
    key up
    type 60 b
    type 60 b
    type 60 c
    # List 61 has no LBS_NOTIFY: its moves are silent.
    key tab
    key down
    key escape
  )");
  RunDialog(Lists());
  ExpectScriptDone();
  // apple, banana, blueberry, cherry: down selects the first, then moves; the end
  // stays at the end and the top at the top; letters go to the next item with them.
  EXPECT_EQ(selections, (std::vector<int>{0, 1, 3, 0, 1, 2, 3}));
  // Describing no window gives an empty view instead of failing.
  EXPECT_EQ(win::query::DescribeList(nullptr).items.size(), 0u);
}

TEST_F(ListTest, TheDriveComboShowsItsSelectionAsItsTextAndKeysChangeIt) {
  static std::vector<int> changes;
  static win::RECT comboRect;
  changes.clear();
  DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::BOOL {
    const win::HWND combo = win::GetDlgItem(dialog, 62);
    if (message == win::WM_INITDIALOG) {
      // Sorted, these become a, c and d at 0, 1 and 2, so selecting index 1 below picks c.
      for (const char* drive : {"[-c-]", "[-a-]", "[-d-]"}) {
        win::SendMessage(combo, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(drive));
      }
      EXPECT_EQ(win::SendMessage(combo, win::CB_GETCURSEL, 0, 0), win::CB_ERR);
      EXPECT_EQ(win::SendMessage(combo, win::CB_SETCURSEL, 1, 0), 1);
      // A failed selection must leave the earlier one alone: the script still expects c as the
      // text afterwards.
      EXPECT_EQ(win::SendMessage(combo, win::CB_SETCURSEL, 7, 0), win::CB_ERR);
      win::GetClientRect(combo, &comboRect);
      win::SetFocus(combo);
      // Returning 0 keeps the focus just set on the combo; returning 1 would let the dialog give
      // it to its first control, list 60.
      return 0;
    }
    if (message != win::WM_COMMAND) return 0;
    if (wParam == 62 && win::CommandNotification(lParam) == win::CBN_SELCHANGE) {
      changes.push_back(static_cast<int>(win::SendMessage(combo, win::CB_GETCURSEL, 0, 0)));
    }
    if (wParam == win::IDOK) {
      // Room for the five characters of an entry and the terminating null. The message returns the
      // length without the null.
      char drive[8];
      EXPECT_EQ(win::SendMessage(combo, win::CB_GETLBTEXT, 0, reinterpret_cast<win::LPARAM>(drive)), 5);
      EXPECT_STREQ(drive, "[-a-]");
      win::EndDialog(dialog, win::IDOK);
    }
    return 1;
  };
  // Down goes from 1 to 2, and a second Down at the last entry changes nothing. Home goes to 0,
  // and the bracket finds the next entry starting with it, 1. Enter presses OK, the default
  // button.
  Script(R"(
    wait dialog 100
    expect focused 62
    expect text 62 [-c-]
    key down
    expect text 62 [-d-]
    key down
    key home
    expect text 62 [-a-]
    type 62 [
    expect item 62 2 [-d-]
    key enter
  )");
  EXPECT_EQ(RunDialog(Lists()), win::IDOK);
  ExpectScriptDone();
  // Only the keys are heard: the selection made by the program during initialisation is not among
  // the changes.
  EXPECT_EQ(changes, (std::vector<int>{2, 0, 1}));
  // One line high, however tall the template makes it.
  EXPECT_EQ(comboRect.bottom, 18);
}

}  // namespace

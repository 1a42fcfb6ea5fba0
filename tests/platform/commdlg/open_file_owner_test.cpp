// The directory chooser opened from a dialog, as the stub's Browse opens it, and one chooser opened inside another.
#include <optional>
#include <vector>

#include "tests/platform/commdlg/chooser_fixture.h"

namespace {

using chooser::ChooserTest;
using chooser::Request;
using win::DialogItemTemplate;
using ::testing::Each;

constexpr int kPathField = 20;
constexpr int kBrowseButton = 30;
constexpr unsigned kOwnerTemplate = 100;
constexpr win::DWORD kButton = scripted::kChild | win::WS_TABSTOP;

// A field for the destination, a Browse button and OK and Cancel: the main dialog's
// part that the chooser serves.
constexpr DialogItemTemplate kOwnerItems[] = {
    {.id = kPathField, .className = "edit", .x = 4, .y = 4, .cx = 160, .cy = 12,
     .style = scripted::kChild | win::WS_TABSTOP | win::WS_BORDER | win::ES_AUTOHSCROLL},
    {.id = kBrowseButton, .className = "button", .text = "&Browse...", .x = 4, .y = 20, .cx = 50, .cy = 14,
     .style = kButton},
    {.id = 1, .className = "button", .text = "OK", .x = 60, .y = 20, .cx = 40, .cy = 14,
     .style = kButton | win::BS_DEFPUSHBUTTON},
    {.id = 2, .className = "button", .text = "Cancel", .x = 106, .y = 20, .cx = 40, .cy = 14, .style = kButton},
};

const win::DialogTemplate kOwner = scripted::MakeTemplate(kOwnerTemplate, kOwnerItems, std::size(kOwnerItems), 170, 40);

// What the owner saw of each Browse.
struct Browse {
  int result = 0;
  bool ownerEnabledAfter = false;
  bool ownerActiveAfter = false;
};

// The current drive and directory in drive form, as the stub reads them back.
std::string CurrentDirectoryText() {
  char text[260] = "C:\\";
  text[0] = static_cast<char>('A' + win::dos::GetCurrentDrive());
  win::dos::GetCurrentDirectory(win::dos::Form::Classic, 0, text + 3, sizeof text - 3);
  return text;
}

class ChooserOwnerTest : public ChooserTest {
 protected:
  void SetUp() override {
    ChooserTest::SetUp();
    MakeDirectories({"one", "two"});
    scripted::DialogHandler() = [this](win::HWND dialog, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM) -> win::BOOL {
      if (message == win::WM_INITDIALOG) return 1;
      if (message != win::WM_COMMAND) return 0;
      if (wParam == kBrowseButton) BrowseFrom(dialog);
      if (wParam == win::IDOK || wParam == win::IDCANCEL) win::EndDialog(dialog, static_cast<int>(wParam));
      return 1;
    };
  }

  // As Browse does it: on OK, the field shows the directory that is now current.
  void BrowseFrom(win::HWND dialog) {
    Request request(dialog);
    Browse browse;
    browse.result = request.Run();
    browse.ownerEnabledAfter = win::IsWindowEnabled(dialog) != 0;
    browse.ownerActiveAfter = win::query::ActiveWindow() == dialog;
    browses_.push_back(browse);
    if (browse.result != 0) win::SetDlgItemText(dialog, kPathField, CurrentDirectoryText().c_str());
  }

  std::vector<Browse> browses_;
};

TEST_F(ChooserOwnerTest, BrowseFromADialogDisablesItWhileTheChooserIsOpen) {
  std::vector<bool> ownerEnabledWhileOpen;
  RunScript(R"(
    wait dialog 100
    click 30
    wait dialog 1536
    expect text 1088 {root}
    key down
    key down
    key enter
    click 1
    wait dialog 100
    expect text 20 {root}\one
    click 30
    wait dialog 1536
    expect text 1088 {root}\one
    key home
    key enter
    key escape
    wait dialog 100
    expect text 20 {root}\one
    click 2
  )");
  PersonDriver watch(PersonDriver::Watching{}, [&] {
    const win::HWND active = win::query::ActiveWindow();
    if (chooser::IsChooser(active)) ownerEnabledWhileOpen.push_back(win::IsWindowEnabled(win::GetParent(active)) != 0);
  });
  EXPECT_EQ(scripted::RunDialog(kOwner), win::IDCANCEL);
  ExpectScriptDone();
  ASSERT_EQ(browses_.size(), 2u);
  EXPECT_EQ(browses_[0].result, 1);
  EXPECT_EQ(browses_[1].result, 0);
  for (const Browse& browse : browses_) {
    EXPECT_TRUE(browse.ownerEnabledAfter);
    EXPECT_TRUE(browse.ownerActiveAfter);
  }
  EXPECT_FALSE(ownerEnabledWhileOpen.empty());
  EXPECT_THAT(ownerEnabledWhileOpen, Each(false));
  // The second Browse was cancelled up in the scratch directory, and left the task there.
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn(""));
}

// A chooser opened from inside another's modal loop (as a handler that pumps messages
// could) answers its own request; the outer one still accepts what it shows, though
// the inner one moved the task.
TEST_F(ChooserOwnerTest, AChooserInsideAnotherKeepsItsOwnRequestAndView) {
  Request inner;
  std::optional<int> innerResult;
  RunScript(R"(
    wait dialog 1536
    key end
    key enter
    expect text 1088 {root}\two
    click 1
    wait dialog 1536
    expect text 1088 {root}
    click 1
  )");
  PersonDriver watch(PersonDriver::Watching{}, [&] {
    const win::HWND active = win::query::ActiveWindow();
    if (innerResult || !chooser::IsChooser(active)) return;
    innerResult = 0;
    inner.record.hwndOwner = active;
    innerResult = inner.Run();
  });
  Request outer;
  EXPECT_EQ(outer.Run(), 1);
  ExpectScriptDone();
  EXPECT_EQ(innerResult, 1);
  EXPECT_STREQ(inner.file, (OnC("two") + "\\x").c_str());
  EXPECT_STREQ(outer.file, (OnC("") + "\\x").c_str());
  EXPECT_EQ(chooser::WhereTheTaskIs(), OnCIn(""));
}

}  // namespace

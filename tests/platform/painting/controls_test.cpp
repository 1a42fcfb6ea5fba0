// The controls paint themselves in the TrueType dialog font: pixels of the headless surfaces.
//
// Each test runs a dialog of its own, takes the dialog as a person would see it
// (query::Composed) when the program first waits for input, and looks at the pixels
// of one control. The pictures are also written to the build tree's artefacts/painting.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/gdi/system_colours.h"
#include "platform/gdi/text.h"
#include "tests/platform/painting/png_file.h"
#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;
using win::COLORREF;
using win::DialogItemTemplate;
using win::RECT;

constexpr int kEdit = 10;
constexpr int kList = 20;
constexpr int kDisabled = 3;
constexpr int kScrolled = 30;
constexpr int kScrolledItems = 20;

constexpr win::DWORD kButton = kChild | win::WS_TABSTOP;
constexpr DialogItemTemplate kItems[] = {
    {.id = kEdit, .className = "edit", .x = 8, .y = 8, .cx = 80, .cy = 12,
     .style = kChild | win::WS_TABSTOP | win::WS_BORDER | win::ES_PASSWORD | win::ES_AUTOHSCROLL},
    {.id = kList, .className = "listbox", .x = 8, .y = 26, .cx = 120, .cy = 30,
     .style = kChild | win::WS_BORDER | win::LBS_USETABSTOPS | win::LBS_NOINTEGRALHEIGHT},
    {.id = win::IDOK, .className = "button", .text = "&Start", .x = 8, .y = 62, .cx = 40, .cy = 14,
     .style = kButton | win::BS_DEFPUSHBUTTON},
    {.id = win::IDCANCEL, .className = "button", .text = "Cancel", .x = 54, .y = 62, .cx = 40, .cy = 14,
     .style = kButton | win::BS_PUSHBUTTON},
    {.id = kDisabled, .className = "button", .text = "&Browse...", .x = 100, .y = 62, .cx = 40, .cy = 14,
     .style = kButton | win::BS_PUSHBUTTON | win::WS_DISABLED},
    {.id = kScrolled, .className = "listbox", .x = 8, .y = 82, .cx = 80, .cy = 40,
     .style = kChild | win::WS_BORDER | win::WS_VSCROLL},
};

const win::DialogTemplate kDialog = MakeTemplate(100, kItems, std::size(kItems), 150, 128);

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(win::GetRValue(a) - win::GetRValue(b)) <= tolerance &&
         std::abs(win::GetGValue(a) - win::GetGValue(b)) <= tolerance &&
         std::abs(win::GetBValue(a) - win::GetBValue(b)) <= tolerance;
}

class PaintingTest : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    std::string error;
    ASSERT_TRUE(win::gdi::UseTrueTypeFont(error)) << error;
  }
  void TearDown() override {
    win::gdi::UseCellFont();
    ScriptedTest::TearDown();
  }

  // Runs the dialog and keeps what it shows when it first waits for input.
  // With disabledDialog, the dialog is disabled, as under a modal dialog, and its
  // controls are painted again before the picture is taken.
  void ShowDialog(const std::string& pictureName, bool disabledDialog = false) {
    DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) -> win::BOOL {
      if (message == win::WM_INITDIALOG) {
        win::SetDlgItemText(dialog, kEdit, "abc");
        win::SendDlgItemMessage(dialog, kList, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>("name\t12"));
        for (int i = 0; i < kScrolledItems; ++i) {
          const std::string item = "entry " + std::to_string(i);
          win::SendDlgItemMessage(dialog, kScrolled, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(item.c_str()));
        }
        return 1;
      }
      if (message == win::WM_COMMAND && wParam == win::IDCANCEL) win::EndDialog(dialog, win::IDCANCEL);
      return 0;
    };
    std::vector<PersonDriver::Action> actions;
    if (disabledDialog) {
      actions.push_back([this] {
        dialog_ = win::query::ActiveWindow();
        win::EnableWindow(dialog_, 0);
        for (const win::HWND control : win::query::Children(dialog_)) win::InvalidateRect(control, nullptr, 1);
      });
    }
    actions.push_back([this, disabledDialog] {
      const win::HWND dialog = disabledDialog ? dialog_ : win::query::ActiveWindow();
      shown_ = win::query::Composed(dialog);
      const RECT whole = win::query::Describe(dialog).rect;
      for (const win::HWND control : win::query::Children(dialog)) {
        const RECT rect = win::query::Describe(control).rect;
        places_[win::GetDlgCtrlID(control)] = {rect.left - whole.left, rect.top - whole.top, rect.right - whole.left,
                                               rect.bottom - whole.top};
      }
      if (disabledDialog) win::EnableWindow(dialog, 1);
      Press(win::driver::Key::Escape);
    });
    PersonDriver driver(PersonDriver::Acts(actions));
    EXPECT_EQ(RunDialog(kDialog), win::IDCANCEL);
    const std::filesystem::path folder = std::filesystem::path(VARKSTONE_ARTEFACT_DIR) / "painting";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(painting::WritePng(shown_, (folder / (pictureName + ".png")).string()));
  }

  // The control's rectangle in the dialog's picture.
  RECT Place(int id) const { return places_.at(id); }

  COLORREF At(const RECT& place, int x, int y) const { return shown_.Pixel(place.left + x, place.top + y); }

  // The pixels of the area (relative to place) near a colour.
  int Count(const RECT& place, RECT area, COLORREF colour, int tolerance = 40) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += Near(At(place, x, y), colour, tolerance) ? 1 : 0;
    }
    return count;
  }

  win::HWND dialog_ = nullptr;
  std::map<int, RECT> places_;
  win::gdi::Surface shown_;
};

constexpr COLORREF kBlack = win::RGB(0, 0, 0);
constexpr COLORREF kWhite = win::RGB(255, 255, 255);

TEST_F(PaintingTest, DialogUnitsFollowTheFontsAverageCharacterWidthAndHeight) {
  const win::DWORD units = win::GetDialogBaseUnits();
  EXPECT_EQ(win::LOWORD(units), 8) << "Liberation Sans Bold at 13 pixels";
  EXPECT_EQ(win::HIWORD(units), 15);
  ShowDialog("units");
  const RECT edit = Place(kEdit);
  EXPECT_EQ(edit.right - edit.left, 80 * 8 / 4);
  EXPECT_EQ(edit.bottom - edit.top, (12 * 15 + 4) / 8);
}

TEST_F(PaintingTest, TheDefaultButtonHasTheHeavierFrameAndBothAre3DWithRoundedCorners) {
  ShowDialog("buttons");
  for (const int id : {win::IDOK, win::IDCANCEL}) {
    const RECT button = Place(id);
    const int width = button.right - button.left;
    const int height = button.bottom - button.top;
    const bool isDefault = id == win::IDOK;
    SCOPED_TRACE(isDefault ? "default" : "plain");
    EXPECT_NE(At(button, 0, 0), kBlack) << "the corner is left out";
    EXPECT_EQ(At(button, width / 2, 0), kBlack) << "the outline";
    EXPECT_EQ(At(button, 1, height / 2), isDefault ? kBlack : kWhite) << "a second black frame, or the highlight";
    const int edge = isDefault ? 2 : 1;
    EXPECT_EQ(At(button, edge, height / 2), kWhite) << "the white top-left edge";
    EXPECT_EQ(At(button, width - 1 - edge, height / 2), win::GetSysColor(win::COLOR_BTNSHADOW)) << "the shadow";
    EXPECT_GT(Count(button, {4, 4, width - 4, height - 4}, kBlack), 20) << "the text, in black";
  }
}

TEST_F(PaintingTest, TheMnemonicIsUnderlined) {
  ShowDialog("mnemonic");
  // "&Start": a row of black under the S, and none under the rest.
  const RECT button = Place(win::IDOK);
  const int width = button.right - button.left;
  const int height = button.bottom - button.top;
  const int textLeft = (width - win::gdi::TextWidth("Start")) / 2;
  const int sWidth = win::gdi::TextWidth("S");
  const int baseline = (height - 15) / 2 + win::gdi::DialogFontMetrics().ascent;
  EXPECT_EQ(Count(button, {textLeft, baseline + 1, textLeft + sWidth, baseline + 2}, kBlack, 0), sWidth);
  EXPECT_EQ(Count(button, {textLeft + sWidth + 1, baseline + 1, width - 4, baseline + 2}, kBlack, 60), 0);
}

TEST_F(PaintingTest, ADisabledButtonWritesItsTextInGrey) {
  ShowDialog("disabled");
  const RECT button = Place(kDisabled);
  const RECT inside = {4, 4, button.right - button.left - 4, button.bottom - button.top - 4};
  EXPECT_EQ(Count(button, inside, kBlack, 40), 0);
  EXPECT_GT(Count(button, inside, win::GetSysColor(win::COLOR_GRAYTEXT), 10), 20);
}

TEST_F(PaintingTest, ControlsOfADisabledDialogKeepTheirLook) {
  // A dialog under a modal one is disabled; its controls do not turn grey, so that
  // nothing needs repainting when it comes back.
  ShowDialog("disabled-dialog", true);
  const RECT button = Place(win::IDCANCEL);
  EXPECT_GT(Count(button, {4, 4, button.right - button.left - 4, button.bottom - button.top - 4}, kBlack), 20);
}

TEST_F(PaintingTest, AMaskedEditShowsStarsInItsSelectionAndTheCaretAtTheEnd) {
  ShowDialog("edit");
  const RECT edit = Place(kEdit);
  const int height = edit.bottom - edit.top;
  const int middle = height / 2;
  const int starsWidth = win::gdi::TextWidth("***");
  const COLORREF highlight = win::GetSysColor(win::COLOR_HIGHLIGHT);
  // Border (1) and margin (2): the selection covers exactly the three stars.
  const int left = 1 + 2;
  EXPECT_EQ(At(edit, 0, middle), kBlack) << "the border";
  EXPECT_EQ(At(edit, left - 1, middle), kWhite);
  EXPECT_GT(Count(edit, {left, 2, left + starsWidth, height - 2}, highlight, 0), starsWidth * 6);
  EXPECT_GT(Count(edit, {left, 2, left + starsWidth, height - 2}, kWhite, 60), 6) << "white stars";
  EXPECT_EQ(Count(edit, {left + starsWidth + 1, 2, edit.right - edit.left - 1, height - 2}, highlight, 0), 0);
  EXPECT_EQ(At(edit, left + starsWidth, middle), kBlack) << "the caret after the selection";
}

TEST_F(PaintingTest, AListBoxLineWithATabWritesTheColumnAfterItAtTheTabStop) {
  ShowDialog("list");
  const RECT list = Place(kList);
  const int lineHeight = win::gdi::DialogFontMetrics().height;
  const int stop = 1 + 1 + 8 * win::gdi::DialogFontMetrics().averageWidth;  // border, a pixel in, 32 units
  const int nameEnd = 1 + 1 + win::gdi::TextWidth("name");
  const RECT row = {0, 1, list.right - list.left - 1, 1 + lineHeight};
  EXPECT_GT(Count(list, {2, row.top, nameEnd, row.bottom}, kBlack), 10) << "name";
  EXPECT_EQ(Count(list, {nameEnd + 1, row.top, stop - 1, row.bottom}, kBlack, 120), 0) << "the gap of the tab";
  EXPECT_GT(Count(list, {stop, row.top, stop + win::gdi::TextWidth("12"), row.bottom}, kBlack), 8) << "12";
}

// The scroll bar right of the rows: an arrow box at each end (black triangles on the
// button face, a black outline), the thumb as a raised box at the top of the track
// while the first rows are in view, and the track's own colour below it.
TEST_F(PaintingTest, TheScrollBarHasArrowBoxesAndAThumb) {
  ShowDialog("scroll-bar");
  const RECT list = Place(kScrolled);
  const int bar = win::gdi::DialogFontMetrics().height + 1;  // a line's height, and its border
  const int right = list.right - list.left - 1;
  const int bottom = list.bottom - list.top - 1;
  const RECT up = {right - bar, 1, right, 1 + bar};
  const RECT down = {right - bar, bottom - bar, right, bottom};
  const COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  for (const RECT& box : {up, down}) {
    SCOPED_TRACE(box.top == 1 ? "up" : "down");
    const int middleX = (box.left + box.right) / 2;
    const int middleY = (box.top + box.bottom) / 2;
    EXPECT_EQ(At(list, middleX, box.top), kBlack) << "the box's outline";
    EXPECT_EQ(At(list, middleX, middleY), kBlack) << "the arrow";
    EXPECT_GT(Count(list, {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, face, 0), 20) << "the face";
  }
  // The triangles point apart: the up arrow is widest at its bottom, the down arrow at its top.
  const auto blackIn = [&](const RECT& box, int dy) {
    const int y = (box.top + box.bottom) / 2 + dy;
    return Count(list, {box.left + 2, y, box.right - 2, y + 1}, kBlack, 0);
  };
  EXPECT_GT(blackIn(up, 1), blackIn(up, -2));
  EXPECT_GT(blackIn(down, -2), blackIn(down, 1));
  const RECT thumbArea = {up.left + 2, up.bottom + 2, up.right - 2, up.bottom + 8};
  EXPECT_GT(Count(list, thumbArea, face, 0), 20) << "the thumb under the up arrow";
  EXPECT_EQ(At(list, (up.left + up.right) / 2, up.bottom + 8 + 1 + 12), win::GetSysColor(win::COLOR_SCROLLBAR))
      << "the track below the thumb";
}

TEST_F(PaintingTest, TheCaptionBarWritesTheCaptionInWhite) {
  ShowDialog("caption");
  const RECT whole = {0, 0, shown_.Width(), shown_.Height()};
  const int frame = win::kDialogFrame;
  const RECT bar = {frame + 20, frame, whole.right - frame, frame + win::CaptionHeight() - 1};
  EXPECT_GT(Count(whole, bar, win::GetSysColor(win::COLOR_ACTIVECAPTION), 0), 100);
  EXPECT_GT(Count(whole, bar, kWhite, 40), 15) << "\"Test\"";
}

// A message box's sign as it is shown, and the picture kept under its name.
win::gdi::Surface SignOf(win::UINT style, const std::string& pictureName) {
  static win::gdi::Surface sign;
  sign = {};
  PersonDriver driver(PersonDriver::Acts({[] {
    const win::HWND box = win::query::ActiveWindow();
    const win::gdi::Surface shown = win::query::Composed(box);
    const RECT whole = win::query::Describe(box).rect;
    for (const win::HWND control : win::query::Children(box)) {
      const win::query::WindowView view = win::query::Describe(control);
      if ((view.style & win::SS_TYPEMASK) != win::SS_ICON) continue;
      sign = win::gdi::Surface(view.rect.right - view.rect.left, view.rect.bottom - view.rect.top);
      sign.Draw(shown, {whole.left - view.rect.left, whole.top - view.rect.top}, {0, 0, sign.Width(), sign.Height()});
    }
    Press(win::driver::Key::Escape);
  }}));
  win::MessageBox(nullptr, "Text.", "Caption", style | win::MB_RETRYCANCEL);
  const std::filesystem::path folder = std::filesystem::path(VARKSTONE_ARTEFACT_DIR) / "painting";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(painting::WritePng(sign, (folder / (pictureName + ".png")).string()));
  return sign;
}

int WhiteIn(const win::gdi::Surface& sign, const RECT& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) count += sign.Pixel(x, y) == kWhite ? 1 : 0;
  }
  return count;
}

// The question sign's mark is a question mark: a hook whose arms stand either side
// of the middle above an empty middle, a stem below it, a gap, then the dot; the
// information sign has its dot at the top and a bar below.
TEST_F(PaintingTest, TheQuestionSignIsAQuestionMark) {
  const win::gdi::Surface question = SignOf(win::MB_ICONQUESTION, "question-sign");
  const win::gdi::Surface information = SignOf(win::MB_ICONINFORMATION, "information-sign");
  ASSERT_EQ(question.Width(), 32);
  EXPECT_GT(WhiteIn(question, {10, 11, 14, 13}), 4) << "the hook's left arm";
  EXPECT_GT(WhiteIn(question, {18, 11, 22, 14}), 4) << "the hook's right arm";
  EXPECT_EQ(WhiteIn(question, {14, 11, 18, 13}), 0) << "inside the hook";
  EXPECT_GT(WhiteIn(question, {14, 16, 18, 19}), 4) << "the stem";
  EXPECT_EQ(WhiteIn(question, {8, 19, 24, 21}), 0) << "the gap above the dot";
  EXPECT_GT(WhiteIn(question, {14, 21, 18, 24}), 6) << "the dot";
  EXPECT_EQ(WhiteIn(information, {10, 11, 14, 13}), 0) << "the information sign has no hook";
}

}  // namespace

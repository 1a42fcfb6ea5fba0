// A list box and the mouse: its scroll bar's arrows, track and thumb, the wheel, and a double click on an item.
#include <functional>
#include <string>
#include <vector>

#include "platform/user/internal/geometry.h"
#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;
using win::POINT;
using win::driver::InputEvent;

// Opens a dialog with a list of thirty items, plays one case's mouse input into it and compares
// the first item in view, the selection and the number of double clicks. The driver works in two
// acts: one computes the events from the open list's real size and posts them, the other reads the
// result and presses Escape. The handler counts double clicks in the meantime. Expected positions
// depend on seven rows being visible, so changing the list's height or the item count changes them
// too.
constexpr int kList = 60;
// Has to exceed the rows in view, or there would be nothing to scroll; with seven shown, the first
// item in view ranges from 0 to 23.
constexpr int kItemCount = 30;
constexpr win::WORD kDoubleClicked = 2;  // LBN_DBLCLK

// LBS_NOTIFY is what makes the list report a double click to the dialog; without it the count
// would stay 0.
constexpr win::DialogItemTemplate kItems[] = {
    {.id = kList, .className = "listbox", .x = 4, .y = 4, .cx = 100, .cy = 64,
     .style = kChild | win::WS_TABSTOP | win::WS_BORDER | win::WS_VSCROLL | win::LBS_NOTIFY},
    {.id = win::IDCANCEL, .className = "button", .text = "Cancel", .x = 110, .y = 4, .cx = 40, .cy = 14,
     .style = kChild | win::WS_TABSTOP},
};

// The list's client area, and points in it and in its scroll bar (client coordinates).
struct ListPlace {
  win::HWND list = nullptr;
  int width = 0;
  int height = 0;
  // The row counts from the first one in view, not from the first item. Two pixels below the row's
  // upper edge is inside it: with rows of 16 pixels, row 2 gives y = 34.
  POINT Row(int row) const { return {4, row * win::user::LineHeight() + 2}; }
  // The client area leaves the scroll bar out, so the bar begins at the client's right edge and
  // its middle is half a bar width further.
  POINT Bar(int y) const { return {width + win::user::kScrollBarWidth / 2, y}; }
  POINT UpArrow() const { return Bar(2); }
  // Two pixels in from the end of the bar is still on the arrow: y = 110 when the client is 112
  // high.
  POINT DownArrow() const { return Bar(height - 2); }
};

ListPlace PlaceOfList() {
  ListPlace place;
  // Finds the list through the active window, so it works only while the dialog is open and
  // active. Both acts call it afresh instead of keeping a handle.
  place.list = win::GetDlgItem(win::query::ActiveWindow(), kList);
  const win::RECT client = win::query::Describe(place.list).clientRect;
  place.width = client.right - client.left;
  place.height = client.bottom - client.top;
  return place;
}

struct MouseCase {
  const char* name;
  // A function and not a ready list of events, because the handle and the pixel positions exist
  // only once the dialog is open.
  std::function<std::vector<InputEvent>(const ListPlace&)> events;
  // The wheel cases show the step: two notches toward the person move from 0 to 6, three rows a
  // notch, and one notch away at the top stays at 0.
  int top;       // the first item in view afterwards
  int selected;  // -1: none
  int doubleClicks;
};

struct Outcome {
  // No list has -1 as its first item in view, so a run whose second act never came cannot match a
  // case, even one that expects no selection.
  int top = -1;
  int selected = -1;
  int doubleClicks = 0;
};

class ListMouseTest : public ScriptedTest, public ::testing::WithParamInterface<MouseCase> {
 protected:
  // Fills the list, posts the case's input once the dialog waits, reads the list,
  // and ends the dialog.
  Outcome Run(const MouseCase& mouse) {
    static Outcome outcome;
    // The static is shared by the cases, so counts and positions of the one before must be
    // cleared.
    outcome = {};
    DialogHandler() = [](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::BOOL {
      if (message == win::WM_INITDIALOG) {
        for (int i = 0; i < kItemCount; ++i) {
          // The numbers run from 100 to 129, so the items all have the same length.
          const std::string item = "item " + std::to_string(100 + i);
          win::SendDlgItemMessage(dialog, kList, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(item.c_str()));
        }
        return 1;
      }
      if (message != win::WM_COMMAND) return 0;
      // Counts the notification as it arrives during the run, whereas position and selection are
      // read once at the end.
      if (win::CommandNotification(lParam) == kDoubleClicked) ++outcome.doubleClicks;
      if (wParam == win::IDCANCEL) win::EndDialog(dialog, 0);
      return 1;
    };
    // Posting only queues the input. The reading sits in an act of its own so that the list has
    // handled the events before it is looked at.
    PersonDriver driver(PersonDriver::Acts({[&] {
                           for (const InputEvent& event : mouse.events(PlaceOfList())) win::driver::PostInput(event);
                         },
                         [] {
                           const win::query::ListView view = win::query::DescribeList(PlaceOfList().list);
                           outcome.top = view.topIndex;
                           outcome.selected = view.selected;
                           // Comes last, because Escape ends the dialog and the list with it.
                           Press(win::driver::Key::Escape);
                         }}));
    RunDialog(win::DialogTemplate(MakeTemplate(100, kItems, std::size(kItems), 160, 80)));
    EXPECT_TRUE(driver.Done());
    return outcome;
  }
};

TEST_P(ListMouseTest, TheMouseMovesTheRowsAndPicksItems) {
  const MouseCase& mouse = GetParam();
  const Outcome outcome = Run(mouse);
  EXPECT_EQ(outcome.top, mouse.top);
  EXPECT_EQ(outcome.selected, mouse.selected);
  EXPECT_EQ(outcome.doubleClicks, mouse.doubleClicks);
}

std::vector<InputEvent> Clicks(win::HWND list, POINT point, int times) {
  // Repeated clicks stay single clicks, however many there are. Nine on the track below the thumb
  // go to 7, 14 and 21 and then stop at 23, the last page.
  return std::vector<InputEvent>(static_cast<std::size_t>(times), InputEvent::ClickAt(list, point));
}

// The thumb at the top of the track (the list shows its first rows), dragged down by
// half the track: 48 of the 96 pixels, of which a thumb of 7 rows in 30 (22 pixels)
// leaves 74 to travel, so the rows follow to 23 * 48 / 74, item 15.
std::vector<InputEvent> DragThumbHalfway(const ListPlace& place) {
  // The arrows are as high as the bar is wide, so the track starts one bar width down and loses
  // two of them from the height: 112 - 2 * 8 = 96, half of it 48.
  const int trackTop = win::user::kScrollBarWidth;
  const int halfTrack = (place.height - 2 * trackTop) / 2;
  // The button goes down one pixel inside the thumb, at y = 9, and the pointer passes 33 on its
  // way to 57. The same one-pixel offset is in each point, so the thumb's way is exactly 48. The
  // drop at the last point adds no movement.
  return {InputEvent::DragAt(place.list, place.Bar(trackTop + 1)),
          InputEvent::DragAt(place.list, place.Bar(trackTop + 1 + halfTrack / 2)),
          InputEvent::DragAt(place.list, place.Bar(trackTop + 1 + halfTrack)),
          InputEvent::DropAt(place.list, place.Bar(trackTop + 1 + halfTrack))};
}

// Seven rows of 16 pixels are shown (64 units are 128 pixels, less the frame, cut to
// whole rows): the last page begins at item 30 - 7 = 23.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListMouseTest,
    ::testing::Values(
        MouseCase{"down_arrow_twice", [](const ListPlace& p) { return Clicks(p.list, p.DownArrow(), 2); }, 2, -1, 0},
        MouseCase{"up_arrow_at_the_top", [](const ListPlace& p) { return Clicks(p.list, p.UpArrow(), 1); }, 0, -1, 0},
        MouseCase{"track_below_the_thumb_pages",
                  [](const ListPlace& p) { return Clicks(p.list, p.Bar(p.height - 12), 1); }, 7, -1, 0},
        MouseCase{"track_pages_down_to_the_last_page",
                  [](const ListPlace& p) { return Clicks(p.list, p.Bar(p.height - 12), 9); }, 23, -1, 0},
        MouseCase{"wheel_toward_the_person",
                  [](const ListPlace& p) { return std::vector<InputEvent>{InputEvent::TurnWheel(p.list, -2)}; }, 6,
                  -1, 0},
        MouseCase{"wheel_away_at_the_top",
                  [](const ListPlace& p) { return std::vector<InputEvent>{InputEvent::TurnWheel(p.list, 1)}; }, 0,
                  -1, 0},
        MouseCase{"thumb_dragged_halfway", DragThumbHalfway, 15, -1, 0},
        MouseCase{"drag_begun_on_the_track_moves_nothing",
                  [](const ListPlace& p) {
                    // The press is at y = 100, between the thumb and the lower arrow, and the
                    // pointer then moves to where the thumb lies. As the thumb was not what was
                    // pressed, the rows must not follow, and the press must not page either.
                    return std::vector<InputEvent>{InputEvent::DragAt(p.list, p.Bar(p.height - 12)),
                                                   InputEvent::DragAt(p.list, p.Bar(20)),
                                                   InputEvent::DropAt(p.list, p.Bar(20))};
                  },
                  0, -1, 0},
        MouseCase{"click_on_a_row_selects_it", [](const ListPlace& p) { return Clicks(p.list, p.Row(2), 1); }, 0, 2,
                  0},
        MouseCase{"double_click_on_a_row_tells_the_parent",
                  [](const ListPlace& p) {
                    // The double click comes after an ordinary click, as from a real mouse: the
                    // first press selects row 1, and the second one sends the notification.
                    return std::vector<InputEvent>{InputEvent::ClickAt(p.list, p.Row(1)),
                                                   InputEvent::DoubleClickAt(p.list, p.Row(1))};
                  },
                  0, 1, 1},
        MouseCase{"double_click_on_the_bar_is_two_arrow_clicks",
                  [](const ListPlace& p) {
                    // The second press of a quick pair reaches the bar as a double click. It must
                    // scroll one row more, giving 2, and must not be reported as a double click on
                    // an item.
                    return std::vector<InputEvent>{InputEvent::ClickAt(p.list, p.DownArrow()),
                                                   InputEvent::DoubleClickAt(p.list, p.DownArrow())};
                  },
                  2, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Classes, windows and the queue called directly: registration, parents and owners, words, states, places, messages.
#include <string>

#include "tests/platform/user/scripted_dialog.h"

namespace {

using namespace scripted;

// A procedure that logs the messages of interest to it, as "name:message".
std::vector<std::string>& Log() {
  // One log for the whole test program, made on the first call. It outlives each test, so SetUp
  // has to empty it.
  static std::vector<std::string> log;
  return log;
}

std::string NameOf(win::HWND window) {
  char name[32];
  win::GetWindowText(window, name, sizeof name);
  return name;
}

// Messages answered here stop here; all the others, WM_PAINT among them, go on to DefWindowProc,
// so the windows otherwise behave as ordinary ones.
win::LRESULT LoggingProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_CREATE: {
      // The name is read from the creation parameters, which WM_CREATE carries in lParam; the
      // later messages ask the window itself through NameOf.
      const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
      Log().push_back(std::string(create->lpszName) + ":create");
      // A result of -1 makes CreateWindow fail, so a test gets a refusing window just by naming it
      // "refused".
      return std::string(create->lpszName) == "refused" ? -1 : 0;
    }
    case win::WM_DESTROY: Log().push_back(NameOf(window) + ":destroy"); return 0;
    case win::WM_SETFOCUS: Log().push_back(NameOf(window) + ":setfocus"); return 0;
    case win::WM_KILLFOCUS: Log().push_back(NameOf(window) + ":killfocus"); return 0;
    case win::WM_USER: Log().push_back(NameOf(window) + ":user" + std::to_string(wParam)); return 0;
    case win::WM_CHAR: Log().push_back(NameOf(window) + ":char" + std::string(1, static_cast<char>(wParam))); return 0;
    default: return win::DefWindowProc(window, message, wParam, lParam);
  }
}

// The log without the focus messages that showing windows brings.
std::vector<std::string> LogOf(const std::string& kind) {
  // Keeps, in order, the entries that end with the kind: ":destroy" picks out a message for
  // whichever window, "1" picks out "queue:user1".
  std::vector<std::string> entries;
  for (const std::string& entry : Log()) {
    // The length is compared first because the subtraction is unsigned and would wrap for an entry
    // shorter than the kind. For "top:paint" and ":paint" the comparison starts at 9 - 6 = 3.
    if (entry.size() >= kind.size() && entry.compare(entry.size() - kind.size(), kind.size(), kind) == 0) {
      entries.push_back(entry);
    }
  }
  return entries;
}

// The words argument counts bytes, not words: 4 makes room for two 16-bit words. Null names and
// negative counts pass through unchecked, since the registration test needs such classes. Only the
// pointer to the name is stored here, so the name must outlive the structure.
win::WNDCLASS LoggingClass(const char* name, int words = 0) {
  win::WNDCLASS windowClass;
  windowClass.lpfnWndProc = LoggingProc;
  windowClass.cbWndExtra = words;
  windowClass.lpszClassName = name;
  return windowClass;
}

// Gives each test an empty log and a registered class "logging" with four extra bytes, on which
// Make and the window word test depend.
class WindowsTest : public ScriptedTest {
 protected:
  void SetUp() override {
    ScriptedTest::SetUp();
    Log().clear();
    const win::WNDCLASS logging = LoggingClass("logging", 4);
    ASSERT_NE(win::RegisterClass(&logging), 0);
  }
  // Makes a "logging" window at 10, 20 of 100 by 50 pixels; the expected places and client sizes
  // below are worked out from these numbers. The id travels in the menu argument, which for a
  // child window holds its control id.
  static win::HWND Make(const char* name, win::DWORD style = win::WS_POPUP | win::WS_VISIBLE,
                        win::HWND parent = nullptr, int id = 0) {
    return win::CreateWindow("logging", name, style, 10, 20, 100, 50, parent, win::ControlIdAsMenu(id), nullptr,
                             nullptr);
  }
};

TEST_F(WindowsTest, RegisterClassRefusesIncompleteAndRepeatedClasses) {
  win::WNDCLASS noName = LoggingClass(nullptr);
  win::WNDCLASS emptyName = LoggingClass("");
  win::WNDCLASS noProcedure = LoggingClass("noprocedure");
  noProcedure.lpfnWndProc = nullptr;
  win::WNDCLASS negative = LoggingClass("negative", -2);
  // Class names are compared without regard to case, so this repeats the "logging" class that
  // SetUp registered.
  win::WNDCLASS again = LoggingClass("LOGGING");
  for (const win::WNDCLASS* refused : {&noName, &emptyName, &noProcedure, &negative, &again}) {
    EXPECT_EQ(win::RegisterClass(refused), 0);
  }
  EXPECT_EQ(win::RegisterClass(nullptr), 0);
  // A complete class with a new name is still accepted after the refusals.
  const win::WNDCLASS other = LoggingClass("other");
  EXPECT_NE(win::RegisterClass(&other), 0);
}

TEST_F(WindowsTest, AClassOfTheProgramStandsInForTheBuiltInClassOfItsName) {
  const win::WNDCLASS button = LoggingClass("Button");
  ASSERT_NE(win::RegisterClass(&button), 0);
  const win::HWND window = win::CreateWindow("button", "own", win::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                             nullptr, nullptr);
  EXPECT_NE(window, nullptr);
  // The entry comes from LoggingProc, which shows that the registered procedure ran and not the
  // built-in button's. The class is also found although "Button" was registered and "button" asked
  // for.
  EXPECT_EQ(Log(), (std::vector<std::string>{"own:create"}));
}

TEST_F(WindowsTest, CreateWindowRefusesUnknownClassesMissingParentsAndARefusingWmCreate) {
  EXPECT_EQ(win::CreateWindow("nosuch", "x", win::WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // A child window cannot exist without a parent, while a popup may have none; a popup whose given
  // parent is no window is refused as well.
  EXPECT_EQ(Make("orphan", win::WS_CHILD), nullptr);
  EXPECT_EQ(Make("stray", win::WS_POPUP, win::HandleFromWord(0x6666)), nullptr);
  EXPECT_EQ(Make("refused"), nullptr);
  // The first three attempts fail before any procedure is called. The refused window has already
  // been made when WM_CREATE arrives, so it gets WM_DESTROY too.
  EXPECT_EQ(Log(), (std::vector<std::string>{"refused:create", "refused:destroy"}));
  EXPECT_TRUE(win::query::VisibleTopLevelWindows().empty());
}

TEST_F(WindowsTest, ChildrenHaveParentsAndIdsTopLevelWindowsHaveTheTopLevelOwner) {
  const win::HWND top = Make("top");
  const win::HWND child = Make("child", win::WS_CHILD | win::WS_VISIBLE, top, -1);
  const win::HWND popup = Make("popup", win::WS_POPUP, child);
  EXPECT_EQ(win::GetParent(child), top);
  EXPECT_EQ(win::GetDlgCtrlID(child), -1);
  EXPECT_EQ(win::GetDlgItem(top, -1), child);
  // Ids are matched as 16-bit words, so 0xFFFF finds the child made with -1, although GetDlgCtrlID
  // gives the id back with its sign.
  EXPECT_EQ(win::GetDlgItem(top, 0xFFFF), child);
  // A child cannot own a popup: the top-level window above it becomes the owner, and for a popup
  // GetParent reports the owner.
  EXPECT_EQ(win::GetParent(popup), top);
  EXPECT_EQ(win::GetParent(top), nullptr);
}

TEST_F(WindowsTest, DestroyWindowTakesItsChildrenAndOwnedWindowsAndItsHandleIsDeadAfter) {
  const win::HWND top = Make("top");
  const win::HWND child = Make("child", win::WS_CHILD | win::WS_VISIBLE, top, 5);
  const win::HWND owned = Make("owned", win::WS_POPUP | win::WS_VISIBLE, top);
  Log().clear();
  EXPECT_NE(win::DestroyWindow(top), 0);
  // Owned windows go first, then the window itself, then its children, so a parent hears
  // WM_DESTROY while its children still exist.
  EXPECT_EQ(LogOf(":destroy"), (std::vector<std::string>{"owned:destroy", "top:destroy", "child:destroy"}));
  for (const win::HWND gone : {top, child, owned}) {
    EXPECT_EQ(win::IsWindow(gone), 0);
    EXPECT_EQ(win::SendMessage(gone, win::WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(win::SetWindowText(gone, "x"), 0);
    EXPECT_EQ(win::DestroyWindow(gone), 0);
  }
  // A new window does not get a handle that was just given up.
  const win::HWND next = Make("next");
  EXPECT_NE(next, top);
  EXPECT_NE(next, child);
}

TEST_F(WindowsTest, WindowWordsStartAtZeroAndReadBackWithinTheClassesExtraBytes) {
  const win::HWND window = Make("words");
  EXPECT_EQ(win::GetWindowWord(window, 0), 0);
  EXPECT_EQ(win::GetWindowWord(window, 2), 0);
  // SetWindowWord returns the word that was there before, hence zero the first time and 0x1234 the
  // next.
  EXPECT_EQ(win::SetWindowWord(window, 0, 0x1234), 0);
  EXPECT_EQ(win::SetWindowWord(window, 0, 0xABCD), 0x1234);
  EXPECT_EQ(win::SetWindowWord(window, 2, 7), 0);
  EXPECT_EQ(win::GetWindowWord(window, 0), 0xABCD);
  // Words overlap byte by byte: offset 1 reads the high byte of word 0 and the low byte of word 2.
  EXPECT_EQ(win::GetWindowWord(window, 1), 0x07AB);
  // A word needs two bytes, so with four extra bytes the last valid offset is 2; offset 3 would
  // reach one byte past the end. In the check above, the bytes are CD AB 07 00, low byte first,
  // and offset 1 reads AB 07.
  for (const int outside : {-2, -1, 3, 4, 100}) {
    EXPECT_EQ(win::SetWindowWord(window, outside, 1), 0) << outside;
    EXPECT_EQ(win::GetWindowWord(window, outside), 0) << outside;
  }
  EXPECT_EQ(win::GetWindowWord(nullptr, 0), 0);
}

TEST_F(WindowsTest, ShowEnableAndFocusReportTheirPreviousStateAndTheFocusLeavesWhatCannotHoldIt) {
  const win::HWND top = Make("top");
  const win::HWND first = Make("first", win::WS_CHILD | win::WS_VISIBLE, top, 1);
  const win::HWND second = Make("second", win::WS_CHILD | win::WS_VISIBLE, top, 2);
  // Shown, the top-level window took the focus.
  EXPECT_EQ(win::SetFocus(first), top);
  // SetFocus returns the window that had the focus. The log shows the loser told before the
  // winner.
  EXPECT_EQ(win::SetFocus(second), first);
  EXPECT_EQ(Log(), (std::vector<std::string>{"top:create", "top:setfocus", "first:create", "second:create",
                                             "top:killfocus", "first:setfocus", "first:killfocus",
                                             "second:setfocus"}));

  // ShowWindow returns whether the window was visible before the call, so the second hiding
  // returns zero, as does the showing that follows.
  EXPECT_NE(win::ShowWindow(second, win::SW_HIDE), 0);
  EXPECT_EQ(win::ShowWindow(second, win::SW_HIDE), 0);
  // Hiding the window with the focus hands the focus to its parent; disabling it does the same
  // further down.
  EXPECT_EQ(win::GetFocus(), top);
  EXPECT_EQ(win::IsWindowVisible(second), 0);
  EXPECT_EQ(win::ShowWindow(second, win::SW_SHOW), 0);

  win::SetFocus(first);
  // EnableWindow returns whether the window was disabled before the call: zero at first, nonzero
  // once it is.
  EXPECT_EQ(win::EnableWindow(first, 0), 0);
  EXPECT_NE(win::EnableWindow(first, 0), 0);
  EXPECT_EQ(win::GetFocus(), top);
  // A disabled window is refused the focus, which stays where it was.
  EXPECT_EQ(win::SetFocus(first), nullptr);
  EXPECT_EQ(win::GetFocus(), top);
  EXPECT_NE(win::EnableWindow(first, 1), 0);

  // A child of a hidden window is not visible, whatever its own state.
  win::ShowWindow(top, win::SW_HIDE);
  EXPECT_EQ(win::IsWindowVisible(first), 0);
  EXPECT_NE(win::IsWindowEnabled(first), 0);
}

TEST_F(WindowsTest, PlacesAreRelativeToTheParentsClientAreaAndWindowsMayLieOffTheScreen) {
  const win::HWND top = Make("top", win::WS_POPUP | win::WS_VISIBLE | win::WS_CAPTION | win::WS_DLGFRAME);
  const win::HWND child = Make("child", win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER, top, 1);
  win::RECT rect;
  win::GetWindowRect(child, &rect);
  // A child's position counts from inside the parent's frame and below its caption, so both are
  // added to the parent's 10, 20 before the child's own offset.
  const int clientLeft = 10 + win::kDialogFrame;
  const int clientTop = 20 + win::kDialogFrame + win::kCaptionHeight;
  EXPECT_EQ(rect.left, clientLeft + 10);
  EXPECT_EQ(rect.top, clientTop + 20);
  win::GetClientRect(child, &rect);
  EXPECT_EQ(rect.right, 98);  // a one-pixel border
  EXPECT_EQ(rect.bottom, 48);

  // Centring a window larger than the 640 x 480 screen, as the program does it.
  win::SetWindowPos(top, nullptr, 0, 0, 700, 500, win::SWP_NOMOVE | win::SWP_NOACTIVATE);
  win::GetWindowRect(top, &rect);
  // Here 640 - 700 = -60, halved by the shift to -30, and below 480 - 500 = -20 gives -10. The
  // cast keeps the difference a signed 16-bit value, so the shift preserves the minus sign. The
  // right edge is then -30 + 700 = 670.
  const int x = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CXSCREEN) - (rect.right - rect.left)) >> 1;
  const int y = static_cast<std::int16_t>(win::GetSystemMetrics(win::SM_CYSCREEN) - (rect.bottom - rect.top)) >> 1;
  EXPECT_NE(win::SetWindowPos(top, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOACTIVATE), 0);
  win::GetWindowRect(top, &rect);
  EXPECT_EQ(rect.left, -30);
  EXPECT_EQ(rect.top, -10);
  EXPECT_EQ(rect.right, 670);
  // The window keeps all its 700 columns of pixels, including those beyond the screen's edges.
  EXPECT_EQ(win::query::Pixels(top)->Width(), 700);
  EXPECT_EQ(win::GetSystemMetrics(2), 0);
}

TEST_F(WindowsTest, TheScreenSizeComesFromTheDriver) {
  // With this driver the size is no longer the 640 x 480 that the previous test sees without one.
  const PersonDriver driver({}, {800, 600});
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 800);
  EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), 600);
}

TEST_F(WindowsTest, PostedMessagesComeInOrderBeforePaintingAndPeekCanLeaveThemQueued) {
  const win::HWND window = Make("queue");
  EXPECT_NE(win::PostMessage(window, win::WM_USER, 1, 0), 0);
  EXPECT_NE(win::PostMessage(window, win::WM_USER, 2, 0), 0);
  // A message for no window is queued and fetched like the others, but one for a handle that names
  // no window is refused.
  EXPECT_NE(win::PostMessage(nullptr, win::WM_USER, 3, 0), 0);
  EXPECT_EQ(win::PostMessage(win::HandleFromWord(0x7070), win::WM_USER, 4, 0), 0);
  win::MSG message;
  ASSERT_NE(win::PeekMessage(&message, nullptr, 0, 0, win::PM_NOREMOVE), 0);
  EXPECT_EQ(message.wParam, 1u);
  std::vector<win::UINT> fetched;
  while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE) != 0) {
    // Posted messages are recorded by their number in wParam, others by their message code, so one
    // list shows the order of both.
    fetched.push_back(message.message == win::WM_USER ? static_cast<win::UINT>(message.wParam) : message.message);
    // Dispatching matters for the loop's end: WM_PAINT keeps coming until the window has been
    // painted, which DefWindowProc does here.
    win::DispatchMessage(&message);
  }
  // The new window's first paint comes once the posted messages are gone.
  EXPECT_EQ(fetched, (std::vector<win::UINT>{1, 2, 3, win::WM_PAINT}));
  EXPECT_EQ(LogOf("1"), (std::vector<std::string>{"queue:user1"}));
  EXPECT_EQ(LogOf("2"), (std::vector<std::string>{"queue:user2"}));
  // With nothing left and no driver, GetMessage says that no more will come.
  EXPECT_EQ(win::GetMessage(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, win::WM_QUIT);
}

// A driver that counts the times it was asked to show the screen at once.
class ShowCountingDriver final : public win::driver::Driver {
 public:
  // Installs itself for as long as it lives; the destructor removes it so that no pointer to a
  // dead driver is left for the next test.
  ShowCountingDriver() { win::driver::Install(this); }
  ~ShowCountingDriver() override { win::driver::Install(nullptr); }
  // False says that no input will ever come, so a wait cannot hang the test.
  bool WaitForInput() override { return false; }
  void PollInput() override {}
  win::driver::ScreenSize Screen() const override { return {}; }
  void ShowNow() override { ++shown; }
  int shown = 0;
};

win::LRESULT PaintLoggingProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Only logs the paint; DefWindowProc still has to do it, or the window would stay in need of
  // painting.
  if (message == win::WM_PAINT) Log().push_back(NameOf(window) + ":paint");
  return win::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(WindowsTest, UpdateWindowPaintsTheWindowAndItsChildrenAtOnceAndHasThemShown) {
  const ShowCountingDriver driver;
  win::WNDCLASS painting;
  painting.lpfnWndProc = PaintLoggingProc;
  painting.lpszClassName = "painting";
  ASSERT_NE(win::RegisterClass(&painting), 0);
  const auto make = [](const char* name, win::DWORD style, win::HWND parent) {
    return win::CreateWindow("painting", name, style, 10, 20, 100, 50, parent, nullptr, nullptr, nullptr);
  };
  const win::HWND top = make("top", win::WS_POPUP | win::WS_VISIBLE, nullptr);
  make("child", win::WS_CHILD | win::WS_VISIBLE, top);
  make("other", win::WS_POPUP | win::WS_VISIBLE, nullptr);
  // Queued before UpdateWindow to show that the update paints directly and does not run the
  // message queue.
  EXPECT_NE(win::PostMessage(top, win::WM_USER, 7, 0), 0);
  ASSERT_NE(win::UpdateWindow(top), 0);
  EXPECT_EQ(LogOf(":paint"), (std::vector<std::string>{"top:paint", "child:paint"}));
  // Two windows were painted, but the screen is shown once for the whole update.
  EXPECT_EQ(driver.shown, 1);
  // What is posted, and other windows' paint, wait for the pump.
  std::vector<std::string> fetched;
  win::MSG message;
  while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE) != 0) {
    fetched.push_back(NameOf(message.hwnd) + (message.message == win::WM_PAINT ? ":paint" : ":posted"));
    win::DispatchMessage(&message);
  }
  EXPECT_EQ(fetched, (std::vector<std::string>{"top:posted", "other:paint"}));
  EXPECT_EQ(win::UpdateWindow(win::HandleFromWord(0x7070)), 0);
}

TEST_F(WindowsTest, TranslateMessageMakesTheCharacterOfATypedKey) {
  const win::HWND window = Make("keys");
  win::SetFocus(window);
  win::driver::PostInput(win::driver::InputEvent::Type('q'));
  win::driver::PostInput(win::driver::InputEvent::Press(win::driver::Key::Left));
  win::MSG message;
  std::vector<win::UINT> fetched;
  while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE) != 0) {
    // The new window's paint is left out, since only the key messages matter here.
    if (message.message != win::WM_PAINT) fetched.push_back(message.message);
    // Translating queues WM_CHAR, which is fetched ahead of the key's WM_KEYUP. The Left key makes
    // no character, so it brings only WM_KEYDOWN and WM_KEYUP.
    win::TranslateMessage(&message);
    win::DispatchMessage(&message);
  }
  EXPECT_EQ(fetched, (std::vector<win::UINT>{win::WM_KEYDOWN, win::WM_CHAR, win::WM_KEYUP, win::WM_KEYDOWN,
                                             win::WM_KEYUP}));
  // The character is the last entry, because LoggingProc does not log key messages.
  EXPECT_EQ(Log().back(), "keys:charq");
}

}  // namespace

// The window driver on Windows: each visible top-level window of the window system as a
// borderless Win32 window of its size at its place, showing its composed pixels; keys
// and the mouse become the same input events as in the X driver (clicks through the
// same Clicks). The caption is the window system's own, and a press on it drags the window.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/drivers/window/clicks.h"
#include "platform/drivers/window/window.h"
#include "platform/gdi/text.h"
#include "platform/kernel/utf8.h"
#include "platform/user/query.h"
#include "platform/user/window.h"
// Last: the system's macros must not meet the declarations above.
#include "platform/kernel/win32_host.h"

namespace win::window {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBusyRedrawInterval = std::chrono::milliseconds(50);
constexpr const wchar_t* kClassName = L"VarkstoneDialog";

struct Shown {
  ::HWND native = nullptr;
  RECT rect;
};

class Win32Driver final : public driver::Driver {
 public:
  bool WaitForInput() override {
    for (;;) {
      Show();
      if (Drain()) return true;
      if (changed_) continue;
      ::WaitMessage();
    }
  }

  void PollInput() override {
    if (Clock::now() - lastShown_ >= kBusyRedrawInterval) Show();
    Drain();
  }

  driver::ScreenSize Screen() const override {
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }

  void WindowChanged(HWND) override { changed_ = true; }

  void ShowNow() override { Show(); }

  // A message to one of our windows; true when it meant input.
  bool Accept(::HWND native, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
    const HWND window = WindowOf(native);
    if (window == nullptr) return false;
    const POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
      case WM_PAINT: Paint(window, native); return false;
      case WM_KEYDOWN: return Key(wParam);
      case WM_CHAR: return Character(static_cast<wchar_t>(wParam));
      case WM_SYSCHAR: return Mnemonic(static_cast<wchar_t>(wParam));
      case WM_LBUTTONDOWN: return Press(window, native, point);
      case WM_LBUTTONUP: return Release(window, point);
      case WM_MOUSEMOVE: return (wParam & MK_LBUTTON) && Moved(window, native, point);
      case WM_MOUSEWHEEL: return Wheel(window, native, static_cast<short>(HIWORD(wParam)), lParam);
      case WM_CLOSE: driver::PostInput(driver::InputEvent::CloseWindow(window)); return true;
      default: return false;
    }
  }

 private:
  void Show() {
    lastShown_ = Clock::now();
    if (!changed_) return;
    changed_ = false;
    const std::vector<HWND> visible = query::VisibleTopLevelWindows();
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
        ::DestroyWindow(it->second.native);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (const HWND window : visible) Place(window, shown_[window]);
    if (!visible.empty()) {
      const ::HWND top = shown_[visible.back()].native;
      ::SetWindowPos(top, reinterpret_cast<::HWND>(0), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      ::SetForegroundWindow(top);
      ::SetFocus(top);  // the keys go to the topmost window
    }
    for (auto& [window, shown] : shown_) ::InvalidateRect(shown.native, nullptr, FALSE);
  }

  void Place(HWND window, Shown& shown) {
    const query::WindowView view = query::Describe(window);
    const RECT& r = view.rect;
    if (shown.native == nullptr) {
      shown.native = ::CreateWindowExW(0, kClassName, win32::Wide(view.text).c_str(), WS_POPUP, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr);
      ::ShowWindow(shown.native, SW_SHOWNORMAL);
    } else if (shown.rect.left != r.left || shown.rect.top != r.top || shown.rect.right != r.right ||
               shown.rect.bottom != r.bottom) {
      ::MoveWindow(shown.native, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
    ::SetWindowTextW(shown.native, win32::Wide(view.text).c_str());
    shown.rect = r;
  }

  // The composed pixels, as a 32-bit top-down bitmap (blue in the low byte, where a
  // colour reference keeps red).
  void Paint(HWND window, ::HWND native) {
    PAINTSTRUCT paint{};
    const ::HDC dc = ::BeginPaint(native, &paint);
    const gdi::Surface pixels = query::Composed(window);
    std::vector<std::uint32_t> bits(pixels.Pixels().size());
    for (std::size_t i = 0; i < bits.size(); ++i) {
      const COLORREF c = pixels.Pixels()[i];
      bits[i] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.Width();
    info.bmiHeader.biHeight = -pixels.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, 0, 0, pixels.Width(), pixels.Height(), 0, 0, 0, pixels.Height(), bits.data(), &info,
                        DIB_RGB_COLORS);
    ::EndPaint(native, &paint);
  }

  bool Drain() {
    posted_ = false;
    ::MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    return posted_;
  }

  HWND WindowOf(::HWND native) const {
    for (const auto& [window, shown] : shown_) {
      if (shown.native == native) return window;
    }
    return nullptr;
  }

  bool Post(const driver::InputEvent& event) {
    driver::PostInput(event);
    posted_ = true;
    return true;
  }

  // A named key, with Shift as it is held: Shift-Tab, and Shift with the arrows, Home and
  // End selecting in an edit field, as in the X driver.
  bool Key(::WPARAM key) {
    const std::optional<driver::Key> named = NamedKey(key);
    return named && Post(driver::InputEvent::Press(*named, ::GetKeyState(VK_SHIFT) < 0));
  }

  static std::optional<driver::Key> NamedKey(::WPARAM key) {
    switch (key) {
      case VK_RETURN: return driver::Key::Enter;
      case VK_ESCAPE: return driver::Key::Escape;
      case VK_TAB: return driver::Key::Tab;
      case VK_BACK: return driver::Key::Backspace;
      case VK_DELETE: return driver::Key::Delete;
      case VK_LEFT: return driver::Key::Left;
      case VK_RIGHT: return driver::Key::Right;
      case VK_UP: return driver::Key::Up;
      case VK_DOWN: return driver::Key::Down;
      case VK_HOME: return driver::Key::Home;
      case VK_END: return driver::Key::End;
      default: return std::nullopt;
    }
  }

  // A character typed, as the events of its UTF-8 bytes; a surrogate pair's halves come apart.
  bool Character(wchar_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
      return false;
    }
    if (unit < 0x20 || unit == 0x7F) return false;  // Enter, Tab and the like came as keys
    std::wstring text;
    if (unit >= 0xDC00 && unit <= 0xDFFF && high_ != 0) text.push_back(high_);
    text.push_back(unit);
    high_ = 0;
    for (const char byte : win32::Narrow(text)) Post(driver::InputEvent::Type(byte));
    return true;
  }

  bool Mnemonic(wchar_t unit) {
    if (unit > 0x7F || !std::isalnum(static_cast<int>(unit))) return false;
    return Post(driver::InputEvent::Alt(static_cast<char>(unit)));
  }

  // Only the topmost window takes the mouse; a press on its caption, not on the system
  // menu's box, starts a drag of the window.
  bool Press(HWND window, ::HWND native, POINT point) {
    if (window != query::ActiveWindow()) return false;
    ::SetCapture(native);
    clicks_.Press(window, point, ::GetMessageTime());
    if (InCaption(window, point) && !InSystemMenuBox(window, point)) drag_ = point;
    return false;
  }

  bool Release(HWND window, POINT point) {
    ::ReleaseCapture();
    drag_.reset();
    if (window != query::ActiveWindow()) return false;
    const std::optional<driver::InputEvent> click = clicks_.Release(window, point, ::GetMessageTime());
    return click && Post(*click);
  }

  bool Moved(HWND window, ::HWND native, POINT point) {
    if (window != query::ActiveWindow()) return false;
    if (!drag_) {
      bool any = false;
      for (const driver::InputEvent& event : clicks_.Move(window, point)) any = Post(event);
      return any;
    }
    ::POINT screen = {point.x, point.y};
    ::ClientToScreen(native, &screen);
    win::SetWindowPos(window, nullptr, screen.x - drag_->x, screen.y - drag_->y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return false;
  }

  bool Wheel(HWND window, ::HWND native, short delta, ::LPARAM at) {
    if (window != query::ActiveWindow()) return false;
    ::POINT point = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    ::ScreenToClient(native, &point);
    const HWND control = ControlAt(window, {point.x, point.y});
    return Post(driver::InputEvent::TurnWheel(control != nullptr ? control : window, delta > 0 ? 1 : -1));
  }

  std::map<HWND, Shown> shown_;
  Clicks clicks_;
  std::optional<POINT> drag_;
  bool changed_ = true;
  bool posted_ = false;
  wchar_t high_ = 0;
  Clock::time_point lastShown_;
};

std::unique_ptr<Win32Driver>& Installed() {
  static std::unique_ptr<Win32Driver> installed;
  return installed;
}

::LRESULT CALLBACK WindowProcedure(::HWND native, ::UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (Installed() && Installed()->Accept(native, message, wParam, lParam)) return 0;
  if (message == WM_PAINT && Installed()) return 0;
  return ::DefWindowProcW(native, message, wParam, lParam);
}

void CloseWindows() {
  if (driver::Installed() == Installed().get()) driver::Install(nullptr);
  Installed().reset();
}

}  // namespace

// A Windows desktop is there for a program that a person starts; whether a window can
// be made on it, Install finds out.
bool DisplayNamed() { return true; }

bool Install(std::string& error) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kClassName;
  if (!::RegisterClassW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    error = "cannot make a window (" + win32::ReasonOf(::GetLastError()) + ")";
    return false;
  }
  // A desktop that takes no window (a service's, or Wine's without a display) shows
  // no dialog: a hidden window of the class, made and gone at once, tells.
  const ::HWND probe = ::CreateWindowExW(0, kClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, nullptr, nullptr,
                                         windowClass.hInstance, nullptr);
  if (probe == nullptr) {
    error = "no desktop to show the dialogs on";
    return false;
  }
  ::DestroyWindow(probe);
  if (!gdi::UseTrueTypeFont(error)) return false;
  Installed() = std::make_unique<Win32Driver>();
  driver::Install(Installed().get());
  static const bool registered = std::atexit(CloseWindows) == 0;
  (void)registered;
  return true;
}

}  // namespace win::window

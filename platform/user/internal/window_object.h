// Inside the window system: the record of a window and of a class, and the table that finds them by handle.
//
// Nothing outside platform/user includes this. A record stays in memory until no
// message is being delivered any more, so that a procedure that destroys its own
// window (or its dialog) can still return through frames that hold the record; but
// only live records are found by handle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/user/styles.h"
#include "platform/user/types.h"

namespace win::user {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  int windowExtra = 0;
  HBRUSH background = nullptr;
  bool builtIn = false;
};

// The own state of a built-in control or of a dialog, kept beside the window record.
struct Extension {
  virtual ~Extension() = default;
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* windowClass = nullptr;
  WNDPROC procedure = nullptr;
  std::string text;
  DWORD style = 0;
  int id = 0;              // a child's id
  HWND parent = nullptr;   // child windows only
  HWND owner = nullptr;    // top-level windows only
  RECT rect;               // relative to the parent's client area, or on the screen for a top-level window
  std::vector<BYTE> words;
  std::vector<HWND> children;  // in creation order
  gdi::Surface surface;        // the whole window, frame included

  bool framePending = false;  // the frame and caption need drawing
  bool paintPending = false;  // part of the client area needs WM_PAINT
  bool erasePending = false;  // ... and its background erasing first
  RECT invalid;               // that part, in client coordinates

  HWND savedFocus = nullptr;  // top-level windows: the focus to give back when the window is active again

  std::unique_ptr<Extension> control;  // a built-in control's state
  std::unique_ptr<Extension> dialog;   // a dialog's state

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Shown() const { return (style & WS_VISIBLE) != 0; }
  bool Enabled() const { return (style & WS_DISABLED) == 0; }
};

// The live window of a handle; null for null, for a destroyed window, for anything else.
Window* Find(HWND window);

// Gives the record a new handle and enters it in the table.
Window& Enter(std::unique_ptr<Window> record);

// Takes the window out of the table; its memory goes when no delivery is running.
void Retire(HWND window);

// Every live window, oldest first.
std::vector<HWND> AllWindows();

// Marks a message delivery; records retired meanwhile are freed when the outermost ends.
class DeliveryScope {
 public:
  DeliveryScope();
  ~DeliveryScope();
  DeliveryScope(const DeliveryScope&) = delete;
  DeliveryScope& operator=(const DeliveryScope&) = delete;
};

// Forgets every window at once, without messages (ResetWindowSystem).
void ForgetAllWindows();

}  // namespace win::user

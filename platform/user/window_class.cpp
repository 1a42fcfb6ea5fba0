// Window classes: the built-in ones and RegisterClass.
#include <cctype>
#include <cstring>

#include "platform/gdi/system_colours.h"
#include "platform/kernel/version.h"
#include "platform/user/internal/builtin_procedures.h"
#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "platform/user/internal/window_classes.h"

namespace win {
namespace user {
namespace {

// Class atoms of the program's classes, as the system numbers them.
constexpr ATOM kFirstAtom = 0xC000;

// Keeps two lists of window classes, the built-in ones and the program's own, and finds a class in
// them by name. FindClass and RegisterClass both go through one shared Classes object and fill the
// built-in list on first use. FindClass searches the registered list first, which is how a
// program's class takes the place of a built-in one. Each record has its own allocation, so a
// pointer from FindClass stays good while the lists grow, until ForgetClasses frees them.
struct Classes {
  bool builtInMade = false;
  std::vector<std::unique_ptr<WindowClass>> builtIn;
  std::vector<std::unique_ptr<WindowClass>> registered;
};

Classes& TheClasses() {
  static Classes classes;
  return classes;
}

// The 1 added keeps colour index 0 from turning into a null brush.
HBRUSH SystemColourBrush(int index) { return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(index + 1)); }

// The system's progress bar comes with the newer system only; the program brings its
// own class below version 3.95. GetVersion has the major version in its low byte.
bool SystemHasProgressBar() {
  const DWORD version = GetVersion();
  // Swaps the two bytes so that versions compare as plain numbers: 3.10 arrives as 0x0A03 and
  // becomes 0x030A, below the limit; 3.95 arrives as 0x5F03 and becomes 0x035F, which passes.
  const WORD majorMinor = static_cast<WORD>((version & 0xFF) << 8 | (version >> 8 & 0xFF));
  return majorMinor >= 0x035F;
}

void AddBuiltIn(Classes& classes, const char* name, WNDPROC procedure, int background) {
  auto record = std::make_unique<WindowClass>();
  record->name = name;
  record->procedure = procedure;
  record->background = SystemColourBrush(background);
  record->builtIn = true;
  classes.builtIn.push_back(std::move(record));
}

// The version is asked only when the list is made, so whether the progress bar is there stays
// settled until ForgetClasses.
void MakeBuiltInClasses(Classes& classes) {
  if (classes.builtInMade) return;
  classes.builtInMade = true;
  AddBuiltIn(classes, "button", ButtonProc, COLOR_BTNFACE);
  AddBuiltIn(classes, "edit", EditProc, COLOR_WINDOW);
  AddBuiltIn(classes, "static", StaticProc, COLOR_WINDOW);
  AddBuiltIn(classes, "listbox", ListBoxProc, COLOR_WINDOW);
  AddBuiltIn(classes, "combobox", ComboBoxProc, COLOR_WINDOW);
  AddBuiltIn(classes, kDialogClassName, DefDlgProc, COLOR_WINDOW);
  if (SystemHasProgressBar()) AddBuiltIn(classes, "msctls_progress", ProgressProc, COLOR_WINDOW);
}

const WindowClass* FindIn(const std::vector<std::unique_ptr<WindowClass>>& classes, const char* name) {
  for (const auto& record : classes) {
    if (SameName(record->name, name)) return record.get();
  }
  return nullptr;
}

}  // namespace

bool SameName(const std::string& a, const char* b) {
  // Equal lengths are settled first, so the loop can index both strings by the size of one. A null
  // name matches no class.
  if (b == nullptr || a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char above 0x7F may have; hence the
    // casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const WindowClass* FindClass(const char* name) {
  Classes& classes = TheClasses();
  MakeBuiltInClasses(classes);
  if (const WindowClass* found = FindIn(classes.registered, name)) return found;
  return FindIn(classes.builtIn, name);
}

// Pointers that FindClass gave out earlier dangle after this. Clearing the flag makes the next
// lookup build the built-in list again.
void ForgetClasses() {
  Classes& classes = TheClasses();
  classes.builtIn.clear();
  classes.registered.clear();
  classes.builtInMade = false;
}

}  // namespace user

ATOM RegisterClass(const WNDCLASS* windowClass) {
  using namespace user;
  if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
      windowClass->lpszClassName[0] == '\0' || windowClass->cbWndExtra < 0 || windowClass->cbClsExtra < 0) {
    return 0;
  }
  Classes& classes = TheClasses();
  MakeBuiltInClasses(classes);
  // A program's class may stand in for a built-in one, but not for another of its own.
  if (FindIn(classes.registered, windowClass->lpszClassName) != nullptr) return 0;
  auto record = std::make_unique<WindowClass>();
  record->name = windowClass->lpszClassName;
  // Numbered by position: the first class gets 0xC000, the third 0xC002. After ForgetClasses the
  // count starts over.
  record->atom = static_cast<ATOM>(kFirstAtom + classes.registered.size());
  record->style = windowClass->style;
  record->procedure = windowClass->lpfnWndProc;
  record->windowExtra = windowClass->cbWndExtra;
  record->background = windowClass->hbrBackground;
  // Read before the move below, which leaves record null.
  const ATOM atom = record->atom;
  classes.registered.push_back(std::move(record));
  return atom;
}

}  // namespace win
